#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterSheetCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
