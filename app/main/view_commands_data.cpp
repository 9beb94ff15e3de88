#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterDataCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
