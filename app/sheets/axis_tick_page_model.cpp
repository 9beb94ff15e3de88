/*
 * Converts an axis's tick settings to dialog fields and back. The axis keeps its three intervals
 * in seconds while each row shows its own in a chosen unit, so loading and committing convert in
 * opposite directions and a unit change passes through seconds. CommitAxisTicks does not store the
 * units, so the caller hands them in at each load. The line thickness belongs to the panel, so
 * committing one axis changes it for the whole panel.
 */
#include "app/sheets/axis_tick_page_model.h"

#include "plot/tavlin_options.h"
#include "plot/tavlin_panel.h"
#include "plot/time_units.h"

namespace tavlin {

const std::array<const char*, 5> kTickUnitNames = {"seconds", "minutes", "hours", "days", "<none>"};

namespace {

constexpr int kSecondsUnit = 0;

bool Converts(int unit) { return unit >= 0 && unit < kNoTimeUnit; }

double FromSeconds(double seconds, int unit) {
  return Converts(unit) ? ConvertTimeUnits(seconds, kSecondsUnit, unit) : seconds;
}

double ToSeconds(double value, int unit) {
  return Converts(unit) ? ConvertTimeUnits(value, unit, kSecondsUnit) : value;
}

}  // namespace

// Placements 1 to 3 are styles 0 to 2; a placement outside them loads as style 3 and is committed
// as 0.
int TickStyleIndex(int placement) { return placement >= 1 && placement <= 3 ? placement - 1 : 3; }
int TickPlacement(int styleIndex) { return styleIndex >= 0 && styleIndex <= 2 ? styleIndex + 1 : 0; }

AxisTickFields LoadAxisTicks(const CTavlinPanel& panel, int axis, const std::array<int, 3>& units) {
  const CTavlinTick& tick = panel.Axis(axis).Tick;
  AxisTickFields fields;
  // This array and the next follow the order of TickRow, as the loop pairs them by row.
  const std::array<double, 3> seconds = {tick.IncMajor, tick.IncMinor, tick.FirstTick};
  const std::array<int, 3> automatic = {tick.AutoscaleMajor, tick.AutoscaleMinor, tick.AutoscaleFirstTick};
  for (size_t row = 0; row < fields.rows.size(); ++row) {
    fields.rows[row] = {FromSeconds(seconds[row], units[row]), units[row], automatic[row] != 0};
  }
  fields.firstSide = tick.ShowLeft != 0;
  fields.secondSide = tick.ShowRight != 0;
  fields.lenMajor = tick.LenMajor;
  fields.lenMinor = tick.LenMinor;
  fields.numMajor = tick.NumMajor;
  fields.numMinor = tick.NumMinor;
  fields.lineThickness = panel.PanelThickness;
  fields.styleIndex = TickStyleIndex(tick.Placement);
  return fields;
}

void CommitAxisTicks(const AxisTickFields& fields, CTavlinPanel& panel, int axis) {
  CTavlinTick& tick = panel.Axis(axis).Tick;
  const auto& rows = fields.rows;
  tick.IncMajor = ToSeconds(rows[kMajorRow].value, rows[kMajorRow].unit);
  tick.IncMinor = ToSeconds(rows[kMinorRow].value, rows[kMinorRow].unit);
  tick.FirstTick = ToSeconds(rows[kFirstTickRow].value, rows[kFirstTickRow].unit);
  tick.AutoscaleMajor = rows[kMajorRow].automatic ? 1 : 0;
  tick.AutoscaleMinor = rows[kMinorRow].automatic ? 1 : 0;
  tick.AutoscaleFirstTick = rows[kFirstTickRow].automatic ? 1 : 0;
  tick.ShowLeft = fields.firstSide ? 1 : 0;
  tick.ShowRight = fields.secondSide ? 1 : 0;
  tick.LenMajor = fields.lenMajor;
  tick.LenMinor = fields.lenMinor;
  tick.NumMajor = fields.numMajor;
  tick.NumMinor = fields.numMinor;
  panel.PanelThickness = fields.lineThickness;
  tick.Placement = TickPlacement(fields.styleIndex);
}

void ChangeTickUnit(TickRowFields& row, int newUnit) {
  row.value = FromSeconds(ToSeconds(row.value, row.unit), newUnit);
  row.unit = newUnit;
}

void ShowAutomaticRowsInBestUnits(AxisTickFields& fields) {
  for (TickRowFields& row : fields.rows) {
    // A row without a real unit is passed over, as its number need not be a time.
    if (row.automatic && Converts(row.unit)) ChangeTickUnit(row, BestTimeUnit(row.value, row.unit));
  }
}

bool TicksLockedBySameYRange(int axis, const CTavlinOptions& options) {
  return axis == 1 && options.SetSameYRange != 0;
}

}  // namespace tavlin
