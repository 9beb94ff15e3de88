// Which typed texts the jump dialog reads as times: every form it offers, and nothing that
// would only land on 1966-01-01 because reading stopped early.
#include "app/view/jump_time.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// 1990-01-19 11:45:30.234 in seconds since 1966 (Python: (datetime(1990,1,19,11,45,30,
// 234000) - datetime(1966,1,1)).total_seconds()).
constexpr double kJanuary19 = 758979930.234;

TEST(JumpTime, ReadsTimesAndRefusesTextsThatNameNone) {
  const struct {
    const char* text;
    std::optional<double> time;
  } cases[] = {
      {"1990-Jan-19 11:45:30.234", kJanuary19},
      {"  HRYMD(1990-01-19T11:45:30.234000) ", kJanuary19},
      {"758979930.234", kJanuary19},
      {"0", 0.0},                      // a bare number of seconds is read as it stands
      {"1966-Jan-01 00:00:10", 10.0},  // a time in 1966 that says so
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"next tuesday", std::nullopt},
      {"NOSUCHFORMAT(1990-01-19)", std::nullopt},
      {"Jan 19", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> read = ReadJumpTime(c.text);
    ASSERT_EQ(read.has_value(), c.time.has_value());
    if (read) {
      EXPECT_NEAR(*read, *c.time, 5e-4);
    }
  }
  EXPECT_EQ(UnreadableTimeMessage(" next tuesday "), "Unable to read a time from \"next tuesday\".");
}

}  // namespace
}  // namespace tavlin
