/*
 * Sets the defaults of one axis, copies it, and moves it to and from tagged text, themes and the
 * older binary record. One table of keys and members drives the tagged text in both directions;
 * themes use a single row of it, and the binary record is read member by member in a fixed order.
 * Tick and Grid read and write their own parts in between. Loading finishes with NormalizeRange,
 * unless the binary record fails before its tail.
 */
#include "plot/tavlin_axis.h"

#include <array>
#include <cmath>
#include <utility>

#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"

namespace tavlin {

namespace {

using T = AxisAttributes;
// BoundRange last: files written before it was saved simply lack the line.
constexpr std::array<TagAttribute<T>, 21> kAttributes = {{
    {"AnnotationOn", &T::AnnotationOn},
    {"DrawZero", &T::DrawZero},
    {"ShowDate", &T::ShowDate},
    {"Min", &T::Min},
    {"Max", &T::Max},
    {"AutoMin", &T::AutoMin},
    {"AutoMax", &T::AutoMax},
    {"Annotate", &T::Annotate},
    {"AnnotateFirst", &T::AnnotateFirst},
    {"FirstAnnotation", &T::FirstAnnotation},
    {"DefaultSide", &T::DefaultSide},
    {"DateFormat", &T::DateFormat},
    {"AnnotateStyle", &T::AnnotateStyle},
    {"Scaling", &T::Scaling},
    {"Autorange", &T::Autorange},
    {"CenterOpts", &T::CenterOpts},
    {"RangeWidth", &T::RangeWidth},
    {"RangeChanged", &T::RangeChanged},
    {"RangeMargin", &T::RangeMargin},
    {"AnnotateColor", &T::AnnotateColor},
    {"BoundRange", &T::BoundRange},
}};
// Row of AnnotateColor in kAttributes, counted from 0. A row inserted above it shifts it, and
// SerializeTheme would then carry a different member.
constexpr size_t kAnnotateColorIndex = 19;

// Positions in the list built by AxisTags, where 0 and 1 are the start and end tags of the axis
// itself.
enum AxisTag { kTickTag = 2, kGridTag = 3 };

CTokenList AxisTags(std::string_view letter) {
  const std::string name = "Axis" + std::string(letter);
  return MakeTokenList({name, "/" + name, "Tick", "Grid"});
}

}  // namespace

// Assigning a fresh base object also resets Tick, Grid and the computed values, so the settings
// that depend on the kind must come after it.
void CTavlinAxis::SetDefaults(int kind) {
  static_cast<AxisAttributes&>(*this) = AxisAttributes();
  AnnotateStyle = kind == kTimeAxis ? 4 : 25;
  Scaling = kind == kLogValueAxis ? 1 : 0;
  Autorange = kind == kTimeAxis ? 2 : 0;
  Tick.AutoscaleFirstTick = kind != kTimeAxis;
}

// Only an end of exactly 0 is replaced. The swap comes last because a replacement can reverse the
// ends: with Scaling 1, Min 5 and Max 0, Max becomes 1 and the swap leaves 1 to 5.
void CTavlinAxis::NormalizeRange() {
  if (Scaling == 1 && Min == 0) Min = 1e-20;
  if (Scaling == 2 && Min == 0) Min = std::pow(kNaturalLogBase, -20);
  if ((Scaling == 1 || Scaling == 2) && Max == 0) Max = 1;
  if (Min > Max) std::swap(Min, Max);
}

// Copies the computed, unpersisted values too. The base assignment overwrites AnnotationOn, hence
// the copy taken before it.
void CTavlinAxis::CopyAxis(const CTavlinAxis* from, bool withAnnotationOn) {
  if (!from || from == this) return;
  const int annotationOn = AnnotationOn;
  static_cast<AxisAttributes&>(*this) = *from;
  if (!withAnnotationOn) AnnotationOn = annotationOn;
}

void CTavlinAxis::CopyStyle(const CTavlinAxis* from) {
  if (!from) return;
  AnnotateColor = from->AnnotateColor;
  Grid.CopyStyle(&from->Grid);
}

void CTavlinAxis::SerializeTags(CArchive& ar, std::string_view letter, double version) {
  const CMarkup markup("Axis" + std::string(letter));
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    WriteTagAttributes<AxisAttributes>(ar, markup, *this, kAttributes);
    Tick.SerializeTags(ar, kTagFormatVersion);
    Grid.SerializeTags(ar, kTagFormatVersion);
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  // "Ticks" and "Grids" are listed keys without members: they read as unsupported.
  static const CTokenList keys = MakeKeyList<AxisAttributes>(kAttributes, {"Ticks", "Grids"});
  // Built on each call because the names contain the letter; the keys are the same for each axis
  // and can stay static.
  const CTokenList tags = AxisTags(letter);
  // The bound test comes before the table access: the two extra keys are numbered 21 and 22, past
  // the last row, and yield false.
  const auto onAttribute = [&](int key, std::string_view line) {
    return static_cast<size_t>(key) < kAttributes.size() &&
           ReadTagAttribute<AxisAttributes>(*this, kAttributes[static_cast<size_t>(key)], line);
  };
  const auto onNested = [&](int tag) {
    if (tag == kTickTag) Tick.SerializeTags(ar, version);
    if (tag == kGridTag) Grid.SerializeTags(ar, version);
    return true;
  };
  markup.ReadBlock(ar, tags, keys, onAttribute, onNested);
  NormalizeRange();
}

void CTavlinAxis::SerializeTheme(CArchive& ar, std::string_view letter, double version) {
  const CMarkup markup("Axis" + std::string(letter));
  const TagAttributes<AxisAttributes> color =
      TagAttributes<AxisAttributes>(kAttributes).subspan(kAnnotateColorIndex, 1);
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    WriteTagAttributes(ar, markup, static_cast<const AxisAttributes&>(*this), color);
    Grid.SerializeTheme(ar, kTagFormatVersion);
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  const auto onAttribute = [&](int, std::string_view line) {
    return ReadTagAttribute<AxisAttributes>(*this, color[0], line);
  };
  // Themes carry no tick settings: a Tick block is read and dropped.
  const auto onNested = [&](int tag) {
    if (tag == kGridTag) {
      Grid.SerializeTheme(ar, version);
    } else {
      // Reading into a temporary moves the archive past the block and leaves this axis's own Tick
      // as it was.
      CTavlinTick ignored;
      ignored.SerializeTags(ar, version);
    }
    return true;
  };
  markup.ReadBlock(ar, AxisTags(letter), MakeKeyList(color), onAttribute, onNested);
  NormalizeRange();
}

// Fields must be read in stored order, each behind its version test. Version 2.5, for example, has
// DefaultSide, DateFormat and RangeChanged, but neither AnnotateFirst nor RangeMargin.
bool CTavlinAxis::SerializeLegacy(CArchive& ar, double v, bool withShowDate) {
  LegacyReader in(ar);
  in.Int(AnnotationOn).Int(DrawZero);
  if (withShowDate) in.Int(ShowDate);
  in.Double(Min).Double(Max).Double(Annotate);
  AnnotateFirst = 1;
  if (v >= 2.88) in.Int(AnnotateFirst);
  in.Double(FirstAnnotation);
  if (v > 2.0) in.Int(DefaultSide).Text(DateFormat);
  // Tick and Grid sit in the middle of the record and read from the same archive, so the reader
  // carries on behind them. A failure here returns with the earlier members already changed.
  if (!in || !Tick.SerializeLegacy(ar, v) || !Grid.SerializeLegacy(ar, v)) return false;
  in.Int(AnnotateStyle).Int(Scaling).Int(Autorange).Int(CenterOpts).Double(RangeWidth);
  // Records before 2.11 lack the value and get 0, not the class default of 1.
  RangeChanged = 0;
  if (v >= 2.11) in.Int(RangeChanged);
  if (v >= 3.08) in.Double(RangeMargin);
  NormalizeRange();
  return in.ok();
}

}  // namespace tavlin
