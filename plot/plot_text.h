#pragma once
// Small text helpers of the plot model.
#include <string>
#include <string_view>

namespace tavlin {

// ASCII letters compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string LowerCaseAscii(std::string_view text);
// printf-style formatting into a std::string (no fixed buffer).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tavlin
