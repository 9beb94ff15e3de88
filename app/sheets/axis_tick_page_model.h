#pragma once
// What the axis tick page edits: the three tick intervals (major, minor, first tick) each
// shown in its own time unit, tick style and sides, lengths, automatic choices and the
// panel's line thickness; loading, committing and the unit conversions, without a window.
#include <array>

namespace tavlin {

class CTavlinOptions;
class CTavlinPanel;

// Unit selections: 0 seconds, 1 minutes, 2 hours, 3 days, 4 "<none>" (no conversion);
// kNoUnitSelected also converts nothing (a panel without traces leaves them unset).
constexpr int kNoTimeUnit = 4;
constexpr int kNoUnitSelected = -1;
extern const std::array<const char*, 5> kTickUnitNames;

enum TickRow { kMajorRow = 0, kMinorRow = 1, kFirstTickRow = 2 };

struct TickRowFields {
  double value = 0.0;  // in the row's unit
  int unit = kNoUnitSelected;
  bool automatic = false;
};

struct AxisTickFields {
  std::array<TickRowFields, 3> rows;  // by TickRow
  int styleIndex = 0;                 // 0 inside, 1 outside, 2 both, 3 no ticks
  bool firstSide = true, secondSide = true;
  int lenMajor = 0, lenMinor = 0;
  int numMajor = 0, numMinor = 0;
  double lineThickness = 1.0;
};

int TickStyleIndex(int placement);
int TickPlacement(int styleIndex);

// Fields of the axis's ticks; the unit selections are kept from `units`.
AxisTickFields LoadAxisTicks(const CTavlinPanel& panel, int axis, const std::array<int, 3>& units);
void CommitAxisTicks(const AxisTickFields& fields, CTavlinPanel& panel, int axis);
// Converts the row's value into the new unit and selects it.
void ChangeTickUnit(TickRowFields& row, int newUnit);
// Automatic rows show their value in the unit that reads best (2 hours, not 7200 seconds).
void ShowAutomaticRowsInBestUnits(AxisTickFields& fields);
// Whether the page's interval fields are locked because every Y axis shares one range.
bool TicksLockedBySameYRange(int axis, const CTavlinOptions& options);

}  // namespace tavlin
