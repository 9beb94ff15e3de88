#pragma once
// Decoding one column of a run of records into doubles: the bulk path of the readers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/flatfile/flatfile.h"

namespace tavlin {

// out[i] = the column's value in record i of `records` (whole records of `recl` bytes),
// as flatfile_get_value gives it, or `missing` where flatfile_is_missing holds.
void DecodeColumn(const FlatFileColumn& column, std::span<const unsigned char> records, size_t recl, double* out,
                  double missing);

// DecodeColumn for each column k with a non-null values[k], into values[k] + offset.
void DecodeRecords(const std::vector<FlatFileColumn>& columns, std::span<const unsigned char> records, size_t recl,
                   std::span<double* const> values, int64_t offset, double missing);

}  // namespace tavlin
