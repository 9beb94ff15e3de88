#pragma once
// The text the jump dialog opens with: where the page stands now.
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

class CTavlinPage;

// The first panel's X minimum as an editable time text; none on a page without panels.
std::optional<std::string> JumpPresetText(const CTavlinPage& page);

// The time a typed text names (any named format, a bare number of seconds, or the
// preset's own form); none when the text holds no time. Reading stops at the first
// mismatch and leaves the fields it did not read at 1966-01-01, so a text that lands in
// 1966 must name that year to count as read.
std::optional<double> ReadJumpTime(std::string_view text);
// What the jump dialog says when it cannot read a text.
std::string UnreadableTimeMessage(std::string_view text);

}  // namespace tavlin
