#pragma once
// Printing a document's sheets through QPrinter: the print dialog with its page subset,
// the colour question of printing to a file, the job's sheets, print preview and PDF
// output. Landscape is the default orientation. The document is never touched.
#include <QPageLayout>
#include <QString>
#include <optional>

#include "app/view/print_pages.h"

class QPrinter;
class QWidget;

namespace tavlin {

class PagePrinter {
 public:
  // base: the title tokens and the window's sizes.
  PagePrinter(ViewDocument& doc, SheetRequest base) : doc_(doc), base_(std::move(base)) {}

  // A printer with this program's defaults: the page chosen in Print Setup, else landscape,
  // and a resolution of at least kLeastResolution dots per inch.
  static void PrepareDefaults(QPrinter& printer);
  // Text fitted on a page is measured with the printer's own font metrics; at a screen's
  // resolution those are rounded to whole screen pixels and no longer match the glyphs the
  // printer draws (a stacked Y title came out cut short), so no printer works below this.
  static constexpr int kLeastResolution = 600;
  // The page (size, orientation, margins) chosen in Print Setup, kept for later print jobs.
  static std::optional<QPageLayout>& ChosenPageLayout();
  // File > Print Setup: the page setup dialog over the defaults; true when a page was chosen.
  static bool RunPageSetup(QWidget* parent);
  // The subset chosen last, kept between print jobs.
  static int& RememberedSubset();

  int SheetCount() const;
  // The range every job starts from, in the print dialog and in Print Preview alike, so
  // that printing as offered prints what the preview shows: all sheets.
  void StartRange(QPrinter& printer) const;
  // The job the printer's range settings and a subset select.
  PrintJob JobFor(const QPrinter& printer, int subset) const;
  // Prints the job on the printer (paper or PDF); false when the printer cannot be drawn on.
  bool Print(QPrinter& printer, const PrintJob& job, DrawingNotes* notes) const;
  // The print dialog, then the colour question when printing to a file; false on cancel.
  bool RunDialog(QPrinter& printer, QWidget* parent, PrintJob* job) const;
  // The whole job in a preview window.
  void Preview(QWidget* parent, DrawingNotes* notes) const;

 private:
  ViewDocument& doc_;
  SheetRequest base_;
};

}  // namespace tavlin
