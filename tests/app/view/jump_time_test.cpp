// Which typed texts the jump dialog reads as times: every form it offers, read whole, and
// nothing that would land on another month or day because reading stopped early.
#include "app/view/jump_time.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Seconds since 1966-01-01 by Python's datetime, e.g. (datetime(1990,1,19,11,45,30,
// 234000) - datetime(1966,1,1)).total_seconds().
constexpr double kJanuary19 = 758979930.234;  // 1990-01-19 11:45:30.234
constexpr double kMarch15 = 1331791200.0;     // 2008-03-15 06:00
constexpr double kFebruary1 = 1706747400.0;   // 2020-02-01 00:30

TEST(JumpTime, ReadsWholeTextsAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<double> time;
  } cases[] = {
      {"1990-Jan-19 11:45:30.234", kJanuary19},
      {"  HRYMD(1990-01-19T11:45:30.234000) ", kJanuary19},
      {"758979930.234", kJanuary19},
      {"0", 0.0},                      // a bare number of seconds is read as it stands
      {"1966-Jan-01 00:00:10", 10.0},  // a time in 1966 that says so
      {"2008-Mar-15 06:00", kMarch15},
      // ISO dates and times, with a blank or a T, with or without seconds and Z
      {"2008-03-15 06:00", kMarch15},
      {"2008-03-15T06:00:00", kMarch15},
      {" 2008-03-15  06:00:00Z", kMarch15},
      {"2020-02-01 00:30", kFebruary1},
      {"2008-03-15", kMarch15 - 6 * 3600},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"next tuesday", std::nullopt},
      {"NOSUCHFORMAT(1990-01-19)", std::nullopt},
      {"Jan 19", std::nullopt},
      {"2008-03-15 06:00 UT", std::nullopt},
      {"2008-03-15 6 o'clock", std::nullopt},
      {"2008-02-30 06:00", std::nullopt},  // would be March 1
      {"2008-13-15 06:00", std::nullopt},  // would be January 2009
      {"2008-Feb-30 06:00", std::nullopt},
      {"2008-03-15 24:00", std::nullopt},
      {"2008 03 15 06:00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> read = ReadJumpTime(c.text);
    ASSERT_EQ(read.has_value(), c.time.has_value());
    if (read) {
      EXPECT_NEAR(*read, *c.time, 5e-4);
    }
  }
}

// The refusal names the text and shows the forms the dialog reads with the time it opened on.
TEST(JumpTime, RefusalShowsTheFormsWithThePresetTime) {
  EXPECT_EQ(JumpTimeText(kMarch15), "2008-Mar-15 06:00:00.000");
  EXPECT_EQ(UnreadableTimeMessage(" next tuesday ", kMarch15),
            "Unable to read a time from \"next tuesday\".\nType it as 2008-Mar-15 06:00:00.000 or as 2008-03-15 "
            "06:00:00.");
}

}  // namespace
}  // namespace tavlin
