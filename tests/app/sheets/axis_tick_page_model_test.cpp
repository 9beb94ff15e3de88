/*
 * Tests the model behind the axis tick page, which loads tick spacing from an axis, shows it in a
 * unit chosen per row and commits it back in seconds. Unit indexes run from 0 for seconds through
 * minutes, hours and days to 4 for no unit. Most settings belong to the edited axis, but line
 * thickness belongs to the panel. Style mapping and the lock for a shared Y range are tested on
 * their own.
 */
#include "app/sheets/axis_tick_page_model.h"

#include <gtest/gtest.h>

#include "plot/tavlin_options.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

TEST(AxisTickPageModel, AutomaticMajorOfTwoHoursShowsInHours) {
  CTavlinPanel panel;
  panel.XAxis.Tick.IncMajor = 7200;
  panel.XAxis.Tick.AutoscaleMajor = 1;
  AxisTickFields fields = LoadAxisTicks(panel, 0, {0, 0, 0});
  EXPECT_DOUBLE_EQ(fields.rows[kMajorRow].value, 7200);
  // Picks hours for the automatic row, so 7200 seconds shows as 2 with unit 2. The commit must
  // turn this back into 7200.
  ShowAutomaticRowsInBestUnits(fields);
  EXPECT_EQ(fields.rows[kMajorRow].unit, 2);
  EXPECT_DOUBLE_EQ(fields.rows[kMajorRow].value, 2);
  CommitAxisTicks(fields, panel, 0);
  EXPECT_DOUBLE_EQ(panel.XAxis.Tick.IncMajor, 7200);
}

TEST(AxisTickPageModel, UnitChangesConvertAndNoUnitLeavesValuesAlone) {
  struct Case {
    double value;
    int from, to;
    double shown;
  };
  const Case cases[] = {
      {90, 1, 2, 1.5},     // minutes to hours
      {1.5, 3, 2, 36},     // days to hours
      {3600, 0, 4, 3600},  // seconds to <none>
      {300, 4, 1, 5},      // a value without unit counts as seconds
      {300, kNoUnitSelected, 1, 5},
  };
  for (const Case& c : cases) {
    TickRowFields row{c.value, c.from, false};
    ChangeTickUnit(row, c.to);
    EXPECT_DOUBLE_EQ(row.value, c.shown) << c.value << " " << c.from << " to " << c.to;
    EXPECT_EQ(row.unit, c.to);
  }
  CTavlinPanel panel;
  panel.YAxis.Tick.IncMinor = 3600;
  const AxisTickFields none = LoadAxisTicks(panel, 1, {kNoTimeUnit, kNoTimeUnit, kNoUnitSelected});
  EXPECT_DOUBLE_EQ(none.rows[kMinorRow].value, 3600);
  CommitAxisTicks(none, panel, 1);
  EXPECT_DOUBLE_EQ(panel.YAxis.Tick.IncMinor, 3600);
}

TEST(AxisTickPageModel, StylesMapToPlacementsBothWays) {
  // Styles 0 to 2 store their index plus one, but the last style stores 0. An unknown placement
  // such as 7 also falls back to that last style.
  const int placements[] = {1, 2, 3, 0};
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(TickPlacement(index), placements[index]);
    EXPECT_EQ(TickStyleIndex(placements[index]), index);
  }
  EXPECT_EQ(TickStyleIndex(7), 3);
}

TEST(AxisTickPageModel, CommitStoresIntoTheEditedAxisOnly) {
  CTavlinPanel panel;
  AxisTickFields fields = LoadAxisTicks(panel, 2, {1, 1, 1});
  // The row holds value, unit and the automatic flag, so 2 minutes are stored as 120 seconds with
  // autoscaling off.
  fields.rows[kMajorRow] = {2, 1, false};
  fields.styleIndex = 3;
  fields.firstSide = false;
  fields.lenMajor = 9;
  fields.numMinor = 6;
  fields.lineThickness = 2.5;
  CommitAxisTicks(fields, panel, 2);
  EXPECT_DOUBLE_EQ(panel.ZAxis.Tick.IncMajor, 120);
  EXPECT_EQ(panel.ZAxis.Tick.AutoscaleMajor, 0);
  EXPECT_EQ(panel.ZAxis.Tick.Placement, 0);
  EXPECT_EQ(panel.ZAxis.Tick.ShowLeft, 0);
  EXPECT_EQ(panel.ZAxis.Tick.LenMajor, 9);
  EXPECT_EQ(panel.ZAxis.Tick.NumMinor, 6);
  EXPECT_DOUBLE_EQ(panel.PanelThickness, 2.5);
  // A default tick gives the expected values for Y, which must not have received anything from the
  // Z commit.
  EXPECT_EQ(panel.YAxis.Tick.Placement, CTavlinTick().Placement);
  EXPECT_DOUBLE_EQ(panel.YAxis.Tick.IncMajor, CTavlinTick().IncMajor);
}

// The option locks axis 1 alone, and only while it is set; X and Z stay editable.
TEST(AxisTickPageModel, SameYRangeLocksOnlyTheYAxis) {
  CTavlinOptions options;
  options.SetSameYRange = 1;
  EXPECT_TRUE(TicksLockedBySameYRange(1, options));
  EXPECT_FALSE(TicksLockedBySameYRange(0, options));
  EXPECT_FALSE(TicksLockedBySameYRange(2, options));
  options.SetSameYRange = 0;
  EXPECT_FALSE(TicksLockedBySameYRange(1, options));
}

}  // namespace
}  // namespace tavlin
