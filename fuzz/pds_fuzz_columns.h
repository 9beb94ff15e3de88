#pragma once
// Shared by the PDS fuzz targets: every column of a label read back from a record made
// of the input's own bytes, in both interchange formats, then a record read from the
// table the label names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/pds/pds_label.h"

namespace tavlin::fuzz {

inline void ReadEveryColumn(PdsLabel& label, std::string_view bytes) {
  label.record.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), 4096)));
  label.record_valid = label.record.size();
  const int64_t columns = std::min<int64_t>(static_cast<int64_t>(label.column_list.size()), 64);
  for (const int format : {PDS_BINARY, PDS_ASCII}) {
    label.interchange_format = format;
    for (int c = 0; c <= columns + 1; ++c) {
      pds_get_value(&label, c);
      pds_get_text(&label, c);
    }
  }
  pds_row_count(&label);
  pds_read_record(&label);
}

}  // namespace tavlin::fuzz
