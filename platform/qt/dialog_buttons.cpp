#include "platform/qt/dialog_buttons.h"

namespace tavlin {

QDialogButtonBox* DialogButtons(QDialog& dialog, QDialogButtonBox::StandardButtons which) {
  auto* buttons = new QDialogButtonBox(which, &dialog);
  // accept() and reject() are virtual: a dialog's own versions are the ones called.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

QDialogButtonBox* AddOkCancel(QDialog& dialog, QBoxLayout& layout) {
  QDialogButtonBox* buttons = OkCancelButtons(dialog);
  layout.addWidget(buttons);
  return buttons;
}

}  // namespace tavlin
