/*
 * Checks how a value and a style code become a label, how style codes and keywords map to each
 * other, and where a word places a marker title. Time styles read the value as seconds and lay out
 * calendar fields, while number styles print it directly. Codes and words that are not recognized
 * do not throw: formatting yields N/A, and parsing falls back to style 14. The keyword functions
 * report such cases through the prompter passed to them, so the tests read its collected texts to
 * see both that a warning came and that none did.
 */
#include "plot/annotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlin {
namespace {

struct TimeLabelCase {
  double time;
  int style;
  const char* label;
};

// Expected labels computed once with Python's datetime from the layout of each style.
const TimeLabelCase kTimeLabels[] = {
    {1104928205.25, 0, "2001-Jan-05 12:30:05.250"},
    {1104928205.25, 1, "2001-Jan-05"},
    {1104928205.25, 2, "2001-Jan-05 12:30"},
    {1104928205.25, 3, "12:30:05.250"},
    {1104928205.25, 4, "12:30"},
    {1104928205.25, 5, "Jan-05"},
    {1104928205.25, 6, "Jan-05 12:30"},
    {1104928205.25, 7, "2001"},
    {1104928205.25, 8, "005-12:30:5.250"},
    {1104928205.25, 9, "005-12:30"},
    {1104928205.25, 10, "5"},
    {1104928205.25, 11, "2001-05"},
    {1104928205.25, 12, "2001-005-12:30:5.250"},
    {1104928205.25, 13, "2001-005-12:30"},
    {1104928205.25, 35, "2001-Jan-05 12:30:05.250"},
    {1104928205.25, 36, "12:30:05"},
    {1104928205.25, 37, "005-12:30:05"},
    {1104928205.25, 38, "2001-005-12:30:05"},
    {1104928205.25, 39, "30:05.250"},
    {1104928205.25, 40, "30:5.250000"},
    {1104928205.25, 41, "05.250"},
    {1104928205.25, 42, "5.250000"},
    {1104928205.25, 43, "005-12"},
    {1104928205.25, 45, "12:30:5.250000"},
    {1104928205.25, 46, "2001-Jan-05 12:30:05.250"},
    {1104928205.25, 47, "005-12:30:5.250000"},
    {1104928205.25, 48, "2001-005-12:30:5.250000"},
    {690869229.5, 0, "1987-Nov-23 04:07:09.500"},
    {690869229.5, 1, "1987-Nov-23"},
    {690869229.5, 2, "1987-Nov-23 04:07"},
    {690869229.5, 3, "04:07:09.500"},
    {690869229.5, 4, "04:07"},
    {690869229.5, 5, "Nov-23"},
    {690869229.5, 6, "Nov-23 04:07"},
    {690869229.5, 7, "1987"},
    {690869229.5, 8, "327-04:07:9.500"},
    {690869229.5, 9, "327-04:07"},
    {690869229.5, 10, "327"},
    {690869229.5, 11, "1987-327"},
    {690869229.5, 12, "1987-327-04:07:9.500"},
    {690869229.5, 13, "1987-327-04:07"},
    {690869229.5, 35, "1987-Nov-23 04:07:09.500"},
    {690869229.5, 36, "04:07:09"},
    {690869229.5, 37, "327-04:07:09"},
    {690869229.5, 38, "1987-327-04:07:09"},
    {690869229.5, 39, "07:09.500"},
    {690869229.5, 40, "07:9.500000"},
    {690869229.5, 41, "09.500"},
    {690869229.5, 42, "9.500000"},
    {690869229.5, 43, "327-04"},
    {690869229.5, 45, "04:07:9.500000"},
    {690869229.5, 46, "1987-Nov-23 04:07:09.500"},
    {690869229.5, 47, "327-04:07:9.500000"},
    {690869229.5, 48, "1987-327-04:07:9.500000"},
    {1835481598.125, 0, "2024-Feb-29 23:59:58.125"},
    {1835481598.125, 1, "2024-Feb-29"},
    {1835481598.125, 2, "2024-Feb-29 23:59"},
    {1835481598.125, 3, "23:59:58.125"},
    {1835481598.125, 4, "23:59"},
    {1835481598.125, 5, "Feb-29"},
    {1835481598.125, 6, "Feb-29 23:59"},
    {1835481598.125, 7, "2024"},
    {1835481598.125, 8, "060-23:59:58.125"},
    {1835481598.125, 9, "060-23:59"},
    {1835481598.125, 10, "60"},
    {1835481598.125, 11, "2024-60"},
    {1835481598.125, 12, "2024-060-23:59:58.125"},
    {1835481598.125, 13, "2024-060-23:59"},
    {1835481598.125, 35, "2024-Feb-29 23:59:58.125"},
    {1835481598.125, 36, "23:59:58"},
    {1835481598.125, 37, "060-23:59:58"},
    {1835481598.125, 38, "2024-060-23:59:58"},
    {1835481598.125, 39, "59:58.125"},
    {1835481598.125, 40, "59:58.125000"},
    {1835481598.125, 41, "58.125"},
    {1835481598.125, 42, "58.125000"},
    {1835481598.125, 43, "060-23"},
    {1835481598.125, 45, "23:59:58.125000"},
    {1835481598.125, 46, "2024-Feb-29 23:59:58.125"},
    {1835481598.125, 47, "060-23:59:58.125000"},
    {1835481598.125, 48, "2024-060-23:59:58.125000"},
    {0.0, 0, "1966-Jan-01 00:00:00.000"},
    {0.0, 1, "1966-Jan-01"},
    {0.0, 2, "1966-Jan-01 00:00"},
    {0.0, 3, "00:00:00.000"},
    {0.0, 4, "00:00"},
    {0.0, 5, "Jan-01"},
    {0.0, 6, "Jan-01 00:00"},
    {0.0, 7, "1966"},
    {0.0, 8, "001-00:00:0.000"},
    {0.0, 9, "001-00:00"},
    {0.0, 10, "1"},
    {0.0, 11, "1966-01"},
    {0.0, 12, "1966-001-00:00:0.000"},
    {0.0, 13, "1966-001-00:00"},
    {0.0, 35, "1966-Jan-01 00:00:00.000"},
    {0.0, 36, "00:00:00"},
    {0.0, 37, "001-00:00:00"},
    {0.0, 38, "1966-001-00:00:00"},
    {0.0, 39, "00:00.000"},
    {0.0, 40, "00:0.000000"},
    {0.0, 41, "00.000"},
    {0.0, 42, "0.000000"},
    {0.0, 43, "001-00"},
    {0.0, 45, "00:00:0.000000"},
    {0.0, 46, "1966-Jan-01 00:00:00.000"},
    {0.0, 47, "001-00:00:0.000000"},
    {0.0, 48, "1966-001-00:00:0.000000"},
};

// The sample times bring out padding that differs by style. On 5 January, style 9 writes the day
// of the year as 005, style 10 as 5 and style 11 as 05. Seconds are padded in style 0 (05.250) but
// not in style 8 (5.250). The 2024 sample falls on 29 February, day 60, so a missed leap day would
// show. Style 44 is left out of the table because it has no layout and gives N/A.
TEST(Annotation, TimeStylesLayOutCalendarFields) {
  for (const TimeLabelCase& c : kTimeLabels) {
    EXPECT_EQ(FormatAnnotation(c.time, c.style), c.label) << "style " << c.style << " at " << c.time;
  }
}

TEST(Annotation, SecondsRoundIntoTheNextMinute) {
  // At three decimals 59.9996 rounds to 60.000, so the carry has to reach the minute before the
  // fields are laid out. Otherwise the label would read 12:30 with 60 seconds.
  const double t = 1104928259.9996;  // 2001-01-05 12:30:59.9996
  EXPECT_EQ(FormatAnnotation(t, 0), "2001-Jan-05 12:31:00.000");
  EXPECT_EQ(FormatAnnotation(t, 8), "005-12:31:0.000");
  EXPECT_EQ(FormatAnnotation(t, 12), "2001-005-12:31:0.000");
  // Six decimals can show 59.9996 as it is, so nothing carries and the minute stays 30. Whether to
  // carry therefore depends on the precision of the style, not on the time alone.
  EXPECT_EQ(FormatAnnotation(t, 45), "12:30:59.999600");
  // Whole-second styles cut the fraction off instead of rounding it, so this one stays at
  // 12:30:59.
  EXPECT_EQ(FormatAnnotation(t, 37), "005-12:30:59");
}

TEST(Annotation, NumberStyles) {
  struct Case {
    double value;
    int style;
    // When set, a value that is not negative gets a blank where the minus sign would stand, so
    // 1234.57 and -1234.57 take up the same width after the blank or sign.
    bool signSpace;
    const char* label;
  };
  // Style 14 cuts towards zero (-7.9 gives -7), while style 27 rounds to two decimals (1234.5678
  // gives 1234.57). 1e99 is far beyond a 64-bit integer, so it must take another route: the
  // expected digits are the exact value of the nearest double, slightly below 1e99. The N/A rows
  // cover codes with no number layout, including one below zero.
  const Case cases[] = {
      {1234.5678, 27, false, "1234.57"},
      {1234.5678, 27, true, " 1234.57"},
      {-1234.5678, 27, true, "-1234.57"},
      {1234.5678, 14, false, "1234"},
      {-7.9, 14, false, "-7"},
      {1234.5678, 15, false, "1e+03"},
      {1234.5678, 22, false, "1.2345678e+03"},
      {0.5, 25, false, "0"},
      {1234.5678, 32, false, "1234.5678000"},
      {5e9, 14, false, "5000000000"},  // past 2^31: printed through a 64-bit integer
      {-3e12, 14, true, "-3000000000000"},
      {1e99, 14, false,
       "999999999999999967336168804116691273849533185806555472917961779471295845921727862608739868455469056"},
      {1, 23, false, "N/A"},
      {1, 24, false, "N/A"},
      {1, 33, false, "N/A"},
      {1, 34, false, "N/A"},
      {1, 44, false, "N/A"},
      {1, 49, false, "N/A"},
      {1, -1, false, "N/A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAnnotation(c.value, c.style, c.signSpace), c.label) << "style " << c.style << " of " << c.value;
  }
}

TEST(Annotation, KeywordsReadBackToTheirCodes) {
  ScriptedPrompter prompts;
  int readBack = 0;
  for (int style = 0; style < kAnnotationStyleCount; ++style) {
    const std::string keyword = AnnotationStyleKeyword(style, prompts);
    // These three keywords are ones the parser refuses, as the next test shows, so they cannot be
    // read back to a code. An empty keyword marks a code that has none.
    if (keyword.empty() || keyword == "m:s.ms" || keyword == "s.ms" || keyword == "mo") continue;
    EXPECT_EQ(ParseAnnotationStyle(keyword, prompts), style) << keyword;
    ++readBack;
  }
  // The exact count matters because the loop passes silently over skipped keywords: a style that
  // lost its keyword would otherwise go unnoticed.
  EXPECT_EQ(readBack, 41);
  // The five codes without a keyword warn once each.
  EXPECT_EQ(prompts.texts(), std::vector<std::string>(5, "Annotation style not recognized"));
}

TEST(Annotation, ParsingTakesTheWordBeforeTheFirstBlank) {
  ScriptedPrompter prompts;
  struct Case {
    const char* text;
    int style;
  };
  const Case cases[] = {{"f2 (12.34)", 27}, {"e8", 23}, {"e9", 24}, {"f8", 33}, {"f9", 34}, {"date:h:m:s.us", 46}};
  // Only the word before the blank counts, so "f2 (12.34)" is read as f2 and the sample in
  // brackets is ignored.
  for (const Case& c : cases) EXPECT_EQ(ParseAnnotationStyle(c.text, prompts), c.style) << c.text;
  // Has to come before the refused words, because the same prompter goes on collecting their
  // warnings.
  EXPECT_TRUE(prompts.texts().empty());
  // Matching is case-sensitive, so F2 is refused although f2 is style 27. An empty text is refused
  // too, and each of the five adds one warning that names the text.
  for (const char* text : {"m:s.ms", "s.ms", "mo", "F2", ""}) EXPECT_EQ(ParseAnnotationStyle(text, prompts), 14);
  EXPECT_EQ(prompts.texts().front(), "Annotation format not recognized: m:s.ms");
  EXPECT_EQ(prompts.texts().size(), 5u);
}

TEST(Annotation, ComboItemsParseToTheirStyles) {
  ScriptedPrompter prompts;
  // The list sizes are fixed here, so adding or removing an item means changing these numbers as
  // well.
  EXPECT_EQ(AnnotationStyleComboItems(true).size(), 24u);
  EXPECT_EQ(AnnotationStyleComboItems(false).size(), 15u);
  for (bool time : {true, false}) {
    for (const std::string& item : AnnotationStyleComboItems(time)) {
      // An item must parse to a style of the same kind as the list it came from, so a time style
      // cannot slip into the number list or the other way round.
      EXPECT_EQ(IsTimeAnnotationStyle(ParseAnnotationStyle(item, prompts)), time) << item;
    }
  }
  // An item the parser does not know would turn into style 14, which could pass as a number style
  // above; the warning it leaves is what gives it away.
  EXPECT_TRUE(prompts.texts().empty());
}

TEST(Annotation, MarkerTitlePlacementWords) {
  struct Case {
    const char* word;
    double fraction;
  };
  // Fractions run from 0 at the bottom to 1 at the top, and words match in any mix of case. An
  // empty or unknown word counts as the top.
  const Case cases[] = {{"TOP", 1.0},           {"near top", 0.8},    {"Above Middle", 0.65}, {"MIDDLE", 0.5},
                        {"below middle", 0.35}, {"NEAR BOTTOM", 0.2}, {"bottom", 0.0},        {"", 1.0},
                        {"sideways", 1.0}};
  // The comparison is exact, so the function has to return these very values and not ones computed
  // with a rounding error.
  for (const Case& c : cases) EXPECT_EQ(MarkerTitlePlacement(c.word), c.fraction) << c.word;
}

}  // namespace
}  // namespace tavlin
