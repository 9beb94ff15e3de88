// Line traces drawn into the recording context: breaks at undefined values and time gaps,
// lone points, and the dash rhythm across segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/recording_dc.h"
#include "plot/cglobal.h"
#include "plot/tavlin_page.h"
#include "tests/plot/plot_test_support.h"
#include "tests/tools/page_file.h"

namespace tavlin {
namespace {

// One panel, frame 100 wide from x = 0 to 100 and 100 high, showing X 0..xMax and Y 0..10.
std::string LinePage(const std::vector<double>& x, const std::vector<double>& y, double xMax,
                     const std::string& traceAttributes, const std::string& yAxis = "   Min = 0\n   Max = 10\n",
                     int xType = 1) {
  return test::DataBlock(test::FieldBlock("x", x, xType) + test::FieldBlock("y", y)) +
         "<Page>\n<Panel>\n   FrameRect = [0, 0, 100, 100]\n   BoundsRect = [0, 0, 100, 100]\n"
         "<AxisX>\n   Min = 0\n   Max = " +
         std::to_string(xMax) + "\n   Autorange = 2\n</AxisX>\n<AxisY>\n" + yAxis +
         "   Autorange = 2\n</AxisY>\n<Trace>\n   DataTypeX = " + std::to_string(xType) +
         "\n   DataNameX = x\n   DataNameY = y\n   LineThickness = 1\n" + traceAttributes +
         "</Trace>\n</Panel>\n</Page>\n";
}

std::vector<std::string> TraceCalls(const std::string& pageText, int technology = DT_RASDISPLAY) {
  DeviceCaps caps;
  caps.horzRes = caps.vertRes = 200;
  caps.logPixelsY = 72;  // one device unit per point
  caps.technology = technology;
  const auto path = [](const std::string& line) {
    return line.rfind("MoveTo", 0) == 0 || line.rfind("LineTo", 0) == 0 || line.rfind("Ellipse", 0) == 0 ||
           line == "BeginPath";
  };
  return test::TraceCallsOf(pageText, path, caps);
}

constexpr const char* kLinear = "   Min = 0\n   Max = 10\n";

TEST(LineTrace, BreaksAndLonePoints) {
  const struct {
    const char* name;
    std::vector<double> x, y;
    std::string attributes;
    std::string yAxis;
    std::vector<std::string> calls;
  } cases[] = {
      {"undefined value breaks the line",
       {0, 10, 20, 30, 40},
       {1, 1, 1e99, 1, 1},
       "",
       kLinear,
       {"MoveTo 0,90", "BeginPath", "MoveTo 0,90", "LineTo 10,90", "MoveTo 30,90", "BeginPath", "MoveTo 30,90",
        "LineTo 40,90"}},
      {"GapSpan joins across it",
       {0, 10, 20, 30, 40},
       {1, 1, 1e99, 1, 1},
       "   GapSpan = 1\n   GapTolerance = 100\n",
       kLinear,
       {"MoveTo 0,90", "BeginPath", "MoveTo 0,90", "LineTo 10,90", "LineTo 30,90", "LineTo 40,90"}},
      {"a step beyond the tolerance breaks it",
       {0, 10, 100},
       {1, 1, 1},
       "   GapSpan = 1\n   GapTolerance = 1\n   GapUnits = minutes\n",
       kLinear,
       {"MoveTo 0,90", "BeginPath", "MoveTo 0,90", "LineTo 10,90", "Ellipse 99,89 101,91"}},
      {"a lone usable point is a dot", {0, 10, 20}, {1e99, 5, 1e99}, "", kLinear, {"Ellipse 9,49 11,51"}},
      {"a line leaving the frame is cut at its top, bottom and right edges",
       {0, 10, 20, 30, 40, 120},
       {5, 15, 5, -5, 5, 5},
       "",
       kLinear,
       // y = 10 is row 0 and y = 0 row 100: each crossing is where the line meets the edge.
       {"MoveTo 0,50", "BeginPath", "MoveTo 0,50", "LineTo 5,0", "MoveTo 10,-50", "MoveTo 15,0", "LineTo 20,50",
        "LineTo 25,100", "MoveTo 30,150", "MoveTo 35,100", "LineTo 40,50", "LineTo 100,50", "MoveTo 120,50"}},
      {"a line leaving by the bottom and the right edges only",
       {0, 10, 20, 120},
       {5, -5, 5, 5},
       "",
       kLinear,
       {"MoveTo 0,50", "BeginPath", "MoveTo 0,50", "LineTo 5,100", "MoveTo 10,150", "MoveTo 15,100", "LineTo 20,50",
        "LineTo 100,50", "MoveTo 120,50"}},
      {"zero on a log axis breaks like an undefined value",
       {0, 10, 20},
       {1, 0, 1},
       "",
       "   Min = 0.5\n   Max = 10\n   Scaling = 1\n",
       {"Ellipse -1,76 1,78", "Ellipse 19,76 21,78"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TraceCalls(LinePage(c.x, c.y, 100, c.attributes, c.yAxis)), c.calls) << c.name;
  }
}

// A dashed line of many one-unit segments keeps the dash of 4 and the gap of 2 units.
TEST(LineTrace, DashRhythmRunsAcrossSegments) {
  std::vector<double> x, y;
  for (int i = 0; i <= 60; ++i) {
    x.push_back(i);
    y.push_back(5);
  }
  const std::vector<std::string> calls = TraceCalls(LinePage(x, y, 100, "   LineStyle = 1\n"));
  std::string drawn;  // one letter per unit step: d drawn, g gap
  for (const std::string& call : calls) {
    if (call == "MoveTo 0,50" || call == "BeginPath") continue;
    const int at = std::stoi(call.substr(7));
    if (at <= 0 || at > 30) continue;
    if (static_cast<int>(drawn.size()) < at) drawn += call[0] == 'L' ? 'd' : 'g';
  }
  EXPECT_EQ(drawn, "ddddggddddggddddggddddggddddgg");
}

// A printer strokes at most 256 points at a time, a screen 8192; each new buffer starts at
// the last point of the one before, so the line stays joined.
TEST(LineTrace, PointCapOfTheDevice) {
  std::vector<double> x, y;
  for (int i = 0; i < 100; ++i) {  // 100 columns, each with a rise and a fall: 300 kept points
    x.insert(x.end(), {i + 0.0, i + 0.1, i + 0.2});
    y.insert(y.end(), {1, 9, 1});
  }
  const struct {
    int technology;
    size_t paths;
  } cases[] = {{DT_RASPRINTER, 2}, {DT_RASDISPLAY, 1}};
  for (const auto& c : cases) {
    const std::vector<std::string> calls = TraceCalls(LinePage(x, y, 100, ""), c.technology);
    EXPECT_EQ(static_cast<size_t>(std::count(calls.begin(), calls.end(), "BeginPath")), c.paths);
    // Every path starts where the line before it ended.
    std::string lastEnd;
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
      if (calls[i].rfind("LineTo", 0) == 0) lastEnd = calls[i].substr(7);
      if (calls[i] == "BeginPath" && !lastEnd.empty()) {
        EXPECT_EQ(calls[i + 1].substr(7), lastEnd);
      }
    }
  }
}

// The whole path of a line trace on random time series with random undefined values:
// each device column of what is drawn reaches exactly the lowest and highest raw point
// of that column, and no segment joins two points of different runs (across a gap).
TEST(LineTrace, DrawnColumnsCoverTheRawExtremesAndNoGapIsBridged) {
  std::mt19937 random(2024);
  for (int round = 0; round < 30; ++round) {
    const int count = 100 + static_cast<int>(random() % 20000);
    std::vector<double> x, y;
    double t = 0;
    for (int i = 0; i < count; ++i) {
      t += std::uniform_real_distribution<double>(0.001, 1.0)(random);
      x.push_back(t);
      const int kind = static_cast<int>(random() % 100);
      y.push_back(kind == 0 ? 1e99 : std::uniform_real_distribution<double>(0, 10)(random));
    }
    pagefile::LoadedPage loaded(LinePage(x, y, t, "", kLinear, 0), {200, 200});
    ASSERT_TRUE(loaded.read);
    const CTavlinPanel& panel = *loaded.page.Panels[0];
    // The raw points by run (a run ends at an undefined value), and each column's extent.
    std::map<std::pair<int, int>, std::set<int>> runsOf;
    std::map<int, std::pair<int, int>> expected, drawn;
    const auto widen = [](std::map<int, std::pair<int, int>>& columns, Point p) {
      auto [it, added] = columns.try_emplace(p.x, p.y, p.y);
      it->second = {std::min(it->second.first, p.y), std::max(it->second.second, p.y)};
    };
    int run = 0;
    const CTavlinField* xs = loaded.data.FindField("x");
    const CTavlinField* ys = loaded.data.FindField("y");
    for (int64_t i = 0; i < xs->DataPoints; ++i) {
      if (ys->Values()[i] >= 1e30) {
        ++run;
        continue;
      }
      const Point p = panel.DataToDevice(xs->Values()[i], ys->Values()[i]);
      runsOf[{p.x, p.y}].insert(run);
      widen(expected, p);
    }
    RecordingDC dc;
    loaded.page.Panels[0]->DrawTraces(dc, loaded.data, loaded.page.Options, {200, 200});
    Point at;
    for (const std::string& line : dc.lines()) {
      int a = 0, b = 0, c = 0, d = 0;
      if (std::sscanf(line.c_str(), "MoveTo %d,%d", &a, &b) == 2) {
        at = {a, b};
      } else if (std::sscanf(line.c_str(), "LineTo %d,%d", &a, &b) == 2) {
        const Point to{a, b};
        const std::set<int>& from = runsOf[{at.x, at.y}];
        const std::set<int>& into = runsOf[{to.x, to.y}];
        EXPECT_TRUE(std::any_of(from.begin(), from.end(), [&](int r) { return into.count(r) > 0; }))
            << "round " << round << ": " << at.x << "," << at.y << " to " << a << "," << b;
        widen(drawn, at);
        widen(drawn, to);
        at = to;
      } else if (std::sscanf(line.c_str(), "Ellipse %d,%d %d,%d", &a, &b, &c, &d) == 4) {
        widen(drawn, {(a + c) / 2, (b + d) / 2});
      }
    }
    EXPECT_EQ(drawn, expected) << "round " << round;
  }
}

// On a metafile or a printer a polyline is stroked as a path every 1000 segments, or as
// one path when the metafile option asks for a single group; a screen or an image always
// gets one path (the same pixels, drawn on several processors).
TEST(LineTrace, GroupAllPointsStrokesOnePath) {
  std::vector<double> x, y;
  for (int i = 0; i < 1500; ++i) {
    x.push_back(i);
    y.push_back(i % 2 ? 9 : 1);
  }
  // A frame 2000 units wide gives every record a column of its own.
  std::string page = LinePage(x, y, 2000, "");
  page.replace(page.find("[0, 0, 100, 100]"), 16, "[0, 0, 100, 2000]");
  const struct {
    int technology;
    int group;
    long paths;
  } cases[] = {{DT_METAFILE, 0, 2},
               {DT_METAFILE, 1, 1},
               {DT_RASPRINTER, 0, 6},  // a printer's buffer holds 256 points at a time
               {DT_RASDISPLAY, 0, 1}};
  for (const auto& c : cases) {
    ApplicationGlobal().GroupAllPoints = c.group;
    const std::vector<std::string> calls = TraceCalls(page, c.technology);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginPath"), c.paths) << c.technology << " " << c.group;
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("LineTo", 0) == 0; }),
              1499);
  }
  ApplicationGlobal().GroupAllPoints = 0;
}

