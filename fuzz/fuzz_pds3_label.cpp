// Fuzzes the PDS3 statement reader: any bytes taken as a label must read without crashing
// or hanging, and every column must then be readable from a record made of the same bytes,
// in both interchange formats.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/pds/pds_label.h"
#include "fuzz/pds_fuzz_columns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavlin::PdsLabel label;
  label.quiet = true;
  label.label_dir = "/nonexistent-pds-fuzz/";  // structure and table files never open
  std::istringstream in(text);
  tavlin::pds3_label_read_stream(&label, in);
  tavlin::fuzz::ReadEveryColumn(label, text);
  return 0;
}
