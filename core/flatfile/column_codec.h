#pragma once
// Turning one column of a record (file byte order) into a double and back, and the
// fill-value tests. Inline: the record getters and the bulk reader share them per value.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/flatfile/flatfile_column.h"
#include "core/flatfile/flatfile_formats.h"
#include "core/numfmt/numfmt.h"
#include "core/strutil/strutil.h"

namespace tavlin {

// The column's characters up to its size or a NUL.
inline std::string_view ColumnText(const FlatFileColumn& column, const unsigned char* record) {
  const std::string_view text(reinterpret_cast<const char*>(record + column.loc), static_cast<size_t>(column.size));
  return text.substr(0, text.find('\0'));
}

// A time column's stored seconds as a time value.
inline double ShiftedTime(const FlatFileColumn& column, double stored) {
  return column.epoch_year == 0 ? stored : column.epoch_start + stored + column.epoch_offset;
}

template <char Type>
inline double DecodeTyped(const FlatFileColumn& column, const unsigned char* record) {
  const unsigned char* at = record + column.loc;
  if constexpr (Type == 'D') return LoadBigEndian<double>(at);
  if constexpr (Type == 'T' || Type == 'J') return ShiftedTime(column, LoadBigEndian<double>(at));
  if constexpr (Type == 'I') return LoadBigEndian<int32_t>(at);
  if constexpr (Type == 'R') return LoadBigEndian<float>(at);
  if constexpr (Type == 'A') return parse_leading_double(ColumnText(column, record));
  return 0;
}

// At least the fill value, or infinite (+inf is above the fill value). Bitwise rather than
// logical or, so that a loop over a column compiles without branches.
template <char Type>
inline bool IsMissingTyped(double value) {
  if constexpr (Type == 'I') return value >= kFlatFileIntegerFill;
  if constexpr (Type == 'R') {
    const float single = static_cast<float>(value);
    return (single >= static_cast<float>(kFlatFileFill)) | (single == -HUGE_VALF);
  }
  return (value >= kFlatFileFill) | (value == -HUGE_VAL);
}

inline bool IsMissingText(std::string_view text) {
  return !text.empty() && text[0] == '?' && text.find_first_not_of(' ', 1) == std::string_view::npos;
}

// Calls visit.template operator()<Type>() with the column type as a constant; false for a
// type that holds no number.
template <typename Visit>
inline bool VisitNumericType(char type, Visit&& visit) {
  switch (type) {
    case 'D': visit.template operator()<'D'>(); return true;
    case 'T': visit.template operator()<'T'>(); return true;
    case 'J': visit.template operator()<'J'>(); return true;
    case 'I': visit.template operator()<'I'>(); return true;
    case 'R': visit.template operator()<'R'>(); return true;
    default: return false;
  }
}

}  // namespace tavlin
