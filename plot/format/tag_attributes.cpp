/*
 * Builds a block's tag pair, "Axis" giving "Axis" and "/Axis", and chooses how a colour line is
 * parsed from the document version.
 */
#include "plot/format/tag_attributes.h"

#include <cstdint>

namespace tavlin {

CTokenList MakeBlockTags(std::string_view name) {
  const std::string start(name);
  return MakeTokenList({start, "/" + start});
}

bool ReadVersionedColor(std::string_view line, double version, COLORREF& color) {
  if (version > 4.03) return CMarkup::GetColorValue(line, color);
  int64_t value = 0;
  if (!CMarkup::GetIntValue(line, value)) return false;
  color = static_cast<COLORREF>(value);
  return true;
}

}  // namespace tavlin
