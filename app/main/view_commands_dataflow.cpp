#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterDataFlowCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
