// The numbered time text formats: printing by printf-style layouts and reading by
// scanf-style patterns, both interpreted by our own bounded code.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/strutil/strutil.h"
#include "core/time/text_scanner.h"
#include "core/time/time_internal.h"
#include "core/time/time_lib.h"

const std::array<std::string_view, kTimeFormatCount> kTimeFormatNames = {
    "AMERDATE",  "EURODATE",   "ABBRAMER", "ABBREURO", "LONGAMER",  "LONGEURO",      "NUMERICAL", "DAYNUMBER",
    "JAPANDATE", "NIPPONDATE", "HIGHLOW",  "ISEEDATE", "RVN_STYLE", "ABBRRVN_STYLE", "PDS_STYLE", "ISO",
    "BINARY",    "PVODATE1",   "PVODATE2", "GLLDATE",  "GLLSCLK",   "CLUSTER",       "DAWN",      "CUSTOM2",
    "CUSTOM3",   "CUSTOM4",    "CUSTOM5",  "CUSTOM6",  "HRYMD",     "HR1PDSYMD",     "HRDOY",     "HR2PDSDOY"};

const std::array<std::string_view, 12> kTimeMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

namespace {

constexpr std::string_view kInvalidTimeText = "Invalid time value";

// How a format prints: a printf layout, and one letter per argument:
//   Y year, y year - 1900, M month, D day, J day of year, h hour, m minute,
//   s seconds of the minute, S whole seconds, L milliseconds (truncated),
//   d seconds of the day, l milliseconds of the day, A "Jan", N "January", Z the letter Z.
// `decimals` is the printed precision of the seconds, to which the time is rounded first.
struct PrintLayout {
  std::string_view layout;
  std::string_view arguments;
  int decimals = 3;
};

// How a format reads: a scanf pattern, and one letter per value read (as above, plus
// W a month word, n a YYDDD number, x a value read and ignored, v the time value itself).
struct ReadPattern {
  std::string_view pattern;
  std::string_view fields;
};

struct TimeFormat {
  PrintLayout print;  // empty layout: not printable
  ReadPattern read;
};

const std::array<TimeFormat, kTimeFormatCount> kFormats = {{
    {{"%02d/%02d/%4d %02d:%02d:%06.3f", "MDYhms"}, {"%d/%d/%d %d:%d:%lf", "MDYhms"}},
    {{"%02d.%02d.%04d %02d:%02d:%06.3f", "DMYhms"}, {"%d.%d.%d %d:%d:%lf", "DMYhms"}},
    {{"%3s %2d, %4d %02d:%02d:%06.3f", "ADYhms"}, {"%s %d, %d %d:%d:%lf", "WDYhms"}},
    {{"%02d %3s %4d %02d:%02d:%06.3f", "DAYhms"}, {"%d %s %d %d:%d:%lf", "DWYhms"}},
    {{"%3s %2d, %4d %02d:%02d:%06.3f", "NDYhms"}, {"%s %d, %d %d:%d:%lf", "WDYhms"}},
    {{"%2d %3s %4d %02d:%02d:%06.3f", "DNYhms"}, {"%d %s %d %d:%d:%lf", "DWYhms"}},
    {{"%4d.%02d %02d:%02d:%06.3f", "YJhms"}, {"%d.%d %d:%d:%lf", "YJhms"}},
    {{"%4d %03d %02d:%02d:%06.3f", "YJhms"}, {"%d %d %d:%d:%lf", "YJhms"}},
    {{"%4d.%02d.%02d %02d:%02d:%06.3f", "YMDhms"}, {"%d.%d.%d %d:%d:%lf", "YMDhms"}},
    {{"%4d.%02d.%02d %02d:%02d:%06.3f", "YDMhms"}, {"%d.%d.%d %d:%d:%lf", "YDMhms"}},
    {{"%4d %02d %02d %02d %02d %02d %03d", "YMDhmSL"}, {"%d %d %d %d %d %d %d", "YMDhmSL"}},
    {{"%4d %03d %3s %02d %02d:%02d:%06.3f", "YJADhms"}, {"%d %d %s %d %d:%d:%lf", "YxWDhms"}},
    {{"%4d-%3s-%02d %02d:%02d:%06.3f", "YADhms"}, {"%d %s %d %d:%d:%lf", "YWDhms"}},
    {{"%04d/%02d/%02d %02d:%02d:%06.3f", "YMDhms"}, {"%d/%d/%d %d:%d:%lf", "YMDhms"}},
    {{"%04d-%02d-%02dT%02d:%02d:%06.3f%c", "YMDhmsZ"}, {"%4d-%2d-%2dT%02d:%02d:%lf%c", "YMDhmsx"}},
    {{"U%04d%02d%02dT%02d%02d%06.3f%c", "YMDhmsZ"}, {"%c%4d%2d%2dT%02d%02d%lf%c", "xYMDhmsx"}},
    {{}, {"%lf", "v"}},  // BINARY prints the value itself
    {{"%2d%03d %09.3f", "yJd"}, {"%d %lf", "nd"}},
    {{"%2d%03d %08d", "yJl"}, {"%d %d", "nl"}},
    {{"%4d %03d %09.3f", "YJd"}, {"%d %d %lf", "YJd"}},
    {{}, {"%d:%d:%d:%d", "abce"}},  // GLLSCLK prints a clock count
    {{"%02d-%02d-%04d %02d:%02d:%06.3f", "DMYhms"}, {"%d-%d-%d %d:%d:%lf", "DMYhms"}},
    {{}, {"%4d-%3dT%2d:%2d:%lf", "YJhms"}},
    {{}, {"%4d-%3dT%2d:%2d:%lf", "YJhms"}},
    {{}, {"%4d-%3dT%02d:%02d:%lf%c", "YJhmsx"}},
    {{}, {"%4d-%2d-%2dT%2d:%2d:%lf", "YMDhms"}},
    {{}, {"%4d-%2d-%2dT%2d:%2d:%lf", "YMDhms"}},
    {{}, {"%d.%s", "YW"}},  // CUSTOM6: the word is a run of digits DDDHHMMSSt
    {{"%04d-%02d-%02dT%02d:%02d:%09.6f", "YMDhms", 6}, {"%4d-%2d-%2dT%02d:%02d:%lf", "YMDhms"}},
    {{"%04d-%02d-%02dT%02d:%02d:%09.6f%c", "YMDhmsZ", 6}, {"%4d-%2d-%2dT%02d:%02d:%lf%c", "YMDhmsx"}},
    {{"%04d-%03dT%02d:%02d:%09.6f", "YJhms", 6}, {"%04d-%03dT%02d:%02d:%lf", "YJhms"}},
    {{"%04d-%03dT%02d:%02d:%09.6f%c", "YJhmsZ", 6}, {"%04d-%03dT%02d:%02d:%lf%c", "YJhmsx"}},
}};

const std::array<std::vector<ScanStep>, kTimeFormatCount>& CompiledReadPatterns() {
  static const auto compiled = [] {
    std::array<std::vector<ScanStep>, kTimeFormatCount> steps;
    for (size_t code = 0; code < steps.size(); ++code) steps[code] = CompileScanPattern(kFormats[code].read.pattern);
    return steps;
  }();
  return compiled;
}

bool IsDayOfYearFormat(int code) {
  switch (code) {
    case NUMERICAL:
    case DAYNUMBER:
    case PVODATE1:
    case PVODATE2:
    case GLLDATE:
    case DAWN:
    case CUSTOM2:
    case CUSTOM3:
    case HRDOY:
    case HR2PDSDOY: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------------------

// Every layout prints at most this many characters: its fields are small numbers (the
// split keeps years within 1800..2167) and month names.
constexpr size_t kMaxLayoutLength = 64;

constexpr uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

int DigitCount(uint64_t value) {
  int count = 1;
  while (value >= 10) value /= 10, ++count;
  return count;
}

// Writes the digits of `value` into the `count` characters ending at `end`.
void WriteDigitsBackwards(char* end, uint64_t value, int count) {
  for (int i = 0; i < count; ++i, value /= 10) *--end = static_cast<char>('0' + value % 10);
}

// "%<0><width>d"
char* WriteInteger(char* p, int64_t value, int width, bool zero_pad) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const int digits = DigitCount(magnitude);
  int padding = std::max(width - digits - (negative ? 1 : 0), 0);
  if (!zero_pad) p = std::fill_n(p, padding, ' ');
  if (negative) *p++ = '-';
  if (zero_pad) p = std::fill_n(p, padding, '0');
  WriteDigitsBackwards(p + digits, magnitude, digits);
  return p + digits;
}

// "%<0><width>.<decimals>f" of micros / 1e6, the micros already rounded to the decimals.
char* WriteFixed(char* p, int64_t micros, int decimals, int width, bool zero_pad) {
  const auto units = static_cast<uint64_t>(micros) / kPowersOfTen[6 - decimals];
  p = WriteInteger(p, static_cast<int64_t>(units / kPowersOfTen[decimals]), width - decimals - 1, zero_pad);
  *p++ = '.';
  WriteDigitsBackwards(p + decimals, units % kPowersOfTen[decimals], decimals);
  return p + decimals;
}

// "%<width>s"
char* WriteText(char* p, std::string_view text, int width) {
  p = std::fill_n(p, std::max(width - static_cast<int>(text.size()), 0), ' ');
  return std::copy(text.begin(), text.end(), p);
}

struct PrintValues {
  SplitTime split;
  int day_of_year = 1;
};

char* WriteArgument(char* p, char argument, int width, bool zero_pad, int decimals, const PrintValues& v) {
  const SplitTime& s = v.split;
  switch (argument) {
    case 'Y': return WriteInteger(p, s.year, width, zero_pad);
    case 'y': return WriteInteger(p, s.year - 1900, width, zero_pad);
    case 'M': return WriteInteger(p, s.month, width, zero_pad);
    case 'D': return WriteInteger(p, s.day, width, zero_pad);
    case 'J': return WriteInteger(p, v.day_of_year, width, zero_pad);
    case 'h': return WriteInteger(p, s.hour, width, zero_pad);
    case 'm': return WriteInteger(p, s.minute, width, zero_pad);
    case 'S': return WriteInteger(p, s.micro_of_minute / 1'000'000, width, zero_pad);
    case 'L': return WriteInteger(p, s.micro_of_minute % 1'000'000 / 1000, width, zero_pad);
    case 'l': return WriteInteger(p, s.micro_of_day / 1000, width, zero_pad);
    case 's': return WriteFixed(p, s.micro_of_minute, decimals, width, zero_pad);
    case 'd': return WriteFixed(p, s.micro_of_day, decimals, width, zero_pad);
    case 'A': return WriteText(p, kTimeMonthNames[static_cast<size_t>(s.month - 1)].substr(0, 3), width);
    case 'N': return WriteText(p, kTimeMonthNames[static_cast<size_t>(s.month - 1)], width);
    case 'Z': *p = 'Z'; return p + 1;
    default: return p;
  }
}

void AppendByLayout(std::string& out, const PrintLayout& print, const PrintValues& values) {
  const size_t start = out.size();
  out.resize(start + kMaxLayoutLength);
  char* p = out.data() + start;
  size_t argument = 0;
  const std::string_view layout = print.layout;
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] != '%') {
      *p++ = layout[i];
      continue;
    }
    const bool zero_pad = layout[++i] == '0';
    int width = 0;
    for (; layout[i] >= '0' && layout[i] <= '9'; ++i) width = width * 10 + (layout[i] - '0');
    if (layout[i] == '.') i += 2;  // the precision digit: the layout's `decimals`
    p = WriteArgument(p, print.arguments[argument++], width, zero_pad, print.decimals, values);
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

void AppendInteger(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendUnknownFormat(std::string& out, int code) {
  out.append("Unknown time format: ");
  AppendInteger(out, code);
}

void AppendBinaryText(std::string& out, double t) {
  char text[400];  // "%.3f" of any double below 1e10 (negatives reach -1.8e308)
  const auto end = std::to_chars(text, text + sizeof text, t, std::chars_format::fixed, 3).ptr;
  out.append(text, static_cast<size_t>(end - text));
}

void AppendClockText(std::string& out, double t) {
  SclkCount count;
  sclk_from_time(t, count);
  for (const int counter : {count.rim, count.mod91, count.mod10}) {
    AppendInteger(out, counter);
    out.push_back(':');
  }
  AppendInteger(out, count.mod8);
}

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

struct ReadFields {
  int year = 1966;
  int month = 1;
  int day = 1;
  int day_of_year = 1;
  int hour = 0;
  int minute = 0;
  double seconds = 0.0;
  int whole_seconds = 0;
  int milliseconds = 0;
  int milliseconds_of_day = 0;
  double seconds_of_day = 0.0;
  int yyddd = 66001;  // 1966, day 1
  double value = 0.0;
  std::string_view word;
  std::array<int, 4> counters{};
};

void AssignField(ReadFields& f, char field, const ScannedValue& v) {
  switch (field) {
    case 'Y': f.year = v.integer; break;
    case 'M': f.month = v.integer; break;
    case 'D': f.day = v.integer; break;
    case 'J': f.day_of_year = v.integer; break;
    case 'h': f.hour = v.integer; break;
    case 'm': f.minute = v.integer; break;
    case 's': f.seconds = v.real; break;
    case 'S': f.whole_seconds = v.integer; break;
    case 'L': f.milliseconds = v.integer; break;
    case 'l': f.milliseconds_of_day = v.integer; break;
    case 'd': f.seconds_of_day = v.real; break;
    case 'n': f.yyddd = v.integer; break;
    case 'v': f.value = v.real; break;
    case 'W': f.word = v.word(); break;
    case 'a':
    case 'b':
    case 'c':
    case 'e': f.counters[field == 'e' ? 3 : field - 'a'] = v.integer; break;
    default: break;
  }
}

// The digits of `text` from `first`, at most `count`, as a number; `fallback` when none.
int DigitGroup(std::string_view text, size_t first, size_t count, int fallback) {
  if (first >= text.size()) return fallback;
  const std::string_view group = text.substr(first, count);
  int value = fallback;
  const auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), value);
  (void)end;
  return error == std::errc() ? value : fallback;
}

