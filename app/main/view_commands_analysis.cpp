#include "app/main/view_command_sets.h"

namespace tavlin {

void RegisterAnalysisCommands(ViewCommandRegistry&, CommandContext&) {}

}  // namespace tavlin
