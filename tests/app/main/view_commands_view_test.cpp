// The view's own commands in the running program's menus: tracking the page variables
// at the pointer, with its check mark.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/prompts.h"
#include "tests/app/main/app_fixture.h"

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

}  // namespace
}  // namespace tavlin
