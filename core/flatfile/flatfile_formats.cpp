/*
 * Turns the text headers of a flatfile into column descriptions and back: .ffh cards, .des column
 * lines, the .hed line and a virtual flatfile's member list. The readers cut their fields from
 * fixed positions, and the card and table readers give none rather than a partial result. The
 * writers build strings from small padding helpers, so a field position changed in a writer must
 * change in its reader too. Cards are blocks of 72 characters with no line break, except behind
 * the texts of an abstract. No state is kept between calls.
 */
#include "core/flatfile/flatfile_formats.h"

#include <algorithm>

#include "core/flatfile/flatfile_column.h"
#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"

namespace tavlin {
namespace {

// Longest line kept of a text header file; what lies beyond is never a column field.
constexpr size_t kMaxKeptLine = 4096;
// The largest year of four digits, the width FormatKeyCards pads the EPOCH year to. ReadCardHeader
// refuses a header whose year lies above it or below 0.
constexpr int kMaxEpochYear = 9999;

// Compares characters directly, so the answer does not depend on the locale and negative char
// values need no cast, as std::isspace would.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trimmed(std::string_view text) {
  std::string result(text);
  trim_blanks(result);
  return result;
}

// Reads up to one card; false when nothing is left.
bool ReadCard(std::istream& in, std::string& card) {
  card.resize(kCardWidth);
  in.read(card.data(), static_cast<std::streamsize>(kCardWidth));
  // gcount tells what really came, so the last card may be shorter than 72 characters;
  // ReadCardHeader checks the length before it uses fixed positions.
  card.resize(static_cast<size_t>(in.gcount()));
  return !card.empty();
}

// The characters of a fixed-position field, trimmed; blanks where the line is short.
std::string Field(std::string_view line, size_t start, size_t length) {
  // substr throws for a start beyond the end, so a short line has to give an empty field here.
  if (start >= line.size()) return {};
  return Trimmed(line.substr(start, length));
}

// Lengthens but does not cut: callers shorten the text first where the field must not grow.
std::string Padded(std::string_view text, size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

// Cuts or pads to exactly 72 characters. ReadCard steps through the header in blocks of that size,
// so one card of another length would shift all cards behind it.
std::string Card(std::string_view text) {
  return Padded(text.substr(0, std::min(text.size(), kCardWidth)), kCardWidth);
}

// A number wider than its field is kept whole and pushes the rest to the right: 12345 in width 3
// stays five characters.
std::string RightAligned(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// The sign comes on top of the width: -5 in width 3 gives "-005".
std::string ZeroPadded(int64_t value, size_t width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// A column card field's length, one more when widened unless the character behind it is
// the '|' that separates the fields of the cards we write.
size_t WidenedLength(std::string_view card, size_t start, size_t length, bool widen) {
  // Needs a full card, since it looks one character behind the field. For units (start 14, length
  // 9) that is position 23: a '|' there keeps the length at 9, anything else makes it 10.
  return widen && card[start + length] != '|' ? length + 1 : length;
}

// The defaults stand for cards that are absent; when a key comes twice, the last one counts.
struct KeyCards {
  std::optional<int> ncols;
  int64_t recl = 0;
  char epoch_letter = 'Y';
  int epoch_year = 0;
  std::string opsys;
};

// Reads key cards up to the column heading; false when there is none.
bool ReadKeyCards(std::istream& in, KeyCards& keys) {
  std::string card;
  // Key cards may come in any order, and unknown keys are passed over. Stopping at the heading
  // leaves the stream at the first column card.
  while (ReadCard(in, card)) {
    const std::string text = Trimmed(card);
    if (text.starts_with("# NAME")) return true;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trimmed(std::string_view(text).substr(0, equals));
    const std::string value = Trimmed(std::string_view(text).substr(equals + 1));
    if (key == "NCOLS") {
      keys.ncols = parse_leading_int(value);
    } else if (key == "RECL") {
      keys.recl = parse_leading_int64(value);
    } else if (key == "OPSYS") {
      keys.opsys = value.substr(0, 80);
    } else if (key == "EPOCH" && !value.empty()) {
      // Letter and year are one word: "Y1970" gives 'Y' and 1970.
      keys.epoch_letter = value[0];
      keys.epoch_year = parse_leading_int(std::string_view(value).substr(1));
    }
  }
  return false;
}

}  // namespace

std::optional<CardHeader> ReadCardHeader(std::istream& in) {
  KeyCards keys;
  // The count is checked before any column card is read, so the loop below is bounded by
  // kMaxFlatFileColumns whatever the file says.
  if (!ReadKeyCards(in, keys) || !keys.ncols || *keys.ncols <= 0 ||
      *keys.ncols > static_cast<int>(kMaxFlatFileColumns) || keys.epoch_year < 0 || keys.epoch_year > kMaxEpochYear) {
    return std::nullopt;
  }
  CardHeader header;
  header.epoch_letter = keys.epoch_letter;
  header.epoch_year = keys.epoch_year;
  header.opsys = keys.opsys;
  header.recl = keys.recl;
  // With an EPOCH card the units and source fields reach one character further, over
  // the place where our own cards have a separator.
  const bool widen = keys.epoch_year != 0;
  std::string card;
  for (int i = 0; i < *keys.ncols; ++i) {
    // Fewer cards than NCOLS, or a last card cut short, gives none; the positions used below, up
    // to card[50], need the full width.
    if (!ReadCard(in, card) || card.size() < kCardWidth) return std::nullopt;
    ColumnDescription column;
    column.name = Field(card, 4, 8);
    column.units = Field(card, 14, WidenedLength(card, 14, 9, widen));
    column.source = Field(card, 24, WidenedLength(card, 24, 25, widen));
    column.type = card[50];
    if (!IsCardHeaderType(column.type)) return std::nullopt;
    // A D column in first place is taken as the time column and becomes T; later D columns keep
    // their type.
    if (i == 0 && column.type == 'D') column.type = 'T';
    header.columns.push_back(std::move(column));
  }
  return header;
}

bool IsCardHeaderType(char type) { return type == 'D' || type == 'I' || type == 'R' || type == 'T'; }

// Fields by position: source 0 to 31, name 32 to 39, units 40 to 55, type 56, size 57 to 59, sort
// from 60 on. Where a line ends early, texts are empty, the type is a blank and the numbers are 0.
std::optional<std::vector<ColumnDescription>> ReadColumnTable(std::istream& in) {
  std::vector<ColumnDescription> columns;
  while (const std::optional<std::string> read = read_bounded_line(in, kMaxKeptLine)) {
    const std::string& line = *read;
    if (std::all_of(line.begin(), line.end(), IsSpace)) continue;
    // Tested before the column is added: 256 columns pass, and one more line with text rejects the
    // whole table.
    if (columns.size() == kMaxFlatFileColumns) return std::nullopt;
    ColumnDescription column;
    column.source = Field(line, 0, 32);
    column.name = Field(line, 32, 8);
    column.units = Field(line, 40, 16);
    column.type = line.size() > 56 ? line[56] : ' ';
    column.size = line.size() > 57 ? parse_leading_int(std::string_view(line).substr(57, 3)) : 0;
    column.sort = line.size() > 60 ? parse_leading_int(std::string_view(line).substr(60)) : 0;
    columns.push_back(std::move(column));
  }
  if (columns.empty()) return std::nullopt;
  return columns;
}

bool ReadVirtualMark(std::istream& in) {
  const std::optional<std::string> line = read_bounded_line(in, kMaxKeptLine);
  return line && *line == kVirtualTypeLine;
}

// Names keep the order of the list, and a name listed twice stays in twice. The count is not
// limited here.
std::vector<std::string> ReadMemberList(std::istream& in) {
  std::vector<std::string> names;
  while (const std::optional<std::string> line = read_bounded_line(in, kMaxKeptLine)) {
    if (std::all_of(line->begin(), line->end(), IsSpace)) continue;
    names.push_back(PathWithSlashes(*line));
  }
  return names;
}

// "data/orbit12345" gives "orbit123". With the only separator in first place, "/orbit" comes back
// whole, slash included.
std::string FlatFileNamePart(std::string_view base_name) {
  const size_t separator = base_name.find_last_of("/~");
  if (separator == std::string_view::npos || separator == 0) return std::string(base_name.substr(0, 8));
  return std::string(base_name.substr(separator + 1, 8));
}

// "data/orbit" gives "data"; "/orbit" gives an empty text, as nothing stands before the slash.
std::string FlatFileDirectoryPart(std::string_view base_name) {
  const size_t separator = base_name.find_last_of("/~");
  if (separator == std::string_view::npos) return {};
  return std::string(base_name.substr(0, separator));
}

namespace {
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string MonthName(const std::tm& time) {
  return std::string(kTimeMonthNames[static_cast<size_t>(std::clamp(time.tm_mon, 0, 11))].substr(0, 3));
}

std::string ClockText(const std::tm& time) {
  return ZeroPadded(time.tm_hour, 2) + ":" + ZeroPadded(time.tm_min, 2) + ":" + ZeroPadded(time.tm_sec, 2);
}
}  // namespace

// tm_yday counts from 0 and tm_year from 1900, so both are shifted: noon of March 1, 2024 has
// tm_yday 60 and gives "2024 061 Mar 01 12:00:00".
std::string FormatCardDate(const std::tm& time) {
  return std::to_string(time.tm_year + 1900) + " " + ZeroPadded(time.tm_yday + 1, 3) + " " + MonthName(time) + " " +
         ZeroPadded(time.tm_mday, 2) + " " + ClockText(time);
}

// The day is right-aligned in three places, which makes the double blank of ctime: "Fri Mar  1
// 12:00:00 2024".
std::string FormatCtimeDate(const std::tm& time) {
  const std::string text = std::string(kDayNames[std::clamp(time.tm_wday, 0, 6)]) + " " + MonthName(time) +
                           RightAligned(time.tm_mday, 3) + " " + ClockText(time) + " " +
                           std::to_string(time.tm_year + 1900);
  return text.substr(0, 24);
}

std::string FormatKeyCards(const CardHeaderFields& fields) {
  const std::string date = FormatCardDate(fields.local_time).substr(0, 29);
  std::string cards = Card("DATA  = " + fields.data_name + ".ffd");
  // Fits one card: 8 characters, the date padded to 30, 9 more and a date of 24 make 71.
  cards += Card("CDATE = " + Padded(date, 30) + "UPDATE = " + date);
  cards += Card("RECL  = " + RightAligned(fields.recl, 7));
  cards += Card("NCOLS = " + RightAligned(fields.ncols, 7));
  cards += Card("NROWS = " + RightAligned(fields.nrows, 10));
  cards += Card("OPSYS = UNKNOWN");
  // Year 0 means no epoch. The card must then stay away, as a year other than 0 makes
  // ReadCardHeader widen the units and source fields.
  if (fields.epoch_year != 0) {
    cards += Card(std::string("EPOCH = ") + fields.epoch_letter + ZeroPadded(fields.epoch_year, 4));
  }
  return cards;
}

std::string FormatColumnCards(const std::vector<PlacedColumn>& columns) {
  std::string cards = Card("# NAME      UNITS     SOURCE                    TYPE  LOC");
  int number = 0;
  for (const PlacedColumn& column : columns) {
    // Units and source are cut to their fields: a longer card would no longer read back.
    const ColumnDescription& description = column.description;
    // Puts the separators at 3, 13, 23 and 49 and the type at 50, where ReadCardHeader looks for
    // them.
    cards += Card(ZeroPadded(++number, 3) + "|" + Padded(description.name.substr(0, 9), 9) + "|" +
                  Padded(description.units.substr(0, 9), 9) + "|" + Padded(description.source.substr(0, 25), 25) + "|" +
                  description.type + RightAligned(column.loc, 8));
  }
  return cards;
}

std::string FormatAbstractCards(const std::vector<std::string>& texts) {
  std::string cards = Card("ABSTRACT");
  for (const std::string& text : texts) {
    if (text.empty()) break;
    // A text beyond 72 characters is cut; the line break comes on top of the card, 73 characters
    // in all.
    cards += Card(text) + "\n";
  }
  return cards + Card("END");
}

// Source, name and units must already fit 32, 8 and 16 characters: Padded does not cut, and a
// longer one would move the type away from position 56, where ReadColumnTable expects it.
std::string FormatColumnTableLine(const ColumnDescription& column) {
  std::string size = std::to_string(column.size);
  return Padded(column.source, 32) + Padded(column.name, 8) + Padded(column.units, 16) + column.type + Padded(size, 3) +
         RightAligned(column.sort, 2) + "\n";
}

// Makes 102 characters and the line break while the file part has at most 8 characters, ncols 3
// digits and nrows 5; larger counts lengthen the line.
std::string FormatHedLine(const HedLineFields& fields) {
  return Padded(fields.file_part, 8) + Padded(fields.directory.substr(0, 36), 36) +
         Padded(FormatCtimeDate(fields.local_time), 30) + Padded(fields.user.substr(0, 20), 20) +
         RightAligned(fields.ncols, 3) + RightAligned(fields.nrows, 5) + "\n";
}

}  // namespace tavlin
