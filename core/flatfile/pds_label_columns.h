#pragma once
// The columns of a PDS3 label read as a flatfile: the keys of the table behind its
// ^TABLE (or ^TIME_SERIES) pointer, taken in order by a forward KEY = VALUE scan.
#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

#include "core/flatfile/flatfile_formats.h"

namespace tavlin {

struct PdsLabelColumns {
  std::vector<ColumnDescription> columns;  // placed one after the other from byte 0
  int64_t record_bytes = 0;                // RECORD_BYTES, 0 when the label has none
};

// None when the label has no table pointer, no COLUMNS, or a column lacks NAME,
// DATA_TYPE or BYTES.
std::optional<PdsLabelColumns> ReadPdsLabelColumns(std::istream& in);

}  // namespace tavlin
