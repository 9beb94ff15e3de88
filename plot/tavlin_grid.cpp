/*
 * Copies and persists the grid-line settings of an axis through one table of keys and members.
 * CopyStyle and SerializeTheme share a slice of that table, so a copied style and a theme carry
 * the same members.
 */
#include "plot/tavlin_grid.h"

#include <array>

#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"

namespace tavlin {

namespace {
using T = CTavlinGrid;
// Row order matters: the style slice takes six rows from index 2, so inserting or moving rows can
// change what themes hold.
constexpr std::array<TagAttribute<T>, 10> kAttributes = {{
    {"ShowX", &T::ShowX},
    {"ShowY", &T::ShowY},
    {"ColorX", &T::ColorX},
    {"ColorY", &T::ColorY},
    {"WidthX", &T::WidthX},
    {"WidthY", &T::WidthY},
    {"StyleX", &T::StyleX},
    {"StyleY", &T::StyleY},
    {"Vertical", &T::Vertical},
    {"Horizontal", &T::Horizontal},
}};
// ColorX ... StyleY: the style of the lines, which themes carry.
const TagAttributes<T> kStyleAttributes = TagAttributes<T>(kAttributes).subspan(2, 6);
}  // namespace

void CTavlinGrid::CopyStyle(const CTavlinGrid* from) {
  if (!from) return;
  CopyTagAttributes(*this, *from, kStyleAttributes);
}

void CTavlinGrid::SerializeTags(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<T>(ar, "Grid", *this, kAttributes);
}

void CTavlinGrid::SerializeTheme(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<T>(ar, "Grid", *this, kStyleAttributes);
}

// Vertical and Horizontal are not in this record and keep their current values.
bool CTavlinGrid::SerializeLegacy(CArchive& ar, double /*version*/) {
  LegacyReader in(ar);
  in.Int(ShowX).Int(ShowY).Color(ColorX).Color(ColorY).Int(WidthX).Int(WidthY).Int(StyleX).Int(StyleY);
  return in.ok();
}

}  // namespace tavlin
