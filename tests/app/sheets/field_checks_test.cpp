// Typed numbers of dialog fields: what is accepted, what is refused and with which text.
#include "app/sheets/field_checks.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(FieldChecks, IntegersInARange) {
  // Two kinds of refusal are told apart. A whole number outside 0 to 500, such as 501 or -1, is
  // answered with the limits, while text that is no int gets the shorter message. 9999999999
  // belongs to the second kind, since it does not fit a 32-bit int.
  const struct {
    const char* text;
    bool ok;
    int value;
    const char* message;
  } cases[] = {
      {"500", true, 500, ""},
      {" 0 ", true, 0, ""},
      {"+12", true, 12, ""},
      {"501", false, 0, "Please enter an integer between 0 and 500."},
      {"-1", false, 0, "Please enter an integer between 0 and 500."},
      {"12.5", false, 0, "Please enter an integer."},
      {"", false, 0, "Please enter an integer."},
      {"9999999999", false, 0, "Please enter an integer."},
      {"1x", false, 0, "Please enter an integer."},
  };
  for (const auto& c : cases) {
    int value = 0;
    const FieldCheck check = CheckIntegerInRange(c.text, 0, 500, &value);
    EXPECT_EQ(check.ok, c.ok) << c.text;
    EXPECT_EQ(check.message, c.message) << c.text;
    // Refused rows hold 0 just to fill the column; what value contains after a refusal is not
    // checked.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(FieldChecks, RealsAndTheirText) {
  double value = 0;
  EXPECT_TRUE(CheckReal(" 0.25 ", &value).ok);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_TRUE(CheckReal("1e3", &value).ok);
  EXPECT_DOUBLE_EQ(value, 1000);
  // A decimal comma is refused, and so are nan and inf, although C's strtod would read those two
  // as numbers.
  for (const char* bad : {"", "pts", "1,5", "nan", "inf"})
    EXPECT_EQ(CheckReal(bad, &value).message, "Please enter a number.") << bad;
  EXPECT_EQ(RealFieldText(0.1), "0.1");
  EXPECT_EQ(RealFieldText(1.0), "1");
  int whole = 0;
  EXPECT_EQ(CheckInteger("x", &whole).message, "Please enter an integer.");
}

}  // namespace
}  // namespace tavlin
