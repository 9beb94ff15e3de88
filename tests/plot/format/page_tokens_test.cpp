#include "plot/format/page_tokens.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// 5 February 2008, 09:07 local time (day of year 36).
std::tm February5() {
  std::tm t{};
  t.tm_year = 108;
  t.tm_mon = 1;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_yday = 35;
  return t;
}

TEST(PageTokens, EachTokenIsReplacedOnce) {
  struct Case {
    const char* text;
    const char* document;
    const char* data;
    const char* expected;
  };
  const Case cases[] = {
      {"Day %doy of %year", "", "", "Day 036 of 2008"},
      {"%time on %date", "", "", "09:07 on February 05, 2008"},
      {"%page of %total", "", "", "3 of 12"},
      {"%page and %page", "", "", "3 and %page"},
      {"%file", "C:\\data\\run1.tvl", "", "C:\\\\data\\\\run1"},
      {"%file", "C:\\data\\run1.backup", "", "C:\\\\data\\\\run1.backup"},
      {"%name", "C:\\data\\run1.tvl", "", "run1"},
      {"%name", "data/run1", "", "run1"},
      {"%file %name", "/docs/orbit.tvl", "", "/docs/orbit orbit"},
      // A dot of a folder is no extension: nothing is cut from the path.
      {"%file", "/runs/v.2/c", "", "/runs/v.2/c"},
      {"%name", "/home/u/.cache/orbit", "", "orbit"},
      {"%file %name", "C:\\old.ver\\run1.tvl", "", "C:\\\\old.ver\\\\run1 run1"},
      {"[%flat]", "", "", "[]"},
      {"%flat", "", "D:\\ff\\mag.ffd", "D:\\\\ff\\\\mag.ffd"},
      {"no tokens", "x.tvl", "y", "no tokens"},
      {"%pa%pagege", "", "", "%pa3ge"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandTextMacrosAt(c.text, c.document, c.data, 3, 12, February5()), c.expected) << c.text;
  }
}

TEST(PageTokens, ReplacementsMayCarryLaterTokens) {
  // The document name itself holds "%flat", which is replaced in its turn.
  EXPECT_EQ(ExpandTextMacrosAt("%name", "/d/%flat.tvl", "F", 0, 0, February5()), "F");
}

TEST(PageTokens, TheClockVersionUsesTheCurrentYear) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string year = std::to_string(local.tm_year + 1900);
  const std::string expanded = ExpandTextMacros("%year", "", "", 0, 0);
  // Either this year or, across a New Year's midnight, the next.
  EXPECT_TRUE(expanded == year || expanded == std::to_string(local.tm_year + 1901)) << expanded;
}

}  // namespace
}  // namespace tavlin
