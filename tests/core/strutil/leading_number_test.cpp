#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "core/strutil/strutil.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNone = 1e99;  // what the readers pass for "no number"

// The expected values are those of glibc's strtoll and strtod on the same texts (through
// Python's ctypes), the integers clamped to the type as strtol clamps to long.
TEST(ParseLeadingInt, ReadsLikeAtoiAndSaturates) {
  struct Case {
    const char* text;
    int64_t wide;
    int narrow;
  };
  const Case cases[] = {
      {"12", 12, 12},
      {" 12abc", 12, 12},
      {"  -7", -7, -7},
      {"-7 ", -7, -7},
      {"+5", 5, 5},
      {"\t\n\v\f\r42", 42, 42},
      {"42abc", 42, 42},
      {"3.9", 3, 3},
      {"abc", 0, 0},
      {"x1", 0, 0},
      {"", 0, 0},
      {"- 4", 0, 0},  // no blank between the sign and the digits
      {"+-4", 0, 0},
      {"99999999999999", 99999999999999, INT_MAX},
      {"-99999999999999", -99999999999999, INT_MIN},
      {"2147483648", 2147483648, INT_MAX},
      {"-2147483648", -2147483648LL, INT_MIN},
      {"9223372036854775807", INT64_MAX, INT_MAX},
      {"9223372036854775808", INT64_MAX, INT_MAX},
      {"-9223372036854775808", INT64_MIN, INT_MIN},
      {"99999999999999999999", INT64_MAX, INT_MAX},
      {"-99999999999999999999", INT64_MIN, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_leading_int64(c.text), c.wide) << c.text;
    EXPECT_EQ(parse_leading_int(c.text), c.narrow) << c.text;
  }
}

TEST(ParseLeadingDouble, ReadsLikeStrtodOrGivesTheValueForNone) {
  struct Case {
    std::string text;
    double value;  // kNone: strtod finds no number
  };
  const Case cases[] = {
      {"1.5e3x", 1500},
      {"  -3.5e2x", -350},
      {" -2.5", -2.5},
      {"+.25", 0.25},
      {"\t7", 7},
      {"inf", kInf},
      {"-Infinity", -kInf},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"1" + std::string(99, '0'), 1e99},
      // Beyond the range, huge or tiny by where the first digit stands, whatever the exponent.
      {"0." + std::string(400, '0') + "1", 0},
      {"1" + std::string(400, '0') + "e-5", kInf},
      {"0." + std::string(400, '0') + "1e500", 1e99},
      {"0x10", 0},  // decimal only: the 0 before the x
      {"", kNone},
      {"?", kNone},
      {"abc", kNone},
      {"-", kNone},
      {"+-1", kNone},
      {"+-5", kNone},  // a second sign is no number, '+' first or not
      {"- 1", kNone},
      {"e5", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_leading_double(c.text, kNone), c.value) << c.text;
  for (const char* text : {"abc", "?", "+-1", "-x", "-"}) {
    EXPECT_EQ(parse_leading_double(text), 0.0) << text;              // atof's 0 by default,
    EXPECT_FALSE(std::signbit(parse_leading_double(text))) << text;  // without a sign
  }
  EXPECT_TRUE(std::signbit(parse_leading_double("-1e-400")));
  EXPECT_TRUE(std::signbit(parse_leading_double("-0." + std::string(400, '0') + "1")));
  EXPECT_TRUE(std::isnan(parse_leading_double("nan")));
}

TEST(ParseLeadingDouble, ReadsHexadecimalOnlyWhenAsked) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {{"0x10", 16},
                        {"-0X1p-2", -0.25},
                        {" 0x1.8", 1.5},
                        {"0x1p99999", kInf},
                        {"0x1p-99999", 0},
                        {"0x0." + std::string(300, '0') + "1", 0},
                        {"0x1" + std::string(300, '0') + "p-10", kInf},
                        {"0x.8", 0.5},
                        {"0x", 0},  // the number 0, ended by the x
                        {"0xg", 0},
                        {"0x-5", 0},
                        {"0xinf", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_leading_double(c.text, kNone, NumberForms::kDecimalOrHex), c.value) << c.text;
  }
  EXPECT_TRUE(std::signbit(parse_leading_double("-0xg", kNone, NumberForms::kDecimalOrHex)));
}

}  // namespace
