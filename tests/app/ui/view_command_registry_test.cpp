// The registered view commands in the frame's menus and the view's context menu: their
// places, and the states the view's mouse decides.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include "app/document/ui/document_commands.h"
#include "app/settings/app_settings.h"
#include "app/ui/main_frame.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Compares the title exactly, ampersand included, and looks only at the given level. Taking a list
// of actions lets it serve the menu bar, a menu and a popup alike. Returns null when no submenu
// matches.
QMenu* Submenu(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->menu() && action->menu()->title() == title) return action->menu();
  }
  return nullptr;
}

// Also an exact match on one level, so "&Marker" and "Marker" are different items here. Null means
// not found.
QAction* Item(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// A frame whose one window shows the example day, three panels.
struct FrameWithDay : test::DocHost {
  // Opens a copy of the example day in the temporary directory, then hands document and view to
  // the frame as one window's content. The raw pointers are taken before the move, since owned is
  // empty afterwards.
  FrameWithDay() {
    auto owned = std::make_unique<CTavlinDoc>(host);
    EXPECT_TRUE(owned->OnOpenDocument(test::CopyExampleDay(temp.path()).string()));
    doc = owned.get();
    auto content = std::make_unique<DocumentWindowContent>();
    view = new CTavlinView(*owned);
    content->view = view;
    content->document = std::move(owned);
    frame.show();
    frame.AddChild(std::move(content));
    // Comes after AddChild, when the window exists, and ties the frame's commands to this view and
    // document.
    frame.documentCommands().ConnectView(*view, *doc);
    view->resize(800, 600);
    // grab() paints the view at once at the size just set, without waiting for the event loop. The
    // tests can then use the panels' frame rectangles.
    view->grab();
  }
  ViewCommandRegistry& registry() { return frame.documentCommands().Registry(); }
  // Kept apart from the constructor so that a test can add its commands to the registry first.
  void Install() { frame.documentCommands().InstallRegisteredCommands(*frame.menuBar()); }
  // Sends the press straight to the view's mouse handler at the middle of the frame: edges at 100
  // and 300 give 200. The index counts from 0 and must be below the number of panels, as it is not
  // checked.
  void RightClickPanel(int panel) {
    const Rect& r = doc->Page.Panels[static_cast<size_t>(panel)]->FrameRect;
    view->Mouse().RightDown({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }

  // Members are destroyed in reverse order, so the frame goes before the settings and documents it
  // refers to, and the directory goes last.
  test::TempDir temp;
  ApplicationSettings settings;
  DocumentManager documents;
  CMainFrame frame{settings, documents, FrameCommands{}};
  // Neither pointer owns its object: both belong to the frame's window, so don't use them after
  // CloseAllDocuments.
  CTavlinDoc* doc = nullptr;
  CTavlinView* view = nullptr;
};

TEST(ViewCommandRegistry, ItemsGoWhereTheirPathsSayAndFollowTheViewsState) {
  FrameWithDay f;
  int runs = 0;
  bool mark = false;
  const auto count = [&runs](CTavlinDoc&, CTavlinView&) { ++runs; };
  // In a path, the parts before the last slash name nested menus and the last part is the item:
  // here Average... in Fit in &Analysis. The second path is the item's place in the context menu.
  f.registry().Add({QStringLiteral("&Analysis/Fit/Average..."),
                    QStringLiteral("Fit.../Average"),
                    CommandState::HighlightedPanel,
                    {},
                    {},
                    {},
                    count});
  // This callback gives the check mark. It captures mark by reference, so a later change is seen
  // at the next refresh.
  f.registry().Add({QStringLiteral("&Graph/Marked"),
                    {},
                    CommandState::Always,
                    {},
                    [&mark](CTavlinDoc&, CTavlinView&) { return mark; },
                    {},
                    count});
  // The last field, the handler, is empty: the item is still listed but stays disabled, even with
  // the state Always.
  f.registry().Add({QStringLiteral("&Analysis/Not built"), {}, CommandState::Always, {}, {}, {}, {}});
  f.registry().Add({QStringLiteral("&File/Mar&kers/Export..."), {}, CommandState::Always, {}, {}, {}, count});
  f.Install();

  // In the File menu, added items come before the group that ends with Exit.
  QMenu* file = Submenu(f.frame.menuBar()->actions(), QStringLiteral("&File"));
  ASSERT_NE(file, nullptr);
  QStringList fileItems;
  for (QAction* action : file->actions()) fileItems << action->text();
  EXPECT_LT(fileItems.indexOf("Mar&kers"), fileItems.indexOf("Recent &Files")) << fileItems.join(",").toStdString();
  EXPECT_LT(fileItems.indexOf("Mar&kers"), fileItems.indexOf("E&xit"));

  QStringList titles;
  for (QAction* top : f.frame.menuBar()->actions()) titles << top->text();
  // Requires the new menu directly before Window: at position 3, Window must be at 4.
  EXPECT_EQ(titles.indexOf("&Analysis") + 1, titles.indexOf("&Window")) << titles.join(",").toStdString();
  QMenu* analysis = Submenu(f.frame.menuBar()->actions(), QStringLiteral("&Analysis"));
  ASSERT_NE(analysis, nullptr);
  QMenu* fit = Submenu(analysis->actions(), QStringLiteral("Fit"));
  ASSERT_NE(fit, nullptr);
  QAction* average = Item(*fit, QStringLiteral("Average..."));
  QAction* notBuilt = Item(*analysis, QStringLiteral("Not built"));
  QMenu* graph = Submenu(f.frame.menuBar()->actions(), QStringLiteral("&Graph"));
  QAction* marked = Item(*graph, QStringLiteral("Marked"));
  ASSERT_TRUE(average && notBuilt && marked);

  // Stands in for opening the menu, which is when the item states are brought up to date.
  emit analysis->aboutToShow();
  EXPECT_FALSE(average->isEnabled());  // no panel right-clicked yet
  EXPECT_FALSE(notBuilt->isEnabled());
  average->trigger();  // a shortcut with an old state still asks the view
  EXPECT_EQ(runs, 0);

  f.RightClickPanel(1);
  mark = true;
  // Only the Analysis menu signals here, yet the mark in the Graph menu is expected to follow, so
  // one menu's opening refreshes the items of the others too.
  emit analysis->aboutToShow();
  EXPECT_TRUE(average->isEnabled());
  EXPECT_TRUE(marked->isChecked());
  average->trigger();
  EXPECT_EQ(runs, 1);

  // With no view left the items are disabled at once, without a menu being opened.
  f.frame.CloseAllDocuments();
  EXPECT_FALSE(average->isEnabled());
  EXPECT_FALSE(marked->isEnabled());
}

TEST(ViewCommandRegistry, ContextMenuHoldsThePopupItemsWithTheirStates) {
  FrameWithDay f;
  int runs = 0;
  // An empty first path keeps the command out of the menu bar; the second alone places it in the
  // popup.
  f.registry().Add({{},
                    QStringLiteral("Data F&low/&Marker"),
                    CommandState::HighlightedMarker,
                    {},
                    {},
                    {},
                    [](CTavlinDoc&, CTavlinView&) {}});
  f.registry().Add({{},
                    QStringLiteral("Data &Statistics"),
                    CommandState::HighlightedPanel,
                    {},
                    {},
                    {},
                    [&runs](CTavlinDoc&, CTavlinView&) { ++runs; }});
  f.registry().Add(
      {QStringLiteral("&Graph/Menu bar only"), {}, CommandState::Always, {}, {}, {}, [](CTavlinDoc&, CTavlinView&) {}});
  // The click has to come before the popup is filled, since the items take their states from the
  // panel it highlighted.
  f.RightClickPanel(0);
  QMenu popup;
  f.frame.documentCommands().FillContextMenu(popup, *f.doc, *f.view);
  // Two entries: the Data F&low submenu, which holds the marker item, and Data &Statistics. The
  // third command has no popup path and is left out.
  ASSERT_EQ(popup.actions().size(), 2);
  QMenu* flow = Submenu(popup.actions(), QStringLiteral("Data F&low"));
  ASSERT_NE(flow, nullptr);
  EXPECT_FALSE(Item(*flow, QStringLiteral("&Marker"))->isEnabled());  // no marker under the click
  QAction* statistics = Item(popup, QStringLiteral("Data &Statistics"));
  ASSERT_NE(statistics, nullptr);
  EXPECT_TRUE(statistics->isEnabled());
  statistics->trigger();
  EXPECT_EQ(runs, 1);
}

// The View menu's paging and scrolling items, opened at the data's start and at its end:
// the view decides them. Closed, they stay enabled, and a shortcut asks the view again.
TEST(ViewCommandRegistry, NavigationItemsFollowTheDataStartAndEnd) {
  FrameWithDay f;
  QMenu* viewMenu = Submenu(f.frame.menuBar()->actions(), QStringLiteral("&View"));
  ASSERT_NE(viewMenu, nullptr);
  const QStringList forward = {"&Next Page", "Next Sheet", "Scroll &Forward"};
  const QStringList back = {"&Previous Page", "Previous Sheet", "Scroll &Backward"};
  // Joins the states into one text such as "on on off"; an item that is not found reads "missing"
  // instead of crashing the test.
  const auto enabled = [&](const QStringList& texts) {
    QStringList states;
    for (const QString& text : texts) {
      QAction* item = Item(*viewMenu, text);
      states << (item ? (item->isEnabled() ? "on" : "off") : "missing");
    }
    return states.join(QLatin1Char(' ')).toStdString();
  };
  // The bound of 1000 ends the loop should the view never report the start; the assertion below
  // then fails.
  for (int i = 0; i < 1000 && f.view->CanPageBack(); ++i) f.view->OnPreviousPage();
  ASSERT_FALSE(f.view->CanPageBack());

  emit viewMenu->aboutToShow();
  EXPECT_EQ(enabled(forward), "on on on");
  EXPECT_EQ(enabled(back), "off off off");
  // Qt ignores the shortcut of a disabled action. Closing the menu therefore enables the items
  // again, and the view decides when one is triggered.
  emit viewMenu->aboutToHide();
  EXPECT_EQ(enabled(back), "on on on");
  const double start = f.doc->Page.Panels.front()->XAxis.Min;
  // Empties the prompter, so that the check below sees only what this trigger causes.
  f.prompts.Clear();
  Item(*viewMenu, QStringLiteral("Scroll &Backward"))->trigger();  // as its shortcut would
  EXPECT_TRUE(f.prompts.texts().empty());
  EXPECT_EQ(f.doc->Page.Panels.front()->XAxis.Min, start);

  for (int i = 0; i < 1000 && f.view->CanPageForward(); ++i) f.view->OnNextPage();
  ASSERT_FALSE(f.view->CanPageForward());
  emit viewMenu->aboutToShow();
  EXPECT_EQ(enabled(forward), "off off off");
  EXPECT_EQ(enabled(back), "on on on");
  emit viewMenu->aboutToHide();
  const double end = f.doc->Page.Panels.front()->XAxis.Min;
  // At the end of the data the item does nothing, so Min stays exactly equal; paging back
  // afterwards must lower it.
  Item(*viewMenu, QStringLiteral("&Next Page"))->trigger();
  EXPECT_EQ(f.doc->Page.Panels.front()->XAxis.Min, end);
  Item(*viewMenu, QStringLiteral("&Previous Page"))->trigger();
  EXPECT_LT(f.doc->Page.Panels.front()->XAxis.Min, end);

  QAction* refresh = Item(*viewMenu, QStringLiteral("&Refresh"));
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_R));
  // Refresh is tried with drawing switched off, and the render count must still rise.
  f.view->SetDrawingEnabled(false);
  const int renders = f.view->RenderCount();
  refresh->trigger();
  f.view->grab();
  EXPECT_GT(f.view->RenderCount(), renders);

  f.frame.CloseAllDocuments();
  EXPECT_EQ(enabled(forward), "off off off");
}

// A dialog that replaced the page's panels leaves the view no pointer into the old ones.
TEST(ViewCommandRegistry, ViewForgetsPanelsADialogReplaced) {
  FrameWithDay f;
  f.RightClickPanel(2);
  ASSERT_TRUE(f.view->Mouse().MenuStates().panelCommands);
  // Updating must not drop the click merely because it ran; the panel is forgotten only once it is
  // gone from the page.
  f.view->OnUpdate();  // nothing replaced: the click is kept
  ASSERT_EQ(f.view->Mouse().CurrentPanel(), f.doc->Page.Panels[2].get());
  // Removes panel 2 of 0 to 2, the very one the mouse remembers, so a kept pointer would now refer
  // to a panel no longer on the page.
  f.doc->Page.Panels.pop_back();
  f.view->OnUpdate();
  EXPECT_EQ(f.view->Mouse().CurrentPanel(), nullptr);
  EXPECT_FALSE(f.view->Mouse().MenuStates().panelCommands);
}

}  // namespace
}  // namespace tavlin
