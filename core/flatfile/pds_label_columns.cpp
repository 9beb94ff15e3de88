#include "core/flatfile/pds_label_columns.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "core/flatfile/flatfile_column.h"
#include "core/strutil/strutil.h"

namespace tavlin {
namespace {

// A label is a small text; a larger file is not one.
constexpr std::streamsize kMaxLabelBytes = std::streamsize{16} << 20;

// An optional key: when absent, the scan goes on from where it was.
std::optional<std::string> FindOptional(std::istream& in, std::string_view key, size_t max_length) {
  const std::streampos start = in.tellg();
  auto value = find_key_value(in, key, max_length);
  if (!value) {
    in.clear();
    in.seekg(start);
  }
  return value;
}

void Rewind(std::istream& in) {
  in.clear();
  in.seekg(0);
}

// Leaves the stream behind the table pointer.
bool FindTablePointer(std::istream& in) {
  if (find_key_value(in, "^TABLE", 1000)) return true;
  Rewind(in);
  return find_key_value(in, "^TIME_SERIES", 1000).has_value();
}

std::optional<std::string> ReadRest(std::istream& in) {
  std::string rest;
  char block[65536];
  while (in.read(block, sizeof block), in.gcount() > 0) {
    rest.append(block, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(rest.size()) > kMaxLabelBytes) return std::nullopt;
  }
  return rest;
}

bool IsColumnObjectLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  return trimmed_view(line.substr(0, equals)) == "OBJECT" && trimmed_view(line.substr(equals + 1)) == "COLUMN";
}

// The text of each OBJECT = COLUMN block, from its OBJECT line to the next one.
std::vector<std::string> ColumnBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (IsColumnObjectLine(line)) blocks.emplace_back();
    if (!blocks.empty()) blocks.back() += line + "\n";
  }
  return blocks;
}

std::string Description(std::istream& in) {
  const auto value = FindOptional(in, "DESCRIPTION", 32);
  if (!value) return "  ";
  if (!value->empty()) return *value;
  return read_trimmed_line(in, 32).value_or(" ");
}

// The keys of one column, each searched forward from the one before.
std::optional<ColumnDescription> ReadColumn(std::istream& in) {
  ColumnDescription column;
  const auto name = find_key_value(in, "NAME", 8);
  if (!name) return std::nullopt;
  column.name = *name;
  column.units = FindOptional(in, "UNITS", 16).value_or(" ");
  const auto data_type = find_key_value(in, "DATA_TYPE", 12);
  const auto bytes = data_type ? find_key_value(in, "BYTES", 4) : std::nullopt;
  if (!bytes) return std::nullopt;
  column.type = data_type->empty() ? '\0' : (*data_type)[0] == 'F' ? 'R' : (*data_type)[0];
  column.size = parse_leading_int(*bytes);
  column.sort = parse_leading_int(FindOptional(in, "SORT_ORDER", 5).value_or("0"));
  column.source = Description(in);
  return column;
}

}  // namespace

std::optional<PdsLabelColumns> ReadPdsLabelColumns(std::istream& in) {
  if (!FindTablePointer(in)) return std::nullopt;
  const auto rest = ReadRest(in);
  if (!rest) return std::nullopt;
  std::istringstream table(*rest);
  PdsLabelColumns label;
  // RECORD_BYTES usually stands before the pointer: then take it from there.
  auto record_bytes = find_key_value(table, "RECORD_BYTES", 5);
  if (!record_bytes) {
    Rewind(table);
    Rewind(in);
    record_bytes = find_key_value(in, "RECORD_BYTES", 5);
  }
  label.record_bytes = record_bytes ? std::max(0, parse_leading_int(*record_bytes)) : 0;
  const auto count = find_key_value(table, "COLUMNS", 10);
  if (!count) return std::nullopt;
  const int columns = parse_leading_int(*count);
  if (columns <= 0 || columns > static_cast<int>(kMaxFlatFileColumns)) return std::nullopt;
  // Each column's keys come from its own OBJECT = COLUMN block, so that a key one column
  // lacks is not taken from the next; a label without blocks is scanned straight on.
  const std::vector<std::string> blocks = ColumnBlocks(*rest);
  for (int i = 0; i < columns; ++i) {
    std::optional<ColumnDescription> column;
    if (blocks.empty()) {
      column = ReadColumn(table);
    } else if (static_cast<size_t>(i) < blocks.size()) {
      std::istringstream block(blocks[static_cast<size_t>(i)]);
      column = ReadColumn(block);
    }
    if (!column) return std::nullopt;
    label.columns.push_back(std::move(*column));
  }
  return label;
}

}  // namespace tavlin
