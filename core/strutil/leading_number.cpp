// Numbers at the start of a text, read by the C library's atoi and strtod rules without the
// locale and without undefined behaviour on overflow.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "core/strutil/strutil.h"

namespace {

std::string_view SkipWhiteSpace(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  return text;
}

// Takes a leading '+' or '-' off the text; true for '-'.
bool TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (ascii_upper(c) >= 'A' && ascii_upper(c) <= 'F'); }

// Whether the text begins with "0x" and a hexadecimal digit, or a point and one.
bool StartsWithHexNumber(std::string_view text) {
  if (text.size() < 3 || text[0] != '0' || ascii_upper(text[1]) != 'X') return false;
  const size_t digit = text[2] == '.' ? 3 : 2;
  return digit < text.size() && IsHexDigit(text[digit]);
}

// Whether a number (without its sign) that from_chars found beyond the range of a double
// is huge rather than tiny. The place of its first significant digit (n digits before the
// point count n, n zeros after it -n) plus its exponent tells: positive is huge. The sign
// of the exponent alone does not: 0.000...1 has none and 1000...0e-5 a negative one. A
// hexadecimal digit counts four binary places against the powers of two of its 'p' exponent.
bool IsHuge(std::string_view number, bool hex) {
  const char mark = hex ? 'P' : 'E';
  int64_t place = 0;
  bool significant = false, afterPoint = false;
  size_t i = 0;
  for (; i < number.size() && ascii_upper(number[i]) != mark; ++i) {
    const char c = number[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!significant && c == '0') {
      if (afterPoint) --place;
    } else {
      if (!afterPoint) ++place;
      significant = true;
    }
  }
  int64_t exponent = 0;
  bool negative = false;
  for (++i; i < number.size(); ++i) {
    if (number[i] == '-') negative = true;
    if (number[i] >= '0' && number[i] <= '9' && exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
  }
  return place * (hex ? 4 : 1) + (negative ? -exponent : exponent) > 0;
}

// The number at the start of a text without leading white space, sign and all, or `none`.
double ParseSignedNumber(std::string_view text, double none, NumberForms forms) {
  const bool negative = TakeSign(text);
  if (text.empty() || text.front() == '+' || text.front() == '-') return none;
  auto format = std::chars_format::general;
  // Without a digit after it, the x ends the number 0 ("0xg" is 0).
  if (forms == NumberForms::kDecimalOrHex && StartsWithHexNumber(text)) {
    format = std::chars_format::hex;
    text.remove_prefix(2);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  if (error == std::errc::result_out_of_range) {
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    value = IsHuge(number, format == std::chars_format::hex) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    return none;
  }
  return negative ? -value : value;
}

}  // namespace

int64_t parse_leading_int64(std::string_view text) {
  text = SkipWhiteSpace(text);
  const bool negative = TakeSign(text);
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  if (error == std::errc::result_out_of_range || magnitude > kLargest) {
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  if (error != std::errc()) return 0;
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

int parse_leading_int(std::string_view text) {
  return static_cast<int>(
      std::clamp<int64_t>(parse_leading_int64(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double parse_leading_double(std::string_view text, double none, NumberForms forms) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first < last && is_white_space(*first)) ++first;
  // The common case first, kept short: a number without a sign or with a '-', which
  // from_chars reads as it is (unless an x after a 0 may begin a hexadecimal number).
  double value = 0;
  const auto quick = std::from_chars(first, last, value);
  if (quick.ec == std::errc() &&
      (forms == NumberForms::kDecimal || quick.ptr == last || ascii_upper(*quick.ptr) != 'X')) {
    return value;
  }
  return ParseSignedNumber(std::string_view(first, static_cast<size_t>(last - first)), none, forms);
}