// Colour by field: undefined colour values and records beyond the colour field get no
// symbol, a field without spread takes the first palette colour, and nothing divides by 0.
TEST(LineTrace, ColourByFieldGuards) {
  const std::string text = LinePage({10, 20, 30, 40}, {5, 5, 5, 5}, 100, "   PlotSymbol = 1\n   PlotLine = 0\n");
  const struct {
    std::vector<double> colours;
    size_t symbols;
  } cases[] = {{{0, 0, 0, 0}, 4}, {{0, 1e99, 0}, 2}, {{}, 0}};
  for (const auto& c : cases) {
    pagefile::LoadedPage loaded(text, {200, 200});
    ASSERT_TRUE(loaded.read);
    CTavlinDataset& data = loaded.data;
    CTavlinPage& page = loaded.page;
    auto values = std::make_unique<double[]>(std::max<size_t>(c.colours.size(), 1));
    std::copy(c.colours.begin(), c.colours.end(), values.get());
    const CTavlinField* colours =
        data.AddField("colour", "", static_cast<int64_t>(c.colours.size()), std::move(values), 0);
    CTavlinTrace& trace = *page.Panels[0]->Traces[0];
    trace.ColorByField = 1;
    trace.ColorField = colours;
    RecordingDC dc;
    page.Panels[0]->DrawTraces(dc, data, page.Options, {200, 200});
    const std::string log = dc.Text();
    size_t symbols = 0;
    for (size_t at = log.find("Ellipse"); at != std::string::npos; at = log.find("Ellipse", at + 1)) ++symbols;
    EXPECT_EQ(symbols, c.symbols) << c.colours.size();
    EXPECT_EQ(trace.ColorBarPlace, 3);
  }
}

}  // namespace
}  // namespace tavlin
