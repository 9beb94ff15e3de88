#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterSubsetCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
