/*
 * Turns axis values into label text by style number, and converts between style numbers and their
 * keywords. FormatAnnotation is the entry for labels: time styles go to TimeLabel, which cuts
 * pieces out of one base text and hands the styles it cannot cut to FieldLabel, while number
 * styles get a printf format built from the code. The keyword table is indexed by the style
 * number, and the code ranges in the formatting functions follow the same numbering, so a change
 * to one must be carried through the others.
 */
#include "plot/annotation.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "core/strutil/file_lookup.h"
#include "core/time/time_lib.h"
#include "plot/draw/plot_text.h"

namespace tavlin {

namespace {

// The flag is separate from the keyword because a code can have a name that is written but not
// accepted back: 39, 41 and 44 are such rows.
struct StyleKeyword {
  const char* keyword;  // "" when the code has none
  bool readBack;        // ParseAnnotationStyle accepts it
};

// A row's position is its style number, so rows may not be reordered or removed: "d" must stay at
// 14, "e0" at 15 and "f0" at 25. Codes without a keyword keep an empty row to hold the place of
// those after them.
constexpr std::array<StyleKeyword, kAnnotationStyleCount> kKeywords = {{
    {"date:h:m:s.ms", true},
    {"date", true},
    {"date:h:m", true},
    {"h:m:s.ms", true},
    {"h:m", true},
    {"mo:day", true},
    {"mo:day:h:m", true},
    {"", false},
    {"doy:h:m:s.ms", true},
    {"doy:h:m", true},
    {"doy", true},
    {"year:doy", true},
    {"year:doy:h:m:s.ms", true},
    {"year:doy:h:m", true},
    {"d", true},
    {"e0", true},
    {"e1", true},
    {"e2", true},
    {"e3", true},
    {"e4", true},
    {"e5", true},
    {"e6", true},
    {"e7", true},
    {"", false},
    {"", false},
    {"f0", true},
    {"f1", true},
    {"f2", true},
    {"f3", true},
    {"f4", true},
    {"f5", true},
    {"f6", true},
    {"f7", true},
    {"", false},
    {"", false},
    {"date:h:m:s", true},
    {"h:m:s", true},
    {"doy:h:m:s", true},
    {"year:doy:h:m:s", true},
    {"m:s.ms", false},
    {"m:s.us", true},
    {"s.ms", false},
    {"s.us", true},
    {"doy:h", true},
    {"mo", false},
    {"h:m:s.us", true},
    {"date:h:m:s.us", true},
    {"doy:h:m:s.us", true},
    {"year:doy:h:m:s.us", true},
}};

// Keywords read back although no code writes them.
constexpr std::array<std::pair<const char*, int>, 4> kExtraKeywords = {
    {{"e8", 23}, {"e9", 24}, {"f8", 33}, {"f9", 34}}};

// Pieces of the base text "2001-Jan-05 12:30:05.250"; a missing separator keeps the
// whole text on that side.
std::string_view Before(std::string_view s, size_t at) { return at == std::string_view::npos ? s : s.substr(0, at); }
std::string_view After(std::string_view s, size_t at) { return at == std::string_view::npos ? s : s.substr(at + 1); }

// Styles that print seconds to the millisecond split the time rounded to the millisecond,
// so 59.9996 s shows as the next minute rather than as 60.000 s.
bool PrintsMilliseconds(int style) { return style == 8 || style == 12; }

std::string FieldLabel(int style, double t) {
  // The rounding comes before the split so that a carry reaches the minute, hour and day; rounding
  // the seconds field afterwards could not change them.
  const TimeFields f = time_to_fields(PrintsMilliseconds(style) ? std::round(t * 1000) / 1000 : t);
  const int doy = time_day_of_year(f.year, f.month, f.day);
  // The cast drops the fraction, so 59.9 s shows as 59 and needs no carry into the minute.
  const int whole = static_cast<int>(f.seconds);
  switch (style) {
    // The seconds have no minimum width: day 5 at 12:30 and 5.25 s gives "005-12:30:5.250".
    case 8: return format_text("%03d-%02d:%02d:%.3f", doy, f.hour, f.minute, f.seconds);
    case 9: return format_text("%03d-%02d:%02d", doy, f.hour, f.minute);
    case 10: return format_text("%d", doy);
    case 11: return format_text("%03d-%02d", f.year, doy);
    case 12: return format_text("%d-%03d-%02d:%02d:%.3f", f.year, doy, f.hour, f.minute, f.seconds);
    case 13: return format_text("%d-%03d-%02d:%02d", f.year, doy, f.hour, f.minute);
    case 37: return format_text("%03d-%02d:%02d:%02d", doy, f.hour, f.minute, whole);
    case 38: return format_text("%d-%03d-%02d:%02d:%02d", f.year, doy, f.hour, f.minute, whole);
    case 40: return format_text("%02d:%.6f", f.minute, f.seconds);
    case 42: return format_text("%.6f", f.seconds);
    case 43: return format_text("%03d-%02d", doy, f.hour);
    case 45: return format_text("%02d:%02d:%.6f", f.hour, f.minute, f.seconds);
    case 47: return format_text("%03d-%02d:%02d:%.6f", doy, f.hour, f.minute, f.seconds);
    default: return format_text("%d-%03d-%02d:%02d:%.6f", f.year, doy, f.hour, f.minute, f.seconds);  // 48
  }
}

std::string TimeLabel(int style, double t) {
  const std::string base = time_to_text(t, RVN_STYLE);
  // The views below point into base, so each case copies its piece into a new string before base
  // goes out of scope.
  const std::string_view s = base;
  const std::string_view afterBlank = After(s, s.find(' '));
  const std::string_view afterDash = After(s, s.find('-'));
  switch (style) {
    case 0:
    case 35:
    case 46: return base;
    case 1: return std::string(Before(s, s.find(' ')));
    case 2: return std::string(Before(s, s.rfind(':')));
    case 3: return std::string(afterBlank);
    // Cutting at the last colon drops the seconds: "12:30:05.250" becomes "12:30".
    case 4: return std::string(Before(afterBlank, afterBlank.rfind(':')));
    case 5: return std::string(Before(afterDash, afterDash.find(' ')));
    // For the base text above, the first dash removes the year and the last colon the seconds,
    // leaving "Jan-05 12:30".
    case 6: return std::string(Before(afterDash, afterDash.rfind(':')));
    case 7: return std::string(Before(s, s.find('-')));
    // Cuts the fraction off rather than rounding it, so 05.999 shows as 05.
    case 36: return std::string(Before(afterBlank, afterBlank.rfind('.')));
    case 39: return std::string(After(s, s.find(':')));
    case 41: return std::string(After(s, s.rfind(':')));
    // The styles left are 8 to 13, 37, 38, 40, 42, 43, 45, 47 and 48. They show a day of year or
    // six decimals of a second, so they are built from the time's fields instead of cut from the
    // text.
    default: return FieldLabel(style, t);
  }
}

// Style 14: the value truncated to a 64-bit integer, so values past 2^31 print whole.
std::string IntegerLabel(double value, const char* flags) {
  const double truncated = std::trunc(value);
  // The limit lies just under 2^63, about 9.22e18, because converting a double outside the range
  // of long long is undefined. Larger values, infinities and NaN take the floating-point format
  // below.
  if (std::isfinite(truncated) && std::fabs(truncated) < 9.2e18) {
    return format_text((std::string("%") + flags + "lld").c_str(), static_cast<long long>(truncated));
  }
  return format_text((std::string("%") + flags + ".0f").c_str(), truncated);
}

}  // namespace

bool IsTimeAnnotationStyle(int style) {
  // Code 44 lies between the time ranges but is not in them, so FormatAnnotation treats it as a
  // number code without a format.
  return (style >= 0 && style <= 13) || (style >= 35 && style <= 43) || (style >= 45 && style <= 48);
}

std::string AnnotationStyleKeyword(int style, Prompter& prompter) {
  // The range test must come first, since it guards the table index. readBack plays no part here,
  // so 39 still gives "m:s.ms".
  if (style >= 0 && style < kAnnotationStyleCount && kKeywords[static_cast<size_t>(style)].keyword[0] != '\0') {
    return kKeywords[static_cast<size_t>(style)].keyword;
  }
  prompter.Warn("Annotation style not recognized");
  return "";
}

int ParseAnnotationStyle(std::string_view text, Prompter& prompter) {
  // Cutting at the blank lets a dialog item be passed in whole: "f2 (12.34)" is looked up as "f2"
  // and gives 27.
  const std::string_view keyword = Before(text, text.find(' '));
  for (int style = 0; style < kAnnotationStyleCount; ++style) {
    const StyleKeyword& entry = kKeywords[static_cast<size_t>(style)];
    // An empty text equals the empty keyword of row 7; the readBack test keeps it from matching,
    // so it ends in the warning. The comparison is case-sensitive.
    if (entry.readBack && keyword == entry.keyword) return style;
  }
  for (const auto& [extra, style] : kExtraKeywords) {
    if (keyword == extra) return style;
  }
  prompter.Warn("Annotation format not recognized: " + std::string(text));
  return kAnnotationStyleInteger;
}

// Both lists are built on first use and live until the program ends, so the returned reference
// stays valid. They are ordered for reading, not by code: a position in them is not a style
// number, and the item's text has to go through ParseAnnotationStyle.
const std::vector<std::string>& AnnotationStyleComboItems(bool timeStyles) {
  static const std::vector<std::string> kTime = {"date",
                                                 "date:h:m",
                                                 "date:h:m:s",
                                                 "date:h:m:s.ms",
                                                 "date:h:m:s.us",
                                                 "h:m",
                                                 "h:m:s",
                                                 "h:m:s.ms",
                                                 "h:m:s.us",
                                                 "m:s.us",
                                                 "s.us",
                                                 "mo:day",
                                                 "mo:day:h:m",
                                                 "doy",
                                                 "doy:h",
                                                 "doy:h:m",
                                                 "doy:h:m:s",
                                                 "doy:h:m:s.ms",
                                                 "doy:h:m:s.us",
                                                 "year:doy",
                                                 "year:doy:h:m",
                                                 "year:doy:h:m:s",
                                                 "year:doy:h:m:s.ms",
                                                 "year:doy:h:m:s.us"};
  // The blank before each sample is needed, because parsing ends the keyword there.
  static const std::vector<std::string> kNumber = {"d (1234)",      "f0 (1234)",      "f1 (123.4)",     "f2 (12.34)",
                                                   "f3 (1.234)",    "f4 (0.1234)",    "f5 (0.01234)",   "f6 (0.001234)",
                                                   "e0 (123e4)",    "e1 (12.3e4)",    "e2 (1.23e4)",    "e3 (0.123e4)",
                                                   "e4 (0.0123e4)", "e5 (0.00123e4)", "e6 (0.000123e4)"};
  return timeStyles ? kTime : kNumber;
}

std::string FormatAnnotation(double value, int style, bool signSpace) {
  if (IsTimeAnnotationStyle(style)) return TimeLabel(style, value);
  // The printf blank flag puts a space where a minus would stand, so positive and negative labels
  // line up. Time styles have already returned and ignore signSpace.
  const char* flags = signSpace ? " " : "";
  if (style == kAnnotationStyleInteger) return IntegerLabel(value, flags);
  char conversion;
  int precision;
  // The offset from the first code of the range is the number of decimals: 17 gives two, so 12.5
  // prints as "1.25e+01".
  if (style >= 15 && style <= 22) {
    conversion = 'e', precision = style - 15;
  } else if (style >= 25 && style <= 32) {
    conversion = 'f', precision = style - 25;
  } else {
    // Reached by 23, 24, 33, 34 and 44, and by numbers outside the table.
    return "N/A";
  }
  // Style 27 with signSpace builds "% .2f", which writes 3.14159 as " 3.14".
  const std::string format = std::string("%") + flags + "." + std::to_string(precision) + conversion;
  return format_text(format.c_str(), value);
}

double MarkerTitlePlacement(std::string_view word) {
  static constexpr std::array<std::pair<const char*, double>, 7> kPlacements = {{{"TOP", 1.0},
                                                                                 {"NEAR TOP", 0.8},
                                                                                 {"ABOVE MIDDLE", 0.65},
                                                                                 {"MIDDLE", 0.5},
                                                                                 {"BELOW MIDDLE", 0.35},
                                                                                 {"NEAR BOTTOM", 0.2},
                                                                                 {"BOTTOM", 0.0}}};
  for (const auto& [name, fraction] : kPlacements) {
    if (EqualIgnoringCase(word, name)) return fraction;
  }
  // An unknown word is placed like "TOP", without a message.
  return 1.0;
}

}  // namespace tavlin
