#pragma once
// UTF-8, the program's text encoding, from the encodings older files and foreign formats
// bring: Windows-1252 text in older documents, and UTF-16 of either byte order.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin {

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, uint32_t code);

bool IsValidUtf8(std::string_view text);

// The bytes of `text` that form whole UTF-8 characters, in order: stray continuation bytes
// and characters cut short are left out.
std::string WholeUtf8Characters(std::string_view text);

// Valid UTF-8 stays as it is; anything else is read as Windows-1252.
std::string LegacyTextToUtf8(std::string_view bytes);

// UTF-16 code units without a byte-order mark (an odd last byte is ignored); surrogate
// pairs are joined and an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);
inline std::string Utf16LeToUtf8(std::string_view bytes) { return Utf16ToUtf8(bytes, false); }

}  // namespace tavlin
