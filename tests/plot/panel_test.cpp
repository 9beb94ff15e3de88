/*
 * Checks a CTavlinPanel with its axes, traces and markers: defaults, styles given to new traces,
 * texts built from the traces, marker handling, copying and the stored forms. Fill sets up a
 * varied panel for the copy, document and theme tests, and PanelRecord builds the binary layout of
 * a given version. Text is written, read into a fresh panel and written again, with the prompts
 * showing whether reading went without complaint. The binary test follows the record through its
 * versions and then cuts it short.
 */
#include <gtest/gtest.h>

#include "data/tavlin_data.h"
#include "plot/tavlin_panel.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/legacy_bytes.h"

namespace tavlin {
namespace {

using test::AfterStartTag;
using test::LegacyBytes;
using test::PlotArchives;

TEST(Panel, Defaults) {
  COptions settings;
  settings.DefaultPanelThickness = 1.5;
  settings.DefaultXLabelMargin = 12;
  settings.DefaultYLabelMargin = 33;
  const CTavlinPanel panel(settings);
  EXPECT_EQ(panel.ID, -1);
  EXPECT_EQ(panel.Row, 0);
  EXPECT_EQ(panel.RowSpan, 1);
  EXPECT_EQ(panel.Clip, 3);
  EXPECT_EQ(panel.ShowFrameLeft, 1);
  // No overlay; the panel then stands at its own row and column.
  EXPECT_EQ(panel.OverlayOnPanel, -1);
  EXPECT_EQ(panel.FixedWidth, 150);
  EXPECT_EQ(panel.FixedHeight, 50);
  EXPECT_EQ(panel.FixedTop, 40);
  EXPECT_EQ(panel.LabelOrientationY, 900);
  EXPECT_EQ(panel.Background, 0xFFFFFFu);
  EXPECT_EQ(panel.FrameColor, 0u);
  EXPECT_EQ(panel.AutoLabelY, 1);
  EXPECT_EQ(panel.PanelThickness, 1.5);
  EXPECT_EQ(panel.LabelMarginX, 12);
  EXPECT_EQ(panel.LabelMarginY, 33);
  EXPECT_EQ(panel.XAxis.AnnotateStyle, 4);  // time axis
  EXPECT_EQ(panel.XAxis.Autorange, 2);
  EXPECT_EQ(panel.YAxis.AnnotateStyle, 25);
  EXPECT_EQ(panel.ZAxis.AnnotateStyle, 17);
  EXPECT_EQ(panel.ColorTables[5][128], 0x7F7F7Fu);
}

TEST(Panel, AddedTracesTakeFieldsAndTheNextStyle) {
  CTavlinPanel panel;
  CTavlinField time, flux;
  time.Name = "1:Time";
  time.Units = "s";
  time.Type = 0;
  flux.Name = "1:Flux";
  flux.Units = "cm^-2";
  // Fields may be null. A missing one leaves its name empty, while the Z field also supplies the
  // colour bar label.
  CTavlinTrace* first = panel.AddTraceByFields(&time, nullptr, &flux, nullptr);
  EXPECT_EQ(first->TraceStyle, 0);
  EXPECT_EQ(first->DataNameX, "1:Time");
  EXPECT_EQ(first->DataTypeX, 0);
  EXPECT_EQ(first->DataUnitsZ, "cm^-2");
  EXPECT_EQ(first->BarLabel, "1:Flux");
  EXPECT_EQ(first->DataNameY, "");
  // The next style follows from the last trace's style, not from the number of traces. After 11 it
  // wraps to 0, where counting would have given 1.
  panel.Traces.back()->SetStyleIndex(11);
  CTavlinTrace* next = panel.AddTraceByNames("t", "y", "", "");
  EXPECT_EQ(next->TraceStyle, 0);
  EXPECT_EQ(panel.AddTraceByNames("t", "y2", "z", "")->TraceColor, 0x0000FFu);
  EXPECT_EQ(panel.Traces.size(), 3u);
}

// Adds a trace without Z data. The panel owns it, and the pointer is returned so that a test can
// set its colour.
CTavlinTrace* AddLine(CTavlinPanel& panel, std::string_view x, std::string_view y, std::string_view units = "") {
  CTavlinTrace* trace = panel.AddTraceByNames(x, y, "", "");
  trace->DataUnitsY = units;
  return trace;
}

TEST(Panel, TextsFromTraces) {
  CTavlinPanel panel;
  panel.ID = 3;
  panel.Row = 2;
  panel.Column = 1;
  EXPECT_EQ(panel.DescribePanel(), "Panel 3 (2, 1)");
  panel.OverlayOnPanel = 1;
  // The panel it lies on replaces the row and column in the text.
  EXPECT_EQ(panel.DescribePanel(), "Panel 3 (Overlay on Panel 1)");

  CTavlinPanel one;
  AddLine(one, "t", "Bx", "nT");
  // A single trace gets no colour code.
  EXPECT_EQ(one.BuildYLabelText(true), "Bx[nT]");
  EXPECT_EQ(one.BuildYLabelText(false), "Bx");

  CTavlinPanel two;
  AddLine(two, "t", "Bx", "nT")->TraceColor = 0x0000FF;
  AddLine(two, "t", "By")->TraceColor = 0xFF0000;
  // With several traces each name is led by the code of its trace's colour, here r for 0x0000FF
  // and b for 0xFF0000, as a COLORREF has red in the low byte. By has no units and so gets no
  // brackets.
  EXPECT_EQ(two.BuildYLabelText(true), "\\crBx[nT], \\cbBy");
  // This colour has no code, so Bz appears without one below. Bt keeps the colour that its style
  // gave it.
  AddLine(two, "u", "Bz")->TraceColor = 0x010101;
  AddLine(two, "t", "Bt");
  EXPECT_EQ(two.BuildYLabelText(false), "\\crBx, \\cbBy, Bz, \\cbBt");
  // The X name t is used by three traces but listed once.
  EXPECT_EQ(two.XDataNames(), "t, u");
  EXPECT_EQ(two.YDataNames(), "Bx, By, Bz, Bt");
  two.AddTraceByNames("t", "f", "Flux", "")->PlotStyle = 1;
  two.AddTraceByNames("t", "q", "", "")->PlotStyle = 2;
  // Line traces are grouped by X name, in order of first use, so Bt joins Bx and By ahead of Bz.
  // The trace with plot style 1 goes by its Z name, and the one with style 2 and no Z name adds
  // nothing.
  EXPECT_EQ(two.PanelTitle(), "Bx, By, Bt vs. t; Bz vs. u; Flux");
  EXPECT_EQ(CTavlinPanel().PanelTitle(), "");
}

TEST(Panel, Markers) {
  CTavlinPanel panel;
  panel.XAxis.Min = 100;
  panel.XAxis.Max = 200;
  // The panel owns the marker. The pointer stays valid while the list grows, because the list
  // holds pointers and not the markers themselves.
  const auto add = [&](double start, double end) {
    panel.Markers.push_back(std::make_unique<CTavlinMarker>());
    panel.Markers.back()->Start = start;
    panel.Markers.back()->End = end;
    return panel.Markers.back().get();
  };
  CTavlinMarker* inside = add(150, 160);
  CTavlinMarker* spanning = add(50, 250);
  CTavlinMarker* before = add(10, 99);
  CTavlinMarker* touching = add(200, 300);
  EXPECT_TRUE(panel.IsMarkerInXRange(inside));
  // Neither end lies within 100 to 200, yet the marker covers the range, so testing the ends alone
  // would miss it.
  EXPECT_TRUE(panel.IsMarkerInXRange(spanning));
  EXPECT_FALSE(panel.IsMarkerInXRange(before));
  // The limits belong to the range: a marker starting exactly at the maximum counts.
  EXPECT_TRUE(panel.IsMarkerInXRange(touching));
  // Both ends must agree within the tolerance, here 1. The marker from 150 to 160 matches 151 to
  // 159 exactly at that limit, while 152 is 2 away and fails.
  EXPECT_EQ(panel.FindMarkerByRange(151, 159, 1), inside);
  EXPECT_EQ(panel.FindMarkerByRange(152, 159, 1), nullptr);

  ScriptedPrompter prompts;
  const CTavlinMarker stranger;
  // Markers are found by identity. An unknown one raises a prompt and leaves the list as it was.
  panel.DeleteMarker(&stranger, prompts);
  EXPECT_EQ(panel.Markers.size(), 4u);
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Cannot find specified marker"});
  // Frees the marker, so spanning must not be used afterwards. The later markers move up by one.
  panel.DeleteMarker(spanning, prompts);
  ASSERT_EQ(panel.Markers.size(), 3u);
  EXPECT_EQ(panel.Markers[1].get(), before);
  panel.DeleteAllMarkers();
  EXPECT_TRUE(panel.Markers.empty());
}

TEST(Panel, AutoAnnotationStyleBySpan) {
  CTavlinPanel panel;
  struct Case {
    double span;
    int dataType, style;
  };
  // Each limit still belongs to the finer style: 3600 gives 36 and 3601 gives 4.
  const Case cases[] = {{1, 0, 41}, {60, 0, 39}, {3600, 0, 36}, {3601, 0, 4}, {0.5, 1, 27}};
  for (const Case& c : cases) {
    // Only the distance between the limits is varied, the minimum stays as it is.
    panel.XAxis.Max = panel.XAxis.Min + c.span;
    EXPECT_EQ(panel.AutoAnnotationStyle(0, c.dataType), c.style) << c.span;
  }
}

TEST(Panel, IntervalToSeconds) {
  CTavlinField time;
  // The records are unevenly spaced, so counting records gives another result than counting
  // seconds.
  time.AdoptValues(std::unique_ptr<double[]>(new double[4]{100, 104, 110, 130}), 4);
  time.DataPoints = 4;
  struct Case {
    int64_t reference;
    double amount;
    int unit;
    double seconds;
  };
  // Units 2 and 3 are hours and days, so 1.5 hours is 5400. Unit 4 counts records: two on from the
  // first is 110 - 100 = 10. Nine on from the second stops at the last record, 130 - 104 = 26, and
  // five back from the third stops at the first, 100 - 110 = -10. A reference outside the data
  // gives 0.
  const Case cases[] = {{0, 1.5, 2, 5400}, {0, 2, 3, 172800}, {0, 2, 4, 10},
                        {1, 9, 4, 26},     {7, 1, 4, 0},      {2, -5, 4, -10}};
  for (const Case& c : cases) {
    EXPECT_EQ(CTavlinPanel::IntervalToSeconds(&time, c.reference, c.amount, c.unit), c.seconds)
        << c.reference << " " << c.amount << " " << c.unit;
  }
  EXPECT_EQ(CTavlinPanel::IntervalToSeconds(nullptr, 0, 3, 4), 0);
}

// A panel with something in every part, for the copy and block tests.
void Fill(CTavlinPanel& panel) {
  panel.ID = 4;
  panel.Row = 2;
  panel.Column = 3;
  panel.Title = "Title \\b with markup";
  panel.AllowSubset = 1;
  panel.FrameRect = Rect{10, 20, 300, 200};
  panel.BoundsRect = Rect{0, 5, 310, 230};
  panel.ColorBarRect = Rect{1, 2, 3, 4};
  panel.Clip = 1;
  panel.ShowFrameRight = 0;
  panel.GraphType = 2;
  panel.Background = 0xC9FDFF;
  panel.FrameColor = 0x808080;
  panel.LabelColor = 0x0000FF;
  panel.PanelThickness = 2.25;
  panel.LabelTextY = "\\crB\\dx\\n[nT]";
  panel.LabelTextX = "Time";
  panel.LabelMarginY = 44;
  panel.EqualScaling = 1;
  panel.Delta = 6;
  panel.RelativeScale = 0.75;
  panel.LockedYRange = 1;
  panel.UseFixedHeight = 1;
  panel.FixedHeight = 77;
  panel.OverlayOnPanel = 2;
  panel.PanelShift = 1;
  panel.RangeShift = 5;
  panel.YAxis.Min = -5;
  panel.YAxis.Scaling = 1;
  panel.ZAxis.Grid.ShowY = 1;
  CTavlinTrace* trace = panel.AddTraceByNames("1:Time", "1:Bx", "", "");
  trace->AddThreshold()->Value = 3;
  panel.AddTraceByNames("1:Time", "1:By", "", "")->PlotStyle = 2;
  panel.Markers.push_back(std::make_unique<CTavlinMarker>());
  panel.Markers.back()->Label = "M1";
  panel.Markers.back()->Start = 1e9;
}

TEST(Panel, BlockRoundTripKeepsEverythingButTheColourBarRectangle) {
  PlotArchives archives;
  CTavlinPanel panel;
  Fill(panel);
  const std::string written = archives.Written([&](CArchive& ar) { panel.SerializeTags(ar, kTagFormatVersion); });
  EXPECT_EQ(written.find("ColorBarRect"), std::string::npos);
  // The label is stored with its markup as typed. The backslash and n must not become a line
  // break, which would split the value over two lines.
  EXPECT_NE(written.find("   LabelTextY = \\crB\\dx\\n[nT]\r\n"), std::string::npos);
  CTavlinPanel read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTags(in, kTagFormatVersion);
  EXPECT_TRUE(archives.prompts.texts().empty());
  EXPECT_EQ(in.BytesLeft(), 0);
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTags(ar, kTagFormatVersion); }), written);
  // Fill does not touch this flag, which starts at 1. Reading the stored panel turns it off.
  EXPECT_EQ(read.AutoLabelY, 0);
  EXPECT_EQ(read.ColorBarRect, Rect());
  EXPECT_EQ(read.LabelTextY, panel.LabelTextY);
  EXPECT_EQ(read.Title, panel.Title);
  EXPECT_EQ(read.FrameRect, panel.FrameRect);
  ASSERT_EQ(read.Traces.size(), 2u);
  EXPECT_EQ(read.Traces[0]->Thresholds.size(), 1u);
  EXPECT_EQ(read.Traces[1]->TraceStyle, 1);
  EXPECT_EQ(read.Markers.size(), 1u);
  EXPECT_EQ(read.YAxis.Min, -5);
}

