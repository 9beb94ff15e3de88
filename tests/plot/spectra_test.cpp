// Spectra cells drawn into the recording context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/draw/color_tables.h"
#include "plot/draw/plot_text.h"
#include "plot/tavlin_page.h"
#include "tests/plot/plot_test_support.h"

namespace tavlin {
namespace {

std::vector<std::string> FillRects(const std::string& pageText) { return test::TraceCallsOf(pageText, "FillRect"); }

std::string Fill(int left, int top, int right, int bottom, int index) {
  return format_text("FillRect %d,%d %d,%d style=0 color=0x%06X", left, top, right, bottom,
                     BuildColorTable(0)[static_cast<size_t>(index)]);
}

// A record outside the X range at -50, then records at 10, 20 and 40; two bins with upper edges
// 5 and 10; a logarithmic colour scale from 1 to 100. Frame and axes are 1 unit per device
// unit (X 0..100 over 100 units, Y 0..10 over 100 units).
TEST(Spectra, CellsColumnsAndColours) {
  const std::string page =
      test::DataBlock(test::FieldBlock("t", {-50, 10, 20, 40}, 0) + test::FieldBlock("e", {5, 10}) +
                      test::FieldBlock("z", {50, 50, -3, 100, 10, 1e99, 1, 0}, 1, 2)) +
      "<Page>\n<Panel>\n   FrameRect = [0, 0, 100, 100]\n   BoundsRect = [0, 0, 100, 100]\n"
      "<AxisX>\n   Min = 0\n   Max = 100\n   Autorange = 2\n</AxisX>\n"
      "<AxisY>\n   Min = 0\n   Max = 10\n   Autorange = 2\n</AxisY>\n"
      "<Trace>\n   DataNameX = t\n   DataNameY = e\n   DataNameZ = z\n   PlotStyle = 1\n   DataScale = 1\n"
      "   MinVal = 1\n   MaxVal = 100\n   ColorTableID = 0\n   ColorBarPlace = -1\n</Trace>\n</Panel>\n</Page>\n";
  const std::vector<std::string> expected = {
      Fill(0, 50, 15, 100, 0),                               // a value without a logarithm takes the lowest colour
      Fill(0, 0, 15, 50, 255),  Fill(15, 50, 30, 100, 127),  // the undefined value above it leaves its cell empty
      Fill(30, 50, 50, 100, 0),                              // the last record is as wide as the step before it
      Fill(30, 0, 50, 50, 0),
  };
  EXPECT_EQ(FillRects(page), expected);
}

}  // namespace
}  // namespace tavlin
