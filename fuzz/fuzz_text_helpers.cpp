// The text helpers over untrusted text: KEY=VALUE line reading, quote-aware splitting,
// wildcard splitting and matching, leading numbers. The input is a pattern, a new line and
// a text.
#include <cstdint>
#include <sstream>
#include <string_view>

#include "core/strutil/strutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view text = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  std::istringstream lines{std::string(input)};
  find_key_value(lines, pattern, 100);
  std::vector<std::string> pieces;
  wildcard_split(text, pattern, pieces);
  wildcard_split_simple(text, pattern, pieces);
  split_at_separator(text, pieces, pattern, 8);
  std::string replaced(text);
  replace_all_outside_quotes(replaced, pattern, "xy");
  WildcardMatch(pattern, text);

  CStringList items;
  SplitOutsideQuotes(text, items, ',', 0);
  const CStringList keywords{"NAME", "TYPE", "UNITS"};
  std::string value;
  for (POSITION position = NextListPosition(items); !position.AtEnd();) TakeKeyValue(keywords, position, value);

  parse_leading_int64(input);
  parse_leading_int(input);
  parse_leading_double(input);
  parse_leading_double(input, 0.0, NumberForms::kDecimalOrHex);
  return 0;
}
