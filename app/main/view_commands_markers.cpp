#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterMarkerCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
