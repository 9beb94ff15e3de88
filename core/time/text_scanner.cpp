// A bounded reader of scanf-style patterns.
#include "core/time/text_scanner.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/strutil/strutil.h"

namespace {

// Words (month names) are read with this bound, as a fixed-size buffer would.
constexpr size_t kMaxWordLength = 64;
// Decimal numbers of up to this many significant digits are exact as integers in a double.
constexpr int kFastDigits = 15;
// The index is the number of decimals read, which ReadPlainDecimal keeps at or below kFastDigits.
// Raising that limit needs more entries here.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal "ddd.ddd" of few digits and no exponent: digits / 10^n is then one
// correctly rounded division, the same double from_chars gives. False for anything else.
bool ReadPlainDecimal(const char* begin, const char* end, double& value, const char*& stop) {
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  const char* p = begin;
  // A long run of digits wraps the unsigned mantissa, which does no harm because the digit limit
  // below rejects it. Leading zeros count towards that limit too.
  for (; p < end && IsDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++digits, ++decimals) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  // "12.50" passes with mantissa 1250 and two decimals, giving 12.5. Signs and words such as "inf"
  // have no leading digit and are left to the caller's slower path, with value and stop untouched.
  if (digits == 0 || digits > kFastDigits || (p < end && (*p == 'e' || *p == 'E'))) return false;
  value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
  stop = p;
  return true;
}

// A cursor over the text that appends each value read to the result. A failed read stores nothing
// and leaves the cursor where it was, apart from blanks already skipped.
class Scanner {
 public:
  Scanner(std::string_view text, ScanResult& result, bool dash_is_blank)
      : place_(text.data()), end_(text.data() + text.size()), result_(result), dash_is_blank_(dash_is_blank) {}

  bool IsBlank(char c) const { return is_white_space(c) || (dash_is_blank_ && c == '-'); }
  void SkipSpace() {
    while (place_ < end_ && IsBlank(*place_)) ++place_;
  }
  bool TakeLiteral(char c) {
    if (place_ >= end_ || *place_ != c) return false;
    ++place_;
    return true;
  }
  bool Full() const { return result_.count >= ScanResult::kMaxValues; }
  const char* place() const { return place_; }

  bool Read(const ScanStep& step) {
    switch (step.kind) {
      case ScanStep::Kind::kInteger: return ReadInteger(step.width);
      case ScanStep::Kind::kReal: return ReadReal(step.width);
      case ScanStep::Kind::kWord: return ReadWord(step.width);
      case ScanStep::Kind::kCharacter: return ReadCharacter();
      default: return false;
    }
  }

 private:
  // The end of a field of at most `width` characters. (Integers and words stop at a dash
  // read as a blank by themselves; see ReadReal for numbers.)
  const char* FieldEnd(uint32_t width) const {
    // Comparing the width with the characters left, before adding it, keeps the pointer from being
    // formed past the end of the text.
    return (width == 0 || static_cast<size_t>(end_ - place_) <= width) ? end_ : place_ + width;
  }

  bool ReadInteger(uint32_t width) {
    SkipSpace();
    const char* end = FieldEnd(width);
    const char* p = place_;
    // When dashes are blanks, SkipSpace has already consumed them, so "-05" reads as 5 and never
    // as -5.
    const bool negative = p < end && *p == '-';
    // The sign uses up part of the width: width 2 on "-12" reads -1 and leaves "2".
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* first_digit = p;
    int64_t value = 0;
    // Capping at every digit keeps the 64-bit value from overflowing while the whole run is still
    // consumed. The cap is one above INT_MAX so that -2147483648 stays reachable; "99999999999"
    // ends as 2147483647.
    for (; p < end && IsDigit(*p); ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{INT_MAX} + 1);
    if (p == first_digit) return false;
    Store().integer = static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
    place_ = p;
    return true;
  }

  bool ReadReal(uint32_t width) {
    SkipSpace();
    const char* end = FieldEnd(width);
    // std::from_chars accepts a leading minus but no plus, so a plus is stepped over here.
    const char* begin = (place_ < end && *place_ == '+') ? place_ + 1 : place_;
    double value = 0.0;
    const char* stop = begin;
    if (!ReadPlainDecimal(begin, end, value, stop)) {
      // A dash read as a blank ends the number (it could continue an exponent otherwise).
      if (dash_is_blank_) end = std::find(begin, end, '-');
      // On a range error from_chars leaves value unchanged but still reports where the number
      // ends, which bounds the text handed to the fallback.
      const auto [parsed_end, error] = std::from_chars(begin, end, value);
      if (error == std::errc::invalid_argument) return false;
      // Beyond the range of a double: infinity or zero, as strtod gives.
      if (error == std::errc::result_out_of_range) value = parse_leading_double(std::string_view(begin, parsed_end));
      stop = parsed_end;
    }
    Store().real = value;
    place_ = stop;
    return true;
  }

