// Fuzzes the XML reader: any bytes must parse to a tree (possibly with an error) without
// crashing, hanging on entities or allocating without bound, and the tree must be walkable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xml/xml_reader.h"

namespace {
size_t Walk(const tavlin::XmlElement* element) {
  size_t count = 0;
  for (; element; element = element->ordered) {
    count += 1 + element->text.size() + Walk(element->child);
  }
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string buffer(reinterpret_cast<const char*>(data), size);
  const auto root = tavlin::xml_parse_text(std::move(buffer));
  if (Walk(root->child) > (size_t{1} << 40)) __builtin_trap();
  tavlin::xml_get(root.get(), {{"File_Area_Observational", 0}, {"Table_Character", 0}});
  return 0;
}
