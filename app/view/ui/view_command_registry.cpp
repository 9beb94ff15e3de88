/*
 * Decides whether a view command can be used and whether it carries a check mark, from the
 * command's own callbacks and the menu states the view's mouse controller reports when asked.
 */
#include "app/view/ui/view_command_registry.h"

#include "app/view/ui/tavlin_view.h"

namespace tavlin {

namespace {

bool StateHolds(CommandState state, CTavlinView& view) {
  if (state == CommandState::Always) return true;
  const ViewMenuStates states = view.Mouse().MenuStates();
  switch (state) {
    case CommandState::HighlightedMarker: return states.markerCommands;
    case CommandState::HighlightedPanel: return states.panelCommands;
    case CommandState::CurrentPanel: return states.formatPainter;
    case CommandState::SpectraTrace: return states.slices;
    case CommandState::Always: break;
  }
  // Reached for Always, already answered above, and for a value without a case: neither restricts
  // the command.
  return true;
}

}  // namespace

bool ViewCommandRegistry::IsEnabled(const ViewCommand& command, CTavlinDoc& doc, CTavlinView& view) {
  // The further condition is called last, so it runs only once the state holds.
  return command.run && StateHolds(command.state, view) && (!command.enabled || command.enabled(doc, view));
}

bool ViewCommandRegistry::IsChecked(const ViewCommand& command, CTavlinDoc& doc, CTavlinView& view) {
  return command.checked && command.checked(doc, view);
}

}  // namespace tavlin
