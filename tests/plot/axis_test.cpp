/*
 * Checks the state of a single axis: its defaults, the ordering of its range, its copies, and its
 * three stored forms. The text block and the theme are written to an archive, stripped of their
 * start tag and read into a fresh axis, because the reader begins after that tag. Old binary
 * records are instead put together by hand for a given format version. The prompts gathered by the
 * archives show whether reading raised a message.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plot/tavlin_axis.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/legacy_bytes.h"

namespace tavlin {
namespace {

using test::AfterStartTag;
using test::LegacyBytes;
using test::PlotArchives;

TEST(Axis, DefaultsByKind) {
  const CTavlinAxis axis;
  EXPECT_EQ(axis.Min, 0);
  EXPECT_EQ(axis.Max, 100);
  EXPECT_EQ(axis.Annotate, 10);
  EXPECT_EQ(axis.AnnotateStyle, 25);
  EXPECT_EQ(axis.Autorange, 0);
  EXPECT_EQ(axis.CenterOpts, 2);
  EXPECT_EQ(axis.RangeWidth, 20);
  EXPECT_EQ(axis.RangeMargin, 0.05);
  EXPECT_EQ(axis.RangeChanged, 1);
  EXPECT_EQ(axis.Tick.AutoscaleFirstTick, 1);
  EXPECT_EQ(axis.Grid.ColorX, 0xC0C0C0u);
  struct Case {
    int kind, style, scaling, autorange, firstTick;
  };
  const Case cases[] = {{kTimeAxis, 4, 0, 2, 0}, {kValueAxis, 25, 0, 0, 1}, {kLogValueAxis, 25, 1, 0, 1}};
  for (const Case& c : cases) {
    CTavlinAxis changed;
    // Members that do not depend on the kind are changed first, to show that SetDefaults resets
    // the whole axis and not just what differs between kinds.
    changed.Min = 5;
    changed.Tick.IncMajor = 3;
    changed.SetDefaults(c.kind);
    EXPECT_EQ(changed.AnnotateStyle, c.style) << c.kind;
    EXPECT_EQ(changed.Scaling, c.scaling) << c.kind;
    EXPECT_EQ(changed.Autorange, c.autorange) << c.kind;
    EXPECT_EQ(changed.Tick.AutoscaleFirstTick, c.firstTick) << c.kind;
    EXPECT_EQ(changed.Min, 0);
    EXPECT_EQ(changed.Tick.IncMajor, 10);
  }
}

TEST(Axis, NormalizeRange) {
  struct Case {
    int scaling;
    double min, max, expectedMin, expectedMax;
  };
  // A logarithmic axis cannot start at zero, so Min becomes 1e-20, or e to the -20 with scaling 2,
  // and a Max of zero becomes 1. The comparison is exact, so e must be written with these same
  // digits; std::exp(-20) could differ in the last bits.
  const Case cases[] = {{1, 0, 0, 1e-20, 1},
                        {2, 0, 5, std::pow(2.7182818285, -20), 5},
                        {0, 0, 0, 0, 0},
                        {0, 9, 3, 3, 9},
                        {1, 10, 0, 1, 10}};
  for (const Case& c : cases) {
    CTavlinAxis axis;
    axis.Scaling = c.scaling;
    axis.Min = c.min;
    axis.Max = c.max;
    // Zeros are replaced before the ends are swapped. In the last case 10 to 0 first becomes 10 to
    // 1 and then 1 to 10; swapping first would give 1e-20 to 10.
    axis.NormalizeRange();
    EXPECT_EQ(axis.Min, c.expectedMin) << c.scaling << " " << c.min << " " << c.max;
    EXPECT_EQ(axis.Max, c.expectedMax);
  }
}

TEST(Axis, BlockRoundTripKeepsEveryMemberBoundRangeIncluded) {
  PlotArchives archives;
  CTavlinAxis axis;
  axis.SetDefaults(kTimeAxis);
  axis.Min = 1e9;
  // The half second on top of a large time shows whether the text keeps enough digits.
  axis.Max = 1e9 + 3600.5;
  axis.AutoMin = -1;
  axis.AutoMax = 2;
  axis.BoundRange = 1;
  axis.DateFormat = "DOY %doy\n%year";
  axis.AnnotateColor = 0x102030;
  axis.Tick.NumMinor = 7;
  axis.Grid.ShowX = 1;
  axis.Grid.Horizontal = 0;
  const std::string written = archives.Written([&](CArchive& ar) { axis.SerializeTags(ar, "Y", kTagFormatVersion); });
  // The line break is written as a backslash and an n, because a value has to stay on its own
  // line.
  EXPECT_NE(written.find("DateFormat = DOY %doy\\n%year\r\n"), std::string::npos);
  EXPECT_NE(written.find("BoundRange = 1\r\n"), std::string::npos);
  CTavlinAxis read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTags(in, "Y", kTagFormatVersion);
  EXPECT_TRUE(archives.prompts.texts().empty());
  EXPECT_EQ(in.BytesLeft(), 0);
  EXPECT_EQ(read.BoundRange, 1);
  EXPECT_EQ(read.DateFormat, "DOY %doy\n%year");
  EXPECT_EQ(read.Tick.NumMinor, 7);
  EXPECT_EQ(read.Grid.Horizontal, 0);
  // Writing the axis again compares every written member at once, including those not checked
  // singly above.
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTags(ar, "Y", kTagFormatVersion); }), written);
}

TEST(Axis, ReadingSwapsAndReportsUnknownKeys) {
  PlotArchives archives;
  CTavlinAxis axis;
  CArchive in = archives.Loading("Min = 50\r\nMax = 5\r\nTicks = 3\r\n</AxisX>\r\nleft over\r\n");
  axis.SerializeTags(in, "X", kTagFormatVersion);
  EXPECT_EQ(axis.Min, 5);
  EXPECT_EQ(axis.Max, 50);
  EXPECT_EQ(archives.prompts.texts(),
            std::vector<std::string>{
                "Error in document file at line 4.\nNonsupported attribute: Ticks = 3.\nIncomplete read!"});
}

TEST(Axis, ThemeCarriesAnnotationColourAndGridStyle) {
  PlotArchives archives;
  CTavlinAxis axis;
  // A colour in memory has red in its low byte, while the text puts red first, so 0x0000FF is
  // written as FF0000.
  axis.AnnotateColor = 0x0000FF;
  axis.Grid.ColorY = 0x00FF00;
  axis.Grid.ShowY = 1;
  axis.Min = 3;
  const std::string written = archives.Written([&](CArchive& ar) { axis.SerializeTheme(ar, "Z", kTagFormatVersion); });
  EXPECT_EQ(written,
            "<AxisZ>\r\n   AnnotateColor = FF0000\r\n<Grid>\r\n   ColorX = C0C0C0\r\n   ColorY = 00FF00\r\n"
            "   WidthX = 1\r\n   WidthY = 1\r\n   StyleX = 0\r\n   StyleY = 0\r\n</Grid>\r\n</AxisZ>\r\n");
  CTavlinAxis read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTheme(in, "Z", kTagFormatVersion);
  EXPECT_EQ(read.AnnotateColor, 0x0000FFu);
  EXPECT_EQ(read.Grid.ColorY, 0x00FF00u);
  // ShowY and Min were changed in the source but are no part of a theme, so the reader keeps its
  // defaults.
  EXPECT_EQ(read.Grid.ShowY, 0);
  EXPECT_EQ(read.Min, 0);
  // A tick block inside a theme axis is passed over whole.
  CArchive withTick = archives.Loading("<Tick>\r\nIncMajor = 3\r\n</Tick>\r\nAnnotateColor = 00FF00\r\n</AxisZ>\r\n");
  read.SerializeTheme(withTick, "Z", kTagFormatVersion);
  // The tick step stays at its default of 10, and the colour after the skipped block is still
  // read.
  EXPECT_EQ(read.Tick.IncMajor, 10);
  EXPECT_EQ(read.AnnotateColor, 0x00FF00u);
  EXPECT_TRUE(archives.prompts.texts().empty());
}

// Builds the bytes of an axis record as format version v lays them out. The order of the calls is
// the layout itself, and each condition marks a member that is present only from some version on.
LegacyBytes AxisRecord(double v, bool withShowDate) {
  LegacyBytes b;
  b.Int(1).Int(0);
  if (withShowDate) b.Int(0);
  // Min and Max are stored in the wrong order on purpose, so that the reader has to swap them.
  b.Double(200).Double(100).Double(25);
  if (v >= 2.88) b.Int(0);
  b.Double(5);
  if (v > 2.0) b.Int(0).Text("%year");
  b.Int(0).Int(0).Int(1).Int(1).Double(20).Double(4).Int(6).Int(2);  // tick
  if (v > 2.61) b.Int(3).Int(2);
  b.Int(2).Int(1).Int(0).Double(100);
  b.Int(1).Int(0).Int(0x0000FF).Int(0xFF0000).Int(2).Int(1).Int(3).Int(0);  // grid
  b.Int(27).Int(0).Int(1).Int(3).Double(50);
  if (v >= 2.11) b.Int(1);
  if (v >= 3.08) b.Double(0.1);
  return b;
}

TEST(Axis, OlderBinaryRecords) {
  PlotArchives archives;
  // The versions lie on both sides of each bound in AxisRecord. Some bounds are strict and others
  // are not: 2.0 has no date format yet, while 2.88 already has its extra number.
  for (double v : {2.0, 2.01, 2.10, 2.11, 2.5, 2.61, 2.62, 2.87, 2.88, 2.9, 3.07, 3.08}) {
    for (bool showDate : {true, false}) {
      const std::string bytes = AxisRecord(v, showDate).str();
      CArchive ar = archives.Loading(bytes);
      CTavlinAxis axis;
      ASSERT_TRUE(axis.SerializeLegacy(ar, v, showDate)) << v;
      // No bytes may remain; a member read or skipped at the wrong version would shift everything
      // after it.
      EXPECT_EQ(ar.BytesLeft(), 0) << v;
      EXPECT_EQ(axis.Min, 100) << v;  // swapped into order
      EXPECT_EQ(axis.Max, 200) << v;
      EXPECT_EQ(axis.ShowDate, showDate ? 0 : 1);
      // Where a record lacks a member, the default must survive. The stored values differ from the
      // defaults, so the two cases can be told apart.
      EXPECT_EQ(axis.AnnotateFirst, v >= 2.88 ? 0 : 1) << v;
      EXPECT_EQ(axis.DateFormat, v > 2.0 ? "%year" : CTavlinAxis().DateFormat) << v;
      EXPECT_EQ(axis.Tick.NumMajor, v > 2.61 ? 3 : 4) << v;
      EXPECT_EQ(axis.Tick.FirstTick, 100) << v;
      EXPECT_EQ(axis.Grid.ColorY, 0xFF0000u) << v;
      EXPECT_EQ(axis.AnnotateStyle, 27) << v;
      // This one is an exception: a new axis starts with 1, yet a record without the member leaves
      // 0.
      EXPECT_EQ(axis.RangeChanged, v >= 2.11 ? 1 : 0) << v;
      EXPECT_EQ(axis.RangeMargin, v >= 3.08 ? 0.1 : 0.05) << v;
    }
  }
  const std::string bytes = AxisRecord(3.08, true).str();
  // Without its last byte the final number, the range margin, is incomplete, and the reader must
  // return false. The view points into bytes, which therefore has to outlive the archive.
  CArchive shortAr = archives.Loading(std::string_view(bytes).substr(0, bytes.size() - 1));
  CTavlinAxis axis;
  EXPECT_FALSE(axis.SerializeLegacy(shortAr, 3.08, true));
}

TEST(Axis, CopiesAndStyle) {
  CTavlinAxis source;
  source.Min = -4;
  source.AnnotationOn = 0;
  source.AnnotateColor = 0x111111;
  source.Grid.WidthX = 3;
  source.Grid.ShowX = 1;
  CTavlinAxis copy;
  // Without the flag the range is copied but the annotation switch keeps its own value.
  copy.CopyAxis(&source, false);
  EXPECT_EQ(copy.Min, -4);
  EXPECT_EQ(copy.AnnotationOn, 1);
  copy.CopyAxis(&source, true);
  EXPECT_EQ(copy.AnnotationOn, 0);
  CTavlinAxis styled;
  styled.CopyStyle(&source);
  EXPECT_EQ(styled.AnnotateColor, 0x111111u);
  EXPECT_EQ(styled.Grid.WidthX, 3);
  // A style carries colours and line widths, but neither the visibility of the grid nor the range.
  EXPECT_EQ(styled.Grid.ShowX, 0);
  EXPECT_EQ(styled.Min, 0);
  // A null source must be accepted; returning normally is the whole check.
  styled.CopyStyle(nullptr);
}

}  // namespace
}  // namespace tavlin
