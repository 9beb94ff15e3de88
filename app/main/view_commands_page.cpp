#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterPageCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