TEST(Panel, ReadingDropsTracesWithoutFieldsAndStopsAtStrayTags) {
  PlotArchives archives;
  CTavlinPanel panel;
  CArchive in = archives.Loading(
      "ColorBarRect = [1, 2, 3, 4]\r\n<Trace>\r\nDataNameZ = z\r\n</Trace>\r\n<Trace>\r\nDataNameY = y\r\n</Trace>\r\n"
      "<Legend>\r\nRow = 9\r\n</Panel>\r\n");
  panel.SerializeTags(in, kTagFormatVersion);
  // The text gives top, left, bottom, right, but Rect starts with left. The key is still read,
  // although it is no longer written.
  EXPECT_EQ(panel.ColorBarRect, (Rect{2, 1, 4, 3}));
  // The first trace names neither an X nor a Y field and is dropped.
  ASSERT_EQ(panel.Traces.size(), 1u);
  EXPECT_EQ(panel.Traces[0]->DataNameY, "y");
  // The dropped trace uses up no style, so the kept one starts at 0.
  EXPECT_EQ(panel.Traces[0]->TraceStyle, 0);
  // The unknown tag ends the reading of the block, so the Row line after it has no effect.
  EXPECT_EQ(panel.Row, 0);
  EXPECT_EQ(archives.prompts.texts(),
            std::vector<std::string>{"Error in document file at line 9.\nMisplaced tag <Legend>.\nIncomplete read!"});
}

