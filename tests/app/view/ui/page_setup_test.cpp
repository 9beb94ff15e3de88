// The page chosen in Print Setup is the page of every later print job, preview and PDF.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>

#include "app/view/ui/page_printer.h"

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

}  // namespace
}  // namespace tavlin
