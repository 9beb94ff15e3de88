// The view's own commands in the running program's menus: tracking the page variables
// at the pointer, with its check mark.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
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

CTavlinView* ActiveView(CTavlinApp& app) {
  QMdiSubWindow* active = app.mainFrame()->mdiArea()->activeSubWindow();
  return active ? qobject_cast<CTavlinView*>(active->widget()) : nullptr;
}

TEST(ViewCommands, TrackAdditionalVariablesTogglesWithItsCheckMark) {
  test::Stores stores;
  const std::string saved = test::SaveSampleDocument(stores.folder);
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(test::Quiet({QString::fromStdString(saved)})));
  CTavlinView* view = ActiveView(app);
  QMenu* graph = TopMenu(app, QStringLiteral("&Graph"));
  QAction* item = app.mainFrame()->FindAction(QStringLiteral("T&rack Additional Variables"));
  ASSERT_TRUE(view && graph && item);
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
TEST(ViewCommands, SameAxisRangeMakesThePanelsRangesEqual) {
  test::Stores stores;
  const std::string saved = test::SaveSampleDocument(stores.folder);
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(test::Quiet({QString::fromStdString(saved)})));
  CTavlinView* view = ActiveView(app);
  QAction* item = app.mainFrame()->FindAction(QStringLiteral("Same Axis Range"));
  ASSERT_TRUE(view && item);
  CTavlinDoc& doc = *qobject_cast<CChildFrame*>(app.mainFrame()->mdiArea()->activeSubWindow())->document();
  ASSERT_GE(doc.Page.Panels.size(), 2u);
  for (const auto& panel : doc.Page.Panels) panel->YAxis.Autorange = 0;
  const auto spans = [&doc] {
    std::vector<double> all;
    for (const auto& panel : doc.Page.Panels) all.push_back(panel->YAxis.Max - panel->YAxis.Min);
    return all;
  };
  view->OnUpdate();
  const std::vector<double> before = spans();
  ASSERT_NE(*std::min_element(before.begin(), before.end()),
            *std::max_element(before.begin(), before.end()));  // each panel scaled to its own data

  emit TopMenu(app, QStringLiteral("&Graph"))->aboutToShow();
  item->trigger();
  view->grab();
  const std::vector<double> after = spans();
  for (double span : after) EXPECT_DOUBLE_EQ(span, after.front());
  EXPECT_TRUE(doc.IsModified());
}

// A panel locked in "Lock Axis Range" keeps its Y range while the page steps on and when
// "Same Axis Range" gives the other panels one range; the unlocked panels scale anew.
TEST(ViewCommands, LockedPanelKeepsItsYRangeThroughPageStepsAndSameAxisRange) {
  test::Stores stores;
  const std::string saved = test::SaveSampleDocument(stores.folder);
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(test::Quiet({QString::fromStdString(saved)})));
  CTavlinView* view = ActiveView(app);
  QAction* lock = app.mainFrame()->FindAction(QStringLiteral("Lock Axis Range"));
  QAction* same = app.mainFrame()->FindAction(QStringLiteral("Same Axis Range"));
  ASSERT_TRUE(view && lock && same);
  CTavlinDoc& doc = *qobject_cast<CChildFrame*>(app.mainFrame()->mdiArea()->activeSubWindow())->document();
  ASSERT_GE(doc.Page.Panels.size(), 3u);
  for (const auto& panel : doc.Page.Panels) panel->YAxis.Autorange = 0;
  view->OnUpdate();
  const auto range = [&doc](size_t panel) {
    const CTavlinAxis& y = doc.Page.Panels[panel]->YAxis;
    return std::pair(y.Min, y.Max);
  };

  test::WhenModalShown<CLockAxisDialog>([](CLockAxisDialog& dialog) {
    dialog.unlockedList()->item(0)->setSelected(true);
    dialog.lockButton()->click();
    dialog.accept();
  });
  emit TopMenu(app, QStringLiteral("&Graph"))->aboutToShow();
  lock->trigger();
  ASSERT_EQ(doc.Page.Panels[0]->LockedYRange, 1);
  const auto locked = range(0);
  const auto unlocked = range(1);
  view->OnNextPage();
  view->grab();
  EXPECT_EQ(range(0), locked);
  ASSERT_NE(range(1), unlocked);  // the next page's data need another range

  emit TopMenu(app, QStringLiteral("&Graph"))->aboutToShow();
  same->trigger();
  EXPECT_EQ(range(0), locked);
  EXPECT_NE(range(0).second - range(0).first, range(1).second - range(1).first);
  EXPECT_DOUBLE_EQ(range(1).second - range(1).first, range(2).second - range(2).first);
}

}  // namespace
}  // namespace tavlin
