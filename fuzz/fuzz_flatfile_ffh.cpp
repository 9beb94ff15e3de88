// The .ffh card reader, then every getter over a record made of the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/flatfile/flatfile.h"
#include "core/flatfile/flatfile_formats.h"

// Builds a file from the columns of a parsed card header, fills its record directly and calls the
// getters. Input without a readable header ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  const auto header = tavlin::ReadCardHeader(in);
  if (!header) return 0;
  tavlin::FlatFile file;
  file.epoch_year = header->epoch_year;
  for (const tavlin::ColumnDescription& column : header->columns) {
    tavlin::flatfile_add_column(&file, column.source, column.name, column.units, column.type, column.size, column.sort);
  }
  // The input repeats to fill the record: with 3 bytes, record bytes 0 to 4 take input bytes 0, 1,
  // 2, 0, 1.
  for (size_t i = 0; i < file.record.size(); ++i) file.record[i] = static_cast<unsigned char>(bytes[i % bytes.size()]);
  // The bound is inclusive, so the getters also meet an index one past the last column.
  for (size_t k = 0; k <= file.ncols(); ++k) {
    tavlin::flatfile_get_value(&file, k);
    tavlin::flatfile_get_text(&file, k);
    tavlin::flatfile_is_missing(&file, k);
  }
  return 0;
}
