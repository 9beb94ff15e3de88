#include "app/view/jump_time.h"

#include "core/time/time_lib.h"
#include "plot/tavlin_page.h"

namespace tavlin {

std::optional<std::string> JumpPresetText(const CTavlinPage& page) {
  if (page.Panels.empty()) return std::nullopt;
  return time_to_text(page.Panels.front()->XAxis.Min, RVN_STYLE);
}

}  // namespace tavlin