// CUSTOM6: year, a point and the digits DDDHHMMSSt; the tenths digit is dropped.
void SplitDigitRun(ReadFields& f) {
  size_t digits = 0;
  while (digits < f.word.size() && f.word[digits] >= '0' && f.word[digits] <= '9') ++digits;
  const std::string_view run = f.word.substr(0, digits);
  f.day_of_year = DigitGroup(run, 0, 3, 1);
  f.hour = DigitGroup(run, 3, 2, 0);
  f.minute = DigitGroup(run, 5, 2, 0);
  f.seconds = DigitGroup(run, 7, 3, 0) / 10;
}

// PVODATE: YYDDD holds the year less 1900 (three digits from 2000 on) and the day.
void SplitYearAndDay(ReadFields& f) {
  const int64_t magnitude = std::abs(static_cast<int64_t>(f.yyddd));
  const int64_t years = (f.yyddd < 0 ? -1 : 1) * (magnitude / 1000);
  f.year = static_cast<int>(std::clamp<int64_t>(1900 + years, INT32_MIN, INT32_MAX));
  f.day_of_year = static_cast<int>(magnitude % 1000);
  f.hour = f.minute = 0;
}

double FieldsToTime(int code, ReadFields& f) {
  switch (code) {
    case HIGHLOW: f.seconds = f.whole_seconds + f.milliseconds / 1000.0; break;
    case PVODATE1: SplitYearAndDay(f), f.seconds = f.seconds_of_day; break;
    case PVODATE2: SplitYearAndDay(f), f.seconds = f.milliseconds_of_day / 1000.0; break;
    case GLLDATE: f.seconds = f.seconds_of_day; break;
    case CUSTOM6: SplitDigitRun(f); break;
    default: break;
  }
  if (!f.word.empty() && code != CUSTOM6) f.month = time_month_from_name(f.word);
  if (IsDayOfYearFormat(code) || code == CUSTOM6) time_doy_to_month_day(f.year, f.day_of_year, f.month, f.day);
  return time_from_fields(f.year, f.month, f.day, f.hour, f.minute, f.seconds);
}

