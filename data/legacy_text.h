#pragma once
// Text of files written by the older Windows program, turned into UTF-8.
#include <string>
#include <string_view>

namespace tavlin {

// Valid UTF-8 stays as it is; anything else is read as Windows-1252.
std::string LegacyTextToUtf8(std::string_view bytes);
// Little-endian UTF-16 (unpaired surrogates become U+FFFD).
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace tavlin
