// Calendar arithmetic of time values: closed-form day counts in 64-bit integers, so that
// any int fields (as read from a text) give a result without overflow or long loops.
#include <algorithm>
#include <cmath>

#include "core/time/calendar_split.h"
#include "core/time/time_lib.h"

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before the first of each month in a common year; the last entry is the year.
constexpr int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

constexpr int64_t kMicrosPerDay = 86'400'000'000;
constexpr int64_t kMicrosPerHour = 3'600'000'000;
constexpr int64_t kMicrosPerMinute = 60'000'000;
// Half a millisecond, less one microsecond: an instant this close before the start of a
// month reads as that start.
constexpr int64_t kMonthCarryMicros = 499;

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 0001-01-01 to January 1 of the year, proleptic Gregorian.
int64_t DaysBeforeYear(int64_t year) {
  const int64_t y = year - 1;
  return 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

int64_t DayOfYear64(int64_t year, int64_t month, int64_t day) {
  if (month <= 1) return day;
  const int64_t leap_day = IsLeapYear(year) ? 1 : 0;
  if (month <= 13) return day + kDaysBeforeMonth[month - 1] + (month > 2 ? leap_day : 0);
  return day + kDaysBeforeMonth[12] + leap_day + 31 * (month - 13);
}

// Year, month and day of a day count from 0001-01-01 (days since 1970 shifted to an era
// that starts on March 1, so that the leap day ends a year).
void CivilFromDays(int64_t days_since_year_one, int& year, int& month, int& day) {
  const int64_t z = days_since_year_one - DaysBeforeYear(1970) + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_march_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t march_month = (5 * day_of_march_year + 2) / 153;
  day = static_cast<int>(day_of_march_year - (153 * march_month + 2) / 5 + 1);
  month = static_cast<int>(march_month < 10 ? march_month + 3 : march_month - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The nearest integer to (high + low) x scale, computed from the exact product (the
// residual of the rounded product comes from fma), ties to even: what printing the sum
// with as many decimals would give, without the text and without losing `low`, the
// rounding error of the sum high + low.
int64_t RoundScaled(double high, double low, double scale) {
  const double product = high * scale;
  const double residual = std::fma(high, scale, -product) + low * scale;
  double nearest = std::nearbyint(product);
  // The exact value is nearest + fraction + residual; the margins are exact differences.
  const double fraction = product - nearest;
  const double up_margin = 0.5 - fraction;
  const double down_margin = -0.5 - fraction;
  auto rounded = static_cast<int64_t>(nearest);
  const bool odd = (rounded & 1) != 0;
  if (residual > up_margin || (residual == up_margin && odd)) {
    ++rounded;
  } else if (residual < down_margin || (residual == down_margin && odd)) {
    --rounded;
  }
  return rounded;
}

}  // namespace

int time_days_in_month(int month, int year) {
  const int index = std::max(month - 1, 0);
  if (index > 11) return 31;
  return kMonthDays[index] + ((index == 1 && IsLeapYear(year)) ? 1 : 0);
}

double time_seconds_in_year(int year) { return IsLeapYear(year) ? 31622400.0 : 31536000.0; }

int time_day_of_year(int year, int month, int day) { return ClampToInt(DayOfYear64(year, month, day)); }

int time_doy_to_month_day(int year, int day_of_year, int& month, int& day) {
  month = 1;
  day = day_of_year;
  if (day_of_year < 1) return 1;
  for (int m = 1; m <= 12; ++m) {
    const int length = time_days_in_month(m, year);
    if (day <= length) {
      month = m;
      return 1;
    }
    day -= length;
  }
  // Past the year's end every further month counts 31 days.
  const int further = (day - 1) / 31;
  month = 13 + further;
  day -= 31 * further;
  return 1;
}

double time_from_fields(int year, int month, int day, int hour, int minute, double seconds) {
  const int64_t full_year = (year >= 1 && year <= 99) ? 1900 + year : year;
  const int64_t origin = full_year >= 1966 ? 1966 : 1800;
  const int64_t whole_days = full_year > origin ? DaysBeforeYear(full_year) - DaysBeforeYear(origin) : 0;
  const int64_t days = whole_days + DayOfYear64(full_year, month, day) - 1;
  const double time = static_cast<double>(days) * 86400.0 + (hour * 3600.0 + minute * 60.0 + seconds);
  return full_year < 1966 ? time - kTimeBefore1966Offset : time;
}

double time_from_fields(const TimeFields& f) {
  return time_from_fields(f.year, f.month, f.day, f.hour, f.minute, f.seconds);
}

SplitTime SplitTimeValue(double t, int64_t micros_per_unit) {
  double a = std::isnan(t) ? 0.0 : t;
  double a_error = 0.0;  // a + a_error is the exact sum for values before 1966
  int64_t origin_year = 1966;
  if (a < 0) {
    a = t + kTimeBefore1966Offset;
    const double offset_part = a - t;  // exact sum of two doubles (Knuth's two-sum)
    a_error = (t - (a - offset_part)) + (kTimeBefore1966Offset - offset_part);
    origin_year = 1800;
  }
  if (a > kTimeLastSplitDay) a = kTimeLastSplitDay + 86400.0;
  if (a <= 0.0) a = a_error = 0.0;
  int64_t micros = RoundScaled(a, a_error, 1e6 / static_cast<double>(micros_per_unit)) * micros_per_unit;

  SplitTime split;
  int64_t days = micros / kMicrosPerDay;
  int64_t micro_of_day = micros % kMicrosPerDay;
  CivilFromDays(DaysBeforeYear(origin_year) + days, split.year, split.month, split.day);
  if (micro_of_day >= kMicrosPerDay - kMonthCarryMicros) {
    int next_year = 0;
    int next_month = 0;
    int next_day = 0;
    CivilFromDays(DaysBeforeYear(origin_year) + days + 1, next_year, next_month, next_day);
    if (next_day == 1) {
      split.year = next_year;
      split.month = next_month;
      split.day = next_day;
      micro_of_day = 0;
    }
  }
  split.micro_of_day = micro_of_day;
  split.hour = static_cast<int>(micro_of_day / kMicrosPerHour);
  split.minute = static_cast<int>(micro_of_day % kMicrosPerHour / kMicrosPerMinute);
  split.micro_of_minute = micro_of_day % kMicrosPerMinute;
  return split;
}

int time_to_fields(double t, int& year, int& month, int& day, int& hour, int& minute, double& seconds) {
  const SplitTime split = SplitTimeValue(t, 1);
  year = split.year;
  month = split.month;
  day = split.day;
  hour = split.hour;
  minute = split.minute;
  seconds = static_cast<double>(split.micro_of_minute) / 1e6;
  return 1;
}

TimeFields time_to_fields(double t) {
  TimeFields f;
  time_to_fields(t, f.year, f.month, f.day, f.hour, f.minute, f.seconds);
  return f;
}
