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

// The value of a number (without its sign) that from_chars found beyond the range of a
// double: zero when the exponent is negative, else infinity.
double OutOfRangeMagnitude(std::string_view number, char exponentMark) {
  const size_t exponent = number.find_first_of(exponentMark == 'p' ? "pP" : "eE");
  const bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
  return tiny ? 0.0 : std::numeric_limits<double>::infinity();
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
  text = SkipWhiteSpace(text);
  const bool negative = TakeSign(text);
  if (text.empty() || text.front() == '+' || text.front() == '-') return none;
  auto format = std::chars_format::general;
  if (forms == NumberForms::kDecimalOrHex && text.size() > 2 && text[0] == '0' && ascii_upper(text[1]) == 'X') {
    format = std::chars_format::hex;
    text.remove_prefix(2);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  if (error == std::errc::result_out_of_range) {
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    value = OutOfRangeMagnitude(number, format == std::chars_format::hex ? 'p' : 'e');
  } else if (error != std::errc()) {
    return none;
  }
  return negative ? -value : value;
}