constexpr std::string_view kFieldLetters = "YMDhmsf";

// Texts of the most read formats exactly as time_to_text prints them are read by their
// shape, without interpreting the pattern; anything else goes to the pattern reader. In a
// shape, Y M D h m s f are the digits of year, month, day, hour, minute, whole and
// fractional seconds, W the letters of a month word, and any other character itself.
constexpr std::string_view kRvnShape = "YYYY-WWW-DD hh:mm:ss.fff";
// ISO times with milliseconds or microseconds, with or without the trailing Z (the form
// most other tools write): four lengths, so the length alone picks the shape to try.
constexpr std::string_view kIsoMillisecondsShape = "YYYY-MM-DDThh:mm:ss.fff";
constexpr std::string_view kIsoMillisecondsZShape = "YYYY-MM-DDThh:mm:ss.fffZ";
constexpr std::string_view kIsoMicrosecondsShape = "YYYY-MM-DDThh:mm:ss.ffffff";
constexpr std::string_view kIsoMicrosecondsZShape = "YYYY-MM-DDThh:mm:ss.ffffffZ";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One character of a text against the shape's letter at its place: a digit joins its field,
// a word letter or literal must be what the shape says. 1 when the character fits, else 0;
// branch-free, so that the reader of a whole shape unrolls into straight code.
template <char Letter>
unsigned ReadShapeCharacter(char c, std::array<int, kFieldLetters.size()>& numbers) {
  bool fits = false;
  constexpr size_t kField = kFieldLetters.find(Letter);
  if constexpr (kField != std::string_view::npos) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    numbers[kField] = numbers[kField] * 10 + static_cast<int>(digit);
    fits = digit < 10;
  } else if constexpr (Letter == 'W') {
    fits = IsAsciiLetter(c);
  } else {
    fits = c == Letter;
  }
  return fits ? 1 : 0;
}

