#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/time/time_lib.h"
#include "tests/support/test_support.h"

namespace {

struct CalendarRow {
  double time = 0;
  TimeFields fields;
  int day_of_year = 0;
};

// calendar_table.csv was written by make_calendar_table.py from Python's datetime.
std::vector<CalendarRow> ReadCalendarTable() {
  std::ifstream in(tavlin::test::SourcePath("tests/core/time/calendar_table.csv"));
  std::vector<CalendarRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string cell;
    std::vector<double> values;
    while (std::getline(cells, cell, ',')) {
      double value = 0;
      std::from_chars(cell.data(), cell.data() + cell.size(), value);
      values.push_back(value);
    }
    if (values.size() != 8) continue;
    CalendarRow row;
    row.time = values[0];
    row.fields = {static_cast<int>(values[1]), static_cast<int>(values[2]), static_cast<int>(values[3]),
                  static_cast<int>(values[4]), static_cast<int>(values[5]), values[6]};
    row.day_of_year = static_cast<int>(values[7]);
    rows.push_back(row);
  }
  return rows;
}

std::string Describe(const TimeFields& f) {
  std::ostringstream text;
  text << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":" << f.seconds;
  return text.str();
}

TEST(Calendar, AgreesWithPythonDatetimeOnRandomDates) {
  const std::vector<CalendarRow> rows = ReadCalendarTable();
  ASSERT_GT(rows.size(), 5000u);
  for (const CalendarRow& row : rows) {
    const TimeFields& f = row.fields;
    EXPECT_NEAR(time_from_fields(f), row.time, 1e-5) << Describe(f);
    const TimeFields split = time_to_fields(row.time);
    EXPECT_EQ(Describe(split), Describe(f)) << row.time;
    EXPECT_EQ(split.seconds, f.seconds) << row.time;
    EXPECT_EQ(time_day_of_year(f.year, f.month, f.day), row.day_of_year) << Describe(f);
    int month = 0;
    int day = 0;
    time_doy_to_month_day(f.year, row.day_of_year, month, day);
    EXPECT_EQ(month * 100 + day, f.month * 100 + f.day) << Describe(f);
  }
}

TEST(Calendar, FieldsToTimeValue) {
  struct Case {
    TimeFields fields;
    double expected;
  };
  const Case cases[] = {
      {{1966, 1, 1, 0, 0, 0}, 0},
      {{1967, 1, 1, 0, 0, 0}, 31536000},
      {{2000, 3, 1, 0, 0, 0}, 1078099200},   // February 2000 has 29 days
      {{1900, 3, 1, 0, 0, 0}, -2077833600},  // 1900 and 2100 are common years
      {{2100, 3, 1, 0, 0, 0}, 4233772800},
      {{66, 1, 1, 0, 0, 0}, 0},            // two-digit years are 19xx
      {{1965, 12, 31, 0, 0, 0}, -259200},  // two days more than the origins' distance
      {{1966, 1, 1, 0, 90, 4000}, 9400},   // minutes and seconds are not limited
      {{1966, 1, 32, 0, 0, 0}, 31 * 86400},
      {{1966, 13, 1, 0, 0, 0}, 365 * 86400},  // month 13 is January of the next year
      {{1966, 0, 1, 0, 0, 0}, 0},             // month 0 counts from January
      {{1800, 1, 1, 0, 0, 0}, -5238604800},
      {{1700, 2, 1, 0, 0, 0}, -5238604800 + 31 * 86400},  // years before 1800 count from 1800
  };
  for (const Case& c : cases) EXPECT_EQ(time_from_fields(c.fields), c.expected) << Describe(c.fields);
  // Year 100 stays year 100 (then counted from 1800 like any early year).
  EXPECT_EQ(time_from_fields(100, 1, 1, 0, 0, 0), -5238604800);
  // Fields read from text may be huge; the result is a number, not an overflow.
  EXPECT_TRUE(std::isfinite(time_from_fields(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0)));
  EXPECT_TRUE(std::isfinite(time_from_fields(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0)));
}

TEST(Calendar, TimeValueToFieldsAtTheEdges) {
  struct Case {
    double time;
    const char* expected;
  };
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInfinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {-259200, "1965-12-31 0:0:0"},
      {-86400, "1966-1-2 0:0:0"},  // -172800..0 read as the first two days of 1966
      {-1, "1966-1-2 23:59:59"},
      {6342969600, "2167-1-1 0:0:0"},
      {6342969600.5, "2167-1-2 0:0:0"},  // the split clamps past 2167-01-01
      {9e9, "2167-1-2 0:0:0"},
      {kInfinity, "2167-1-2 0:0:0"},
      {-5238604801, "1800-1-1 0:0:0"},
      {-1e300, "1800-1-1 0:0:0"},
      {-kInfinity, "1800-1-1 0:0:0"},
      {kNaN, "1966-1-1 0:0:0"},
      {31535999.9998, "1967-1-1 0:0:0"},  // less than 0.5 ms before a year end
      {2678399.9996, "1966-2-1 0:0:0"},   // ... or a month end
      {2678399.9994, "1966-1-31 23:59:59.9994"},
      {86399.9997, "1966-1-1 23:59:59.9997"},  // no carry inside a month
      {0.0000004, "1966-1-1 0:0:0"},           // microsecond rounding
      {0.0000006, "1966-1-1 0:0:1e-06"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(time_to_fields(c.time)), c.expected) << c.time;
}

TEST(Calendar, MonthsAndDaysOfYear) {
  struct DaysCase {
    int month;
    int year;
    int days;
  };
  const DaysCase days[] = {{2, 2000, 29}, {2, 1900, 28},  {2, 2004, 29},  {2, 2100, 28}, {4, 2001, 30},
                           {0, 2001, 31}, {-5, 2001, 31}, {13, 2001, 31}, {12, 2001, 31}};
  for (const DaysCase& c : days) EXPECT_EQ(time_days_in_month(c.month, c.year), c.days) << c.month << "/" << c.year;
  EXPECT_EQ(time_seconds_in_year(2000), 31622400.0);
  EXPECT_EQ(time_seconds_in_year(1900), 31536000.0);

  struct DoyCase {
    int year;
    int day_of_year;
    int month;
    int day;
  };
  const DoyCase doys[] = {{2001, 60, 3, 1},   {2000, 60, 2, 29}, {2001, 365, 12, 31}, {2001, 366, 13, 1},
                          {2001, 397, 14, 1}, {2001, 0, 1, 0},   {2001, 1, 1, 1}};
  for (const DoyCase& c : doys) {
    int month = -1;
    int day = -1;
    EXPECT_EQ(time_doy_to_month_day(c.year, c.day_of_year, month, day), 1);
    EXPECT_EQ(month * 1000 + day, c.month * 1000 + c.day) << c.year << " " << c.day_of_year;
    // What the split gives back is the same instant.
    EXPECT_EQ(time_from_fields(c.year, month, day, 0, 0, 0), time_from_fields(c.year, 1, c.day_of_year, 0, 0, 0));
  }
  EXPECT_EQ(time_day_of_year(2001, 14, 1), 365 + 31 + 1);
  EXPECT_EQ(time_day_of_year(2001, -3, 7), 7);
}

}  // namespace
