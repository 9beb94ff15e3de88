#pragma once
// What the axis range page edits and how its fields map onto an axis of a panel: loading,
// reading the fixed range back (time texts, numbers, a relative maximum such as "+2 hour"),
// the checks made before committing, the switch between time and value axes and which
// fields are editable. No window: the page in dialogs/ only moves these to its controls.
#include <array>
#include <optional>
#include <string>

namespace tavlin {

class CTavlinAxis;
class CTavlinPanel;
class Prompter;

// Range modes (the axis's Autorange).
enum AxisRangeMode { kAutoRange = 0, kFloatingCenter = 1, kFixedRange = 2 };

// The centre option texts in code order (the axis's CenterOpts).
extern const std::array<const char*, 4> kCenterOptionNames;

struct AxisRangeFields {
  std::string minText, maxText;  // fixed range: numbers, or time texts on a time axis
  int rangeMode = kAutoRange;
  int scaling = 0;  // 0 linear, 1 log10, 2 natural log
  double span = 0.0;
  std::string centerText;
  bool equalScaling = false;
  double marginPercent = 0.0;
  bool isTimeAxis = true;
  double boundMin = 0.0, boundMax = 0.0;
  bool boundRange = false;
};

struct AxisRangeEnables {
  bool modeAndScaling = false;  // the range mode and scaling radios
  bool boundCheck = false, boundValues = false, margin = false;
  bool center = false, span = false;
  bool fixedRange = false;
};

struct AxisRange {
  double min = 0.0, max = 0.0;
};

// The fields of axis 0 (X), 1 (Y) or 2 (Z) of the panel. A panel without traces counts as
// a time axis. An unknown centre code shows "Do not recognize current center option".
AxisRangeFields LoadAxisRange(const CTavlinPanel& panel, int axis, Prompter& prompter);

// The fixed range the texts give, read as times or numbers by isTimeAxis.
AxisRange ReadFixedRange(const AxisRangeFields& fields);

// The message refusing the fields before they are committed; nothing when they pass.
std::optional<std::string> CheckAxisRange(const AxisRangeFields& fields);

// Stores the fields into the axis (and the equal-scaling flag into the panel). The first
// trace carries the axis kind; a panel without traces keeps everything but the
// equal-scaling flag and is told so.
void CommitAxisRange(const AxisRangeFields& fields, CTavlinPanel& panel, int axis, Prompter& prompter);

// "Is Time Axis" switched to nowTime: rewrites the range texts in the new kind, and for a
// time axis fixes the range with linear scaling. The axis's annotation style changes at
// once, as the annotation follows the kind.
void SwitchAxisKind(AxisRangeFields& fields, bool nowTime, CTavlinAxis& axis);

AxisRangeEnables RangePageEnables(const AxisRangeFields& fields);

// Annotation styles the kind switch sets: two decimals, and date with hours, minutes, seconds.
constexpr int kValueAnnotationStyle = 27;
constexpr int kTimeAnnotationStyle = 35;
// The time text format of the range texts.
constexpr int kRangeTimeFormat = 12;

}  // namespace tavlin
