/*
 * Checks the arithmetic between data values and the screen: mapping to pixels and back, cutting
 * lines at the frame, picking colour indexes, stepping through time records and finding the axis
 * under a point. The mapping, clipping and hit tests work on one shared panel that the Panel
 * helper sets up again, while the colour and time checks call static functions. Many cases lie at
 * the limits, such as empty ranges, infinite amounts and coordinates far outside the frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "data/tavlin_data.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// Each call returns the same static object, so a new call also changes what an earlier reference
// sees. Members not set here, such as the axis sides, keep the value of the last test that changed
// them.
CTavlinPanel& Panel(Rect frame, double xMin, double xMax, int xScaling = 0) {
  static CTavlinPanel panel;
  panel.FrameRect = frame;
  panel.XAxis.Min = xMin;
  panel.XAxis.Max = xMax;
  panel.XAxis.Scaling = xScaling;
  panel.YAxis.Min = 0;
  panel.YAxis.Max = 10;
  panel.YAxis.Scaling = 0;
  panel.Clip = 3;
  return panel;
}

TEST(PanelMapping, DataToDevice) {
  // Linear example: 25 of 0 to 100 in a frame from 100 to 500 gives 100 + 0.25 * 400 = 200. With a
  // logarithm, 10 of 1 to 1000 is one of three decades, so 100 of 300 pixels. Scalings 1 and 2
  // agree.
  const struct {
    double xMin, xMax;
    int scaling;
    Rect frame;
    double x;
    int px;
  } cases[] = {
      {0, 100, 0, {100, 0, 500, 100}, 25, 200},
      {0, 100, 0, {100, 0, 500, 100}, 25.1, 200},  // 200.4 rounds half up to 200
      {0, 100, 0, {100, 0, 500, 100}, 25.125, 201},
      {1, 1000, 1, {0, 0, 300, 100}, 10, 100},
      {1, 1000, 1, {0, 0, 300, 100}, 100, 200},
      {1, 1000, 2, {0, 0, 300, 100}, 100, 200},
      {1, 1000, 1, {0, 0, 300, 100}, 0, 0},  // no logarithm: the frame edge
      {1, 1000, 1, {0, 0, 300, 100}, -5, 0},
      {0, 100, 0, {100, 0, 500, 100}, 1e99, 100},  // undefined
      {5, 5, 0, {100, 0, 500, 100}, 7, 100},       // empty range
      {0, 1, 0, {0, 0, 100, 100}, 1e40, 1 << 28},  // far outside: saturated, no overflow
      {0, 1, 0, {0, 0, 100, 100}, -1e40, -(1 << 28)},
  };
  for (const auto& c : cases) {
    const CTavlinPanel& panel = Panel(c.frame, c.xMin, c.xMax, c.scaling);
    EXPECT_EQ(panel.DataToDevice(c.x, 5).x, c.px) << c.x;
  }
}

TEST(PanelMapping, DeviceToDataInvertsTheMapping) {
  double x = 0, y = 0;
  Panel({100, 0, 500, 100}, 0, 100).DeviceToData({300, 50}, x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 5);
  for (const int scaling : {1, 2}) {
    Panel({0, 0, 300, 100}, 1, 1000, scaling).DeviceToData({200, 0}, x, y);
    // Pixel 200 of 300 is two of three decades, 10^2 = 100. The value passes through a power, so a
    // small tolerance is allowed.
    EXPECT_NEAR(x, 100, 1e-9);
  }
}

TEST(PanelMapping, ClipSegment) {
  // The last row also fixes the rounding: the exact height at the right edge is a hair above 50
  // and 51 is expected. Its products, about 2^29 * 100, would not fit in 32 bits.
  const struct {
    int clip;
    Point a, b;
    int drawn;
    Point clippedA, clippedB;
  } cases[] = {
      {3, {10, 10}, {90, 90}, 1, {10, 10}, {90, 90}},
      {3, {50, -50}, {50, 50}, 1, {50, 0}, {50, 50}},               // cut at the top
      {0, {50, -50}, {50, 50}, 1, {50, -50}, {50, 50}},             // top not clipped
      {3, {-100, 50}, {200, 50}, 1, {0, 50}, {100, 50}},            // both sides
      {3, {-10, 10}, {-5, 90}, 0, {-10, 10}, {-5, 90}},             // wholly left
      {3, {-(1 << 28), 0}, {1 << 28, 100}, 1, {0, 50}, {100, 51}},  // saturated ends: no overflow
  };
  for (const auto& c : cases) {
    CTavlinPanel& panel = Panel({0, 0, 100, 100}, 0, 1);
    // Must come after Panel(), which sets Clip back to 3.
    panel.Clip = c.clip;
    // ClipSegment moves the points in place, so it gets copies. If nothing is to be drawn, the
    // points stay as they were.
    Point a = c.a, b = c.b;
    EXPECT_EQ(panel.ClipSegment(a, b), c.drawn);
    EXPECT_EQ(a, c.clippedA) << c.a.x << "," << c.a.y;
    EXPECT_EQ(b, c.clippedB) << c.b.x << "," << c.b.y;
  }
}

TEST(PanelMapping, ColorIndex) {
  CTavlinTrace trace;
  trace.MinVal = 0;
  trace.MaxVal = 10;
  const struct {
    int scale;
    double v;
    // The value 5 is half of the range, and 127.5 is cut to 127. Values outside are held at 0 or
    // 255, and NAN gives 0.
    int index;
  } cases[] = {{0, 5, 127}, {0, 10, 255}, {0, -3, 0},   {0, 12, 255}, {0, 1e99, 255},
               {1, -4, 0},  {1, 0, 0},    {1, 10, 255}, {0, NAN, 0}};
  for (const auto& c : cases) {
    trace.DataScale = c.scale;
    EXPECT_EQ(CTavlinPanel::ColorIndex(&trace, c.v), c.index) << c.v;
  }
  trace.MaxVal = 0;
  trace.DataScale = 0;
  // With both limits at 0 the range is empty and the index is 0, whatever the value.
  EXPECT_EQ(CTavlinPanel::ColorIndex(&trace, 5), 0);
}

TEST(PanelMapping, StepIndexAndIntervals) {
  CTavlinField times;
  double* t = times.AllocateValues(6, 1);
  for (int i = 0; i < 6; ++i) t[i] = i * 10.0;
  EXPECT_EQ(CTavlinPanel::IntervalToSeconds(&times, 5, 2, 4), 0);     // records past the end
  EXPECT_EQ(CTavlinPanel::IntervalToSeconds(&times, 1, -3, 4), -10);  // clamped at the first record
  // Unit 1 counts minutes: 2 * 60 = 120.
  EXPECT_EQ(CTavlinPanel::IntervalToSeconds(&times, 0, 2, 1), 120);
  // A nudge from a document that is not a number moves nothing, in any unit.
  for (const int unit : {0, 3, 4}) {
    EXPECT_EQ(CTavlinPanel::IntervalToSeconds(&times, 3, NAN, unit), 0) << unit;
    EXPECT_EQ(CTavlinPanel::IntervalToSeconds(&times, 3, INFINITY, unit), 0) << unit;
    EXPECT_EQ(CTavlinPanel::StepIndex(&times, 3, NAN, unit), 3) << unit;
    EXPECT_EQ(CTavlinPanel::StepIndex(&times, 3, -INFINITY, unit), 3) << unit;
  }
  const struct {
    int64_t index;
    double amount;
    int unit;
    // A positive amount steps back and a negative one forward, until at least that time is
    // covered. From record 1 at 10 s, -25 aims at 35 s and lands on record 4 at 40 s; from record
    // 4, 25 aims at 15 s and lands on record 1. Steps stop at the first and last record, and an
    // index outside the data comes back unchanged.
    int64_t result;
  } cases[] = {{1, -25, 0, 4}, {4, 25, 0, 1}, {1, -500, 0, 5}, {4, 500, 0, 0},
               {3, 2, 4, 1},   {3, 0, 0, 3},  {9, 1, 0, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(CTavlinPanel::StepIndex(&times, c.index, c.amount, c.unit), c.result) << c.index << " " << c.amount;
  }
}

TEST(PanelMapping, HitTests) {
  CTavlinPanel& panel = Panel({100, 100, 300, 200}, 0, 1);
  const struct {
    Point p;
    int xSide, ySide;
    // The result is 0 for the X axis, 1 for the Y axis and -1 for neither. Side 1 puts the axes
    // below and to the left of the frame, side 0 above and to the right, and a point beyond the
    // opposite edge does not count.
    int hit;
  } cases[] = {{{150, 205}, 1, 1, 0}, {{150, 95}, 1, 1, -1},  {{150, 95}, 0, 1, 0},
               {{80, 150}, 1, 1, 1},  {{310, 150}, 1, 1, -1}, {{310, 150}, 1, 0, 1}};
  for (const auto& c : cases) {
    panel.XAxis.DefaultSide = c.xSide;
    panel.YAxis.DefaultSide = c.ySide;
    EXPECT_EQ(panel.HitTestAxis(c.p), c.hit) << c.p.x << "," << c.p.y;
  }
}

}  // namespace
}  // namespace tavlin
