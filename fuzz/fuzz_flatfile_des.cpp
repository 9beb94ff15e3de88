// The column-table texts: .des columns, the .hed virtual mark and a member list.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/flatfile/flatfile.h"
#include "core/flatfile/flatfile_formats.h"

// Gives three readers the same bytes, each through its own stream because reading uses a stream
// up. A column table that parses also shapes a file whose columns are then written and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream des(bytes);
  if (const auto columns = tavlin::ReadColumnTable(des)) {
    tavlin::FlatFile file;
    for (const tavlin::ColumnDescription& column : *columns) {
      tavlin::flatfile_add_column(&file, column.source, column.name, column.units, column.type, column.size,
                                  column.sort);
    }
    // Every column is offered the whole input, whatever its size, and all are set before any is
    // read.
    for (size_t k = 0; k < file.ncols(); ++k) tavlin::flatfile_set_text(&file, k, bytes);
    for (size_t k = 0; k < file.ncols(); ++k) tavlin::flatfile_get_value(&file, k);
  }
  std::istringstream hed(bytes);
  tavlin::ReadVirtualMark(hed);
  std::istringstream list(bytes);
  tavlin::ReadMemberList(list);
  return 0;
}
