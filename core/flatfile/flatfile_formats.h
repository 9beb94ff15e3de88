#pragma once
// The text files that describe a flatfile's columns: the .ffh card header, the .des column
// table, the one-line .hed header, and a PDS label read as a flatfile. Readers take a
// stream and never trust a count or a length they read; writers give the exact bytes.
#include <cstdint>
#include <ctime>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// One column as a header file describes it, before it joins a flatfile.
struct ColumnDescription {
  std::string source, name, units;
  char type = 0;
  int size = 0;  // used for text ('A') columns only
  int sort = 0;
};

// Width of one card of an .ffh header.
inline constexpr size_t kCardWidth = 72;
// First line of the .hed of a virtual flatfile, whose .dat lists member data files.
inline constexpr std::string_view kVirtualTypeLine = "TYPE=WTSU/KSRL-VIRTUAL-FF-1.0";

struct CardHeader {
  std::vector<ColumnDescription> columns;
  char epoch_letter = 'Y';
  int epoch_year = 0;  // 0: no EPOCH card
  std::string opsys;
  int64_t recl = 0;  // the RECL card, 0 when none (the record length comes from the columns)
};

// The column types an .ffh header can describe: D, I, R and T.
bool IsCardHeaderType(char type);

// What the key cards and column cards of an .ffh header say; none when the header has no
// usable NCOLS, too few column cards, or a column type other than D, I, R, T.
std::optional<CardHeader> ReadCardHeader(std::istream& in);
// The columns of a .des table; none when it holds no column.
std::optional<std::vector<ColumnDescription>> ReadColumnTable(std::istream& in);
// True when the first line of a .hed marks a virtual flatfile.
bool ReadVirtualMark(std::istream& in);
// The base names listed in a virtual flatfile's member list, one a line.
std::vector<std::string> ReadMemberList(std::istream& in);

// Everything the key cards of an .ffh need.
struct CardHeaderFields {
  std::string data_name;  // the DATA card's file part, without ".ffd"
  std::tm local_time{};
  int64_t recl = 0;
  int64_t ncols = 0;
  int64_t nrows = 0;
  char epoch_letter = 'Y';
  int epoch_year = 0;
};
std::string FormatKeyCards(const CardHeaderFields& fields);
// The heading card and one card per column, LOC the running sum of the sizes.
struct PlacedColumn {
  const ColumnDescription& description;
  int64_t loc;
};
std::string FormatColumnCards(const std::vector<PlacedColumn>& columns);
// The ABSTRACT card, each text as a line, the END card.
std::string FormatAbstractCards(const std::vector<std::string>& texts);
std::string FormatColumnTableLine(const ColumnDescription& column);

struct HedLineFields {
  std::string file_part;
  std::string directory;
  std::tm local_time{};
  std::string user;
  int64_t ncols = 0;
  int64_t nrows = 0;
};
std::string FormatHedLine(const HedLineFields& fields);

// The file part of a base name as the DATA card and the .hed line give it: the text after
// the last '/' or '~' (a separator in the first place counts as none), at most 8 characters.
std::string FlatFileNamePart(std::string_view base_name);
// The text before the last '/' or '~', or empty.
std::string FlatFileDirectoryPart(std::string_view base_name);

// "%Y %j %b %d %H:%M:%S" and the 24 characters of ctime, in English whatever the locale.
std::string FormatCardDate(const std::tm& time);
std::string FormatCtimeDate(const std::tm& time);

}  // namespace tavlin
