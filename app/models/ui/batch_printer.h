#pragma once
// "Print multiple files" on a real printer: each file opens as a document nobody sees,
// prints through a view of it and closes. The print dialog comes up for the first file;
// the files after it print with the same printer and pages.
#include <QPrinter>

#include "app/models/batch_print.h"

class QWidget;

namespace tavlin {

class DocumentHost;

class QtBatchPrinter : public BatchPrintTarget {
 public:
  QtBatchPrinter(DocumentHost& host, QWidget* parent);
  bool PrintFile(const std::string& path) override;
  // The user cancelled the print dialog: nothing more prints.
  bool stopped() const { return stopped_; }

 private:
  DocumentHost& host_;
  QWidget* parent_;
  QPrinter printer_;
  bool chosen_ = false;
  bool stopped_ = false;
};

}  // namespace tavlin
