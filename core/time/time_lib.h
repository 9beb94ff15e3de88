#pragma once
// Time values, calendar arithmetic, the numbered time text formats and spacecraft-clock
// counts.
//
// A time value is a double of seconds since 1966-01-01 00:00:00, with no time zone and no
// leap seconds, on the proleptic Gregorian calendar. A negative value v stands for the
// instant v + 5238604800 s after 1800-01-01 00:00:00 (two days more than the distance of
// the two origins, so 1965-12-31 is -259200). The calendar split clamps at 2167-01-01; a
// value of 1e10 or more, or a NaN, is not a time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------
// Calendar arithmetic
// ---------------------------------------------------------------------------------------

inline constexpr double kTimeBefore1966Offset = 5238604800.0;  // added to a negative value
inline constexpr double kTimeLastSplitDay = 6342969600.0;      // 2167-01-01 00:00:00
inline constexpr double kTimeNotATime = 1e10;                  // this and above: no time
inline constexpr double kUndefinedValue = 1e99;                // "no value" in data

struct TimeFields {
  int year = 1966;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  double seconds = 0.0;  // fraction included
};

// The time value of calendar fields. A year from 1 to 99 means 19xx. Month, day, hour,
// minute and seconds are not limited: day 32 of January is February 1, 90 minutes add
// an hour and a half.
double time_from_fields(int year, int month, int day, int hour, int minute, double seconds);
double time_from_fields(const TimeFields& fields);

// Splits a time value into calendar fields, rounded to the microsecond. An instant less
// than half a millisecond before the start of a month or year reads as that start.
// Values past 2167-01-01 split as 2167-01-02, values before 1800-01-01 as 1800-01-01 and
// a NaN as 1966-01-01. Returns 1.
int time_to_fields(double t, int& year, int& month, int& day, int& hour, int& minute, double& seconds);
TimeFields time_to_fields(double t);

// Day of the year (1-based). Months below 1 add nothing; months from 13 on add the whole
// year and then 31 days each.
int time_day_of_year(int year, int month, int day);

// Month and day of a day of the year. A day beyond the year's end gives a month above 12
// (day 366 of a common year is month 13, day 1); a day below 1 gives month 1 and that day,
// so that time_from_fields counts back into the year before. Returns 1.
int time_doy_to_month_day(int year, int day_of_year, int& month, int& day);

// Days in the month (month 2 of a leap year has 29). Months below 1 count as January,
// months above 12 have 31 days.
int time_days_in_month(int month, int year);

// 31622400.0 for a leap year, else 31536000.0.
double time_seconds_in_year(int year);

// ---------------------------------------------------------------------------------------
// Time text formats
// ---------------------------------------------------------------------------------------

enum TimeFormatCode : int {
  AMERDATE = 0,
  EURODATE = 1,
  ABBRAMER = 2,
  ABBREURO = 3,
  LONGAMER = 4,
  LONGEURO = 5,
  NUMERICAL = 6,
  DAYNUMBER = 7,
  JAPANDATE = 8,
  NIPPONDATE = 9,
  HIGHLOW = 10,
  ISEEDATE = 11,
  RVN_STYLE = 12,
  ABBRRVN_STYLE = 13,
  PDS_STYLE = 14,
  ISO = 15,
  BINARY = 16,
  PVODATE1 = 17,
  PVODATE2 = 18,
  GLLDATE = 19,
  GLLSCLK = 20,
  CLUSTER = 21,
  DAWN = 22,
  CUSTOM2 = 23,
  CUSTOM3 = 24,
  CUSTOM4 = 25,
  CUSTOM5 = 26,
  CUSTOM6 = 27,
  HRYMD = 28,
  HR1PDSYMD = 29,
  HRDOY = 30,
  HR2PDSDOY = 31,
};
inline constexpr int kTimeFormatCount = 32;

// The 32 format names in code order ("AMERDATE" ... "HR2PDSDOY").
extern const std::array<std::string_view, kTimeFormatCount> kTimeFormatNames;

// The English month names, January first.
extern const std::array<std::string_view, 12> kTimeMonthNames;

// The text of the time value 758979930.234 (1990-01-19 11:45:30.234) in each format, in
// code order, ended by an empty entry. Formats that cannot be printed show their
// "Unknown time format" text.
extern const std::array<std::string_view, kTimeFormatCount + 1> TimeFormatExamples;

// The time as text in the given format, e.g. code 12 gives "2001-Jan-05 12:30:05.250".
// The time is rounded to the printed precision first, so seconds never show as 60.
// "Invalid time value" for 1e10 or more and NaN; "Unknown time format: <code>" for codes
// that cannot be printed (22 to 27) or lie outside 0..31.
std::string time_to_text(double t, int code);
// As time_to_text, appending to `out` (no allocation once `out` has grown).
void append_time_text(std::string& out, double t, int code);

