/*
 * Checks the time and path helpers with tables of inputs and expected results, calling free
 * functions that are given their whole input as arguments. Times are seconds from the start of
 * 1966, and unit codes 0 to 3 stand for seconds, minutes, hours and days.
 */
#include "plot/time_units.h"

#include <gtest/gtest.h>

#include "data/tavlin_data.h"

namespace tavlin {
namespace {

TEST(TimeUnits, ConvertBetweenCodesAndNames) {
  struct Case {
    double value;
    int from, to;
    double expected;
  };
  // An unknown source code gives 0, while an unknown target code leaves the value in seconds. Code
  // 4 counts as seconds: 7200 of it make 2 hours.
  const Case cases[] = {{90, 1, 2, 1.5}, {2, 3, 0, 172800}, {7200, 4, 2, 2}, {5, 9, 0, 0}, {120, 0, 9, 120}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ConvertTimeUnits(c.value, c.from, c.to), c.expected);
  EXPECT_DOUBLE_EQ(ConvertTimeUnitsByName(90, "minutes", "hours"), 1.5);
  EXPECT_DOUBLE_EQ(ConvertTimeUnitsByName(90, "<none>", "HOURS"), 0.025);
  EXPECT_DOUBLE_EQ(ConvertTimeUnitsByName(2, "days", "fortnights"), 172800);
  EXPECT_DOUBLE_EQ(ConvertTimeUnitsFromName(3, "Hours", 1), 180);
}

TEST(TimeUnits, BestUnitByMagnitudeInSeconds) {
  struct Case {
    double value;
    int unit, best;
  };
  // The value is judged in seconds, so half a day is best shown in hours. A bound belongs to the
  // larger unit: 60 seconds already make a minute. Code 4 comes back unchanged.
  const Case cases[] = {{59, 0, 0}, {60, 0, 1}, {59, 1, 1}, {60, 1, 2}, {23, 2, 2}, {24, 2, 3}, {0.5, 3, 2}, {7, 4, 4}};
  for (const Case& c : cases) EXPECT_EQ(BestTimeUnit(c.value, c.unit), c.best) << c.value << " in " << c.unit;
}

TEST(TimeUnits, ParseDuration) {
  struct Case {
    const char* text;
    double seconds;
  };
  // The number may follow other words, and a number without a unit is taken as seconds.
  const Case cases[] = {{"1.5 hours", 5400}, {"2 weeks", 1209600},     {"10", 10},
                        {"5 msec", 5},       {"no digits", 0},         {"3 Days", 259200},
                        {"2 min", 120},      {"about 4 MINUTES", 240}, {"", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseDuration(c.text), c.seconds) << c.text;
}

// The steps here are at most a quarter of the span, lowered to a round value: 100 / 4 = 25 becomes
// 15, and 31536000 / 4 = 7884000 becomes 91 whole days, 7862400.
TEST(TimeUnits, NiceTimeStepOverSpansFromAMillisecondToThirtyYears) {
  struct Case {
    double span, step;
  };
  // Computed once by an independent script from the step rules.
  const Case cases[] = {
      {0.001, 0.00025},   {0.5, 0.125},          {1, 0.25},
      {3, 0.75},          {7.5, 1.75},           {20, 5.0},
      {45, 10.0},         {100, 15.0},           {200, 30.0},
      {500, 120.0},       {1000, 240.0},         {5000, 1200.0},
      {36000, 7200.0},    {86400, 21600.0},      {345600, 86400.0},
      {864000, 172800.0}, {31536000, 7862400.0}, {946728000.0, 236649600.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NiceTimeStep(c.span), c.step) << c.span;
}

TEST(TimeUnits, FormatTimeTextReplacesFirstTokens) {
  struct Case {
    double time;
    const char* text;
  };
  // Weekday and month names from Python's datetime; outside 1971..2037 they are not named.
  const Case cases[] = {
      {1104928205.25, "Friday Jan 5 2001 5 12:30:5.250"},       {690869229.5, "Monday Nov 23 1987 327 4:7:9.500"},
      {1835481598.125, "Thursday Feb 29 2024 60 23:59:58.125"}, {0.0, "dow:??? 1 1 1966 1 0:0:0.000"},
      {-184373877.0, "dow:??? 3 1 1960 61 1:2:3.000"},          {2351203200.0, "dow:??? 7 4 2040 186 0:0:0.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimeText("%dow %mon %day %year %doy %hour:%min:%sec", c.time), c.text) << c.time;
  }
  EXPECT_EQ(FormatTimeText("DOY: %doy\n%year-%mon-%day", 1104928205.25), "DOY: 5\n2001-Jan-5");
  EXPECT_EQ(FormatTimeText("%year-%doy", 0), "1966-1");
  EXPECT_EQ(FormatTimeText("%year %year", 0), "1966 %year");
}

// Values beyond the ends take the first or last index. A count of 0 gives -1, which a caller must
// not use as an index.
TEST(TimeUnits, NearestIndexTiesGoUp) {
  const double values[] = {1, 2, 4};
  struct Case {
    double x;
    int64_t count, index;
  };
  const Case cases[] = {{1.5, 2, 1}, {1.4, 2, 0}, {0, 3, 0}, {9, 3, 2}, {3, 3, 2}, {2.9, 3, 1}, {1, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(NearestIndex(c.x, values, c.count), c.index) << c.x;
}

TEST(TimeUnits, CompactPathText) {
  struct Case {
    const char* path;
    size_t maximum;
    const char* text;
  };
  // The maximum decides whether to shorten but does not cap the result: the first path comes out
  // at 25 characters for a maximum of 20.
  const Case cases[] = {
      {"C:\\data\\mission\\2001\\file.ffd", 20, "C:\\data\\...\\2001\\file.ffd"},
      {"C:\\data\\file.ffd", 10, "C:\\data\\"},
      {"short", 10, "short"},
      {"/home/user/a/b/c/data.ffd", 18, "/home/.../b/c/data.ffd"},
      {"no-separators-at-all.ffd", 5, "no-separators-at-all.ffd"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompactPathText(c.path, c.maximum), c.text) << c.path;
}

}  // namespace
}  // namespace tavlin
