#pragma once
// One column of a flatfile record, how many a record has at most, and the values that stand
// for "missing".
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavlin {

// Most columns a flatfile has; a header that declares more is not read.
inline constexpr size_t kMaxFlatFileColumns = 256;

// Values a record holds for "missing".
inline constexpr double kFlatFileFill = 1e32;               // D, J, R, T
inline constexpr double kFlatFileIntegerFill = 2.147483e9;  // I

struct FlatFileColumn {
  std::string source;  // at most 32 characters
  std::string name;    // at most 8
  std::string units;   // at most 16
  char type = 0;       // D, T, J (8 bytes), I, R (4), A (text), other (0 bytes)
  int size = 0;
  int sort = 0;
  int64_t loc = 0;  // byte offset in the record
  // Time columns: a stored value counts from January 1 of epoch_year plus epoch_offset
  // seconds; epoch_start is the time value of that January 1. Year 0: no shift.
  int epoch_year = 0;
  int epoch_offset = 0;
  double epoch_start = 0;
};

}  // namespace tavlin
