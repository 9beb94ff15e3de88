/*
 * Each call opens one file as a temporary document, lays it out in an unseen 1024 by 768 view and
 * prints it; the first accepted dialog settles the printer for later calls, while a cancel ends
 * them all.
 */
#include "app/models/ui/batch_printer.h"

#include "app/document/tavlin_doc.h"
#include "app/document/view_doc_adapter.h"
#include "app/view/ui/page_printer.h"
#include "app/view/ui/tavlin_view.h"

namespace tavlin {

QtBatchPrinter::QtBatchPrinter(DocumentHost& host, QWidget* parent) : host_(host), parent_(parent) {
  PagePrinter::PrepareDefaults(printer_);
}

bool QtBatchPrinter::PrintFile(const std::string& path) {
  if (stopped_) return false;
  CTavlinDoc document(host_);
  if (!document.OnOpenDocument(path)) return false;
  document.SetPathName(path);
  CTavlinView view(document);
  view.resize(1024, 768);
  view.LayoutPage();
  DocViewAdapter adapter(document);
  const PagePrinter printer(adapter, view.Request());
  PrintJob job;
  // A file that does not open has returned by now, so the dialog waits for the first one that
  // does.
  if (!chosen_) {
    if (!printer.RunDialog(printer_, parent_, &job)) {
      stopped_ = true;
      return false;
    }
    chosen_ = true;
  } else {
    job = printer.JobFor(printer_, PagePrinter::RememberedSubset());
  }
  return printer.Print(printer_, job, nullptr);
}

}  // namespace tavlin
