#pragma once
// Small text helpers of the plot model.
#include <string>
#include <string_view>

#include "core/strutil/strutil.h"

namespace tavlin {

// ASCII letters compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string LowerCaseAscii(std::string_view text);

}  // namespace tavlin
