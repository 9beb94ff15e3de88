#pragma once
// The text the jump dialog opens with: where the page stands now.
#include <optional>
#include <string>

namespace tavlin {

class CTavlinPage;

// The first panel's X minimum as an editable time text; none on a page without panels.
std::optional<std::string> JumpPresetText(const CTavlinPage& page);

}  // namespace tavlin
