/*
 * Asks a yes-or-no question with a check box and ties the box to a stored setting. Ask runs the
 * dialog modally, starting the box from the setting, and carries its state back only after
 * acceptance.
 */
#include "app/document/ui/cda_to_tvl_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/options.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

CCDAToTVLDlg::CCDAToTVLDlg(bool deleteOriginal, QWidget* parent)
    : QDialog(parent),
      delete_(new QCheckBox(tr("&Delete original CDA file after saving."), this)),
      buttons_(DialogButtons(*this, QDialogButtonBox::Yes | QDialogButtonBox::No)) {
  setWindowTitle(tr("CDA Extension"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("The document you are saving uses the obsolete extension of \"CDA\".\n\n"
                                  "Would you like to save the file with the new extension of \"TVL\"?"),
                               this));
  layout->addWidget(delete_);
  layout->addWidget(buttons_);
  // The buttons exist because both were requested in the initializer; button() returns null for
  // one that was not.
  buttons_->button(QDialogButtonBox::Yes)->setText(tr("&Yes"));
  buttons_->button(QDialogButtonBox::No)->setText(tr("&No"));
  buttons_->button(QDialogButtonBox::Yes)->setDefault(true);
  delete_->setChecked(deleteOriginal);
}

bool CCDAToTVLDlg::DeleteOriginal() const { return delete_->isChecked(); }

bool CCDAToTVLDlg::Ask(COptions& options, bool& deleteOriginal, QWidget* parent) {
  CCDAToTVLDlg dialog(options.DeleteOriginal != 0, parent);
  // Any other way out leaves both the setting and the caller's deleteOriginal untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  deleteOriginal = dialog.DeleteOriginal();
  options.DeleteOriginal = deleteOriginal ? 1 : 0;
  return true;
}

}  // namespace tavlin
