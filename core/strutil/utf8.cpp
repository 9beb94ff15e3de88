/*
 * Checks and filters UTF-8 and converts Windows-1252 and UTF-16 bytes to it. A single strict
 * decoder decides what counts as a character for both the validity check and the filter, so the
 * two agree. The conversions work out code points and hand them to one shared encoder. No state is
 * kept between calls.
 */
#include "core/strutil/utf8.h"

#include <algorithm>
#include <cstdint>

namespace tavlin {

namespace {

// Length of the valid UTF-8 sequence at i, 0 when there is none.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  // The minimum is the smallest code point that needs this length. It rejects overlong forms: C0
  // 80 decodes to 0, which is below 0x80.
  uint32_t code, minimum;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, whose byte reads have no bounds check of their own.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Surrogates, 0xD800 to 0xDFFF, belong to UTF-16 and are not characters in UTF-8.
  const bool valid = code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid ? length : 0;
}

// Code points of Windows-1252 bytes 0x80..0x9F (undefined bytes map to themselves).
constexpr uint16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// The code is not checked: callers must pass at most 0x10FFFF and no surrogate, as both converters
// below do.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string WholeUtf8Characters(std::string_view text) {
  std::string kept;
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceAt(text, i);
    if (length > 0) kept.append(text.substr(i, length));
    // An invalid byte is skipped alone, so a character right behind it survives: E2 82 41 keeps
    // the 41.
    i += std::max<size_t>(length, 1);
  }
  return kept;
}

std::string LegacyTextToUtf8(std::string_view bytes) {
  // The choice covers the whole text: one invalid byte makes every byte read as Windows-1252,
  // including sequences that are valid by themselves.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0xA0 up equal their code points in Windows-1252, so only 0x80 to 0x9F need the
    // table.
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t k) {
    const auto first = static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k]));
    const auto second = static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1]));
    return big_endian ? (first << 8 | second) : (second << 8 | first);
  };
  for (size_t k = 0; k < units; ++k) {
    uint32_t code = unit(k);
    // The bound on k + 1 is tested before that unit is read. D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600.
    if (code >= 0xD800 && code < 0xDC00 && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace tavlin
