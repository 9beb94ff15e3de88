/*
 * Builds the two callbacks that open the trace and panel sheets over the panels of a layout
 * session.
 */
#include "dialogs/layout_sheet_hooks.h"

#include "app/document/layout_port.h"
#include "dialogs/panel_prop_sheet.h"
#include "dialogs/trace_sheet.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

LayoutEditHooks MakeSheetEditHooks(QWidget* parent, Prompter* prompter) {
  LayoutEditHooks hooks;
  // Captured by value, since the hooks outlive this call; parent and prompter must stay valid as
  // long as the hooks are used.
  hooks.editTrace = [parent, prompter](CTavlinTrace& trace, CTavlinPanel& panel, LayoutSession& session) {
    TraceSheetContext context;
    context.fields = session.fields;
    // Plain pointers only: the session keeps owning the panels.
    for (const auto& each : session.panels) context.panels.push_back(each.get());
    context.colorTables = &panel.ColorTables;
    return RunTraceSheet(trace, std::move(context), parent, prompter);
  };
  hooks.editPanel = [parent, prompter](CTavlinPanel& panel, LayoutSession& session) {
    PanelSheetServices services;
    services.fields = session.fields;
    if (parent) services.pixelsPerInch = parent->logicalDpiY();
    return RunPanelSheet(session.panels, &panel, std::move(services), parent, prompter);
  };
  return hooks;
}

}  // namespace tavlin
