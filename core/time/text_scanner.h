#pragma once
// A bounded reader of scanf-style patterns (internal to the time library).
//
// The time formats are described by scanf patterns, and reading them follows scanf's
// rules: "%d" and "%lf" skip white space and take an optional width, "%s" reads a word of
// non-blank characters, "%c" one character, a blank in the pattern matches any run of
// white space (none included), "%%" a percent sign, any other character itself, and
// reading stops at the first mismatch or unknown conversion. Unlike scanf it never writes
// past a value, reads words as views of the text, saturates integers and does not depend
// on the locale. Patterns are compiled once into a list of steps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct ScanStep {
  enum class Kind : uint8_t { kBlank, kLiteral, kInteger, kReal, kWord, kCharacter, kStop };
  Kind kind = Kind::kStop;
  char literal = 0;
  uint32_t width = 0;  // 0: no width
};

struct ScanOptions {
  bool integers_only = false;  // %d only; any other conversion ends the reading (typed formats)
  bool dash_is_blank = false;  // read every '-' of the text as a blank
};

std::vector<ScanStep> CompileScanPattern(std::string_view pattern, ScanOptions options = {});

// One value read; which member holds it follows from its conversion. Left uninitialised
// until read (a result holds 16 of them and is made for every text).
struct ScannedValue {
  int integer;
  double real;
  const char* word_start;
  size_t word_length;
  std::string_view word() const { return std::string_view(word_start, word_length); }
};

struct ScanResult {
  static constexpr int kMaxValues = 16;
  std::array<ScannedValue, kMaxValues> values;  // only the first `count` are set
  int count = 0;
  size_t read_length = 0;  // characters of the text taken before reading stopped
};

// Reads text by the compiled pattern into `result`, at most ScanResult::kMaxValues values.
void ScanText(std::string_view text, const std::vector<ScanStep>& steps, ScanResult& result,
              bool dash_is_blank = false);
