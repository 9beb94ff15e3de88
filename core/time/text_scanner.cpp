// A bounded reader of scanf-style patterns.
#include "core/time/text_scanner.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// Words (month names) are read with this bound, as a fixed-size buffer would.
constexpr size_t kMaxWordLength = 64;
constexpr size_t kNoWidth = std::numeric_limits<size_t>::max();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  Scanner(std::string_view text, ScanResult& result) : text_(text), result_(result) {}

  void SkipSpace() {
    while (place_ < text_.size() && IsSpace(text_[place_])) ++place_;
  }
  bool AtEnd() const { return place_ >= text_.size(); }
  bool TakeLiteral(char c) {
    if (AtEnd() || text_[place_] != c) return false;
    ++place_;
    return true;
  }
  // The next characters, at most `width` of them.
  std::string_view Field(size_t width) const { return text_.substr(place_, std::min(width, text_.size() - place_)); }

  bool ReadInteger(size_t width) {
    SkipSpace();
    const std::string_view field = Field(width);
    size_t i = (!field.empty() && (field[0] == '+' || field[0] == '-')) ? 1 : 0;
    const bool negative = i == 1 && field[0] == '-';
    const size_t first_digit = i;
    int64_t value = 0;
    for (; i < field.size() && IsDigit(field[i]); ++i) {
      value = std::min<int64_t>(value * 10 + (field[i] - '0'), int64_t{INT_MAX} + 1);
    }
    if (i == first_digit) return false;
    value = negative ? -value : value;
    Store().integer = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
    place_ += i;
    return true;
  }

  bool ReadReal(size_t width) {
    SkipSpace();
    std::string_view field = Field(width);
    size_t sign_length = 0;
    if (!field.empty() && field[0] == '+') sign_length = 1;
    double value = 0.0;
    const char* begin = field.data() + sign_length;
    const auto [end, error] = std::from_chars(begin, field.data() + field.size(), value);
    if (error == std::errc::invalid_argument) return false;
    if (error == std::errc::result_out_of_range) value = OutOfRangeValue(std::string_view(begin, end));
    Store().real = value;
    place_ += static_cast<size_t>(end - field.data());
    return true;
  }

  bool ReadWord(size_t width) {
    SkipSpace();
    const std::string_view field = Field(std::min(width, kMaxWordLength));
    size_t length = 0;
    while (length < field.size() && !IsSpace(field[length])) ++length;
    if (length == 0) return false;
    Store().word = field.substr(0, length);
    place_ += length;
    return true;
  }

  bool ReadCharacter() {
    if (AtEnd()) return false;
    Store().word = text_.substr(place_++, 1);
    return true;
  }

  bool Full() const { return result_.count >= ScanResult::kMaxValues; }

 private:
  ScannedValue& Store() { return result_.values[static_cast<size_t>(result_.count++)]; }

  // A number too large or too small for a double: infinity or zero, as strtod gives.
  static double OutOfRangeValue(std::string_view number) {
    const size_t exponent = number.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
    if (tiny) return 0.0;
    return number.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
  }

  std::string_view text_;
  ScanResult& result_;
  size_t place_ = 0;
};

// Reads the width digits of a conversion at pattern[i]; kNoWidth when there are none.
size_t ReadWidth(std::string_view pattern, size_t& i) {
  size_t width = 0;
  bool any = false;
  for (; i < pattern.size() && IsDigit(pattern[i]); ++i) {
    width = std::min<size_t>(width * 10 + static_cast<size_t>(pattern[i] - '0'), 1u << 20);
    any = true;
  }
  return any && width > 0 ? width : kNoWidth;
}

}  // namespace

void ScanText(std::string_view text, std::string_view pattern, ScanResult& result, ScanConversions conversions) {
  result.count = 0;
  Scanner scanner(text, result);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char p = pattern[i];
    if (IsSpace(p)) {
      scanner.SkipSpace();
      continue;
    }
    if (p != '%' || (i + 1 < pattern.size() && pattern[i + 1] == '%')) {
      i += (p == '%') ? 1 : 0;
      if (!scanner.TakeLiteral(p)) return;
      continue;
    }
    ++i;
    const size_t width = ReadWidth(pattern, i);
    if (i < pattern.size() && pattern[i] == 'l') ++i;
    if (i >= pattern.size() || scanner.Full()) return;
    const char conversion = pattern[i];
    if (conversions == ScanConversions::kIntegersOnly && conversion != 'd') return;
    bool ok = false;
    switch (conversion) {
      case 'd': ok = scanner.ReadInteger(width); break;
      case 'f': ok = scanner.ReadReal(width); break;
      case 's': ok = scanner.ReadWord(width); break;
      case 'c': ok = scanner.ReadCharacter(); break;
      default: break;
    }
    if (!ok) return;
  }
}
