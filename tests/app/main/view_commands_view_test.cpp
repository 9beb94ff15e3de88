// The view's own commands in the running program's menus: tracking the page variables
// at the pointer, with its check mark; one Y range for the panels; the Y-range lock.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/lock_axis_dlg.h"
#include "platform/prompts.h"
#include "tests/app/main/app_fixture.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

QMenu* TopMenu(CTavlinApp& app, const QString& title) {
  for (QAction* action : app.mainFrame()->menuBar()->actions()) {
    if (action->menu() && action->menu()->title() == title) return action->menu();
  }
  return nullptr;
}

// The program started on a saved document of the sample day, its window active.
class ViewCommands : public ::testing::Test, protected test::SampleDocumentProgram {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
  QMenu* Graph() const { return TopMenu(*app, QStringLiteral("&Graph")); }
  QAction* Item(const char* text) const { return app->mainFrame()->FindAction(QString::fromUtf8(text)); }
  // Every panel's Y axis scaled to its own data.
  void AutoscaleY() {
    for (const auto& panel : doc->Page.Panels) panel->YAxis.Autorange = 0;
    view->OnUpdate();
  }
  double YSpan(size_t panel) const { return doc->Page.Panels[panel]->YAxis.Max - doc->Page.Panels[panel]->YAxis.Min; }
};

TEST_F(ViewCommands, TrackAdditionalVariablesTogglesWithItsCheckMark) {
  QMenu* graph = Graph();
  QAction* item = Item("T&rack Additional Variables");
  ASSERT_TRUE(graph && item);
  EXPECT_TRUE(graph->actions().contains(item));
  EXPECT_TRUE(item->isCheckable());

  emit graph->aboutToShow();
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  EXPECT_TRUE(view->Mouse().TrackVariables);
  emit graph->aboutToShow();
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(view->Mouse().TrackVariables);
}

// "Same Axis Range" gives the panels one Y range, and the view shows them so.
TEST_F(ViewCommands, SameAxisRangeMakesThePanelsRangesEqual) {
  QAction* item = Item("Same Axis Range");
  ASSERT_NE(item, nullptr);
  ASSERT_GE(doc->Page.Panels.size(), 2u);
  AutoscaleY();
  std::vector<double> before;
  for (size_t i = 0; i < doc->Page.Panels.size(); ++i) before.push_back(YSpan(i));
  ASSERT_NE(*std::min_element(before.begin(), before.end()),
            *std::max_element(before.begin(), before.end()));  // each panel scaled to its own data

  emit Graph()->aboutToShow();
  item->trigger();
  view->grab();
  for (size_t i = 1; i < doc->Page.Panels.size(); ++i) EXPECT_DOUBLE_EQ(YSpan(i), YSpan(0));
  EXPECT_TRUE(doc->IsModified());
}

// A panel locked in "Lock Axis Range" keeps its Y range while the page steps on and when
// "Same Axis Range" gives the other panels one range; the unlocked panels scale anew.
TEST_F(ViewCommands, LockedPanelKeepsItsYRangeThroughPageStepsAndSameAxisRange) {
  QAction* lock = Item("Lock Axis Range");
  QAction* same = Item("Same Axis Range");
  ASSERT_TRUE(lock && same);
  ASSERT_GE(doc->Page.Panels.size(), 3u);
  AutoscaleY();
  const auto range = [this](size_t panel) {
    const CTavlinAxis& y = doc->Page.Panels[panel]->YAxis;
    return std::pair(y.Min, y.Max);
  };

  test::WhenModalShown<CLockAxisDialog>([](CLockAxisDialog& dialog) {
    dialog.unlockedList()->item(0)->setSelected(true);
    dialog.lockButton()->click();
    dialog.accept();
  });
  emit Graph()->aboutToShow();
  lock->trigger();
  ASSERT_EQ(doc->Page.Panels[0]->LockedYRange, 1);
  const auto locked = range(0);
  const auto unlocked = range(1);
  view->OnNextPage();
  view->grab();
  EXPECT_EQ(range(0), locked);
  ASSERT_NE(range(1), unlocked);  // the next page's data need another range

  emit Graph()->aboutToShow();
  same->trigger();
  EXPECT_EQ(range(0), locked);
  EXPECT_NE(YSpan(0), YSpan(1));
  EXPECT_DOUBLE_EQ(YSpan(1), YSpan(2));
}

// What the frame shows of the window follows changes made outside the page keys: the
// position bar a time window set in the X axis sheet, the window's title a document renamed
// by its save.
TEST_F(ViewCommands, ThePositionBarFollowsAWindowSetInTheAxisSheet) {
  CMainFrame& frame = *app->mainFrame();
  const double start = doc->Page.Panels.front()->XAxis.Min;
  ASSERT_EQ(frame.positionBar()->model().position(), start);
  // What the sheet does on OK: new windows, then the view is updated.
  for (const auto& panel : doc->Page.Panels) {
    panel->XAxis.Min += 7200;
    panel->XAxis.Max += 7200;
  }
  view->OnUpdate();
  EXPECT_EQ(frame.positionBar()->model().position(), start + 7200);
}

// The position bar's thumb covers the part of the day's data in view, as the scroll bar
// draws it (page against range and page): all of the bar when the window is longer than
// the data, never more than there is.
TEST_F(ViewCommands, ThePositionBarThumbCoversTheDataInView) {
  const QScrollBar& scroll = *app->mainFrame()->positionBar()->scrollBar();
  const double dayStart = doc->Data.FindField("TIME")->Values()[0];
  const double day = 86399;  // the first record to the last
  const struct {
    double from, to;     // the window, hours from the day's first record
    double left, right;  // the thumb on the bar
  } cases[] = {
      {-0.5, 24.5, 0, 1},  // the data shorter than the window
      {-0.5, 18, 0, 18 * 3600 / day},
      {6, 12, 0.25, 0.5},
      {12, 26, 0.5, 1},
  };
  for (const auto& c : cases) {
    for (const auto& panel : doc->Page.Panels) {
      panel->XAxis.Min = dayStart + c.from * 3600;
      panel->XAxis.Max = dayStart + c.to * 3600;
    }
    view->OnUpdate();
    const double whole = scroll.maximum() - scroll.minimum() + scroll.pageStep();
    EXPECT_NEAR(scroll.sliderPosition() / whole, c.left, 1e-3) << c.from << " to " << c.to;
    EXPECT_NEAR((scroll.sliderPosition() + scroll.pageStep()) / whole, c.right, 1e-3) << c.from << " to " << c.to;
  }
}

TEST_F(ViewCommands, TheWindowShowsTheTitleItsDocumentTakes) {
  doc->SetTitle("renamed.tvl");
  doc->Host().ShowTitle(*doc);
  EXPECT_EQ(app->mainFrame()->CurrentWindow()->windowTitle(), QStringLiteral("renamed.tvl"));
}

}  // namespace
}  // namespace tavlin
