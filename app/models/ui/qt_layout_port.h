#pragma once
// The layout dialog as the document and the view run it: a modal CLayoutDlg over the
// session, with message boxes over the dialog.
#include "app/document/layout_port.h"
#include "app/models/layout_editor.h"

class QWidget;

namespace tavlin {

class QtLayoutPort : public LayoutDialogPort {
 public:
  // The hooks open the trace and panel sheets and the variables dialog where they exist.
  explicit QtLayoutPort(QWidget* parent = nullptr, LayoutEditHooks hooks = {});
  bool RunLayout(LayoutSession& session) override;
  LayoutEditHooks& Hooks() { return hooks_; }

 private:
  QWidget* parent_;
  LayoutEditHooks hooks_;
};

}  // namespace tavlin