template <const std::string_view& Shape>
bool ReadShape(std::string_view text, ReadFields& f) {
  if (text.size() != Shape.size()) return false;
  std::array<int, kFieldLetters.size()> numbers{};
  const unsigned valid = [&]<size_t... I>(std::index_sequence<I...>) {
    return (ReadShapeCharacter<Shape[I]>(text[I], numbers) & ...);
  }
  (std::make_index_sequence<Shape.size()>());
  if (valid == 0) return false;
  constexpr size_t kWordStart = Shape.find('W');
  if constexpr (kWordStart != std::string_view::npos)
    f.word = text.substr(kWordStart, Shape.find_last_of('W') + 1 - kWordStart);
  f.year = numbers[0];
  f.month = numbers[1];
  f.day = numbers[2];
  f.hour = numbers[3];
  f.minute = numbers[4];
  // digits / 10^decimals, as the pattern reader reads a plain decimal
  constexpr size_t kDecimals = Shape.find_last_of('f') - Shape.find('f') + 1;
  constexpr double kScale = kDecimals == 3 ? 1e3 : 1e6;
  static_assert(kDecimals == 3 || kDecimals == 6);
  const auto mantissa = static_cast<int64_t>(numbers[5]) * static_cast<int64_t>(kScale) + numbers[6];
  f.seconds = static_cast<double>(mantissa) / kScale;
  return true;
}

