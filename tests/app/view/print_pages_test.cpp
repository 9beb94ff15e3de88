/*
 * Checks how a page of time panels divides into printed pages and sheets, which sheets a print
 * range picks, and which time window a sheet shows. Counts are read straight from the document's
 * page, while windows are applied to a PageCopy so that the document keeps its own.
 */
#include "app/view/print_pages.h"

#include <gtest/gtest.h>

#include "tests/app/view/view_test_document.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::kMarch2008;
using test::PageDocument;
using test::SeriesShape;

// Ten hours at 1 s shown an hour a page with one 10-minute step of overlap: pages start
// every 50 minutes, ceil(36000 / 3000) = 12 of them.
struct PrintFixture : ::testing::Test {
  PageDocument doc;
  void SetUp() override {
    BuildSeries(doc, SeriesShape{});
    doc.page.Options.PanelShift = 1;
  }
};

TEST_F(PrintFixture, TenHoursMakeTwelvePagesAndSheetsOfPageUp) {
  const struct {
    int pageUp;
    int sheets;
  } cases[] = {{1, 12}, {2, 6}, {4, 3}};
  // PageUp only groups pages: the page count stays 12 while the sheets are 12 / PageUp, so 4 pages
  // up give 3.
  for (const auto& c : cases) {
    doc.page.Options.PageUp = c.pageUp;
    EXPECT_EQ(PrintPageCount(doc.page, doc.data), 12);
    EXPECT_EQ(PrintSheetCount(doc.page, doc.data), c.sheets) << c.pageUp;
  }
}

TEST_F(PrintFixture, PanelsWithoutATimeSeriesDoNotCount) {
  // With the last trace of every panel off the time type, no panel counts, and the result falls to
  // one page, not zero.
  for (const auto& panel : doc.page.Panels) panel->Traces.back()->DataTypeX = 1;
  EXPECT_EQ(PrintPageCount(doc.page, doc.data), 1);
}

TEST_F(PrintFixture, OverlapAsLargeAsTheWindowGivesOnePage) {
  doc.page.Options.PanelShift = 6;  // 3600 - 6 x 600 = 0
  EXPECT_EQ(PrintPageCount(doc.page, doc.data), 1);
}

TEST(PrintSubsetTest, OddAndEvenSheets) {
  using V = std::vector<int>;
  EXPECT_EQ(SheetsToPrint(1, 5, 5, PageSubset::kOdd), (V{1, 3, 5}));
  EXPECT_EQ(SheetsToPrint(1, 5, 5, PageSubset::kEven), (V{2, 4}));
  EXPECT_EQ(SheetsToPrint(1, 5, 5, PageSubset::kAll), (V{1, 2, 3, 4, 5}));
  // A first sheet above the last gives descending order.
  EXPECT_EQ(SheetsToPrint(5, 2, 5, PageSubset::kAll), (V{5, 4, 3, 2}));
  // The third argument is the sheet count, which cuts 1 to 9 down to 1 to 3.
  EXPECT_EQ(SheetsToPrint(1, 9, 3, PageSubset::kAll), (V{1, 2, 3}));
  EXPECT_EQ(SheetsToPrint(1, 1, 0, PageSubset::kAll), V{});
}

TEST_F(PrintFixture, SheetWindowsStepPageUpPagesOnACopy) {
  doc.page.Options.PageUp = 2;
  const PrintWindows windows(doc.page);
  PageCopy copy(doc.page, doc.data, doc.prompts);
  windows.Apply(copy.Page(), 3, doc.data, doc.prompts);
  // Sheet 3 starts (3 - 1) x 2 pages of 3000 s on.
  const CTavlinPanel& panel = *copy.Page().Panels[0];
  EXPECT_EQ(panel.XAxis.Min - kMarch2008, 12000);
  EXPECT_EQ(panel.XAxis.Max - panel.XAxis.Min, 3600);
  // Records are 1 s apart from the window's original start, so 12000 s on is record 12000.
  EXPECT_EQ(panel.Traces[0]->FirstPoint, 12000);
  EXPECT_EQ(doc.page.Panels[0]->XAxis.Min, kMarch2008);
  // Going from sheet 3 back to 1 shows that Apply works from the windows it was built with, not
  // from the copy's current position.
  windows.Apply(copy.Page(), 1, doc.data, doc.prompts);
  EXPECT_EQ(copy.Page().Panels[0]->XAxis.Min, kMarch2008);
}

}  // namespace
}  // namespace tavlin
