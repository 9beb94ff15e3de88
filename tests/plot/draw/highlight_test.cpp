// Highlight traces drawn into the recording context: threshold areas and marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/plot/plot_test_support.h"

namespace tavlin {
namespace {

// Records at X = 0, 1, 2, ... with the given Y values, in a frame of 100 by 100 device
// units (top 0, left 0) showing X 0..10 and Y 0..30: ten units per X unit. The panel has
// no background, so every Rectangle is an area.
std::string HighlightPage(const std::vector<double>& ys, const std::string& traceAttributes,
                          const std::string& threshold = "") {
  std::vector<double> xs(ys.size());
  for (size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
  return test::DataBlock(test::FieldBlock("x", xs) + test::FieldBlock("y", ys)) +
         "<Page>\n<Panel>\n   FrameRect = [0, 0, 100, 100]\n"
         "   BoundsRect = [0, 0, 100, 100]\n   Background = 000100\n"
         "<AxisX>\n   Min = 0\n   Max = 10\n   Autorange = 2\n</AxisX>\n"
         "<AxisY>\n   Min = 0\n   Max = 30\n   Autorange = 2\n</AxisY>\n"
         "<Trace>\n   DataNameX = x\n   DataNameY = y\n   PlotStyle = 2\n" +
         traceAttributes + threshold + "</Trace>\n</Panel>\n</Page>\n";
}

std::vector<std::string> Calls(const std::string& text, std::string_view prefix) {
  return test::TraceCallsOf(text, prefix);
}

std::string Threshold(int relation, double value) {
  return "<Threshold>\n   Relat = " + std::to_string(relation) + "\n   Value = " + std::to_string(value) +
         "\n</Threshold>\n";
}

TEST(Highlight, ThresholdAreas) {
  const std::string areas = "   SetBackground = 1\n   MarkLine = 0\n";
  const struct {
    const char* name;
    std::vector<double> ys;
    std::string thresholds;
    std::vector<std::string> rectangles;
  } cases[] = {
      // From the crossing at X 0.5 to the crossing at X 2.5.
      {"one area between crossings", {3, 7, 8, 2}, Threshold(0, 5), {"Rectangle 5,0 26,101"}},
      {"above at both ends reaches the frame edges", {7, 8, 9}, Threshold(0, 5), {"Rectangle 0,0 101,101"}},
      {"the relation ~ draws nothing", {3, 7, 8, 2}, Threshold(4, 5), {}},
      {"an undefined value is never met", {3, 1e99, 3}, Threshold(0, 5), {}},
      {"two thresholds each draw theirs",
       {3, 7, 8, 2},
       Threshold(0, 5) + Threshold(2, 3),
       {"Rectangle 5,0 26,101", "Rectangle 28,0 101,101"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Calls(HighlightPage(c.ys, areas, c.thresholds), "Rectangle"), c.rectangles) << c.name;
  }
}

TEST(Highlight, Marks) {
  const struct {
    const char* name;
    std::vector<double> ys;
    std::string attributes;
    size_t lines, symbols, texts;
  } cases[] = {
      // Multiples of 10 between 3 and 27: 10 and 20, each a line; the name comes first.
      {"every 10", {3, 27}, "   MarkWhenY = 1\n   MarkEvery = 10\n", 2, 0, 1},
      {"a step of 0 marks nothing", {3, 27}, "   MarkWhenY = 1\n   MarkEvery = 0\n", 0, 0, 0},
      {"a value met rising and falling", {3, 7, 3}, "   MarkValue = 5\n", 2, 0, 1},
      {"symbols top and bottom, a label at the top only",
       {3, 7},
       "   MarkValue = 5\n   MarkLine = 0\n   MarkSymbol = 1\n   SymbolAxis = 2\n   LabelWithValue = 1\n",
       0,
       2,
       2},
      {"a pair with an undefined value is skipped", {3, 1e99, 7}, "   MarkValue = 5\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string page = HighlightPage(c.ys, c.attributes);
    EXPECT_EQ(Calls(page, "LineTo").size(), c.lines) << c.name;
    EXPECT_EQ(Calls(page, "Ellipse").size(), c.symbols) << c.name;
    EXPECT_EQ(Calls(page, "TextOut").size(), c.texts) << c.name;
  }
  // The marks of "every 10" stand at X 7/24 and 17/24 of the first unit: device 3 and 7.
  EXPECT_EQ(Calls(HighlightPage({3, 27}, "   MarkWhenY = 1\n   MarkEvery = 10\n"), "LineTo"),
            (std::vector<std::string>{"LineTo 3,100", "LineTo 7,100"}));
}

}  // namespace
}  // namespace tavlin
