// Fuzzes the PDS3 statement reader: any bytes taken as a label must read without crashing
// or hanging, and every column must then be readable from a record made of the same bytes,
// in both interchange formats.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/pds/pds_label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavlin::PdsLabel label;
  label.quiet = true;
  label.label_dir = "/nonexistent-pds-fuzz/";  // structure and table files never open
  std::istringstream in(text);
  tavlin::pds3_label_read_stream(&label, in);
  label.record.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(size, 4096)));
  label.record_valid = label.record.size();
  const int64_t columns = std::min<int64_t>(static_cast<int64_t>(label.column_list.size()), 64);
  for (const int format : {tavlin::PDS_BINARY, tavlin::PDS_ASCII}) {
    label.interchange_format = format;
    for (int c = 0; c <= columns + 1; ++c) {
      tavlin::pds_get_value(&label, c);
      tavlin::pds_get_text(&label, c);
    }
  }
  tavlin::pds_row_count(&label);
  tavlin::pds_read_record(&label);
  return 0;
}
