#pragma once
// The print dialog with the page-subset choice: all pages in range, odd pages or even
// pages. The caller sets the subset before and reads it after; Cancel leaves it alone.
#include <QPrintDialog>

class QComboBox;
class QPrinter;

namespace tavlin {

class CXPrintDialog : public QPrintDialog {
  Q_OBJECT
 public:
  CXPrintDialog(QPrinter* printer, int pageSubset, QWidget* parent = nullptr);

  // 0 all pages in range, 1 odd pages, 2 even pages.
  int PageSubset() const { return pageSubset_; }
  QComboBox* SubsetList() const { return subsetList_; }

  void accept() override;

 private:
  QComboBox* subsetList_;
  int pageSubset_;
};

}  // namespace tavlin
