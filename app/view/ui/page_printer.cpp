/*
 * Turns a printer's range settings into a job of sheets and draws it. The dialog and the preview
 * both start from StartRange and get their job from JobFor, but RunDialog only fills the job for a
 * later Print, while Preview calls Print itself. The chosen page layout and the last subset are
 * function statics, shared by all PagePrinter objects until the program ends.
 */
#include "app/view/ui/page_printer.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/view/ui/print_dlg.h"
#include "app/view/view_document.h"
#include "platform/qt/qpainter_dc.h"

namespace tavlin {

void PagePrinter::PrepareDefaults(QPrinter& printer) {
  if (const std::optional<QPageLayout>& chosen = ChosenPageLayout()) {
    printer.setPageLayout(*chosen);
  } else {
    printer.setPageOrientation(QPageLayout::Landscape);
  }
  // Only raises the resolution: 300 becomes 600, 1200 stays.
  if (printer.resolution() < kLeastResolution) printer.setResolution(kLeastResolution);
}

std::optional<QPageLayout>& PagePrinter::ChosenPageLayout() {
  static std::optional<QPageLayout> layout;
  return layout;
}

bool PagePrinter::RunPageSetup(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  // Applied before the dialog opens, so that it starts from the page chosen last time.
  PrepareDefaults(printer);
  QPageSetupDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  ChosenPageLayout() = printer.pageLayout();
  return true;
}

int& PagePrinter::RememberedSubset() {
  static int subset = 0;
  return subset;
}

int PagePrinter::SheetCount() const { return PrintSheetCount(doc_.Page(), doc_.Data()); }

void PagePrinter::StartRange(QPrinter& printer) const {
  printer.setFromTo(1, SheetCount());
  printer.setPrintRange(QPrinter::AllPages);
}

PrintJob PagePrinter::JobFor(const QPrinter& printer, int subset) const {
  PrintJob job;
  job.request = base_;
  job.total = SheetCount();
  // Either setting gives one sheet of the current view; the subset plays no part, though total
  // still counts all sheets.
  if (printer.printRange() == QPrinter::Selection || printer.printRange() == QPrinter::CurrentPage) {
    job.currentView = true;
    job.sheets = {1};
    return job;
  }
  int from = 1, to = job.total;
  // A first page of 0 means none was set and keeps the full range. With 8 sheets, from 3 and no
  // last page gives 3 to 8.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = printer.toPage() > 0 ? printer.toPage() : job.total;
  }
  job.sheets = SheetsToPrint(from, to, job.total, static_cast<PageSubset>(subset >= 0 && subset <= 2 ? subset : 0));
  return job;
}

bool PagePrinter::Print(QPrinter& printer, const PrintJob& job, DrawingNotes* notes) const {
  QPainterDC dc(printer);
  if (!dc.IsActive()) return false;
  const DrawingNotes drawn = PrintSheets(doc_, dc, job, [&printer] { return printer.newPage(); });
  if (notes) *notes = drawn;
  return true;
}

bool PagePrinter::RunDialog(QPrinter& printer, QWidget* parent, PrintJob* job) const {
  StartRange(printer);
  CXPrintDialog dialog(&printer, RememberedSubset(), parent);
  dialog.setMinMax(1, SheetCount());
  dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  const bool selection = printer.printRange() == QPrinter::Selection;
  // Printing a selection also resets the remembered subset to 0 for the next dialog.
  RememberedSubset() = selection ? 0 : dialog.PageSubset();
  *job = JobFor(printer, RememberedSubset());
  // An output file name marks printing to a file; the answer is inverted, so yes leaves noColor
  // false.
  if (!printer.outputFileName().isEmpty()) job->noColor = !doc_.Prompts().AskYesNo("Print to file using color?");
  return true;
}

void PagePrinter::Preview(QWidget* parent, DrawingNotes* notes) const {
  QPrinter printer(QPrinter::HighResolution);
  PrepareDefaults(printer);
  QPrintPreviewDialog preview(&printer, parent);
  // The preview can ask for painting repeatedly, so each pass resets the range and builds a new
  // job; notes then hold the last successful drawing.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
    StartRange(*target);
    Print(*target, JobFor(*target, 0), notes);
  });
  preview.exec();
}

}  // namespace tavlin
