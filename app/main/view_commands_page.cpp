// The page's commands: the page sheet, the variables dialog, the Y-range lock, one Y
// range for all panels, nudging traces and jumping to a typed time.
#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/jump_dlg.h"
#include "dialogs/lock_axis_dlg.h"
#include "dialogs/nudge_dlg.h"
#include "dialogs/page_sheet.h"
#include "dialogs/variable_dlg.h"
#include "plot/axis_range.h"

namespace tavlin {

namespace {

ViewCommand MenuCommand(const QString& menuPath, std::function<void(CTavlinDoc&, CTavlinView&)> run) {
  ViewCommand command;
  command.menuPath = menuPath;
  command.run = std::move(run);
  return command;
}

void RunNudgeCommand(CTavlinDoc& doc, CTavlinView& view) {
  const CTavlinPanel* panel = view.Mouse().HighlightedPanel();
  RunNudgeDialog(doc, panel ? panel : view.Mouse().CurrentPanel(), &view, [&view] { view.OnUpdate(); });
}

}  // namespace

void RegisterPageCommands(ViewCommandRegistry& registry, CommandContext& context) {
  context.host.LayoutHooks().editVariables = [&context](std::vector<std::unique_ptr<CTavlinVariable>>& variables,
                                                        CTavlinVariable* selected, LayoutSession& session) {
    return RunVariableDialog(variables, selected, session.document, context.owner, &context.prompter);
  };
  const auto pageOptions = [](CTavlinDoc& doc, CTavlinView& view) { RunPageSheet(doc, view, &view); };
  const auto variableOptions = [](CTavlinDoc& doc, CTavlinView& view) { RunVariableDialog(doc, view, &view); };
  registry.Hooks().pageOptions = pageOptions;
  registry.Hooks().variableOptions = variableOptions;
  registry.Add(MenuCommand(QStringLiteral("&Graph/&Page Options..."), pageOptions));
  registry.Add(MenuCommand(QStringLiteral("&Graph/&Variable Options..."), variableOptions));
  registry.Add(MenuCommand(QStringLiteral("&Graph/Lock Axis Range"), [](CTavlinDoc& doc, CTavlinView& view) {
    if (RunLockAxisDialog(doc, &view)) view.OnUpdate();
  }));
  // One Y range for the panels: drawn again as they are now, since laying the page out
  // would scale each panel to its own data again.
  registry.Add(MenuCommand(QStringLiteral("&Graph/Same Axis Range"), [](CTavlinDoc& doc, CTavlinView& view) {
    EqualizeYScales(doc.Page, doc.Data, doc.Prompts());
    doc.SetModifiedFlag();
    view.OnRefresh();
  }));

  ViewCommand nudge;
  nudge.popupPath = QStringLiteral("&Nudge Traces");
  nudge.state = CommandState::HighlightedPanel;
  nudge.run = RunNudgeCommand;
  registry.Add(std::move(nudge));

  ViewCommand jump = MenuCommand(QStringLiteral("&View/&Jump"), [](CTavlinDoc& doc, CTavlinView& view) {
    RunJumpDialog(doc.Page, doc.Prompts(), &view, [&view](double time) { view.JumpTo(time); });
  });
  jump.key = QKeySequence(Qt::Key_J);
  jump.enabled = [](CTavlinDoc& doc, CTavlinView&) { return !doc.Page.Panels.empty(); };
  registry.Add(std::move(jump));
}

}  // namespace tavlin
