// Spectra cells drawn into the recording context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plot/draw/color_tables.h"
#include "plot/draw/plot_text.h"
#include "plot/tavlin_page.h"
#include "tests/plot/draw/drawn_texts.h"
#include "tests/plot/plot_test_support.h"

namespace tavlin {
namespace {

std::vector<std::string> FillRects(const std::string& pageText) { return test::TraceCallsOf(pageText, "FillRect"); }

std::string Fill(int left, int top, int right, int bottom, int index) {
  return format_text("FillRect %d,%d %d,%d style=0 color=0x%06X", left, top, right, bottom,
                     BuildColorTable(0)[static_cast<size_t>(index)]);
}

// A page of one spectra panel: frame and axes are 1 unit per device unit (X 0..100 over
// 100 units, Y 0..10 over 100 units); two bins with upper edges 5 and 10.
std::string SpectraPage(const std::vector<double>& times, const std::vector<double>& cells, int dataScale,
                        double minVal, double maxVal) {
  return test::DataBlock(test::FieldBlock("t", times, 0) + test::FieldBlock("e", {5, 10}) +
                         test::FieldBlock("z", cells, 1, 2)) +
         "<Page>\n<Panel>\n   FrameRect = [0, 0, 100, 100]\n   BoundsRect = [0, 0, 100, 100]\n"
         "<AxisX>\n   Min = 0\n   Max = 100\n   Autorange = 2\n</AxisX>\n"
         "<AxisY>\n   Min = 0\n   Max = 10\n   Autorange = 2\n</AxisY>\n"
         "<Trace>\n   DataNameX = t\n   DataNameY = e\n   DataNameZ = z\n   PlotStyle = 1\n   DataScale = " +
         std::to_string(dataScale) + "\n   MinVal = " + format_text("%g", minVal) +
         "\n   MaxVal = " + format_text("%g", maxVal) +
         "\n   ColorTableID = 0\n   ColorBarPlace = -1\n</Trace>\n</Panel>\n</Page>\n";
}

// A record outside the X range at -50, then records at 10, 20 and 40; a logarithmic colour
// scale from 1 to 100.
TEST(Spectra, CellsColumnsAndColours) {
  const std::string page = SpectraPage({-50, 10, 20, 40}, {50, 50, -3, 100, 10, 1e99, 1, 0}, 1, 1, 100);
  const std::vector<std::string> expected = {
      // -3 and 0 have no logarithm and the undefined value no colour: their cells stay blank.
      Fill(0, 0, 15, 50, 255), Fill(15, 50, 30, 100, 127),
      Fill(30, 50, 50, 100, 0),  // the last record is as wide as the step before it
  };
  EXPECT_EQ(FillRects(page), expected);
}

// Records every 2 units with a gap from 26 to 60: the cells on either side of the gap and
// at the ends reach one unit (half a step) towards it, no further.
TEST(Spectra, CellsDoNotStretchAcrossGaps) {
  const std::string page = SpectraPage({20, 22, 24, 26, 60, 62, 64}, std::vector<double>(14, 10), 1, 1, 100);
  const std::vector<std::string> expected = {
      Fill(19, 50, 21, 100, 127), Fill(19, 0, 21, 50, 127), Fill(21, 50, 23, 100, 127), Fill(21, 0, 23, 50, 127),
      Fill(23, 50, 25, 100, 127), Fill(23, 0, 25, 50, 127), Fill(25, 50, 27, 100, 127), Fill(25, 0, 27, 50, 127),
      Fill(59, 50, 61, 100, 127), Fill(59, 0, 61, 50, 127), Fill(61, 50, 63, 100, 127), Fill(61, 0, 63, 50, 127),
      Fill(63, 50, 65, 100, 127), Fill(63, 0, 65, 50, 127),
  };
  EXPECT_EQ(FillRects(page), expected);
}

// A trace whose colour range is empty (0 to 0, as the wave outputs of the spectral command
// come) is coloured over the range of its cells, lowest to highest, not in one colour.
TEST(Spectra, AnEmptyColourRangeTakesTheRangeOfTheCells) {
  const std::string page = SpectraPage({10, 20}, {0.2, 0.6, 1.0, 1e99}, 0, 0, 0);
  const std::vector<std::string> expected = {
      Fill(5, 50, 15, 100, 0),
      Fill(5, 0, 15, 50, 127),
      Fill(15, 50, 25, 100, 255),
  };
  EXPECT_EQ(FillRects(page), expected);
}

// Cells that all hold one value, with an empty colour range: a range around that value, the
// cells in its middle colour (a range of v to v would give them the lowest), linear or
// logarithmic.
TEST(Spectra, CellsOfOneValueTakeTheMiddleOfARangeAroundIt) {
  for (const auto& [value, dataScale] : {std::pair{0.0, 0}, {0.25, 0}, {-4.0, 0}, {3.0, 1}}) {
    SCOPED_TRACE(value);
    const std::string page = SpectraPage({10, 20}, {value, value, value, value}, dataScale, 0, 0);
    const std::vector<std::string> expected = {
        Fill(5, 50, 15, 100, 127),
        Fill(5, 0, 15, 50, 127),
        Fill(15, 50, 25, 100, 127),
        Fill(15, 0, 25, 50, 127),
    };
    EXPECT_EQ(FillRects(page), expected);
  }
}

// A spectra panel with a colour bar at `place` (3 right, 0 above), its frame 100 units
// tall, drawn on a page whose right edge is `pageRight`: the texts of the bar and the bar.
struct DrawnBar {
  Rect frame, bounds, bar;
  std::vector<test::DrawnText> texts;
};
DrawnBar DrawBar(int dataScale, double minVal, double maxVal, const std::string& title, int pageRight, int place = 3,
                 const std::string& zUnits = "") {
  const std::string text =
      test::DataBlock(test::FieldBlock("t", {10, 20}, 0) + test::FieldBlock("e", {5, 10}) +
                      test::FieldBlock("z", {1, 2, 3, 4}, 1, 2)) +
      "<Page>\n<Panel>\n   FrameRect = [20, 100, 120, 200]\n   BoundsRect = [0, 90, 200, 210]\n"
      "<AxisX>\n   Min = 0\n   Max = 100\n   Autorange = 2\n</AxisX>\n"
      "<AxisY>\n   Min = 0\n   Max = 10\n   Autorange = 2\n</AxisY>\n"
      "<Trace>\n   DataNameX = t\n   DataNameY = e\n   DataNameZ = z\n   PlotStyle = 1\n   DataScale = " +
      std::to_string(dataScale) + "\n   MinVal = " + format_text("%.17g", minVal) +
      "\n   MaxVal = " + format_text("%.17g", maxVal) + "\n   BarAnnotateStyle = 28\n   BarLabel = " + title +
      "\n   ColorBarPlace = " + std::to_string(place) + "\n</Trace>\n</Panel>\n</Page>\n";
  pagefile::LoadedPage loaded(text, {pageRight, 300});
  EXPECT_TRUE(loaded.read);
  loaded.data.FindField("z")->Units = zUnits;
  CTavlinPanel& panel = *loaded.page.Panels[0];
  panel.PageRect = {0, 0, pageRight, 300};
  RecordingDC dc(DeviceCaps{});
  panel.DrawTraces(dc, loaded.data, loaded.page.Options, {pageRight, 300});
  return {panel.FrameRect, panel.BoundsRect, panel.ColorBarRect, test::JoinedTexts(test::DrawnTexts(dc.Text()))};
}

// Stacked spectra panels (power above amplitude, no time labels between them) each keep
// their bar, its labels and its title within their own frame's height, beside the frame,
// none over another or over the bar. Labels state the ends in few digits: a decade as the
// base raised to its exponent, half decades in exponent form; a title too long for the
// room beside the frame runs onto more lines at the labels' size, never past the page's
// edge.
TEST(Spectra, ColourBarTextsKeepToTheirPanelAndClearOfEachOther) {
  const double halfDecade = std::sqrt(10.0);
  struct Case {
    int dataScale;
    double low, high;
    std::string title;
    int pageRight;
    std::vector<std::string> labels;  // low, high (a decade as its base and its exponent)
  };
  const Case cases[] = {
      {1, 1e-3, 10, "Power(BR)", 400, {"10", "-3", "10", "1"}},
      {1, halfDecade * 1e-4, halfDecade, "Amplitude(BR)", 400, {"3.16e-04", "3.16e+00"}},
      {0, 0, 1, "Coherence", 400, {"0.000", "1.000"}},
      {1, 1e-3, 10, "A title much longer than the room beside the frame", 260, {"10", "-3", "10", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const DrawnBar drawn = DrawBar(c.dataScale, c.low, c.high, c.title, c.pageRight);
    ASSERT_FALSE(drawn.bar.IsEmpty());
    ASSERT_GT(drawn.texts.size(), c.labels.size());
    const size_t titleLines = drawn.texts.size() - c.labels.size();  // the title comes first
    std::string title;
    std::vector<std::string> labels;
    for (size_t i = 0; i < drawn.texts.size(); ++i) {
      const test::DrawnText& t = drawn.texts[i];
      SCOPED_TRACE(t.text);
      if (i < titleLines) title += (i > 0 ? " " : "") + t.text;
      if (i >= titleLines) labels.push_back(t.text);
      EXPECT_EQ(t.height, drawn.texts.back().height);
      EXPECT_GE(t.box.top, drawn.frame.top);
      EXPECT_LE(t.box.bottom, drawn.frame.bottom);
      EXPECT_GE(t.box.left, drawn.frame.right);
      EXPECT_LE(t.box.right, c.pageRight);
      EXPECT_FALSE(t.box.Intersects(drawn.bar));
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(t.box.Intersects(drawn.texts[j].box)) << drawn.texts[j].text;
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(titleLines > 1, c.pageRight < 400);
  }
  // Above the frame the decades' raised exponents stay within the room over the bar too.
  const DrawnBar above = DrawBar(1, 1e-3, 10, "Power(BR)", 400, 0);
  ASSERT_FALSE(above.bar.IsEmpty());
  for (const test::DrawnText& t : above.texts) {
    SCOPED_TRACE(t.text);
    EXPECT_GE(t.box.top, above.bounds.top);
    EXPECT_LE(t.box.bottom, above.bar.top);
  }
}

// The bar of a trace titled with its Z field's name (as a new trace is) says what the
// colours measure: the title carries the field's units, their exponents raised where the
// file writes them in its own codes (a HOPE file's "s!E-1!Ncm!E-2!N"). A title the user
// wrote stands as written, and a field without units adds nothing.
TEST(Spectra, AColourBarNamedAfterItsFieldStatesItsUnits) {
  struct Case {
    std::string title, units, shown;
    std::vector<std::string> raised;
  };
  const Case cases[] = {{"z", "keV", "z[keV]", {}},
                        {"Flux", "keV", "Flux", {}},
                        {"z", "", "z", {}},
                        {"z", "s!E-1!Ncm!E-2!N", "z[s-1cm-2]", {"-1", "-2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const DrawnBar drawn = DrawBar(0, 0, 1, c.title, 400, 3, c.units);
    ASSERT_GT(drawn.texts.size(), 2u);
    std::string shown;
    std::vector<std::string> raised;
    for (size_t i = 0; i + 2 < drawn.texts.size(); ++i) {  // the title before the two end labels
      shown += drawn.texts[i].text;
      if (drawn.texts[i].at.y < drawn.texts[0].at.y) raised.push_back(drawn.texts[i].text);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(raised, c.raised);
  }
}

}  // namespace
}  // namespace tavlin