TEST(Panel, CopyPanelAndStyle) {
  CTavlinPanel source;
  Fill(source);
  CTavlinPanel copy;
  copy.Title = "mine";
  copy.AddTraceByNames("a", "b", "", "");
  // The second argument decides whether markers come along: none here, one in the call further
  // down. The panel keeps its own title and subset flag, and its single trace is replaced by the
  // two of the source.
  copy.CopyPanel(&source, false, true);
  EXPECT_EQ(copy.ID, 4);
  EXPECT_EQ(copy.Title, "mine");
  EXPECT_EQ(copy.AllowSubset, 0);
  EXPECT_EQ(copy.LabelTextY, source.LabelTextY);
  EXPECT_EQ(copy.YAxis.Scaling, 1);
  ASSERT_EQ(copy.Traces.size(), 2u);
  EXPECT_EQ(copy.Traces[0]->DataNameY, "1:Bx");
  EXPECT_TRUE(copy.Markers.empty());
  copy.CopyPanel(&source, true, false);
  EXPECT_EQ(copy.Markers.size(), 1u);

  CTavlinPanel styled;
  styled.AddTraceByNames("t", "v", "", "");
  // Background and thickness are taken over, while the label colour, the Z grid, the ID and the
  // trace's data names remain the panel's own.
  styled.CopyStyle(&source);
  EXPECT_EQ(styled.Background, 0xC9FDFFu);
  EXPECT_EQ(styled.PanelThickness, 2.25);
  EXPECT_EQ(styled.LabelColor, 0u);
  EXPECT_EQ(styled.ZAxis.Grid.ShowY, 0);
  EXPECT_EQ(styled.Traces[0]->DataNameY, "v");
  EXPECT_EQ(styled.ID, -1);
}

