/*
 * Connects the trace, panel and colour bar sheets to the places that open them. The layout dialog
 * gets its edit functions through the host's hooks, the popup menu gets a panel command, and a
 * click on a colour bar arrives through a registry hook. The stored handlers refer to the command
 * context, so it must outlive the registry.
 */
#include <vector>

#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/sheets/trace_sheet_model.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/colorbar_dlg.h"
#include "dialogs/layout_sheet_hooks.h"
#include "dialogs/panel_prop_sheet.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

// The pointers are borrowed from the page and go stale when a panel is removed, so the list is
// built anew for every click.
std::vector<CTavlinPanel*> PagePanels(const CTavlinDoc& document) {
  std::vector<CTavlinPanel*> panels;
  for (const auto& panel : document.Page.Panels) panels.push_back(panel.get());
  return panels;
}

// The colour bar of a panel was clicked: its first spectra trace is the one shown.
void RunColorBarOf(CTavlinDoc& document, CTavlinView& view, int panelIndex, Prompter& prompter) {
  CTavlinPanel* panel = document.Page.GetPanelAt(panelIndex);
  if (!panel) return;
  const std::vector<CTavlinTrace*> spectra = SpectraTraces(*panel);
  if (spectra.empty()) return;
  // The document is marked as changed only when the dialog returns true, but the panels and the
  // view are refreshed either way.
  if (RunColorBarDialog(PagePanels(document), panel, spectra.front(), prompter, &view)) document.SetModifiedFlag();
  document.UpdateAllPanels();
  view.OnUpdate();
}

}  // namespace

void RegisterSheetCommands(ViewCommandRegistry& registry, CommandContext& context) {
  // The layout dialog's Edit buttons open the trace and panel sheets on its own copies.
  const LayoutEditHooks sheets = MakeSheetEditHooks(context.owner, &context.prompter);
  context.host.LayoutHooks().editTrace = sheets.editTrace;
  context.host.LayoutHooks().editPanel = sheets.editPanel;
  ViewCommand panelOptions;
  panelOptions.popupPath = QObject::tr("Panel &Options...");
  panelOptions.enabled = [](CTavlinDoc& document, CTavlinView&) { return !document.Page.Panels.empty(); };
  panelOptions.run = [&context](CTavlinDoc& document, CTavlinView& view) {
    RunPanelSheet(
        document, view.Mouse().CurrentPanel(), &view, [&view] { view.OnUpdate(); }, &context.prompter);
  };
  registry.Add(std::move(panelOptions));
  registry.Hooks().colorBar = [&context](CTavlinDoc& document, CTavlinView& view, int panel) {
    RunColorBarOf(document, view, panel, context.prompter);
  };
}

}  // namespace tavlin
