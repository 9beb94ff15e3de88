// Spacecraft-clock counts: linear interpolation between the correlation table's entries.
#include <algorithm>
#include <cmath>

#include "core/time/time_lib.h"

namespace {

// Expresses an entry in units of rim; the divisors must match the factors 91, 10 and 8 by which
// sclk_from_fraction takes a fraction apart.
double EntryFraction(const SclkCorrelationEntry& e) { return e.rim + e.mod91 / 91.0 + e.mod10 / 910.0; }

double CountFraction(const SclkCount& c) { return c.rim + c.mod91 / 91.0 + c.mod10 / 910.0 + c.mod8 / 7280.0; }

// Brackets the point by the first entry that lies after it (`is_after`), as the time and
// count searches share their handling before, inside and after the table.
template <typename IsAfter>
int Bracket(IsAfter is_after, SclkCorrelationEntry& lower, SclkCorrelationEntry& upper) {
  // Taking the first entry that lies after the point relies on a table in ascending order of both
  // time and count.
  const std::vector<SclkCorrelationEntry>& table = sclk_correlation_table();
  lower = upper = SclkCorrelationEntry{};
  const auto after = std::find_if(table.begin(), table.end(), is_after);
  if (table.empty() || after == table.begin()) return 0;
  // Past the last entry, a made-up point one rim earlier lets the callers extend the line at
  // rim_seconds per rim. With a last time of 1000 and rim_seconds of 60, t = 1030 lies half a rim
  // beyond it.
  if (after == table.end()) {
    upper = table.back();
    lower = upper;
    lower.rim -= 1;
    lower.time -= upper.rim_seconds;
  } else {
    lower = *(after - 1);
    upper = *after;
  }
  return 1;
}

}  // namespace

// One table is shared by all callers and starts empty; until it is filled, conversions in both
// directions fail.
std::vector<SclkCorrelationEntry>& sclk_correlation_table() {
  static std::vector<SclkCorrelationEntry> table;
  return table;
}

int sclk_bracket_by_time(double t, SclkCorrelationEntry& lower, SclkCorrelationEntry& upper) {
  return Bracket([t](const SclkCorrelationEntry& e) { return e.time > t; }, lower, upper);
}

int sclk_bracket_by_count(const SclkCount& c, SclkCorrelationEntry& lower, SclkCorrelationEntry& upper) {
  const auto is_after = [&c](const SclkCorrelationEntry& e) {
    if (e.rim != c.rim) return e.rim > c.rim;
    if (e.mod91 != c.mod91) return e.mod91 > c.mod91;
    return e.mod10 > c.mod10;
  };
  return Bracket(is_after, lower, upper);
}

void sclk_from_fraction(double fraction, SclkCount& count) {
  count = SclkCount{};
  // Counters are ints: a fraction outside their range (or a NaN) has no count.
  if (!(std::fabs(fraction) < 2e9)) return;
  double f = fraction;
  // Floor, not truncation, keeps the remainder non-negative: -0.25 gives rim -1 and 0.75 to split
  // further.
  count.rim = static_cast<int>(std::floor(f));
  f = (f - count.rim) * 91;
  count.mod91 = static_cast<int>(std::floor(f));
  f = (f - count.mod91) * 10;
  count.mod10 = static_cast<int>(std::floor(f));
  count.mod8 = static_cast<int>((f - count.mod10) * 8 + 0.5);
  // Rounding can fill mod8 up to 8, so carries run from the smallest counter upwards: 0.99999
  // first gives 0, 90, 9 and 8, then ends as rim 1 with the others 0.
  if (count.mod8 == 8) count.mod8 = 0, ++count.mod10;
  if (count.mod10 == 10) count.mod10 = 0, ++count.mod91;
  if (count.mod91 == 91) count.mod91 = 0, ++count.rim;
}

int sclk_from_time(double t, SclkCount& count) {
  SclkCorrelationEntry lower;
  SclkCorrelationEntry upper;
  count = SclkCount{};
  if (!sclk_bracket_by_time(t, lower, upper)) return 0;
  const double f_lower = EntryFraction(lower);
  const double fraction = f_lower + (EntryFraction(upper) - f_lower) / (upper.time - lower.time) * (t - lower.time);
  sclk_from_fraction(fraction, count);
  return 1;
}

double sclk_to_time(const SclkCount& count) {
  SclkCorrelationEntry lower;
  SclkCorrelationEntry upper;
  if (!sclk_bracket_by_count(count, lower, upper)) return kUndefinedValue;
  const double f_lower = EntryFraction(lower);
  // Inverts the interpolation of sclk_from_time. The bracket search ignores mod8, but
  // CountFraction includes it here.
  return lower.time + (upper.time - lower.time) / (EntryFraction(upper) - f_lower) * (CountFraction(count) - f_lower);
}
