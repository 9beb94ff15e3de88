#pragma once
// Decoding one column of a run of records into doubles: the bulk path of the readers.
#include <cstddef>
#include <span>

#include "core/flatfile/flatfile.h"

namespace tavlin {

// out[i] = the column's value in record i of `records` (whole records of `recl` bytes),
// as flatfile_get_value gives it, or `missing` where flatfile_is_missing holds.
void DecodeColumn(const FlatFileColumn& column, std::span<const unsigned char> records, size_t recl, double* out,
                  double missing);

}  // namespace tavlin
