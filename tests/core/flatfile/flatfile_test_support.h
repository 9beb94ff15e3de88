#pragma once
// Builders shared by the flatfile tests: a fixed writer stamp, records in file byte order,
// .ffh cards and .DES lines written by hand.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/flatfile/flatfile.h"
#include "core/numfmt/numfmt.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

// 2024-03-05 07:08:09, a Tuesday, by "tester": the stamp of the golden files.
inline WriterStamp FixedStamp() { return FixedWriterStamp(2024, 3, 5, 7, 8, 9, "tester"); }

// Big-endian doubles, one after the other.
inline std::string Doubles(std::initializer_list<double> values) {
  std::string bytes;
  for (double value : values) {
    char buffer[8];
    StoreBigEndian(value, buffer);
    bytes.append(buffer, 8);
  }
  return bytes;
}

inline std::string Card(std::string_view text) {
  std::string card(text.substr(0, 72));
  card.resize(72, ' ');
  return card;
}

// A column card at the reader's positions: NAME 4-12, UNITS 14-22, SOURCE 24-48, TYPE 50.
inline std::string ColumnCard(int number, std::string_view name, std::string_view units, std::string_view source,
                              char type) {
  std::string card(72, ' ');
  const std::string digits = std::to_string(1000 + number).substr(1);
  card.replace(0, 3, digits);
  card.replace(4, name.size(), name);
  card.replace(14, units.size(), units);
  card.replace(24, source.size(), source);
  card[3] = card[13] = card[23] = card[49] = '|';
  card[50] = type;
  return card;
}

// A .DES line: SOURCE 32, NAME 8, UNITS 16, TYPE, size in 3, sort in 2.
inline std::string DesLine(std::string_view source, std::string_view name, std::string_view units, char type, int size,
                           int sort = 0) {
  auto padded = [](std::string_view text, size_t width) {
    std::string result(text);
    result.resize(std::max(width, result.size()), ' ');
    return result;
  };
  std::string sort_text = std::to_string(sort);
  return padded(source, 32) + padded(name, 8) + padded(units, 16) + type + padded(std::to_string(size), 3) +
         std::string(2 - std::min<size_t>(2, sort_text.size()), ' ') + sort_text + "\n";
}

// Every value of every record, read with the per-record getters.
inline std::vector<std::vector<double>> ReadAllValues(FlatFile* file) {
  std::vector<std::vector<double>> rows;
  while (flatfile_read_record(file)) {
    std::vector<double> row;
    for (size_t k = 0; k < file->ncols(); ++k) row.push_back(flatfile_get_value(file, k));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tavlin::test
