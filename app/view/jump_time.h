#pragma once
// The text the jump dialog opens with, and what it reads from the text typed over it.
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

class CTavlinPage;

// Where the page stands: the first panel's X minimum; none on a page without panels.
std::optional<double> JumpPresetTime(const CTavlinPage& page);
// A time as the dialog shows it for editing (year-Mon-day hh:mm:ss.sss).
std::string JumpTimeText(double time);

// The time a typed text names in full: the preset's own form (a part of it, such as
// "2008-Mar-15 06:00", will do), any named format NAME(value), a bare number of seconds,
// or an ISO date and time (2008-03-15 06:00[:00], with a blank or a T, a trailing Z
// allowed). None when any part of the text is left unread or a field is out of its
// calendar range: a jump never lands on a time the user did not type.
std::optional<double> ReadJumpTime(std::string_view text);

// What the jump dialog says when it cannot read a text: the text, and the forms it reads
// shown with the time of `example` (the dialog's preset).
std::string UnreadableTimeMessage(std::string_view text, double example);

}  // namespace tavlin
