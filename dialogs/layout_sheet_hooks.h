#pragma once
// The layout dialogs' way into the trace and panel sheets: "Edit" on a trace or a panel
// of their tree runs the sheet over the dialog's own copies of the panels.
#include "app/models/layout_editor.h"

class QWidget;

namespace tavlin {

class Prompter;

// prompter: what shows the sheets' messages (a message box when null).
LayoutEditHooks MakeSheetEditHooks(QWidget* parent, Prompter* prompter = nullptr);

}  // namespace tavlin