TEST(Panel, ThemeRoundTrip) {
  PlotArchives archives;
  CTavlinPanel panel;
  Fill(panel);
  const std::string written = archives.Written([&](CArchive& ar) { panel.SerializeTheme(ar, kTagFormatVersion); });
  CTavlinPanel read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTheme(in, kTagFormatVersion);
  EXPECT_TRUE(archives.prompts.texts().empty());
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTheme(ar, kTagFormatVersion); }), written);
  // The theme block does carry the label colour, although CopyStyle does not pass it on.
  EXPECT_EQ(read.LabelColor, 0x0000FFu);
  EXPECT_EQ(read.ID, -1);
  // Traces without field names must survive here, where a document block would drop them. A theme
  // has no names to store.
  ASSERT_EQ(read.Traces.size(), 2u);
  EXPECT_EQ(read.Traces[0]->DataNameY, "");
}

// An older binary panel record at version v with the given trace records.
LegacyBytes PanelRecord(double v, int count, int traceRecords, int named) {
  LegacyBytes b;
  // Four numbers each for the frame and the bounds rectangle.
  b.Int(1).Int(2).Int(3).Int(4).Int(5).Int(6).Int(7).Int(8);
  if (v >= 2.88) b.Int(2);
  b.Int(1).Int(0).Int(1).Int(1).Int(0).Int(static_cast<uint32_t>(count));
  for (int i = 0; i < traceRecords; ++i) {
    b.Int(1).Int(1);
    if (v >= 3.02) b.Int(1);
    b.Text(i < named ? "t" : "").Text(i < named ? "y" + std::to_string(i) : "");
    if (v >= 3.02) b.Text("");
    b.Text("").Int(0).Int(0);
    if (v >= 2.92) {
      b.Double(1);
    } else {
      b.Int(8);
    }
    b.Int(0).Int(0).Int(0).Int(1);
    // From 2.6 on a trace has its own point range, so the panel's pair further down no longer
    // applies to it.
    if (v >= 2.6) b.Int(0).Int(0);
    if (v >= 2.76) b.Double(2);
    if (v >= 2.88) b.Int(0);
    if (v >= 3.0) b.Double(0).Double(1).Int(0).Int(0).Int(0).Int(-1).Double(30).Double(300);
  }
  if (v >= 2.92) {
    b.Double(3);
  } else if (v >= 2.88) {
    // The panel thickness is a whole number from 2.88 and a double from 2.92.
    b.Int(3);
  }
  for (int axis = 0; axis < (v >= 3.02 ? 3 : 2); ++axis) {
    b.Int(1).Int(1);
    // Up to 2.9 the second axis, Y, has one number fewer than X.
    if (axis != 1 || v > 2.9) b.Int(1);
    b.Double(0).Double(10).Double(2);
    if (v >= 2.88) b.Int(1);
    b.Double(0);
    if (v > 2.0) b.Int(1).Text("");
    b.Int(1).Int(1).Int(1).Int(1).Double(2).Double(1).Int(5).Int(3);
    if (v > 2.61) b.Int(4).Int(4);
    b.Int(1).Int(1).Int(1).Double(0);
    b.Int(0).Int(0).Int(0).Int(0).Int(1).Int(1).Int(0).Int(0);
    b.Int(4).Int(0).Int(0).Int(2).Double(20);
    if (v >= 2.11) b.Int(1);
  }
  b.Text("Y label").Text("X label").Int(900).Int(0);
  if (v >= 2.88) b.Int(20).Int(8);
  b.Int(1).Zeros(20).Word(1).Text("dropped");
  // Before 2.6 the traces take their first point, 5, from here. At 2.61 the pair is still stored
  // and must be read past, but the traces keep their own 0.
  if (v <= 2.61) b.Int(5).Int(50);
  b.Int(4);
  if (v > 2.0) b.Double(0.5);
  if (v > 2.1) b.Int(1);
  if (v >= 2.13) b.Int(1).Int(99);
  if (v >= 2.61) b.Int(1).Int(60).Int(2).Int(10);
  b.Int(1).Text("m").Zeros(16).Int(0);
  if (v >= 2.12) b.Int(1);
  b.Int(1).Int(1).Int(1).Int(0).Int(0).Text("").Zeros(4).Int(0).Zeros(16);
  b.Double(1).Double(2);
  if (v >= 2.62) b.Int(0);
  return b;
}

