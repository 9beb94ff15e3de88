/*
 * Moves the range settings of one panel axis into dialog fields and back. The range ends travel as
 * text, so that times, plain numbers and a maximum relative to the minimum share the same two
 * strings. ReadFixedRange turns them into numbers for both CheckAxisRange and CommitAxisRange; the
 * commit does not check by itself, so the check has to come first. Whether the axis shows time is
 * kept in the panel's first trace rather than in the axis, which is why a panel without traces
 * takes no range.
 */
#include "app/sheets/axis_range_page_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/time/time_lib.h"
#include "platform/prompts.h"
#include "plot/tavlin_panel.h"
#include "plot/time_units.h"

namespace tavlin {

const std::array<const char*, 4> kCenterOptionNames = {"exact mean", "approximate mean", "exact median",
                                                       "approximate median"};

namespace {

// The first call only measures; the second writes its terminator over the string's own closing
// null.
std::string FormatNumber(const char* format, double value) {
  const int length = std::snprintf(nullptr, 0, format, value);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, value);
  return text;
}

// Small magnitudes in the short or the exponent form, others with three decimals.
std::string RangeValueText(double value, const char* smallFormat) {
  // Zero counts as small, and a value such as 0.0004 would read 0.000 with three decimals.
  return FormatNumber(std::fabs(value) < 0.001 ? smallFormat : "%.3f", value);
}

// The leading number of the text, 0 when there is none (as C's atof).
double LeadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

double ReadRangeText(const std::string& text, bool isTime) {
  return isTime ? text_to_time_named(text) : LeadingNumber(text);
}

// The plus of an exponent does not count: "+2 hour" is relative to the minimum, "1e+05" is a plain
// number.
bool IsRelativeMaximum(const std::string& text) {
  return text.find('+') != std::string::npos && text.find("e+") == std::string::npos &&
         text.find("E+") == std::string::npos;
}

bool FirstTraceIsTime(const CTavlinPanel& panel, int axis) {
  return panel.Traces.empty() || panel.Traces.front()->DataType(axis) == 0;
}

}  // namespace

AxisRangeFields LoadAxisRange(const CTavlinPanel& panel, int axis, Prompter& prompter) {
  const CTavlinAxis& source = panel.Axis(axis);
  AxisRangeFields fields;
  fields.equalScaling = panel.EqualScaling != 0;
  fields.isTimeAxis = FirstTraceIsTime(panel, axis);
  if (fields.isTimeAxis) {
    fields.minText = time_to_text(source.Min, kRangeTimeFormat);
    fields.maxText = time_to_text(source.Max, kRangeTimeFormat);
  } else {
    fields.minText = RangeValueText(source.Min, "%g");
    fields.maxText = RangeValueText(source.Max, "%g");
  }
  fields.rangeMode = source.Autorange;
  fields.boundMin = source.AutoMin;
  fields.boundMax = source.AutoMax;
  fields.boundRange = source.BoundRange != 0;
  fields.scaling = source.Scaling;
  fields.span = source.RangeWidth;
  fields.marginPercent = source.RangeMargin * 100.0;
  // With an unknown code centerText stays empty; CommitAxisRange then finds no match for it and
  // leaves CenterOpts alone.
  if (source.CenterOpts >= 0 && source.CenterOpts < static_cast<int>(kCenterOptionNames.size())) {
    fields.centerText = kCenterOptionNames[static_cast<size_t>(source.CenterOpts)];
  } else {
    prompter.Warn("Do not recognize current center option");
  }
  return fields;
}

AxisRange ReadFixedRange(const AxisRangeFields& fields) {
  AxisRange range;
  // The minimum is read first because a relative maximum is added to it.
  range.min = ReadRangeText(fields.minText, fields.isTimeAxis);
  range.max = IsRelativeMaximum(fields.maxText) ? range.min + ParseDuration(fields.maxText)
                                                : ReadRangeText(fields.maxText, fields.isTimeAxis);
  return range;
}

std::optional<std::string> CheckAxisRange(const AxisRangeFields& fields) {
  // Bounds are compared only in automatic mode and the fixed texts only in fixed mode; equal ends
  // pass.
  if (fields.rangeMode == kAutoRange && fields.boundMin > fields.boundMax) {
    return "Autoscale minimum can not be larger than maximum.";
  }
  if (fields.rangeMode == kFixedRange) {
    const AxisRange range = ReadFixedRange(fields);
    if (range.min > range.max) return "Fixed minimum can not be larger than maximum.";
  }
  return std::nullopt;
}

void CommitAxisRange(const AxisRangeFields& fields, CTavlinPanel& panel, int axis, Prompter& prompter) {
  panel.EqualScaling = fields.equalScaling ? 1 : 0;
  if (panel.Traces.empty()) {
    prompter.Warn("The panel has no traces, so its axis range cannot be set.");
    return;
  }
  // FirstTraceIsTime reads the kind back from this same trace, with 0 for time.
  panel.Traces.front()->SetDataType(axis, fields.isTimeAxis ? 0 : 1);
  CTavlinAxis& target = panel.Axis(axis);
  target.RangeMargin = fields.marginPercent / 100.0;
  const AxisRange range = ReadFixedRange(fields);
  target.Min = range.min;
  target.Max = range.max;
  target.Autorange = fields.rangeMode;
  target.AutoMin = fields.boundMin;
  target.AutoMax = fields.boundMax;
  target.BoundRange = fields.boundRange ? 1 : 0;
  target.Scaling = fields.scaling;
  target.RangeWidth = fields.span;
  // The position of the matching name is the code, so "exact median" stores 2. The other settings
  // are already stored when no name matches.
  for (size_t code = 0; code < kCenterOptionNames.size(); ++code) {
    if (fields.centerText == kCenterOptionNames[code]) {
      target.CenterOpts = static_cast<int>(code);
      return;
    }
  }
  prompter.Warn("Don't recognize central range option");
}

void SwitchAxisKind(AxisRangeFields& fields, bool nowTime, CTavlinAxis& axis) {
  // Without this a time text would be read as a plain number, or a number as a time.
  if (nowTime == fields.isTimeAxis) return;
  if (nowTime) {
    fields.minText = time_to_text(LeadingNumber(fields.minText), kRangeTimeFormat);
    fields.maxText = time_to_text(LeadingNumber(fields.maxText), kRangeTimeFormat);
    axis.AnnotateStyle = kTimeAnnotationStyle;
    fields.rangeMode = kFixedRange;
    fields.scaling = 0;
  } else {
    // The range mode and scaling keep what they had on the time axis; an earlier choice does not
    // come back.
    fields.minText = RangeValueText(text_to_time_named(fields.minText), "%e");
    fields.maxText = RangeValueText(text_to_time_named(fields.maxText), "%e");
    axis.AnnotateStyle = kValueAnnotationStyle;
  }
  fields.isTimeAxis = nowTime;
}

// Each mode opens just the inputs it uses, and an unknown mode opens none of them.
AxisRangeEnables RangePageEnables(const AxisRangeFields& fields) {
  AxisRangeEnables enables;
  enables.modeAndScaling = !fields.isTimeAxis;
  switch (fields.rangeMode) {
    case kAutoRange:
      enables.boundCheck = enables.margin = true;
      enables.boundValues = fields.boundRange;
      break;
    case kFloatingCenter: enables.center = enables.span = true; break;
    case kFixedRange: enables.fixedRange = true; break;
    default: break;
  }
  return enables;
}

}  // namespace tavlin
