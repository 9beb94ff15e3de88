/*
 * Runs the layout dialog modally over a session and reports whether it was accepted; each run gets
 * its own copy of the hooks.
 */
#include "app/models/ui/qt_layout_port.h"

#include "app/models/ui/layout_dlg.h"
#include "platform/qt/qt_prompter.h"

namespace tavlin {

QtLayoutPort::QtLayoutPort(QWidget* parent, LayoutEditHooks hooks) : parent_(parent), hooks_(std::move(hooks)) {}

bool QtLayoutPort::RunLayout(LayoutSession& session) {
  // Declared before the dialog, which keeps a reference to it and so must be destroyed first.
  QtPrompter prompter(parent_);
  CLayoutDlg dialog(session, prompter, hooks_, parent_);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tavlin
