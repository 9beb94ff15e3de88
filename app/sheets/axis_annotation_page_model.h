#pragma once
// What the axis annotation page edits: whether and how often an axis is annotated, the
// annotation style, first annotation, side, colour, zero line and the two-line date format,
// with the interval and first annotation shown in time units; without a window.
#include <array>
#include <string>
#include <string_view>

namespace tavlin {

class CTavlinPanel;
class Prompter;

// The unit texts of the interval rows; "<none>" (or no unit) converts nothing.
extern const std::array<const char*, 5> kAnnotationUnitNames;

struct AxisAnnotationFields {
  bool annotateMajorTicks = false;  // annotations follow the major ticks
  bool annotationOn = false;
  bool showDate = false;
  bool drawZero = false;
  bool annotateFirst = false;
  double interval = 0.0;
  std::string intervalUnit;
  double firstAnnotation = 1.0;
  std::string firstUnit;
  std::string colorName;
  int sideIndex = -1;  // 0 the default side (left or bottom), 1 the other
  std::string styleText;
  std::string dateFormat;
};

// The two side entries: "left" and "right" on the Y axis, "bottom" and "top" otherwise.
std::array<const char*, 2> AnnotationSideNames(int axis);

// The unit texts are kept from the page; colour and style names may show their messages.
AxisAnnotationFields LoadAxisAnnotation(const CTavlinPanel& panel, int axis, std::string_view intervalUnit,
                                        std::string_view firstUnit, Prompter& prompter);
void CommitAxisAnnotation(const AxisAnnotationFields& fields, CTavlinPanel& panel, int axis, Prompter& prompter);

// The date format as its two edit lines, split at the first line break.
std::array<std::string, 2> SplitDateFormat(std::string_view format);
// The lines joined by a line break, or the first alone when the second is empty.
std::string JoinDateFormat(std::string_view line1, std::string_view line2);
// The lines written for 1996-11-14 10:30:01, as the dialog's example shows them.
std::string DateFormatExample(std::string_view line1, std::string_view line2);

}  // namespace tavlin
