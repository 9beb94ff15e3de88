/*
 * Checks the printing and reading of time values in the library's text formats. Two tables give
 * one instant's text in many formats; printing must produce the first table and reading must
 * accept both. Further tests cover rounding, the ends of the scale, partial or faulty text, format
 * names and user-built patterns. The shortcuts for common shapes are held against the plain
 * pattern reader, and the strict whole-text readers against the lenient ones, so a change to one
 * reader has to keep the others in step.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "core/strutil/strutil.h"
#include "core/time/time_internal.h"
#include "core/time/time_lib.h"

namespace {

// 2001-01-05 12:30:05.250, whose value Python's datetime gives as 1104928205.25.
constexpr double kExampleTime = 1104928205.25;

struct FormatCase {
  int code;
  const char* text;
};

// Each printable format's text of kExampleTime.
const FormatCase kPrinted[] = {
    {AMERDATE, "01/05/2001 12:30:05.250"},
    {EURODATE, "05.01.2001 12:30:05.250"},
    {ABBRAMER, "Jan  5, 2001 12:30:05.250"},
    {ABBREURO, "05 Jan 2001 12:30:05.250"},
    {LONGAMER, "January  5, 2001 12:30:05.250"},
    {LONGEURO, " 5 January 2001 12:30:05.250"},
    {NUMERICAL, "2001.05 12:30:05.250"},
    {DAYNUMBER, "2001 005 12:30:05.250"},
    {JAPANDATE, "2001.01.05 12:30:05.250"},
    {NIPPONDATE, "2001.05.01 12:30:05.250"},
    {HIGHLOW, "2001 01 05 12 30 05 250"},
    {ISEEDATE, "2001 005 Jan 05 12:30:05.250"},
    {RVN_STYLE, "2001-Jan-05 12:30:05.250"},
    {ABBRRVN_STYLE, "2001/01/05 12:30:05.250"},
    {PDS_STYLE, "2001-01-05T12:30:05.250Z"},
    {ISO, "U20010105T123005.250Z"},
    {BINARY, "1104928205.250"},
    {PVODATE1, "101005 45005.250"},
    {PVODATE2, "101005 45005250"},
    {GLLDATE, "2001 005 45005.250"},
    {CLUSTER, "05-01-2001 12:30:05.250"},
    {HRYMD, "2001-01-05T12:30:05.250000"},
    {HR1PDSYMD, "2001-01-05T12:30:05.250000Z"},
    {HRDOY, "2001-005T12:30:05.250000"},
    {HR2PDSDOY, "2001-005T12:30:05.250000Z"},
};

// Texts of kExampleTime in the formats that are only read.
const FormatCase kReadOnly[] = {
    {DAWN, "2001-005T12:30:05.25"},      {CUSTOM2, "2001-005T12:30:05.25"}, {CUSTOM3, "2001-005T12:30:05.25Z"},
    {CUSTOM4, "2001-01-05T12:30:05.25"}, {CUSTOM5, "2001-1-5T12:30:05.25"},
};

TEST(TimeText, PrintsEveryFormat) {
  for (const FormatCase& c : kPrinted) EXPECT_EQ(time_to_text(kExampleTime, c.code), c.text) << c.code;
  for (const int code : {22, 23, 24, 25, 26, 27, 32, -1}) {
    EXPECT_EQ(time_to_text(kExampleTime, code), "Unknown time format: " + std::to_string(code));
  }
}

TEST(TimeText, ReadsEveryFormat) {
  for (const FormatCase& c : kPrinted) EXPECT_EQ(text_to_time(c.text, c.code), kExampleTime) << c.code;
  for (const FormatCase& c : kReadOnly) EXPECT_EQ(text_to_time(c.text, c.code), kExampleTime) << c.code;
  // CUSTOM6: year, point, DDDHHMMSSt; the tenths digit is dropped.
  EXPECT_EQ(text_to_time("2001.0051230059", CUSTOM6), kExampleTime - 0.25);
  // Digits are taken in fixed groups: 005 is the day of the year and 12 the hour.
  EXPECT_EQ(text_to_time("2001.00512", CUSTOM6), kExampleTime - 30 * 60 - 5.25);  // fewer digits: fields stay 0
  EXPECT_EQ(text_to_time("2001.", CUSTOM6), time_from_fields(2001, 1, 1, 0, 0, 0));
  // An unknown code reads as 0.0, the same value as 1966-01-01, so this reader's result alone
  // cannot tell a failure from that instant.
  EXPECT_EQ(text_to_time("anything", 40), 0.0);
}

// The table is indexed by format code and must equal the formatter's own output for one fixed
// time, so a change to a printed form has to change the table too.
TEST(TimeText, ExamplesTableHoldsEachFormatsText) {
  for (int code = 0; code < kTimeFormatCount; ++code) {
    EXPECT_EQ(TimeFormatExamples[static_cast<size_t>(code)], time_to_text(758979930.234, code)) << code;
  }
  EXPECT_EQ(TimeFormatExamples[BINARY], "758979930.234");
  EXPECT_EQ(TimeFormatExamples[RVN_STYLE], "1990-Jan-19 11:45:30.234");  // Python: 1990-01-19 11:45:30.234
  EXPECT_EQ(TimeFormatExamples.back(), "");
}

TEST(TimeText, ValuesThatAreNoTime) {
  for (const double t :
       {1e10, 1e99, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(time_to_text(t, RVN_STYLE), "Invalid time value") << t;
    EXPECT_EQ(time_to_text(t, BINARY), "Invalid time value") << t;
  }
  // The upper cut-off lies between this value and 1e10. A value just below it is accepted, but its
  // date clamps to the day after 2167-01-01; very low values are not refused, and their dates
  // clamp to 1800-01-01.
  EXPECT_EQ(time_to_text(9999999999.0, RVN_STYLE), "2167-Jan-02 00:00:00.000");
  EXPECT_EQ(time_to_text(-1e300, RVN_STYLE), "1800-Jan-01 00:00:00.000");
  EXPECT_EQ(time_to_text(-1e300, BINARY).size(), 306u);  // "-1" with 300 digits and ".000"
}

TEST(TimeText, EveryFormatAtTheEdgesOfTheScale) {
  struct Case {
    double time;
    double prints_as;  // the instant whose text it must show
  };
  // A time less than 0.5 ms before a year or month end must print as the next day even in formats
  // with six decimals, where 31535999.9998 would not round up by itself.
  const Case cases[] = {
      {31535999.9998, 31536000},         // 0.5 ms before a year end: the new year
      {2678399.9997, 2678400},           // ... before a month end: the new month
      {9e9, kTimeLastSplitDay + 86400},  // past 2167-01-01: 2167-01-02
      {6342969600.0004, kTimeLastSplitDay + 86400},
      {-6e9, -kTimeBefore1966Offset},  // before 1800-01-01: 1800-01-01
      {-std::numeric_limits<double>::infinity(), -kTimeBefore1966Offset},
  };
  for (int code = 0; code < kTimeFormatCount; ++code) {
    // The value is judged before the format is used, so GLLSCLK also gives this message and not a
    // clock count.
    EXPECT_EQ(time_to_text(1e10, code), "Invalid time value");
    EXPECT_EQ(time_to_text(std::numeric_limits<double>::quiet_NaN(), code), "Invalid time value");
    if (code == BINARY || code == GLLSCLK) continue;  // these do not split the time
    for (const Case& c : cases) EXPECT_EQ(time_to_text(c.time, code), time_to_text(c.prints_as, code)) << code;
  }
  EXPECT_EQ(time_to_text(-6e9, PDS_STYLE), "1800-01-01T00:00:00.000Z");
  EXPECT_EQ(time_to_text(9e9, HR2PDSDOY), "2167-002T00:00:00.000000Z");
}

TEST(TimeText, RoundsToThePrintedPrecisionBeforeSplitting) {
  struct Case {
    double time;
    int code;
    const char* text;
  };
  // Rounding comes first, so the carry reaches every field: 59.9996 becomes 60.000 and then
  // 00:01:00.000. The precision is the format's own, so 86399.9996 is already January 2 with three
  // decimals but still 23:59:59.999600 with six. PVODATE2 counts milliseconds of the day:
  // 86399.99949 s is 86399999.49 ms and rounds down.
  const Case cases[] = {
      {0, RVN_STYLE, "1966-Jan-01 00:00:00.000"},
      {0, PDS_STYLE, "1966-01-01T00:00:00.000Z"},
      {59.9996, RVN_STYLE, "1966-Jan-01 00:01:00.000"},  // never "00:00:60.000"
      {86399.9996, RVN_STYLE, "1966-Jan-02 00:00:00.000"},
      {86399.9996, HRYMD, "1966-01-01T23:59:59.999600"},
      {31535999.9996, RVN_STYLE, "1967-Jan-01 00:00:00.000"},
      {31535999.9998, HRYMD, "1967-01-01T00:00:00.000000"},  // the 0.5 ms carry at a year end
      {2678399.9994, HRYMD, "1966-01-31T23:59:59.999400"},
      {59.9996, HIGHLOW, "1966 01 01 00 01 00 000"},
      {86399.9996, PVODATE1, "66002 00000.000"},
      {86399.9996, PVODATE2, "66002 00000000"},
      {86399.99949, PVODATE2, "66001 86399999"},
      {-259200, RVN_STYLE, "1965-Dec-31 00:00:00.000"},
      {-86400, RVN_STYLE, "1966-Jan-02 00:00:00.000"},
      {time_from_fields(1850, 1, 5, 0, 0, 0), PVODATE1, "-50005 00000.000"},  // year less 1900
      {6342969600, RVN_STYLE, "2167-Jan-01 00:00:00.000"},
      {-0.5, BINARY, "-0.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(time_to_text(c.time, c.code), c.text) << c.time << " " << c.code;
}

// Reading goes from left to right and stops at the first part that does not fit; fields read so
// far are kept and the others keep their start values. So "2001/01/05 12:x" gives 12:00, and
// "garbage" gives 1966-01-01, which is 0.0. Text after the last field is ignored.
TEST(TimeText, ReadingFollowsScanfRules) {
  struct Case {
    std::string text;
    int code;
    double expected;
  };
  const double jan5 = time_from_fields(2001, 1, 5, 0, 0, 0);
  // The PVODATE formats start with the year less 1900, followed by three digits for the day of the
  // year: 101005 is 1900 + 101 = 2001, day 5. In PVODATE2 the second number is milliseconds, so
  // 3600500 is 01:00:00.5. An integer too large for 32 bits becomes INT32_MAX instead of wrapping.
  const Case cases[] = {
      {"2001-Jan-05 12:30:05.25", RVN_STYLE, kExampleTime},
      {"2001-jan-5 12:30:05.25", RVN_STYLE, kExampleTime},
      {"  2001 - JANUARY -  5\t12:30:05.25 trailing text", RVN_STYLE, kExampleTime},
      {"2001-Ma-05 00:00:00", RVN_STYLE, jan5},  // an ambiguous month word is month 0, January
      {"2001-Xyz-05 00:00:00", RVN_STYLE, jan5},
      {"5 January 2001 12:30:05.250", LONGEURO, kExampleTime},
      {"2001/01/05", ABBRRVN_STYLE, jan5},  // missing fields keep their start values
      {"2001/01/05 12", ABBRRVN_STYLE, jan5 + 12 * 3600},
      {"2001/01/05 12:x", ABBRRVN_STYLE, jan5 + 12 * 3600},
      {"2001/01/05 12:30:+5.25", ABBRRVN_STYLE, kExampleTime},
      {"garbage", RVN_STYLE, 0.0},
      {"", PDS_STYLE, 0.0},
      {"20010105T123005.25Z", PDS_STYLE, time_from_fields(2001, 1, 1, 0, 0, 0)},  // %4d takes 2001, then '-' fails
      {"2001-01-05T12:30:05.25", PDS_STYLE, kExampleTime},                        // no trailing letter
      {"1104928205.25", BINARY, kExampleTime},
      {"abc", BINARY, 0.0},
      {"1e400", BINARY, std::numeric_limits<double>::infinity()},
      {"1" + std::string(400, '0') + "e-5", BINARY, std::numeric_limits<double>::infinity()},  // huge by its digits
      {"0." + std::string(400, '0') + "1", BINARY, 0.0},                                       // tiny by its zeros
      {"66005 3600", PVODATE1, time_from_fields(1966, 1, 5, 1, 0, 0)},
      {"101005 3600", PVODATE1, time_from_fields(2001, 1, 5, 1, 0, 0)},  // printed years from 2000 read back
      {"101005 3600500", PVODATE2, time_from_fields(2001, 1, 5, 1, 0, 0.5)},
      {"2001 005", GLLDATE, jan5},
      {"2001", DAYNUMBER, time_from_fields(2001, 1, 1, 0, 0, 0)},                    // no day of year: January 1
      {"99999999999 12 31", HIGHLOW, time_from_fields(INT32_MAX, 12, 31, 0, 0, 0)},  // integers saturate
  };
  for (const Case& c : cases) EXPECT_EQ(text_to_time(c.text, c.code), c.expected) << c.text;
}

// No time strictly between -172800 and 0 is listed, because such a value prints as one of the
// first two days of 1966 and cannot read back: -86400 prints as January 2, which reads as 86400.
TEST(TimeText, EveryPrintedTextReadsBack) {
  // Dates across the whole range, at millisecond resolution (exact in every format).
  const double times[] = {0,
                          1.001,
                          86399.999,
                          951782399.5,
                          951868799.999,
                          -259200,
                          -2208988800,
                          -5238604800,
                          -3155673600.5,
                          6342883200.25,
                          1104928205.25,
                          4102444799.999,
                          31535999.999,
                          2678400,
                          -1577923200.125};
  for (const double t : times) {
    for (int code = 0; code < kTimeFormatCount; ++code) {
      // GLLSCLK needs a clock table, and the codes from DAWN to CUSTOM6 are only read, so neither
      // gives a text to read back.
      if (code == GLLSCLK || (code >= DAWN && code <= CUSTOM6)) continue;
      const std::string text = time_to_text(t, code);
      // Doubles near 5e9 lie about 1e-6 apart, so the tolerance leaves room for two such steps.
      EXPECT_NEAR(text_to_time(text, code), t, 2e-6) << code << " " << text;
    }
  }
}

// A named text is a format name with the time in parentheses after it. The name may be shortened
// to a beginning that fits one format only, in either case and with blanks around it; an ambiguous
// or unknown name gives 0.0.
TEST(TimeText, NamedTimesAndFormatNames) {
  EXPECT_EQ(text_to_time_named("PDS_STYLE(2001-01-05T12:30:05.250Z)"), kExampleTime);
  EXPECT_EQ(text_to_time_named("pds(2001-01-05T12:30:05.250Z)"), kExampleTime);
  EXPECT_EQ(text_to_time_named(" hrdoy (2001-005T12:30:05.250000) "), kExampleTime);
  EXPECT_EQ(text_to_time_named("P(2001-01-05T12:30:05.250Z)"), 0.0);  // ambiguous
  EXPECT_EQ(text_to_time_named("XYZ(2001)"), 0.0);
  // Without a name, a plain number is read as a time value and other text as RVN_STYLE.
  EXPECT_EQ(text_to_time_named("1104928205.25"), kExampleTime);
  EXPECT_EQ(text_to_time_named(" 1104928205.25 "), kExampleTime);
  EXPECT_EQ(text_to_time_named("2001-Jan-05 12:30:05.25"), kExampleTime);
  // The parenthesis far to the right does not turn the text before it into a format name; the date
  // is read and the tail ignored.
  EXPECT_EQ(text_to_time_named("2001-Jan-05 12:30:05.25" + std::string(100, ' ') + "(x)"), kExampleTime);

  struct Case {
    const char* name;
    int code;
  };
  // As in lookup_unique_prefix, -1 means no name and -2 several. PVODATE begins both PVODATE1 and
  // PVODATE2, and empty text begins them all.
  const Case cases[] = {
      {"iso", ISO},           {"HR", -2},     {"XYZ", -1},       {"", -2}, {"  rvn ", RVN_STYLE}, {"PVODATE", -2},
      {"PVODATE2", PVODATE2}, {"CUSTOM", -2}, {"hr2", HR2PDSDOY}};
  for (const Case& c : cases) EXPECT_EQ(time_format_code(c.name), c.code) << c.name;
  for (int code = 0; code < kTimeFormatCount; ++code) EXPECT_EQ(time_format_code(kTimeFormatNames[code]), code);

  // Months count from 1, so 0 is free to mean no month or several: D is only December, MA is March
  // or May.
  EXPECT_EQ(time_month_from_name(" jan "), 1);
  EXPECT_EQ(time_month_from_name("D"), 12);
  EXPECT_EQ(time_month_from_name("MA"), 0);
  EXPECT_EQ(time_month_from_name("Septembers"), 0);
  EXPECT_EQ(time_month_from_name("sEp"), 9);

  // Every three-letter word reads as the unique-prefix lookup of the text library says.
  static const char* const kUpperMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                             "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  std::string word = "AAA";
  for (word[0] = 'A'; word[0] <= 'Z'; ++word[0]) {
    for (word[1] = 'A'; word[1] <= 'Z'; ++word[1]) {
      for (word[2] = 'A'; word[2] <= 'Z'; ++word[2]) {
        const int index = lookup_unique_prefix(word, kUpperMonths);
        // The lookup's index counts from 0 and is negative on failure, hence index + 1 or 0.
        // ASSERT ends the test at the first mismatch, so that the 17576 words cannot flood the
        // output.
        ASSERT_EQ(time_month_from_name(word), index < 0 ? 0 : index + 1) << word;
      }
    }
  }
}

TEST(CustomTimeFormat, CompilesTokensInTheirOrder) {
  CustomTimeFormat format;
  EXPECT_EQ(time_compile_custom_format("%day%/%month%/%year% %hour%:%min%:%sec%.%msec%", format), 1);
  EXPECT_EQ(format.pattern, "%d/%d/%d %d:%d:%d.%d");
  ASSERT_EQ(format.token_count, 7);
  // Token numbers name the field, not its place in the text: year 0, month 1, day 2, hour 4,
  // minute 5, second 6, millisecond 7. They tell the reader which field each number of the text
  // belongs to.
  EXPECT_EQ(std::vector<int>(format.token_ids.begin(), format.token_ids.begin() + 7),
            (std::vector<int>{2, 1, 0, 4, 5, 6, 7}));
  EXPECT_EQ(text_to_time_custom("05/01/2001 12:30:05.250", format), kExampleTime);

  time_compile_custom_format("\"%year%\" %year%", format);  // a quoted token is literal text
  // The percent signs of the quoted token are doubled so that the pattern reader matches them as
  // plain signs and stores nothing for them. The reused format now counts one token, not the
  // earlier seven.
  EXPECT_EQ(format.pattern, "\"%%year%%\" %d");
  EXPECT_EQ(format.token_count, 1);
  EXPECT_EQ(text_to_time_custom("\"%year%\" 2001", format), time_from_fields(2001, 1, 1, 0, 0, 0));
}

TEST(CustomTimeFormat, ReadsTexts) {
  struct Case {
    const char* format;
    const char* text;
    double expected;
  };
  // A field that the text does not give falls back to 1966, month 1, day 1 or a zero time of day.
  // A day of the year counts only when no day was read: with 40 and 7, the result is January 7.
  // The digits after the point are scaled by their token: 250000 microseconds are 0.25 s.
  const Case cases[] = {
      {"%year%-%doy%T%hour%:%min%:%sec%", "2001-005T12:30:05", kExampleTime - 0.25},
      {"%year% %sec%.%microsec%", "2001 5.250000", time_from_fields(2001, 1, 1, 0, 0, 5.25)},
      {"%year% %month%", "2001 3", time_from_fields(2001, 3, 1, 0, 0, 0)},  // no day: day 1
      {"%year% %day%", "2001 7", time_from_fields(2001, 1, 7, 0, 0, 0)},
      {"%year% %doy% %day%", "2001 40 7", time_from_fields(2001, 1, 7, 0, 0, 0)},  // day given: no day of year
      {"%year%", "", time_from_fields(1966, 1, 1, 0, 0, 0)},
      {"%s %n %year%", "a b 2001", 0.0},  // conversions other than tokens end the reading
      {"%%%year%", "%%2001", time_from_fields(2001, 1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    CustomTimeFormat format;
    time_compile_custom_format(c.format, format);
    EXPECT_EQ(text_to_time_custom(c.text, format), c.expected) << c.format << " / " << c.text;
  }
  // A format whose pattern was set without compiling reads alike.
  CustomTimeFormat by_hand;
  // The pattern, the ids and the count are all the reader needs; the ids must follow the %d
  // conversions in order and number.
  by_hand.pattern = "%d-%d";
  by_hand.token_ids[0] = 0;
  by_hand.token_ids[1] = 3;
  by_hand.token_count = 2;
  EXPECT_EQ(text_to_time_custom("2001-5", by_hand), time_from_fields(2001, 1, 5, 0, 0, 0));
  // More than 16 tokens: the first 16 count.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "%year%%month%%day%%doy%%hour%%min%%sec%%msec%%microsec%,";
  CustomTimeFormat format;
  time_compile_custom_format(many, format);
  EXPECT_EQ(format.token_count, 9);  // each token's first occurrence
  // The first number takes the whole run of 500 digits and saturates, so the year is far off the
  // scale; the time must still be finite.
  EXPECT_TRUE(std::isfinite(text_to_time_custom(std::string(500, '1'), format)));
}

// Canonical texts take a shortcut past the pattern reader; both must read every text alike.
TEST(TimeText, CanonicalShortcutAgreesWithThePatternReader) {
  // Texts of the exact printed shape are mixed with near misses such as a missing digit, a sign or
  // a wrong last character. Fields may be out of range, like 99:99:99.999, since both readers must
  // add them up alike.
  const FormatCase cases[] = {
      {RVN_STYLE, "2001-Jan-05 12:30:05.250"}, {RVN_STYLE, "2001-jAN-05 12:30:05.250"},
      {RVN_STYLE, "2001-Xyz-05 12:30:05.250"}, {RVN_STYLE, "0066-Ma_-99 99:99:99.999"},
      {RVN_STYLE, "2001-Jan-05 12:30:05.25 "}, {RVN_STYLE, "2001-Jan-05 12:30:-5.250"},
      {PDS_STYLE, "2001-01-05T12:30:05.250Z"}, {PDS_STYLE, "0000-00-00T00:00:00.000Z"},
      {PDS_STYLE, "9999-99-99T99:99:99.999Z"}, {PDS_STYLE, "2001-01-05T12:30:05.250X"},
      {PDS_STYLE, "2001-01-05T12:30:05.2500"}, {HRYMD, "2001-01-05T12:30:05.250001"},
      {HRYMD, "1800-01-01T00:00:00.000000"},   {HRYMD, "2001-01-05T12:30:05.25000Z"},
  };
  for (const FormatCase& c : cases) {
    const double shortcut = text_to_time(c.text, c.code);
    // Comparing bits is stricter than ==, because it tells 0.0 from -0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(shortcut), std::bit_cast<uint64_t>(text_to_time_by_pattern(c.text, c.code)))
        << c.text;
  }
  EXPECT_EQ(text_to_time("2001-jAN-05 12:30:05.250", RVN_STYLE), kExampleTime);
}

// ISO times with milliseconds or microseconds, with or without a trailing Z, in every
// format that accepts them, and near misses that must fall back to the pattern reader.
TEST(TimeText, IsoShortcutAgreesWithThePatternReaderInEveryFormat) {
  const char* const texts[] = {
      "2026-01-01T12:34:56.789",     "2026-01-01T12:34:56.789Z",    "2026-01-01T12:34:56.789012",
      "2026-01-01T12:34:56.789012Z", "2026-01-01T12:34:56.789X",    "2026-01-01T12:34:56.78Z",
      "2026-01-01 12:34:56.789Z",    "2026-1-01T12:34:56.789Z",     "9999-99-99T99:99:99.999Z",
      "2026-01-01T12:34:56.7890Z",   "2026-01-01T12:34:56.789012X", "-026-01-01T12:34:56.789Z",
  };
  // Formats that do not expect ISO text run too: both readers must then give the same partial or
  // zero result.
  for (int code = 0; code < kTimeFormatCount; ++code) {
    for (const char* text : texts) {
      EXPECT_EQ(std::bit_cast<uint64_t>(text_to_time(text, code)),
                std::bit_cast<uint64_t>(text_to_time_by_pattern(text, code)))
          << code << " " << text;
    }
  }
  // 2026-01-01T12:34:56.789 is 1893501296.789 s after 1966-01-01 (Python's datetime).
  for (int code : {PDS_STYLE, CUSTOM4, CUSTOM5, HRYMD, HR1PDSYMD}) {
    EXPECT_NEAR(text_to_time("2026-01-01T12:34:56.789Z", code), 1893501296.789, 1e-6) << code;
    EXPECT_NEAR(text_to_time("2026-01-01T12:34:56.789", code), 1893501296.789, 1e-6) << code;
  }
}

// A text a user typed is taken only when its format reads all of it and every field lies
// within the calendar: it never lands on another month or day. Expectations of accepted
// texts are seconds since 1966-01-01 by Python's datetime.
TEST(TimeText, WholeTextsOnlyAndFieldsWithinTheCalendar) {
  struct Case {
    int code;  // -1: read as a named text
    const char* text;
    std::optional<double> time;
  };
  // March 15, 2008 is 1331769600, and 06:00 adds 21600. PVODATE1 writes that instant as year 108,
  // day 075 and 21600 s of the day. The code -32 shows that an unknown format is refused even when
  // the text would be good RVN_STYLE.
  const Case cases[] = {
      {RVN_STYLE, "2008-Mar-15 06:00", 1331791200.0},  // seconds left out
      {RVN_STYLE, " 2008-mar-15 06:00:30.5 ", 1331791230.5},
      {RVN_STYLE, "2008-March-15", 1331769600.0},
      {RVN_STYLE, "2000-Feb-29 23:59:59.999", 1078099199.999},
      {RVN_STYLE, "2167-Jan-01 00:00:00", 6342969600.0},  // the last instant of the scale
      {HRYMD, "2008-03-15T06:00:00", 1331791200.0},
      {HRYMD, "2008-03-15T06:00", 1331791200.0},
      {HRYMD, "2008-03-15", 1331769600.0},
      {PDS_STYLE, "2008-03-15T06:00:30.500Z", 1331791230.5},
      {ABBRRVN_STYLE, "2008/03/15 06:00", 1331791200.0},
      {DAYNUMBER, "2008 075 06:00:00", 1331791200.0},  // day 75 of a leap year
      {PVODATE1, "108075 21600.000", 1331791200.0},
      {HIGHLOW, "2008 03 15 06 00 30 500", 1331791230.5},
      {CUSTOM6, "2008.0750600305", 1331791230.0},
      {-1, "HRYMD(2008-03-15T06:00:00)", 1331791200.0},
      {-1, " 758979930.234 ", 758979930.234},
      {-1, "2008-Mar-15 06:00", 1331791200.0},
      // a month word that names no month, or several
      {RVN_STYLE, "2008-03-15 06:00", std::nullopt},
      {RVN_STYLE, "2008-Ma-15 06:00", std::nullopt},
      // text left unread
      {RVN_STYLE, "2008-03-15T06:00:00", std::nullopt},
      {RVN_STYLE, "2008-Mar-15 06:00 UT", std::nullopt},
      {HRYMD, "2008-03-15 06:00", std::nullopt},
      {-1, "2020-02-01 00:30", std::nullopt},
      {RVN_STYLE, "", std::nullopt},
      {RVN_STYLE, "  ", std::nullopt},
      {RVN_STYLE, "next tuesday", std::nullopt},
      // fields outside the calendar
      {RVN_STYLE, "2007-Feb-29", std::nullopt},
      {RVN_STYLE, "2008-Mar-32", std::nullopt},
      {RVN_STYLE, "2008-Mar-15 24:00", std::nullopt},
      {RVN_STYLE, "2008-Mar-15 06:60", std::nullopt},
      {RVN_STYLE, "2008-Mar-15 06:00:60", std::nullopt},
      {HRYMD, "2008-13-15T06:00", std::nullopt},
      {HRYMD, "2008-00-15T06:00", std::nullopt},
      {HRYMD, "2008-03-15T-6:00", std::nullopt},
      {DAYNUMBER, "2007 366 00:00:00", std::nullopt},
      {HIGHLOW, "2008 03 15 06 00 30 1000", std::nullopt},
      {CUSTOM6, "2008.07506a0305", std::nullopt},
      // times off the scale, and formats that name none
      {RVN_STYLE, "2168-Jan-01", std::nullopt},
      {RVN_STYLE, "1799-Dec-31", std::nullopt},
      {GLLSCLK, "1:2:3:4", std::nullopt},  // no clock table
      {BINARY, "12345678901", std::nullopt},
      {-1, "NOSUCHFORMAT(2008-03-15)", std::nullopt},
      {-1, "P(2008-03-15T06:00:00Z)", std::nullopt},  // ambiguous name
      {-32, "2008-Mar-15", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The start value -1 is none of the expected times, so a refused text can be shown to leave
    // the output untouched.
    double t = -1;
    const bool read = c.code == -1 ? text_to_time_named_whole(c.text, t) : text_to_time_whole(c.text, c.code, t);
    // ASSERT, because the branch below reads the optional, which must then hold a value.
    ASSERT_EQ(read, c.time.has_value());
    if (read) {
      EXPECT_NEAR(t, *c.time, 1e-6);
      // A text read whole reads to the same time as the library's reader gives it.
      EXPECT_EQ(t, c.code == -1 ? text_to_time_named(c.text) : text_to_time(c.text, c.code));
    } else {
      EXPECT_EQ(t, -1);
    }
  }
}

}  // namespace
