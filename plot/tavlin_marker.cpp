/*
 * Orders, copies, describes and persists a marked interval. The full table serves both CopyMarker
 * and the tagged block, the smaller one both CopyStyle and themes, so what is copied always
 * matches what is saved. The older binary record is read field by field instead.
 */
#include "plot/tavlin_marker.h"

#include <array>

#include "core/time/time_lib.h"
#include "plot/draw/plot_text.h"
#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"

namespace tavlin {

namespace {

using T = CTavlinMarker;
constexpr std::array<TagAttribute<T>, 16> kAttributes = {{
    {"Label", &T::Label, TextKind::Raw},
    {"DrawCaps", &T::DrawCaps},
    {"IsOpaque", &T::IsOpaque},
    {"IsTime", &T::IsTime},
    {"MarkRegionShaded", &T::MarkRegionShaded},
    {"MarkLineColored", &T::MarkLineColored},
    {"RegionColor", &T::RegionColor},
    {"LineColor", &T::LineColor},
    {"Data", &T::Data},
    {"HatchStyle", &T::HatchStyle},
    {"Start", &T::Start},
    {"End", &T::End},
    {"LineStyle", &T::LineStyle},
    {"Offset", &T::Offset},
    {"RangeControl", &T::RangeControl},
    {"Marker Weight", &T::MarkerWeight},
}};

// Appearance only: a theme leaves the label, the interval and the opacity of a marker alone.
constexpr std::array<TagAttribute<T>, 6> kThemeAttributes = {{
    {"MarkRegionShaded", &T::MarkRegionShaded},
    {"MarkLineColored", &T::MarkLineColored},
    {"RegionColor", &T::RegionColor},
    {"LineColor", &T::LineColor},
    {"HatchStyle", &T::HatchStyle},
    {"LineStyle", &T::LineStyle},
}};

// The sign is the reverse of the usual comparison: 5 against 8 gives 1.
int CompareValues(double a, double b) {
  if (a < b) return 1;
  return a > b ? -1 : 0;
}

}  // namespace

// End decides only between equal starts: 5 to 7 against 5 to 9 gives 1. The other marker must not
// be null, whereas the copy methods accept null and do nothing.
int CTavlinMarker::Compare(const CTavlinMarker* other) const {
  const int byStart = CompareValues(Start, other->Start);
  return byStart != 0 ? byStart : CompareValues(End, other->End);
}

// Selected is not in the table, so the target keeps its own selection state.
void CTavlinMarker::CopyMarker(const CTavlinMarker* from) {
  if (from) CopyTagAttributes<T>(*this, *from, kAttributes);
}

void CTavlinMarker::CopyStyle(const CTavlinMarker* from) {
  if (from) CopyTagAttributes<T>(*this, *from, kThemeAttributes);
}

std::string CTavlinMarker::RangeText() const {
  if (IsTime) return time_to_text(Start, RVN_STYLE) + " to " + time_to_text(End, RVN_STYLE);
  return format_text("%g to %g", Start, End);
}

int CTavlinMarker::IsNearEdge(double /*x*/, double /*axisSpan*/, int /*edge*/) const { return 0; }

void CTavlinMarker::SerializeTags(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<T>(ar, "Marker", *this, kAttributes);
}

void CTavlinMarker::SerializeTheme(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<T>(ar, "Marker", *this, kThemeAttributes);
}

// The skips keep the later reads aligned with the record. Version 2.5 has IsOpaque but not
// LineStyle. Offset, RangeControl and MarkerWeight are never read here and keep their values.
bool CTavlinMarker::SerializeLegacy(CArchive& ar, double v) {
  LegacyReader in(ar);
  in.Text(Label).Skip(16).Int(DrawCaps);
  if (v >= 2.12) in.Int(IsOpaque);
  in.Int(IsTime).Int(MarkRegionShaded).Int(MarkLineColored).Color(RegionColor).Color(LineColor);
  in.Text(Data).Skip(4).Int(HatchStyle).Skip(16).Double(Start).Double(End);
  if (v >= 2.62) in.Int(LineStyle);
  return in.ok();
}

}  // namespace tavlin
