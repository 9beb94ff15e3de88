#pragma once
// The OK (and Cancel) buttons every plain dialog ends with (the property sheets have
// their own, with Apply).
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>

namespace tavlin {

// The buttons, made for the dialog: OK accepts it and Cancel rejects it, through its own
// accept() and reject() where it has them. The caller places the box.
QDialogButtonBox* DialogButtons(QDialog& dialog, QDialogButtonBox::StandardButtons which);
inline QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
  return DialogButtons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

// The same, placed at the end of the layout.
QDialogButtonBox* AddOkCancel(QDialog& dialog, QBoxLayout& layout);

}  // namespace tavlin
