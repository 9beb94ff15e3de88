// Drawing of pages into the recording context: golden logs of the page files in pages/
// (regenerate with TAVLIN_UPDATE_GOLDEN=1 after checking the pictures with plot_page),
// and the behaviours that a log alone would not make plain.
#include "plot/draw/page_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/recording_dc.h"
#include "plot/draw/draw_support.h"
#include "plot/tavlin_page.h"
#include "tests/plot/draw/drawn_texts.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/test_support.h"
#include "tests/tools/page_file.h"

namespace tavlin {
namespace {

using test::DrawnText;
using test::DrawnTexts;

constexpr Size kDevice{800, 600};

DeviceCaps Caps() {
  DeviceCaps caps;
  caps.horzRes = kDevice.cx;
  caps.vertRes = kDevice.cy;
  return caps;
}

struct LoadedPage : pagefile::LoadedPage {
  explicit LoadedPage(std::string_view text) : pagefile::LoadedPage(text, kDevice) { EXPECT_TRUE(read); }
  std::string Draw() {
    RecordingDC dc(Caps());
    page.DrawPage(dc, data, kDevice);
    return dc.Text();
  }
};

size_t IndexOf(const std::string& log, std::string_view what, size_t from = 0) {
  const size_t at = log.find(what, from);
  EXPECT_NE(at, std::string::npos) << what;
  return at;
}

TEST(PageDraw, GoldenLogs) {
  for (const char* name : {"lines", "time_axes", "highlight", "spectra", "markup", "scales"}) {
    const std::string text = test::ReadFileBytes(test::SourcePath(std::string("tests/plot/pages/") + name + ".txt"));
    LoadedPage loaded(text);
    const std::string log = loaded.Draw();
    const auto golden = test::SourcePath(std::string("tests/plot/golden/") + name + ".log");
    if (std::getenv("TAVLIN_UPDATE_GOLDEN")) test::WriteFileBytes(golden, log);
    EXPECT_EQ(log, test::ReadFileBytes(golden)) << name;
  }
}

// A page of two panels on top of each other, each with a marker and a line trace
// (rectangles are written top, left, bottom, right).
std::string OverlappingPanels() {
  std::string text = test::DataBlock(test::FieldBlock("x", {0, 5, 10}) + test::FieldBlock("y", {1, 3, 2})) + "<Page>\n";
  for (const char* colour : {"FF00FF", "00FF00"}) {
    text += std::string("<Panel>\n   FrameRect = [100, 100, 400, 500]\n   BoundsRect = [50, 50, 450, 550]\n") +
            "   Background = " + colour +
            "\n<AxisX>\n   Min = 0\n   Max = 10\n   Autorange = 2\n   AnnotateStyle = 25\n</AxisX>\n"
            "<Trace>\n   DataNameX = x\n   DataNameY = y\n   TraceColor = " +
            colour + "\n</Trace>\n<Marker>\n   Start = 2\n   End = 4\n   RegionColor = " + colour +
            "\n</Marker>\n</Panel>\n";
  }
  return text + "</Page>\n";
}

TEST(PageDraw, EveryBackgroundBeforeAnyMarkerBeforeAnyTrace) {
  LoadedPage loaded(OverlappingPanels());
  const std::string log = loaded.Draw();
  const size_t secondBackground = IndexOf(log, "SelectBrush style=0 color=0x00FF00");
  const size_t firstMarker =
      IndexOf(log, "SelectBrush style=0 color=0xFF00FF", IndexOf(log, "SelectBrush style=0 color=0xFF00FF") + 1);
  const size_t firstTrace = IndexOf(log, "width=2 color=0xFF00FF");
  EXPECT_LT(secondBackground, firstMarker);
  EXPECT_LT(log.rfind("SelectBrush style=0 color=0x00FF00", firstTrace), firstTrace);
  EXPECT_LT(firstMarker, firstTrace);
}

// A marker title is centred by the text it shows, after its page tokens are expanded.
TEST(PageDraw, MarkerTitleIsCentredByItsExpandedText) {
  auto titleLine = [](const std::string& label) {
    std::string text = OverlappingPanels();
    const std::string marker = "<Marker>\n";
    text.insert(text.find(marker) + marker.size(), "   Label = " + label + "\n");
    const std::string log = LoadedPage(text).Draw();
    // Rich text goes out a character at a time: the title's "S" shows where it starts.
    const size_t at = log.rfind("TextOut", IndexOf(log, "\"S\""));
    return log.substr(at, log.find('\n', at) - at);
  };
  EXPECT_EQ(titleLine("%page Shock"), titleLine("0 Shock"));
}

// 0x000100 is "no colour": such a panel background is not painted; any other colour
// paints the frame with its right and bottom edge lines.
TEST(PageDraw, TransparentBackgroundIsNotPainted) {
  const struct {
    COLORREF background;
    bool painted;
  } cases[] = {{kTransparentColor, false}, {0x000101, true}, {0xFFFFFF, true}};
  for (const auto& c : cases) {
    LoadedPage loaded(OverlappingPanels());
    loaded.page.Panels.resize(1);
    CTavlinPanel& panel = *loaded.page.Panels[0];
    panel.Background = c.background;
    RecordingDC dc(Caps());
    panel.DrawBackground(dc);
    EXPECT_EQ(dc.Text().find("Rectangle 100,100 501,401") != std::string::npos, c.painted) << c.background;
    EXPECT_EQ(dc.Text().empty(), !c.painted);
  }
}

TEST(PageDraw, PanelsOutsideTheClipGetTheirRectanglesButNoDrawing) {
  LoadedPage loaded(OverlappingPanels());
  loaded.page.PageRect = {0, 0, 700, 500};
  for (const auto& panel : loaded.page.Panels) panel->ReadoutRect = {1, 2, 3, 4};
  RecordingDC dc(Caps());
  dc.IntersectClipRect({600, 0, 800, 40});
  dc.Clear();
  loaded.page.DrawPage(dc, loaded.data, kDevice);
  EXPECT_EQ(dc.Text(), "");
  for (const auto& panel : loaded.page.Panels) {
    EXPECT_EQ(panel->PageRect, (Rect{0, 0, 700, 500}));
    EXPECT_TRUE(panel->ReadoutRect.IsEmpty());
  }
}

// Steps from a file that are zero, negative or not numbers draw nothing and end.
TEST(PageDraw, UnusableStepsDrawNoMarks) {
  for (const double step : {0.0, -1.0, std::nan(""), 1e-300}) {
    LoadedPage loaded(OverlappingPanels());
    CTavlinPanel& panel = *loaded.page.Panels[0];
    for (CTavlinAxis* axis : {&panel.XAxis, &panel.YAxis}) {
      axis->Autorange = 2;
      axis->Tick.IncMajor = axis->Tick.IncMinor = axis->Annotate = step;
      axis->Tick.AutoscaleAnnotate = axis->Tick.AutoscaleMajor = axis->Tick.AutoscaleMinor = 0;
      axis->Grid.ShowX = axis->Grid.ShowY = 1;
    }
    RecordingDC dc(Caps());
    panel.DrawAxes(dc, loaded.page.Options, kDevice);
    const std::string log = dc.Text();
    EXPECT_EQ(log.find("TextOut"), std::string::npos) << step;
    size_t lines = 0;
    for (size_t at = log.find("LineTo"); at != std::string::npos; at = log.find("LineTo", at + 1)) ++lines;
    EXPECT_EQ(lines, 4u) << step;  // the frame only
  }
}

// The texts of the TextOut calls of a log, in order.
std::vector<std::string> TextsOut(const std::string& log) {
  std::vector<std::string> texts;
  for (size_t at = log.find("TextOut"); at != std::string::npos; at = log.find("TextOut", at + 1)) {
    const size_t open = log.find('"', at);
    texts.push_back(log.substr(open + 1, log.find('"', open + 1) - open - 1));
  }
  return texts;
}

// Ticks half a unit apart under "f0", and a time range widened to start on the day before
// its first tick: the labels show the halves, and the date line the day of the first tick
// (seconds since 1966 of 2023-01-01 23:00 from Python's datetime).
TEST(PageDraw, LabelsAndDateLineNameWhatTheTicksShow) {
  LoadedPage loaded(OverlappingPanels());
  CTavlinPanel& panel = *loaded.page.Panels[0];
  panel.Traces.front()->DataTypeX = 0;
  const auto steps = [](CTavlinAxis& axis, double min, double max, double step) {
    axis.Min = min, axis.Max = max;
    axis.Tick.IncMajor = axis.Annotate = step;
    axis.FirstAnnotation = 0;
    axis.Tick.AutoscaleAnnotate = 1;
  };
  constexpr double kNewYearsEve11pm = 1798844400.0;
  steps(panel.XAxis, kNewYearsEve11pm, kNewYearsEve11pm + 86400, 6 * 3600);
  panel.XAxis.AnnotateStyle = 4;
  panel.XAxis.ShowDate = 1;
  steps(panel.YAxis, 3.5, 5.5, 0.5);
  panel.YAxis.AnnotateStyle = 25;
  RecordingDC dc(Caps());
  panel.DrawAxes(dc, loaded.page.Options, kDevice);
  const std::vector<std::string> expected = {"DOY: 2", "2023-Jan-2", "00:00", "06:00", "12:00", "18:00",
                                             "3.5",    "4.0",        "4.5",   "5.0",   "5.5"};
  EXPECT_EQ(TextsOut(dc.Text()), expected);
}

// The end labels of a colour bar state its ends: "f0" would write 0 and 1 for 0.25 and
// 0.75, "e2" would write the same text for both ends of a narrow range.
TEST(PageDraw, ColourBarEndsAreLabelledWithTheDigitsThatStateThem) {
  struct Case {
    double low, high;
    int style;
    std::vector<std::string> expected;  // title, low, high of a bar on the right
  };
  const Case cases[] = {{0.25, 0.75, 25, {"flux", "0.25", "0.75"}},
                        {1000, 1001, 17, {"flux", "1.000e+03", "1.001e+03"}},
                        {1, 100, 25, {"flux", "1", "100"}}};
  for (const Case& c : cases) {
    const std::string page =
        test::DataBlock(test::FieldBlock("t", {10, 20}, 0) + test::FieldBlock("e", {5, 10}) +
                        test::FieldBlock("z", {1, 2, 3, 4}, 1, 2)) +
        "<Page>\n<Panel>\n   FrameRect = [20, 20, 120, 120]\n   BoundsRect = [0, 0, 200, 200]\n"
        "<AxisX>\n   Min = 0\n   Max = 100\n   Autorange = 2\n</AxisX>\n"
        "<AxisY>\n   Min = 0\n   Max = 10\n   Autorange = 2\n</AxisY>\n"
        "<Trace>\n   DataNameX = t\n   DataNameY = e\n   DataNameZ = z\n   PlotStyle = 1\n   DataScale = 0\n"
        "   MinVal = " +
        std::to_string(c.low) + "\n   MaxVal = " + std::to_string(c.high) +
        "\n   BarAnnotateStyle = " + std::to_string(c.style) +
        "\n   BarLabel = flux\n   ColorBarPlace = 3\n</Trace>\n</Panel>\n</Page>\n";
    std::string log;
    for (const std::string& call : test::TraceCallsOf(page, "TextOut")) log += call + "\n";
    EXPECT_EQ(TextsOut(log), c.expected) << c.low << " " << c.style;
  }
}

// A panel's upright Y title keeps the size of the tick numbers beside it, the smallest
// text of the panel: a title too long for the frame's height runs onto more lines where
// the room left of the numbers holds them, then leaves out whole names from its end
// ("..."), and a single name too long even so is shortened before its units. Every name
// shown keeps its units; the lines stay within the frame's height, clear of the numbers
// and of each other. The recording context's characters are 11 units wide at the
// title's height of 19; the numbers (-10000.0) reach 92 units left of the frame and the
// title keeps a gap of 4 from them.
TEST(PageDraw, LongYTitlesKeepTheirSizeAndWholeNamesWithUnits) {
  const std::string six = "\\CkBR[nT], \\CrBT[nT], \\CgBN[nT], \\CbABS_B[nT], \\CmV[km/s], \\CcN[N/cm3]";
  struct Case {
    std::string title;
    int frameLeft, frameHeight;
    std::string shown;  // the lines joined, blanks left out
  };
  const Case cases[] = {
      {"Bx[nT]", 200, 150, "Bx[nT]"},
      // 104 units for 5 lines of 27 characters: three lines hold all six names.
      {six, 200, 300, "BR[nT],BT[nT],BN[nT],ABS_B[nT],V[km/s],N[N/cm3]"},
      // 44 units for 2 lines: five names and "..." in the colour of the sixth.
      {six, 140, 300, "BR[nT],BT[nT],BN[nT],ABS_B[nT],V[km/s],..."},
      // 22 characters a line: the name on one, its units on the next.
      {"heliographicLatitude[deg]", 200, 250, "heliographicLatitude[deg]"},
      // One line of 22 characters: the name shortened, its units kept.
      {"heliographicLatitude[deg]", 120, 250, "heliographicLa...[deg]"},
      // 9 units: not one line.
      {"Bx[nT]", 105, 150, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    LoadedPage loaded(OverlappingPanels());
    CTavlinPanel& panel = *loaded.page.Panels[0];
    panel.LabelOrientationY = 900;
    panel.LabelTextY = c.title;
    panel.FrameRect = {c.frameLeft, 100, 500, 100 + c.frameHeight};
    panel.YAxis.Min = -12345, panel.YAxis.Max = 12345;
    panel.YAxis.Annotate = panel.YAxis.Tick.IncMajor = 5000;
    panel.YAxis.AnnotateStyle = 26;  // wide labels: -10000.0
    RecordingDC dc(Caps());
    panel.DrawAxes(dc, loaded.page.Options, kDevice);
    const std::vector<DrawnText> texts = test::JoinedTexts(DrawnTexts(dc.Text()));
    std::string shown;
    int numbersLeft = panel.FrameRect.left, numberHeight = 0;
    for (const DrawnText& t : texts) {
      if (!t.rotated && t.at.x < panel.FrameRect.left) {
        numbersLeft = std::min(numbersLeft, t.box.left);
        numberHeight = t.height;
      }
    }
    for (const DrawnText& t : texts) {
      if (!t.rotated) continue;
      SCOPED_TRACE(t.text);
      shown += t.text;
      EXPECT_EQ(t.height, numberHeight);
      EXPECT_GE(t.box.top, panel.FrameRect.top);
      EXPECT_LE(t.box.bottom, panel.FrameRect.bottom);
      EXPECT_GE(t.box.left, 0);
      EXPECT_LT(t.box.right, numbersLeft);
      for (const DrawnText& other : texts) EXPECT_TRUE(&other == &t || !t.box.Intersects(other.box)) << other.text;
    }
    std::erase(shown, ' ');
    EXPECT_EQ(shown, c.shown);
  }
}

// Labels wider than the room left of a frame near the page's edge are drawn whole from
// the edge, not cut to "00e+05".
TEST(PageDraw, WideYLabelsStartAtThePageEdge) {
  LoadedPage loaded(OverlappingPanels());
  CTavlinPanel& panel = *loaded.page.Panels[0];
  panel.FrameRect = {30, 100, 400, 300};
  panel.YAxis.Min = 100000, panel.YAxis.Max = 500000;
  panel.YAxis.Annotate = panel.YAxis.Tick.IncMajor = 100000;
  panel.YAxis.AnnotateStyle = 17;  // e2
  panel.XAxis.AnnotationOn = 0;
  RecordingDC dc(Caps());
  panel.DrawAxes(dc, loaded.page.Options, kDevice);
  std::vector<std::string> labels;
  for (const DrawnText& t : DrawnTexts(dc.Text())) {
    if (t.rotated) continue;
    EXPECT_GE(t.at.x, 0) << t.text;
    labels.push_back(t.text);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"1.00e+05", "2.00e+05", "3.00e+05", "4.00e+05", "5.00e+05"}));
}

TEST(PageDraw, LogAxisWithoutPositiveMinimumDrawsNoLogLines) {
  LoadedPage loaded(OverlappingPanels());
  CTavlinPanel& panel = *loaded.page.Panels[0];
  panel.YAxis.Scaling = 1;
  panel.YAxis.Min = -5;
  panel.YAxis.Max = 100;
  panel.YAxis.Grid.ShowX = panel.YAxis.Grid.ShowY = 1;
  RecordingDC dc(Caps());
  panel.DrawAxes(dc, loaded.page.Options, kDevice);
  EXPECT_EQ(dc.Text().find("10\\U"), std::string::npos);
  EXPECT_EQ(dc.Text().find("width=1 color=0xC0C0C0"), std::string::npos);
}

// Data far outside the axis range saturate instead of overflowing the device coordinates.
TEST(PageDraw, HugeValuesAreClippedNotOverflowed) {
  LoadedPage loaded(OverlappingPanels());
  CTavlinPanel& panel = *loaded.page.Panels[0];
  panel.YAxis.Min = -1e-20;
  panel.YAxis.Max = 1e-20;
  panel.Clip = 0;  // nothing cut at the top or bottom: the far points are drawn as they map
  RecordingDC dc(Caps());
  panel.DrawTraces(dc, loaded.data, loaded.page.Options, kDevice);
  EXPECT_NE(dc.Text().find("LineTo 300,-268435456"), std::string::npos);
}

// Rectangles, margins, tick lengths and strips of a document at the ends of the int range
// are read bounded and drawn without overflowing (the sanitizers of the test build would
// stop at an overflow).
TEST(PageDraw, ExtremeGeometryFromADocument) {
  std::string text = OverlappingPanels();
  const std::string extreme = "[-2147483648, -2147483648, 2147483647, 2147483647]";
  for (const char* rect : {"[100, 100, 400, 500]", "[50, 50, 450, 550]"}) {
    for (size_t at = text.find(rect); at != std::string::npos; at = text.find(rect, at + 1)) {
      text.replace(at, std::string_view(rect).size(), extreme);
    }
  }
  const std::string extras =
      "   LabelMarginY = 2147483647\n   LabelMarginX = -2147483648\n   Delta = 2147483647\n"
      "   LabelTextY = y\n   LabelTextX = x\n   Title = t\n"
      "<AxisY>\n   Min = 0\n   Max = 5\n   Autorange = 2\n<Tick>\n   Placement = 2\n</Tick>\n</AxisY>\n";
  text.insert(text.find("<AxisX>"), extras);
  text.insert(text.find("   AnnotateStyle = 25\n"), "<Tick>\n   LenMajor = 2147483647\n</Tick>\n");
  LoadedPage loaded(text);
  const CTavlinPanel& panel = *loaded.page.Panels[0];
  const Rect bounded{-kDeviceCoordinateLimit, -kDeviceCoordinateLimit, kDeviceCoordinateLimit, kDeviceCoordinateLimit};
  EXPECT_EQ(panel.FrameRect, bounded);
  EXPECT_EQ(panel.BoundsRect, bounded);
  EXPECT_FALSE(loaded.Draw().empty());
  EXPECT_TRUE(panel.PtInStripBelowFrame({0, kDeviceCoordinateLimit + 1}) == false);
  EXPECT_GE(panel.LeftMarginWidth(1.5, 1, 2147483647), 0);
}

std::string HighlightPage(int crossings) {
  const int records = 2 * crossings + 1;
  std::vector<double> xs(static_cast<size_t>(records)), ys(static_cast<size_t>(records));
  for (int i = 0; i < records; ++i) {
    xs[static_cast<size_t>(i)] = i;
    ys[static_cast<size_t>(i)] = i % 2 ? 9 : 0;
  }
  return test::DataBlock(test::FieldBlock("x", xs) + test::FieldBlock("y", ys)) +
         "<Page>\n<Panel>\n<AxisX>\n   Min = 0\n   Max = " + std::to_string(records) +
         "\n   Autorange = 2\n</AxisX>\n<Trace>\n   DataNameX = x\n   DataNameY = y\n   PlotStyle = 2\n"
         "   SetBackground = 1\n   MarkLine = 0\n<Threshold>\n   Relat = 0\n   Value = 5\n   Color = 123456\n"
         "</Threshold>\n</Trace>\n</Panel>\n</Page>\n";
}

size_t AreasIn(const std::string& log) {
  size_t count = 0;
  for (size_t at = log.find("Rectangle"); at != std::string::npos; at = log.find("Rectangle", at + 1)) ++count;
  return count - 1;  // the frame background
}

// Past 100 areas the drawing holds back and notes it; the question comes after the paint,
// once, and its answer holds for the next paints.
TEST(PageDraw, HighlightLimitIsAskedAfterThePaint) {
  const struct {
    PromptAnswer answer;
    size_t areasAfter;
    bool redraw;
  } cases[] = {{PromptAnswer::Yes, 150, true}, {PromptAnswer::No, 100, false}};
  for (const auto& c : cases) {
    LoadedPage loaded(HighlightPage(150));
    EXPECT_EQ(AreasIn(loaded.Draw()), 100u);
    ScriptedPrompter prompts;
    prompts.QueueAnswer(c.answer);
    EXPECT_EQ(AskHighlightLimits(loaded.page, prompts), c.redraw);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              "There are more than 100 highlighted areas.\nThis seems like a lot. Perhaps the intervalis too small\n\n"
              "Continue?");
    EXPECT_EQ(AreasIn(loaded.Draw()), c.areasAfter);
    ScriptedPrompter again;
    EXPECT_FALSE(AskHighlightLimits(loaded.page, again));
    EXPECT_TRUE(again.asked().empty());
    // A changed threshold is a new question.
    loaded.page.Panels[0]->Traces[0]->Thresholds[0]->Value = 4;
    EXPECT_EQ(AreasIn(loaded.Draw()), 100u);
    ScriptedPrompter changed;
    changed.QueueAnswer(PromptAnswer::No);
    EXPECT_FALSE(AskHighlightLimits(loaded.page, changed));
    EXPECT_EQ(changed.asked().size(), 1u);
  }
  LoadedPage few(HighlightPage(20));
  EXPECT_EQ(AreasIn(few.Draw()), 20u);
  ScriptedPrompter none;
  EXPECT_FALSE(AskHighlightLimits(few.page, none));
  EXPECT_TRUE(none.asked().empty());
}

}  // namespace
}  // namespace tavlin