bool ReadIsoShape(std::string_view text, ReadFields& f) {
  switch (text.size()) {
    case kIsoMillisecondsShape.size(): return ReadShape<kIsoMillisecondsShape>(text, f);
    case kIsoMillisecondsZShape.size(): return ReadShape<kIsoMillisecondsZShape>(text, f);
    case kIsoMicrosecondsShape.size(): return ReadShape<kIsoMicrosecondsShape>(text, f);
    case kIsoMicrosecondsZShape.size(): return ReadShape<kIsoMicrosecondsZShape>(text, f);
    default: return false;
  }
}

bool ReadCanonicalText(std::string_view text, int code, ReadFields& f) {
  switch (code) {
    case RVN_STYLE: return ReadShape<kRvnShape>(text, f);
    // The formats whose pattern reads year-month-day, T, hours and minutes of two digits
    // and the seconds as a decimal, the Z after it read as a character or not at all.
    case PDS_STYLE:
    case CUSTOM4:
    case CUSTOM5:
    case HRYMD:
    case HR1PDSYMD: return ReadIsoShape(text, f);
    default: return false;
  }
}

}  // namespace

void append_time_text(std::string& out, double t, int code) {
  if (!(t < kTimeNotATime)) {
    out.append(kInvalidTimeText);
    return;
  }
  if (code < 0 || code >= kTimeFormatCount) return AppendUnknownFormat(out, code);
  if (code == BINARY) return AppendBinaryText(out, t);
  if (code == GLLSCLK) return AppendClockText(out, t);
  const PrintLayout& print = kFormats[static_cast<size_t>(code)].print;
  if (print.layout.empty()) return AppendUnknownFormat(out, code);
  PrintValues values;
  values.split = SplitTimeValue(t, print.decimals == 6 ? 1 : 1000);
  values.day_of_year = time_day_of_year(values.split.year, values.split.month, values.split.day);
  AppendByLayout(out, print, values);
}

std::string time_to_text(double t, int code) {
  std::string text;
  append_time_text(text, t, code);
  return text;
}

