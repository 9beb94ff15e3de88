#pragma once
// Tokens of page titles, footers and marker titles: the current time and date, page
// numbers and names derived from the document and data file paths.
#include <ctime>
#include <string>
#include <string_view>

namespace tavlin {

// Replaces the first "%time", "%date", "%year", "%doy", "%page", "%total", "%file",
// "%name" and "%flat", in that order, with the local time read anew for each time token.
// Backslashes of inserted paths are doubled, since the result is drawn through the text
// markup, where a backslash starts a code.
std::string ExpandTextMacros(std::string_view text, std::string_view documentPath, std::string_view dataPath, int page,
                             int total);
// The same with a fixed clock reading (local time).
std::string ExpandTextMacrosAt(std::string_view text, std::string_view documentPath, std::string_view dataPath,
                               int page, int total, const std::tm& now);

}  // namespace tavlin
