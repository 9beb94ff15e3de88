/*
 * Stores one variable table entry as a tagged block, as a theme block with its colour alone, or
 * reads it from a binary record. The tagged forms share one attribute table, while the binary form
 * relies on read order.
 */
#include "plot/tavlin_variable.h"

#include <array>

#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"

namespace tavlin {

namespace {
using T = CTavlinVariable;
constexpr std::array<TagAttribute<T>, 8> kAttributes = {{
    {"Field", &T::Field},
    {"Control", &T::Control},
    {"Name", &T::Name, TextKind::Markup},
    {"Units", &T::Units, TextKind::Markup},
    {"Symbol", &T::Symbol},
    {"Format", &T::Format},
    {"IncludeUnits", &T::IncludeUnits},
    {"Color", &T::Color},
}};
}  // namespace

void CTavlinVariable::SerializeTags(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<T>(ar, "Variable", *this, kAttributes);
}

void CTavlinVariable::SerializeTheme(CArchive& ar, double /*version*/) {
  // Entry 7 is Color, so new attributes must go after it or this offset must change.
  SerializeAttributeBlock(ar, "Variable", *this, TagAttributes<T>(kAttributes).subspan(7, 1));
}

bool CTavlinVariable::SerializeLegacy(CArchive& ar, double v) {
  LegacyReader in(ar);
  in.Text(Field).Text(Name);
  // Earlier records have no units text, so Units keeps its value.
  if (v >= 2.93) in.Text(Units);
  in.Int(Symbol).Int(Format).Int(IncludeUnits);
  return in.ok();
}

}  // namespace tavlin
