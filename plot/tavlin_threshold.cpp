/*
 * Holds the condition, level and colour of one threshold, describes it as text, copies it and
 * passes it through an archive. One attribute table serves both stored forms: the full form uses
 * all of it, the theme form the colour entry alone. Both copy methods leave the object as it is
 * when given null.
 */
#include "plot/tavlin_threshold.h"

#include <array>

#include "plot/draw/named_colors.h"
#include "plot/draw/plot_text.h"
#include "plot/format/tag_attributes.h"
#include "plot/trace_names.h"

namespace tavlin {

namespace {

using A = TagAttribute<CTavlinThreshold>;
constexpr std::array<A, 3> kAttributes = {{
    {"Relat", &CTavlinThreshold::Relat},
    {"Value", &CTavlinThreshold::Value},
    {"Color", &CTavlinThreshold::Color},
}};

}  // namespace

std::string CTavlinThreshold::DescribeThreshold(Prompter& prompter) const {
  return format_text("When %s %g; color: %s", RelationName(Relat).c_str(), Value, ColorName(Color, prompter).c_str());
}

void CTavlinThreshold::CopyThreshold(const CTavlinThreshold* from) {
  if (from) *this = *from;
}

void CTavlinThreshold::CopyStyle(const CTavlinThreshold* from) {
  if (from) Color = from->Color;
}

void CTavlinThreshold::SerializeTags(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<CTavlinThreshold>(ar, "Threshold", *this, kAttributes);
}

void CTavlinThreshold::SerializeTheme(CArchive& ar, double /*version*/) {
  // Starts at entry 2 and takes one, which is Color; reordering kAttributes would put another
  // member into themes.
  SerializeAttributeBlock(ar, "Threshold", *this, TagAttributes<CTavlinThreshold>(kAttributes).subspan(2, 1));
}

}  // namespace tavlin