int time_month_from_name(std::string_view word) {
  word = trimmed_view(word);
  if (word.empty()) return 0;  // an empty word begins every name
  // Three letters begin at most one name (the abbreviations differ), so the first match
  // is the only one: the common case ends there.
  const bool abbreviation = word.size() == 3;
  int month = 0;
  for (size_t i = 0; i < kTimeMonthNames.size(); ++i) {
    if (!starts_with_ignoring_case(kTimeMonthNames[i], word)) continue;
    if (month != 0) return 0;
    month = static_cast<int>(i) + 1;
    if (abbreviation) break;
  }
  return month;
}

namespace {

// A text read by a format's pattern: the fields, the letters of the fields it gave (in
// the order read) and how many characters were taken before reading stopped.
struct PatternRead {
  ReadFields fields;
  std::string_view letters;
  size_t read_length = 0;
};

PatternRead ReadByPattern(std::string_view text, int code) {
  // RVN_STYLE reads its dashes as blanks, within the first 80 characters.
  const bool dashes = code == RVN_STYLE;
  const ReadPattern& pattern = kFormats[static_cast<size_t>(code)].read;
  ScanResult scanned;
  ScanText(dashes ? text.substr(0, 80) : text, CompiledReadPatterns()[static_cast<size_t>(code)], scanned, dashes);
  PatternRead read;
  for (int i = 0; i < scanned.count; ++i) {
    AssignField(read.fields, pattern.fields[static_cast<size_t>(i)], scanned.values[static_cast<size_t>(i)]);
  }
  read.letters = pattern.fields.substr(0, static_cast<size_t>(scanned.count));
  read.read_length = scanned.read_length;
  return read;
}

double TimeOfFields(int code, ReadFields& fields) {
  if (code == BINARY) return fields.value;
  if (code == GLLSCLK) {
    const SclkCount count{fields.counters[0], fields.counters[1], fields.counters[2], fields.counters[3]};
    return sclk_to_time(count);
  }
  return FieldsToTime(code, fields);
}

bool Within(int value, int low, int high) { return value >= low && value <= high; }
bool WithinBelow(double value, double low, double end) { return value >= low && value < end; }

// The years of the time scale (its last instant is 2167-01-01 00:00:00).
constexpr int kFirstYear = 1800;
constexpr int kLastYear = 2167;

// A year as time_from_fields takes it: 1 to 99 are 19xx.
int FullYear(int year) { return year >= 1 && year <= 99 ? 1900 + year : year; }
int DaysInYear(int year) { return static_cast<int>(time_seconds_in_year(FullYear(year)) / 86400); }

bool IsDigitRun(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ClockInRange(int hour, int minute, double seconds) {
  return Within(hour, 0, 23) && Within(minute, 0, 59) && WithinBelow(seconds, 0, 60);
}

// CUSTOM6: the digits after the point hold day of year, hour, minute and seconds.
bool DigitRunInRange(const ReadFields& fields) {
  if (!IsDigitRun(fields.word) || !Within(FullYear(fields.year), kFirstYear, kLastYear)) return false;
  ReadFields split = fields;
  SplitDigitRun(split);
  return Within(split.day_of_year, 1, DaysInYear(split.year)) && ClockInRange(split.hour, split.minute, split.seconds);
}

// Whether the fields a text gave lie where the calendar has them: a month word that names
// one month, a month from 1 to 12, no day past its month's or year's end, no hour 24, no
// minute or second 60.
bool FieldsInCalendar(int code, const ReadFields& f, std::string_view letters) {
  const auto gave = [letters](char letter) { return letters.find(letter) != std::string_view::npos; };
  if (code == CUSTOM6) return gave('W') && DigitRunInRange(f);
  int year = FullYear(f.year);
  int month = f.month;
  if (gave('W')) month = time_month_from_name(f.word);
  if ((gave('W') || gave('M')) && !Within(month, 1, 12)) return false;
  int day_of_year = f.day_of_year;
  if (gave('n')) {
    if (f.yyddd < 0) return false;
    year = 1900 + f.yyddd / 1000;
    day_of_year = f.yyddd % 1000;
  }
  return ((!gave('Y') && !gave('n')) || Within(year, kFirstYear, kLastYear)) &&
         (!gave('D') || Within(f.day, 1, time_days_in_month(month, year))) &&
         (!(gave('J') || gave('n')) || Within(day_of_year, 1, DaysInYear(year))) &&
         (!gave('h') || Within(f.hour, 0, 23)) && (!gave('m') || Within(f.minute, 0, 59)) &&
         (!gave('s') || WithinBelow(f.seconds, 0, 60)) && (!gave('S') || Within(f.whole_seconds, 0, 59)) &&
         (!gave('L') || Within(f.milliseconds, 0, 999)) && (!gave('d') || WithinBelow(f.seconds_of_day, 0, 86400)) &&
         (!gave('l') || Within(f.milliseconds_of_day, 0, 86400 * 1000 - 1));
}

// The format and value of a NAME(value) text, or of a bare value: BINARY when it holds
// only digits and points, else RVN_STYLE. Code -1 for an unknown or ambiguous name.
struct NamedText {
  int code = -1;
  std::string value;
};

NamedText SplitNamedText(std::string_view text) {
  text = text.substr(0, 79);
  std::vector<std::string> pieces;
  if (wildcard_split_simple(text, "*(*)", pieces) == 2) return {std::max(time_format_code(pieces[0]), -1), pieces[1]};
  std::string value(text);
  trim_blanks(value);
  const bool numeric =
      std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  return {numeric ? BINARY : RVN_STYLE, std::move(value)};
}

}  // namespace

double text_to_time_by_pattern(std::string_view text, int code) {
  if (code < 0 || code >= kTimeFormatCount) return time_from_fields(1966, 1, 1, 0, 0, 0.0);
  PatternRead read = ReadByPattern(text, code);
  return TimeOfFields(code, read.fields);
}

double text_to_time(std::string_view text, int code) {
  ReadFields fields;
  if (ReadCanonicalText(text, code, fields)) return FieldsToTime(code, fields);
  return text_to_time_by_pattern(text, code);
}

bool text_to_time_whole(std::string_view text, int code, double& t) {
  if (code < 0 || code >= kTimeFormatCount) return false;
  PatternRead read = ReadByPattern(text, code);
  const bool whole = !read.letters.empty() && trimmed_view(text.substr(read.read_length)).empty();
  if (!whole || !FieldsInCalendar(code, read.fields, read.letters)) return false;
  const double value = TimeOfFields(code, read.fields);
  if (!(value >= -kTimeBefore1966Offset && value <= kTimeLastSplitDay)) return false;
  t = value;
  return true;
}

int time_format_code(std::string_view name) {
  std::string key(name.substr(0, 31));
  trim_blanks(key);
  upper_case_in_place(key);
  return lookup_unique_prefix(key, kTimeFormatNames);
}

double text_to_time_named(std::string_view text) {
  const NamedText named = SplitNamedText(text);
  return named.code < 0 ? 0.0 : text_to_time(named.value, named.code);
}

bool text_to_time_named_whole(std::string_view text, double& t) {
  if (text.size() > 79) return false;
  const NamedText named = SplitNamedText(text);
  return named.code >= 0 && text_to_time_whole(named.value, named.code, t);
}

// Kept literal so that the table is ready before any code runs; a test checks that every
// entry is what time_to_text prints.
const std::array<std::string_view, kTimeFormatCount + 1> TimeFormatExamples = {
    "01/19/1990 11:45:30.234",
    "19.01.1990 11:45:30.234",
    "Jan 19, 1990 11:45:30.234",
    "19 Jan 1990 11:45:30.234",
    "January 19, 1990 11:45:30.234",
    "19 January 1990 11:45:30.234",
    "1990.19 11:45:30.234",
    "1990 019 11:45:30.234",
    "1990.01.19 11:45:30.234",
    "1990.19.01 11:45:30.234",
    "1990 01 19 11 45 30 234",
    "1990 019 Jan 19 11:45:30.234",
    "1990-Jan-19 11:45:30.234",
    "1990/01/19 11:45:30.234",
    "1990-01-19T11:45:30.234Z",
    "U19900119T114530.234Z",
    "758979930.234",
    "90019 42330.234",
    "90019 42330234",
    "1990 019 42330.234",
    "0:0:0:0",
    "19-01-1990 11:45:30.234",
    "Unknown time format: 22",
    "Unknown time format: 23",
    "Unknown time format: 24",
    "Unknown time format: 25",
    "Unknown time format: 26",
    "Unknown time format: 27",
    "1990-01-19T11:45:30.234000",
    "1990-01-19T11:45:30.234000Z",
    "1990-019T11:45:30.234000",
    "1990-019T11:45:30.234000Z",
    "",
};
