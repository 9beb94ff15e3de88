/*
 * Checks conversion between time values and four-part clock counts by way of a correlation table.
 * The table is state shared by the library calls, so a test fills it when it needs entries and the
 * fixture empties it afterwards. Splitting of fractions, interpolation in both directions and the
 * bracketing of a value between two entries are covered.
 */
#include <gtest/gtest.h>

#include "core/time/time_lib.h"

namespace {

std::string CountText(const SclkCount& c) {
  return std::to_string(c.rim) + ":" + std::to_string(c.mod91) + ":" + std::to_string(c.mod10) + ":" +
         std::to_string(c.mod8);
}

class SclkTest : public ::testing::Test {
 protected:
  // Without this a filled table would reach later tests, and those that expect an empty one would
  // fail.
  void TearDown() override { sclk_correlation_table().clear(); }
  // RIM 100 at 6000 s and RIM 200 at 12000 s: one RIM per 60 s.
  void FillTable() { sclk_correlation_table() = {{100, 0, 0, 60.0, 6000.0}, {200, 0, 0, 60.0, 12000.0}}; }
};

TEST_F(SclkTest, FractionsSplitIntoCountersWithCarries) {
  struct Case {
    double fraction;
    const char* count;
  };
  // One RIM is 91 x 10 x 8 = 7280 of the smallest steps. 100.5 gives 0.5 x 91 = 45.5, hence 45 and
  // 5. For 100.999999 the rest is 7279.99 steps, which rounds to 7280 and carries into RIM 101.
  const Case cases[] = {{100.5, "100:45:5:0"},
                        {100.999999, "101:0:0:0"},
                        {100 + 1 / 91.0 + 3 / 910.0 + 5 / 7280.0, "100:1:3:5"},
                        {1e300, "0:0:0:0"},  // no count fits
                        {std::numeric_limits<double>::quiet_NaN(), "0:0:0:0"}};
  for (const Case& c : cases) {
    SclkCount count{9, 9, 9, 9};
    sclk_from_fraction(c.fraction, count);
    EXPECT_EQ(CountText(count), c.count) << c.fraction;
  }
}

TEST_F(SclkTest, EmptyTableGivesNoValue) {
  SclkCount count{1, 2, 3, 4};
  EXPECT_EQ(sclk_from_time(5000, count), 0);
  EXPECT_EQ(CountText(count), "0:0:0:0");
  EXPECT_EQ(sclk_to_time({150, 0, 0, 0}), kUndefinedValue);
  EXPECT_EQ(time_to_text(5000, GLLSCLK), "0:0:0:0");
  EXPECT_EQ(text_to_time("150:0:0:0", GLLSCLK), kUndefinedValue);
}

TEST_F(SclkTest, InterpolatesInsideAndPastTheTable) {
  FillTable();
  struct Case {
    double time;
    const char* count;
  };
  // 9030 lies 3030 s past RIM 100, which is 50.5 RIMs and so 150:45:5:0; 12060 is beyond the last
  // entry and continues at the same rate.
  const Case cases[] = {{9000, "150:0:0:0"}, {6000, "100:0:0:0"}, {12060, "201:0:0:0"}, {9030, "150:45:5:0"}};
  for (const Case& c : cases) {
    SclkCount count;
    EXPECT_EQ(sclk_from_time(c.time, count), 1);
    EXPECT_EQ(CountText(count), c.count) << c.time;
    EXPECT_NEAR(text_to_time(c.count, GLLSCLK), c.time, 1e-6) << c.count;
    EXPECT_EQ(time_to_text(c.time, GLLSCLK), c.count);
  }
  SclkCount before;
  EXPECT_EQ(sclk_from_time(5999, before), 0);
  EXPECT_EQ(sclk_to_time({99, 0, 0, 0}), kUndefinedValue);
}

TEST_F(SclkTest, BracketsCompareCountersInOrder) {
  sclk_correlation_table() = {{100, 0, 0, 60.0, 0.0}, {100, 0, 5, 60.0, 10.0}, {100, 1, 0, 60.0, 20.0}};
  SclkCorrelationEntry lower;
  SclkCorrelationEntry upper;
  EXPECT_EQ(sclk_bracket_by_count({100, 0, 5, 3}, lower, upper), 1);
  EXPECT_EQ(lower.time, 10.0);
  EXPECT_EQ(upper.time, 20.0);
  EXPECT_EQ(sclk_bracket_by_time(10.0, lower, upper), 1);  // an equal time counts as passed
  EXPECT_EQ(lower.time, 10.0);
  EXPECT_EQ(sclk_bracket_by_count({101, 0, 0, 0}, lower, upper), 1);  // past the end
  // Past the last entry the lower one is made up: one RIM and 60 s before the last, so RIM 99 at
  // -40.
  EXPECT_EQ(lower.rim, 99);
  EXPECT_EQ(lower.time, 20.0 - 60.0);
  EXPECT_EQ(upper.time, 20.0);
  EXPECT_EQ(sclk_bracket_by_count({99, 90, 9, 7}, lower, upper), 0);
  EXPECT_EQ(lower.rim + upper.rim, 0);
}

}  // namespace
