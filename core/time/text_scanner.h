#pragma once
// A bounded reader of scanf-style patterns (internal to the time library).
//
// The time formats are described by scanf patterns, and reading them follows scanf's
// rules: "%d" and "%lf" skip white space and take an optional width, "%s" reads a word of
// non-blank characters, "%c" one character, a blank in the pattern matches any run of
// white space (none included), any other character must match itself, and reading stops
// at the first mismatch. Unlike scanf it never writes past a value, reads words as views
// of the text, saturates integers and does not depend on the locale.
#include <array>
#include <string_view>

struct ScannedValue {
  int integer = 0;
  double real = 0.0;
  std::string_view word;
};

struct ScanResult {
  static constexpr int kMaxValues = 16;
  std::array<ScannedValue, kMaxValues> values;
  int count = 0;  // values read, in pattern order
};

enum class ScanConversions {
  kAll,           // %d, %lf, %s, %c
  kIntegersOnly,  // %d only; any other conversion ends the reading (typed custom formats)
};

// Reads text by the pattern into `result`, at most ScanResult::kMaxValues values.
void ScanText(std::string_view text, std::string_view pattern, ScanResult& result,
              ScanConversions conversions = ScanConversions::kAll);
