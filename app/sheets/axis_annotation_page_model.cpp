/*
 * Carries an axis's annotation settings between the panel and a set of editable fields, and
 * handles the two-line date format. Loading and committing mirror each other: the panel holds
 * times in seconds and flags as integers, while the fields hold times in a chosen unit and flags
 * as bools. Style and colour travel as names, translated with a prompter at hand. A setting added
 * to one direction needs its counterpart in the other.
 */
#include "app/sheets/axis_annotation_page_model.h"

#include "core/time/time_lib.h"
#include "plot/annotation.h"
#include "plot/draw/named_colors.h"
#include "plot/tavlin_panel.h"
#include "plot/time_units.h"

namespace tavlin {

const std::array<const char*, 5> kAnnotationUnitNames = {"seconds", "minutes", "hours", "days", "<none>"};

namespace {

constexpr std::string_view kSeconds = "seconds";

// An empty second line also drops the separator, so a one-line format does not gain a trailing
// break.
std::string JoinLines(std::string_view line1, std::string_view separator, std::string_view line2) {
  std::string text(line1);
  if (!line2.empty()) {
    text += separator;
    text += line2;
  }
  return text;
}

}  // namespace

std::array<const char*, 2> AnnotationSideNames(int axis) {
  if (axis == 1) return {"left", "right"};
  return {"bottom", "top"};
}

AxisAnnotationFields LoadAxisAnnotation(const CTavlinPanel& panel, int axis, std::string_view intervalUnit,
                                        std::string_view firstUnit, Prompter& prompter) {
  const CTavlinAxis& source = panel.Axis(axis);
  AxisAnnotationFields fields;
  fields.annotationOn = source.AnnotationOn != 0;
  fields.intervalUnit = intervalUnit;
  // An interval of 120 seconds shows as 2 when the unit is "minutes". The unit is stored beside
  // the number because the commit needs it to convert back.
  fields.interval = ConvertTimeUnitsByName(source.Annotate, kSeconds, intervalUnit);
  fields.firstUnit = firstUnit;
  fields.firstAnnotation = ConvertTimeUnitsByName(source.FirstAnnotation, kSeconds, firstUnit);
  fields.annotateMajorTicks = source.Tick.AutoscaleAnnotate != 0;
  fields.showDate = source.ShowDate != 0;
  fields.dateFormat = source.DateFormat;
  fields.drawZero = source.DrawZero != 0;
  fields.annotateFirst = source.AnnotateFirst != 0;
  fields.styleText = AnnotationStyleKeyword(source.AnnotateStyle, prompter);
  // The index runs opposite to the flag: a non-zero DefaultSide is entry 0, the first name from
  // AnnotationSideNames.
  fields.sideIndex = source.DefaultSide != 0 ? 0 : 1;
  fields.colorName = ColorName(source.AnnotateColor, prompter);
  return fields;
}

void CommitAxisAnnotation(const AxisAnnotationFields& fields, CTavlinPanel& panel, int axis, Prompter& prompter) {
  CTavlinAxis& target = panel.Axis(axis);
  target.AnnotationOn = fields.annotationOn ? 1 : 0;
  target.Annotate = ConvertTimeUnitsByName(fields.interval, fields.intervalUnit, kSeconds);
  target.FirstAnnotation = ConvertTimeUnitsByName(fields.firstAnnotation, fields.firstUnit, kSeconds);
  target.ShowDate = fields.showDate ? 1 : 0;
  target.DateFormat = fields.dateFormat;
  target.DrawZero = fields.drawZero ? 1 : 0;
  target.AnnotateFirst = fields.annotateFirst ? 1 : 0;
  target.Tick.AutoscaleAnnotate = fields.annotateMajorTicks ? 1 : 0;
  target.AnnotateStyle = ParseAnnotationStyle(fields.styleText, prompter);
  // Any index but 0 selects the other side, including the initial -1 of fields that were never
  // loaded.
  target.DefaultSide = fields.sideIndex == 0 ? 1 : 0;
  target.AnnotateColor = ColorFromName(fields.colorName, prompter);
}

std::array<std::string, 2> SplitDateFormat(std::string_view format) {
  const size_t lineBreak = format.find('\n');
  if (lineBreak == std::string_view::npos) return {std::string(format), std::string()};
  // Only the first break splits: "a\nb\nc" gives "a" and "b\nc", so joining restores the whole
  // text. A format ending in its only break loses that break on the way back.
  return {std::string(format.substr(0, lineBreak)), std::string(format.substr(lineBreak + 1))};
}

std::string JoinDateFormat(std::string_view line1, std::string_view line2) { return JoinLines(line1, "\n", line2); }

std::string DateFormatExample(std::string_view line1, std::string_view line2) {
  // The "\r\n" pair is used for this example text only; the format to be stored comes from
  // JoinDateFormat with a plain "\n".
  return FormatTimeText(JoinLines(line1, "\r\n", line2), time_from_fields(1996, 11, 14, 10, 30, 1.0));
}

}  // namespace tavlin
