// The page chosen in Print Setup is the page of every later print job, preview and PDF;
// the range a job starts from is the one the preview shows.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>

#include "app/view/ui/page_printer.h"
#include "tests/app/view/view_test_document.h"

namespace tavlin {
namespace {

TEST(PrintSetup, ChosenPageReplacesTheLandscapeDefault) {
  QPrinter before(QPrinter::HighResolution);
  PagePrinter::PrepareDefaults(before);
  EXPECT_EQ(before.pageLayout().orientation(), QPageLayout::Landscape);

  const QPageLayout chosen(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(20, 30, 20, 30),
                           QPageLayout::Millimeter);
  PagePrinter::ChosenPageLayout() = chosen;
  QPrinter after(QPrinter::HighResolution);
  PagePrinter::PrepareDefaults(after);
  PagePrinter::ChosenPageLayout().reset();
  EXPECT_EQ(after.pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(after.pageLayout().pageSize().id(), QPageSize::A5);
  EXPECT_EQ(after.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(20, 30, 20, 30));
}

// Print as first offered prints what Print Preview shows: every sheet, not only the view.
TEST(PrintSetup, PrintAsOfferedPrintsWhatThePreviewShows) {
  test::PageDocument doc;
  test::BuildSeries(doc, test::SeriesShape{});
  const PagePrinter pages(doc, SheetRequest{});
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrintRange(QPrinter::Selection);  // a job before this one printed the view
  pages.StartRange(printer);
  const PrintJob job = pages.JobFor(printer, 0);
  ASSERT_GT(pages.SheetCount(), 1);
  EXPECT_FALSE(job.currentView);
  std::vector<int> every(static_cast<size_t>(pages.SheetCount()));
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i) + 1;
  EXPECT_EQ(job.sheets, every);
}

}  // namespace
}  // namespace tavlin
