// A PDS label read as a flatfile's column description.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/flatfile/pds_label_columns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tavlin::ReadPdsLabelColumns(in);
  return 0;
}
