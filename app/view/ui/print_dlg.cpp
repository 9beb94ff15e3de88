/*
 * Adds a tab to the standard print dialog whose list index doubles as the page-subset number.
 */
#include "app/view/ui/print_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QWidget>

namespace tavlin {

CXPrintDialog::CXPrintDialog(QPrinter* printer, int pageSubset, QWidget* parent)
    : QPrintDialog(printer, parent), subsetList_(new QComboBox), pageSubset_(pageSubset) {
  subsetList_->addItems({tr("All pages in range"), tr("Odd pages"), tr("Even pages")});
  // An out-of-range subset such as 3 shows entry 0, though pageSubset_ keeps 3 until accept().
  subsetList_->setCurrentIndex(pageSubset >= 0 && pageSubset <= 2 ? pageSubset : 0);
  auto* page = new QWidget;
  page->setWindowTitle(tr("Pages"));
  auto* layout = new QFormLayout(page);
  layout->addRow(tr("Print:"), subsetList_);
  setOptionTabs({page});
}

void CXPrintDialog::accept() {
  // Stored first, so slots run by the base class's accepted() signal read the new choice.
  pageSubset_ = subsetList_->currentIndex();
  QPrintDialog::accept();
}

}  // namespace tavlin