  bool ReadWord(uint32_t width) {
    SkipSpace();
    // Without a width, or with one above 64, a word stops after 64 characters and the rest stays
    // for the next step.
    const char* end =
        FieldEnd(static_cast<uint32_t>(std::min<size_t>(width == 0 ? kMaxWordLength : width, kMaxWordLength)));
    const char* p = place_;
    while (p < end && !IsBlank(*p)) ++p;
    if (p == place_) return false;
    StoreWord(place_, p);
    place_ = p;
    return true;
  }

  // Unlike the other reads this skips no blanks, so a space can itself be the value.
  bool ReadCharacter() {
    if (place_ >= end_) return false;
    StoreWord(place_, place_ + 1);
    ++place_;
    return true;
  }

  // Claims the next slot without a bounds check, so Full() must be tested before a read. Readers
  // call it only once they have succeeded, which keeps count equal to the values really set.
  ScannedValue& Store() { return result_.values[static_cast<size_t>(result_.count++)]; }
  void StoreWord(const char* begin, const char* end) {
    ScannedValue& value = Store();
    // The word points into the scanned text and is valid only as long as that text is.
    value.word_start = begin;
    value.word_length = static_cast<size_t>(end - begin);
  }

  const char* place_;
  const char* end_;
  ScanResult& result_;
  bool dash_is_blank_;
};

ScanStep::Kind ConversionKind(char conversion, const ScanOptions& options) {
  if (options.integers_only && conversion != 'd') return ScanStep::Kind::kStop;
  switch (conversion) {
    case 'd': return ScanStep::Kind::kInteger;
    case 'f': return ScanStep::Kind::kReal;
    case 's': return ScanStep::Kind::kWord;
    case 'c': return ScanStep::Kind::kCharacter;
    default: return ScanStep::Kind::kStop;
  }
}

}  // namespace

// Turns "%4d-%2d" into an integer of width 4, a literal dash and an integer of width 2. Nothing
// after a kStop step is compiled.
std::vector<ScanStep> CompileScanPattern(std::string_view pattern, ScanOptions options) {
  std::vector<ScanStep> steps;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char p = pattern[i];
    if (is_white_space(p)) {
      if (steps.empty() || steps.back().kind != ScanStep::Kind::kBlank) steps.push_back({ScanStep::Kind::kBlank});
      continue;
    }
    // "%%" becomes one literal percent sign and its second character is skipped. A lone "%" at the
    // end falls through and becomes kStop.
    if (p != '%' || (i + 1 < pattern.size() && pattern[i + 1] == '%')) {
      i += (p == '%') ? 1 : 0;
      steps.push_back({ScanStep::Kind::kLiteral, p});
      continue;
    }
    ScanStep step;
    for (++i; i < pattern.size() && IsDigit(pattern[i]); ++i) {
      // The cap keeps the next multiplication by ten within 32 bits, however many digits the width
      // has.
      step.width = std::min<uint32_t>(step.width * 10 + static_cast<uint32_t>(pattern[i] - '0'), 1u << 20);
    }
    // One "l" is dropped, so "%lf" and "%f" compile to the same step.
    if (i < pattern.size() && pattern[i] == 'l') ++i;
    step.kind = i < pattern.size() ? ConversionKind(pattern[i], options) : ScanStep::Kind::kStop;
    steps.push_back(step);
    if (step.kind == ScanStep::Kind::kStop) break;
  }
  return steps;
}

namespace {

void ScanSteps(Scanner& scanner, const std::vector<ScanStep>& steps) {
  for (const ScanStep& step : steps) {
    switch (step.kind) {
      case ScanStep::Kind::kBlank: scanner.SkipSpace(); break;
      case ScanStep::Kind::kLiteral:
        // Literals skip no blanks: "%d:%d" on "12 :30" stops after the 12.
        if (!scanner.TakeLiteral(step.literal)) return;
        break;
      case ScanStep::Kind::kStop: return;
      default:
        // Full() has to come first, since Read would otherwise store past the last slot.
        if (scanner.Full() || !scanner.Read(step)) return;
    }
  }
}

}  // namespace

void ScanText(std::string_view text, const std::vector<ScanStep>& steps, ScanResult& result, bool dash_is_blank) {
  // Only the count is reset, so a reused result may still hold old values beyond it.
  result.count = 0;
  Scanner scanner(text, result, dash_is_blank);
  ScanSteps(scanner, steps);
  // Blanks skipped before a failed value are included in this length.
  result.read_length = static_cast<size_t>(scanner.place() - text.data());
}
