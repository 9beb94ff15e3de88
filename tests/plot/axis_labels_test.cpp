// The styles axis labels and read-outs are written in. Expected texts and times come from
// Python's datetime and printf, not from our own formatting.
#include "plot/axis_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/annotation.h"

namespace tavlin {
namespace {

// Style numbers as an axis stores them: 25 and 4 are also the styles that a value axis and a time
// axis start with.
constexpr int kF0 = 25, kF2 = 27, kE2 = 17, kD = 14, kHourMinute = 4, kSecondsMs = 41;

std::vector<double> Steps(double first, double step, int count) {
  std::vector<double> values;
  // Multiplying from the start keeps rounding errors from adding up along the ticks, as repeated
  // addition of 0.1 would.
  for (int i = 0; i < count; ++i) values.push_back(first + i * step);
  return values;
}

std::vector<std::string> Labels(int style, const std::vector<double>& values, double step) {
  // The style is settled once for the whole row of ticks and then used for every value, so 4.0
  // keeps its decimal beside 3.5.
  const int drawn = LegibleAnnotationStyle(style, values, step);
  std::vector<std::string> labels;
  for (const double v : values) labels.push_back(FormatAnnotation(v, drawn));
  return labels;
}

TEST(AxisLabels, NumberLabelsNeverMisstateTheirTicks) {
  struct Case {
    const char* what;
    int style;
    double first, step;
    std::vector<std::string> expected;
  };
  // Rounded to whole numbers, ticks half a unit apart would share a label or name a value they do
  // not stand at. With e2, 10000 and 10002 would both read 1.00e+04, so two more decimals are
  // needed. The rows with f0 in whole steps and f2 in tenths must come back without extra digits.
  const Case cases[] = {
      {"halves with f0", kF0, 3.5, 0.5, {"3.5", "4.0", "4.5", "5.0", "5.5"}},
      {"halves with d", kD, 3.5, 0.5, {"3.5", "4.0", "4.5", "5.0", "5.5"}},
      {"quarters with f0", kF0, 0, 0.25, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
      {"densities near 1e-20", kF0, 1.0e-20, 2e-21, {"1.0e-20", "1.2e-20", "1.4e-20", "1.6e-20", "1.8e-20"}},
      {"e2 below its last digit",
       kE2,
       10000,
       2,
       {"1.0000e+04", "1.0002e+04", "1.0004e+04", "1.0006e+04", "1.0008e+04"}},
      {"whole steps keep f0", kF0, -2, 1, {"-2", "-1", "0", "1", "2"}},
      {"f2 that already tells them apart", kF2, 0.1, 0.1, {"0.10", "0.20", "0.30", "0.40", "0.50"}},
      {"example two-up", kF0, -23, 0.5, {"-23.0", "-22.5", "-22.0", "-21.5", "-21.0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Labels(c.style, Steps(c.first, c.step, 5), c.step), c.expected) << c.what;
  }
}

TEST(AxisLabels, TimeLabelsTellConsecutiveTicksApart) {
  // Seconds since 1966-01-01.
  constexpr double kJan1st2023 = 1798761600.0;  // 2023-01-01 00:00
  constexpr double kDay = 86400;
  constexpr double kCassini = 1246357992.0;  // 2005-06-30 10:33:12
  struct Case {
    const char* what;
    int style;
    double first, step;
    std::vector<std::string> expected;
  };
  // Whole days at midnight need just the date, but at four o'clock the hour stays beside it. Steps
  // below a second add three decimals, and 2e-4 s needs six. Six-hour steps keep the plain clock
  // although the first and last ticks both read 00:00, because only neighbours have to differ.
  const Case cases[] = {
      {"30 days at midnight", kHourMinute, kJan1st2023, 7 * kDay, {"Jan-01", "Jan-08", "Jan-15", "Jan-22", "Jan-29"}},
      {"days at four o'clock",
       kHourMinute,
       kJan1st2023 + 4 * 3600,
       kDay,
       {"Jan-01 04:00", "Jan-02 04:00", "Jan-03 04:00", "Jan-04 04:00", "Jan-05 04:00"}},
      {"0.4 s",
       kHourMinute,
       kCassini,
       0.1,
       {"10:33:12.000", "10:33:12.100", "10:33:12.200", "10:33:12.300", "10:33:12.400"}},
      {"s.ms over microseconds",
       kSecondsMs,
       kCassini,
       2e-4,
       {"12.000000", "12.000200", "12.000400", "12.000600", "12.000800"}},
      {"six hours keep h:m", kHourMinute, kJan1st2023, 6 * 3600, {"00:00", "06:00", "12:00", "18:00", "00:00"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Labels(c.style, Steps(c.first, c.step, 5), c.step), c.expected) << c.what;
  }
}

TEST(AxisLabels, ReadoutsShowFourSignificantDigitsInTheStylesForm) {
  struct Case {
    double value;
    int style;
    const char* expected;
  };
  // The decimals follow from the size of the value: 1234.4 needs none, 0.252 needs four, and the
  // exponent form has three. Style 30 keeps all the digits of 4.66912, and zero stays a bare 0.
  const Case cases[] = {
      {4.669, kF0, "4.669"},       {0.252, kF0, "0.2520"},   {0.252, kD, "0.2520"},
      {1234.4, kF0, "1234"},       {-21.734, kF0, "-21.73"}, {1.5e-20, kF0, "1.500e-20"},
      {12345.6, kE2, "1.235e+04"}, {4.66912, 30, "4.66912"}, {0, kF0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAnnotation(c.value, ReadoutAnnotationStyle(c.style, c.value)), c.expected) << c.value;
  }
  // A time style comes back unchanged, since significant digits mean nothing for a clock reading.
  EXPECT_EQ(ReadoutAnnotationStyle(kHourMinute, 1e9), kHourMinute);
}

}  // namespace
}  // namespace tavlin
