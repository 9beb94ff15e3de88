// The view's own commands: tracking (of the panels and of the page variables), the format
// painter and the layout dialog.
#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/view/ui/tavlin_view.h"

namespace tavlin {

namespace {

// The commands made here differ just in text, mode and key. The check mark compares the view's
// current mode with the captured one instead of keeping a state of its own, so at most one of
// modes 0, 1 and 2 is shown as checked, even if the mode was changed elsewhere.
ViewCommand TrackingCommand(const QString& text, int mode, const QKeySequence& key) {
  ViewCommand command;
  command.menuPath = QStringLiteral("&Graph/") + text;
  command.key = key;
  command.checked = [mode](CTavlinDoc&, CTavlinView& view) { return view.TrackingMode == mode; };
  command.run = [mode](CTavlinDoc&, CTavlinView& view) { view.SetTrackingMode(mode); };
  return command;
}

}  // namespace

// The context stays unnamed because these handlers work on the document and view they are given;
// they capture nothing from it and so put no demand on its lifetime.
void RegisterViewCommands(ViewCommandRegistry& registry, CommandContext&) {
  ViewCommand painter;
  painter.menuPath = QStringLiteral("&Graph/Panel Format Painter");
  painter.state = CommandState::CurrentPanel;
  painter.run = [](CTavlinDoc&, CTavlinView& view) { view.OnGraphFormatPainter(); };
  registry.Add(std::move(painter));
  registry.Add(TrackingCommand(QStringLiteral("&Track All Panels"), 2, QKeySequence(Qt::Key_A)));
  registry.Add(TrackingCommand(QStringLiteral("Tr&ack one panel"), 1, {}));
  registry.Add(TrackingCommand(QStringLiteral("&No Panel Tracking"), 0, QKeySequence(Qt::Key_N)));
  ViewCommand variables;
  variables.menuPath = QStringLiteral("&Graph/T&rack Additional Variables");
  variables.checked = [](CTavlinDoc&, CTavlinView& view) { return view.Mouse().TrackVariables; };
  variables.run = [](CTavlinDoc&, CTavlinView& view) { view.OnGraphTrackVariables(); };
  registry.Add(std::move(variables));

  ViewCommand layout;
  layout.popupPath = QStringLiteral("&Layout Options...");
  // The current panel is read before the edit and the mouse state is reset after it, since editing
  // the layout can remove or reorder the panels that state refers to.
  layout.run = [](CTavlinDoc& doc, CTavlinView& view) {
    doc.EditLayout(view.Mouse().CurrentPanel());
    view.Mouse().Reset();
  };
  registry.Add(std::move(layout));
}

}  // namespace tavlin
