// Fuzzes the PDS4 label reader: any bytes parsed as XML and translated into PDS3
// statements must not crash or hang, and every column must then be readable from a record
// made of the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pds/pds_internal.h"
#include "core/pds/pds_label.h"
#include "core/xml/xml_reader.h"
#include "fuzz/pds_fuzz_columns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavlin::PdsLabel label;
  label.quiet = true;
  label.echo_statements = false;
  label.label_dir = "/nonexistent-pds-fuzz/";  // table files never open
  const auto root = tavlin::xml_parse_text(text);
  tavlin::pds_detail::TranslatePds4Label(label, root.get());
  tavlin::fuzz::ReadEveryColumn(label, text);
  return 0;
}
