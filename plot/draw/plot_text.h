#pragma once
// Small text helpers of the plot model.
#include <string>
#include <string_view>

#include "core/strutil/strutil.h"

namespace tavlin {

// The text with its ASCII letters in lower case.
std::string LowerCaseAscii(std::string_view text);

}  // namespace tavlin
