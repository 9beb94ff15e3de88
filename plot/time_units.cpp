/*
 * Converts, chooses and parses time units, picks tick steps, and formats times and long paths as
 * text. Conversions go through seconds, with units numbered 0 seconds, 1 minutes, 2 hours and 3
 * days. Names are first turned into these numbers, and the result depends on the same table of
 * seconds per unit.
 */
#include "plot/time_units.h"

#include <array>
#include <cmath>

#include "core/strutil/file_lookup.h"
#include "core/time/time_lib.h"
#include "data/markup.h"
#include "plot/draw/plot_text.h"

namespace tavlin {

namespace {

// Indexed by unit number, so the order must agree with TimeUnitFromName and BestTimeUnit.
constexpr std::array<double, 4> kUnitSeconds = {1.0, 60.0, 3600.0, 86400.0};

void ReplaceFirst(std::string& text, std::string_view token, std::string_view replacement) {
  const size_t at = text.find(token);
  if (at != std::string::npos) text.replace(at, token.size(), replacement);
}

// Whole days since 1966-01-01 of a date; 1966-01-01 was a Saturday.
std::string WeekdayName(const TimeFields& f) {
  static constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
  const double days = std::floor(time_from_fields(f.year, f.month, f.day, 0, 0, 0) / 86400.0);
  // Day 0 gives 6, Saturday. For earlier dates fmod can be negative: day -8 gives -2, which the
  // next line turns into 5, Friday.
  const int index = static_cast<int>(std::fmod(days + 6.0, 7.0));
  return kDays[static_cast<size_t>(index < 0 ? index + 7 : index)];
}

std::string MonthName(int month) {
  return month >= 1 && month <= 12 ? std::string(kTimeMonthNames[static_cast<size_t>(month - 1)].substr(0, 3))
                                   : std::to_string(month);
}

// A backslash anywhere after from is preferred, even when a slash comes earlier.
size_t FindSeparator(std::string_view path, size_t from) {
  const size_t backslash = path.find('\\', from);
  return backslash != std::string_view::npos ? backslash : path.find('/', from);
}

}  // namespace

// Unit 4 counts as seconds. Any other unknown source unit gives 0, and an unknown target gives
// seconds. For example, 90 minutes to hours is 5400 / 3600 = 1.5.
double ConvertTimeUnits(double value, int fromUnit, int toUnit) {
  double seconds = 0.0;
  if (fromUnit == 4) {
    seconds = value;
  } else if (fromUnit >= 0 && fromUnit <= 3) {
    seconds = value * kUnitSeconds[static_cast<size_t>(fromUnit)];
  }
  return toUnit >= 1 && toUnit <= 3 ? seconds / kUnitSeconds[static_cast<size_t>(toUnit)] : seconds;
}

// Names not listed here, including misspelt ones, count as seconds.
int TimeUnitFromName(std::string_view name) {
  if (EqualIgnoringCase(name, "minutes")) return 1;
  if (EqualIgnoringCase(name, "hours")) return 2;
  if (EqualIgnoringCase(name, "days")) return 3;
  return 0;
}

double ConvertTimeUnitsByName(double value, std::string_view fromUnit, std::string_view toUnit) {
  return ConvertTimeUnits(value, TimeUnitFromName(fromUnit), TimeUnitFromName(toUnit));
}

double ConvertTimeUnitsFromName(double value, std::string_view fromUnit, int toUnit) {
  return ConvertTimeUnits(value, TimeUnitFromName(fromUnit), toUnit);
}

// Picks the largest unit of which the value holds at least one: 7200 seconds gives hours. Negative
// values give seconds, and unit numbers outside 0 to 3 come back unchanged.
int BestTimeUnit(double value, int unit) {
  if (unit < 0 || unit > 3) return unit;
  const double seconds = ConvertTimeUnits(value, unit, 0);
  if (seconds < 60) return 0;
  if (seconds < 3600) return 1;
  if (seconds < 86400) return 2;
  return 3;
}

double ParseDuration(std::string_view text) {
  constexpr std::string_view kNumberChars = ".0123456789";
  const size_t first = text.find_first_of(kNumberChars);
  const std::string_view from = first == std::string_view::npos ? text : text.substr(first);
  // When the number runs to the end of the text the search returns npos, which min cuts down to
  // the length.
  const std::string_view run = from.substr(0, std::min(from.find_first_not_of(kNumberChars), from.size()));
  const double number = run.empty() ? 0.0 : ParseDoublePrefix(run);
  const size_t last = text.find_last_of(kNumberChars);
  const std::string rest = LowerCaseAscii(last == std::string_view::npos ? text : text.substr(last + 1));
  static constexpr std::array<std::pair<const char*, double>, 5> kUnits = {
      {{"sec", 1.0}, {"min", 60.0}, {"hour", 3600.0}, {"day", 86400.0}, {"week", 7 * 86400.0}}};
  // Words match as parts, so "min" also finds "minutes". "1.5 hours" gives 1.5 * 3600 = 5400;
  // without a known word the number is returned as it is.
  for (const auto& [word, factor] : kUnits) {
    if (rest.find(word) != std::string::npos) return number * factor;
  }
  return number;
}

// Aims at about four steps of whole units. Ten hours hold 10 hour units, and floor(10 / 4) = 2
// gives 7200 seconds. Exactly four hours fails the strict test and goes on to minutes: 240 / 4 =
// 60 of them, 3600 seconds.
double NiceTimeStep(double span) {
  static constexpr std::array<double, 7> kUnits = {86400.0, 3600.0, 60.0, 30.0, 15.0, 10.0, 5.0};
  for (double unit : kUnits) {
    if (span / unit > 4) return std::floor(std::floor(span / unit) / 4) * unit;
  }
  // Reached for spans of 20 seconds or less, where fractional steps are allowed: 10 gives 2.5.
  return span >= 1 ? std::floor(span) * 0.25 : span * 0.25;
}

std::string FormatTimeText(std::string_view format, double t) {
  const TimeFields f = time_to_fields(t);
  // Outside these years the month appears as a number and the weekday as a placeholder.
  const bool named = f.year >= 1971 && f.year <= 2037;
  std::string text(format);
  // Each token is replaced once, at its first occurrence; a repeated one stays in the text.
  ReplaceFirst(text, "%year", std::to_string(f.year));
  ReplaceFirst(text, "%hour", std::to_string(f.hour));
  ReplaceFirst(text, "%min", std::to_string(f.minute));
  ReplaceFirst(text, "%sec", format_text("%.3f", f.seconds));
  ReplaceFirst(text, "%doy", std::to_string(time_day_of_year(f.year, f.month, f.day)));
  ReplaceFirst(text, "%dow", named ? WeekdayName(f) : "dow:???");
  ReplaceFirst(text, "%day", std::to_string(f.day));
  ReplaceFirst(text, "%mon", named ? MonthName(f.month) : std::to_string(f.month));
  return text;
}

std::string CompactPathText(std::string_view path, size_t maximum) {
  if (path.size() <= maximum) return std::string(path);
  const size_t firstSeparator = FindSeparator(path, 0);
  if (firstSeparator == std::string_view::npos) return std::string(path);
  const size_t secondSeparator = FindSeparator(path, firstSeparator + 1);
  if (secondSeparator == std::string_view::npos) return std::string(path);
  const std::string_view head = path.substr(0, secondSeparator + 1);
  std::string_view rest = path.substr(secondSeparator + 1);
  std::string tail;
  // Whole components are added from the end while the text is still short of maximum, so the last
  // one added, and the dots, can take it past that. With maximum 20, "C:\data\runs\2001\file.txt"
  // becomes "C:\data\...\2001\file.txt", 25 characters.
  while (head.size() + tail.size() < maximum) {
    const size_t cut = rest.find_last_of("\\/");
    if (cut == std::string_view::npos || cut == 0) break;  // the first component stays
    tail.insert(0, rest.substr(cut));
    rest = rest.substr(0, cut);
  }
  return tail.empty() ? std::string(head) : std::string(head) + "..." + tail;
}

}  // namespace tavlin