TEST(Panel, OlderBinaryRecords) {
  PlotArchives archives;
  // Shows up as the label margin in versions that store none, where the panel must keep the
  // default from its settings.
  archives.settings.DefaultYLabelMargin = 31;
  struct Case {
    double version;
    int count, records, named;
    size_t kept;
    int firstPoint;
  };
  // Each version at which the record changes, and the one before where it matters.
  const Case cases[] = {{1.0, 2, 16, 3, 2, 5},  {2.0, 2, 16, 3, 2, 5}, {2.1, 2, 16, 3, 2, 5},  {2.13, 2, 16, 3, 2, 5},
                        {2.5, 2, 16, 3, 2, 5},  {2.5, 5, 16, 3, 3, 5}, {2.61, 2, 16, 3, 2, 0}, {2.62, 2, 16, 3, 2, 0},
                        {2.88, 2, 16, 2, 2, 0}, {2.9, 2, 16, 2, 2, 0}, {2.92, 2, 16, 2, 2, 0}, {2.95, 2, 16, 2, 2, 0},
                        {3.0, 2, 2, 1, 2, 0},   {3.02, 2, 2, 1, 2, 0}};
  for (const Case& c : cases) {
    const std::string bytes = PanelRecord(c.version, c.count, c.records, c.named).str();
    CArchive ar = archives.Loading(bytes);
    CTavlinPanel panel(archives.settings);
    ASSERT_TRUE(panel.SerializePanel(ar, c.version)) << c.version;
    // The whole record must be used up. A field read at the wrong version would leave bytes over
    // or run short.
    EXPECT_EQ(ar.BytesLeft(), 0) << c.version;
    ASSERT_EQ(panel.Traces.size(), c.kept) << c.version;
    EXPECT_EQ(panel.FrameRect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(panel.BoundsRect, (Rect{5, 6, 7, 8}));
    EXPECT_EQ(panel.Clip, c.version >= 2.88 ? 2 : 3);
    EXPECT_EQ(panel.PanelThickness, c.version >= 2.88 ? 3 : 1);
    EXPECT_EQ(panel.LabelMarginY, c.version >= 2.88 ? 20 : 31);
    EXPECT_EQ(panel.LabelTextX, "X label");
    EXPECT_EQ(panel.Delta, 4);
    EXPECT_EQ(panel.FixedHeight, c.version >= 2.61 ? 60 : 50);
    EXPECT_EQ(panel.Traces.front()->FirstPoint, c.firstPoint);
    ASSERT_EQ(panel.Markers.size(), 1u);
    EXPECT_EQ(panel.Markers[0]->End, 2);
    // Version 1.0 documents annotate value axes as numbers.
    EXPECT_EQ(panel.XAxis.AnnotateStyle, c.version == 1.0 ? 25 : 4) << c.version;
    EXPECT_EQ(panel.YAxis.AnnotateStyle, c.version == 1.0 ? 25 : 4) << c.version;
    EXPECT_EQ(panel.EqualScaling, c.version < 2.1 ? 0 : 1) << c.version;
    EXPECT_EQ(panel.RelativeScale, c.version > 2.0 ? 0.5 : 1.0) << c.version;
    EXPECT_EQ(panel.LockedYRange, c.version > 2.1 ? 1 : 0) << c.version;
    EXPECT_EQ(panel.FixedWidth, c.version >= 2.13 ? 99 : 150) << c.version;
    EXPECT_EQ(panel.PanelShift, c.version >= 2.61 ? 2 : 0) << c.version;
    // The Z axis record comes from 3.02 on; before it the axis keeps its defaults.
    EXPECT_EQ(panel.ZAxis.Max, c.version >= 3.02 ? 10 : 100) << c.version;
    EXPECT_EQ(panel.ZAxis.AnnotateStyle, c.version >= 3.02 ? 4 : 17) << c.version;
  }
  // Of 16 slots with 3 names and a count of 2, the last two named traces are kept.
  const std::string bytes = PanelRecord(2.5, 2, 16, 3).str();
  CArchive ar = archives.Loading(bytes);
  CTavlinPanel panel;
  ASSERT_TRUE(panel.SerializePanel(ar, 2.5));
  // The names are y0, y1 and y2, so keeping the last two puts y1 first.
  EXPECT_EQ(panel.Traces[0]->DataNameY, "y1");

  // Cuts near the start, in the middle and one byte before the end must all be refused, so a
  // record missing a single byte does not pass.
  for (size_t cut : {size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
    CArchive shortAr = archives.Loading(std::string_view(bytes).substr(0, cut));
    CTavlinPanel damaged;
    EXPECT_FALSE(damaged.SerializePanel(shortAr, 2.5)) << cut;
  }
}

}  // namespace
}  // namespace tavlin