// Reads a time text in the given format. Reading stops at the first mismatch; fields not
// read keep their start values (1966-01-01 00:00:00) and text after the format is
// ignored, so unreadable text gives a time near 1966-01-01. Month words are matched by
// unique prefix, in any case.
double text_to_time(std::string_view text, int code);

// Reads NAME(value), the name being a format name or a unique prefix of one in any case;
// 0 when the name is unknown or ambiguous. A bare value is read as BINARY when it holds
// only digits and points, else as RVN_STYLE.
double text_to_time_named(std::string_view text);

// As text_to_time and text_to_time_named, for a text that must name a time in full (one
// a user typed): true, with the time in `t`, only when the format reads the whole text
// (blanks at either end aside), every month word names one month, every field it gives
// lies within its calendar range (month 1..12, the day within its month, the day of year
// within its year, hour 0..23, minute and second below 60) and the time lies on the time
// scale (1800-01-01 to 2167-01-01). A text may stop before the format's last fields,
// which then keep their start values ("2001-Jan-05 12:30" is 12:30:00). Otherwise false,
// and `t` is left alone.
bool text_to_time_whole(std::string_view text, int code, double& t);
bool text_to_time_named_whole(std::string_view text, double& t);

// Code of a format name (unique prefix, any case); -1 no name matches, -2 several do.
int time_format_code(std::string_view name);

// Month number (1..12) of a month word given by unique prefix in any case; 0 when no name
// or several names match.
int time_month_from_name(std::string_view word);

// A time format typed by a user from the tokens "%year%", "%month%", "%day%", "%doy%",
// "%hour%", "%min%", "%sec%", "%msec%" and "%microsec%" (case-sensitive; a token inside
// double quotes is literal text).
struct ScanStep;  // one step of a compiled scan pattern (internal to the time library)
struct CustomTimeFormat {
  static constexpr int kMaxTokens = 16;
  std::string pattern;                      // the format with each token replaced by "%d"
  std::array<int, kMaxTokens> token_ids{};  // token ids in the order they stand
  int token_count = 0;
  // The pattern compiled once for every text read by it (shared by copies).
  std::shared_ptr<const std::vector<ScanStep>> steps;
};

// Compiles a custom format. Returns 1.
int time_compile_custom_format(std::string_view format, CustomTimeFormat& out);

// Reads a text by a compiled custom format. A day of year without month and day gives
// month and day; otherwise a missing day or month is 1.
double text_to_time_custom(std::string_view text, const CustomTimeFormat& format);

// ---------------------------------------------------------------------------------------
// Spacecraft-clock counts
// ---------------------------------------------------------------------------------------

// A spacecraft-clock count, most significant counter first: RIM, MOD91 (0..90), MOD10
// (0..9), MOD8 (0..7). Text form "RIM:MOD91:MOD10:MOD8".
struct SclkCount {
  int rim = 0;
  int mod91 = 0;
  int mod10 = 0;
  int mod8 = 0;
};

// A known pair of clock count and time, with the length of one RIM in seconds.
struct SclkCorrelationEntry {
  int rim = 0;
  int mod91 = 0;
  int mod10 = 0;
  double rim_seconds = 0.0;
  double time = 0.0;
};

// The correlation table, ordered by count and by time, at most kSclkMaxEntries entries.
// It starts empty; nothing in the program fills it.
inline constexpr size_t kSclkMaxEntries = 1000;
std::vector<SclkCorrelationEntry>& sclk_correlation_table();

// The count at a time, interpolated between the table entries around it. Returns 1; 0
// (and a zero count) when the table has no entries around the time.
int sclk_from_time(double t, SclkCount& count);

// The time of a count, interpolated between the table entries around it; the undefined
// value 1e99 when the table has no entries around the count.
double sclk_to_time(const SclkCount& count);

// The table entries around a time (or count). Past the table's end the last entry and a
// copy of it one RIM earlier; before the first entry or with an empty table, 0 and
// cleared entries.
int sclk_bracket_by_time(double t, SclkCorrelationEntry& lower, SclkCorrelationEntry& upper);
int sclk_bracket_by_count(const SclkCount& count, SclkCorrelationEntry& lower, SclkCorrelationEntry& upper);

// The count of a fractional RIM (RIM + MOD91/91 + MOD10/910 + MOD8/7280), MOD8 rounded
// and carried upwards.
void sclk_from_fraction(double fraction, SclkCount& count);
