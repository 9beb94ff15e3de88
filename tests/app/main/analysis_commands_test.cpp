// The analysis commands in the menus of a running program: their places in the Analysis
// menu, and the context-menu items that wait for a right click on a panel or a marker.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_commands.h"
#include "app/main/tavlin_app.h"
#include "app/ui/main_frame.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Returns the first command whose popup path equals the text exactly, mnemonic ampersands and dots
// included, or null when there is none. The pointer leads into the registry's list, so it must not
// be kept across a change to that list.
const ViewCommand* ByPopup(ViewCommandRegistry& registry, const QString& path) {
  for (const ViewCommand& command : registry.Commands()) {
    if (command.popupPath == path) return &command;
  }
  return nullptr;
}

TEST(AnalysisCommands, MenuPlacesAndContextMenuStates) {
  test::TempDir folder;
  ProfileStores stores;
  // Each store gets its own file in the temporary folder, which keeps the run away from the user's
  // settings. The folder is declared before the program and so outlives it.
  stores.application = std::make_unique<IniProfileStore>((folder.path() / "tavlin.ini").string());
  stores.fittingTool = std::make_unique<IniProfileStore>((folder.path() / "tarnex.ini").string());
  stores.updateKey = std::make_unique<IniProfileStore>((folder.path() / "update.ini").string());
  ScriptedPrompter prompter;
  CTavlinApp app(std::move(stores), BuildVersionStrings(), &prompter);
  StartOptions start;
  start.showBanner = false;
  ASSERT_TRUE(app.InitInstance(start));
  // The port has to be in place before OpenFiles, because opening a data file makes a new document
  // that needs a layout.
  ScriptedLayoutPort layout(&ScriptedLayoutPort::OnePanelPerField);
  app.documentHost()->SetLayoutPort(&layout);
  app.OpenFiles({QString::fromStdString(test::CopyExampleDay(folder.path() / "data").string())});
  // value(0) yields null for an empty window list and qobject_cast passes null on, so a file that
  // did not open stops at the assertion below instead of crashing.
  auto* child = qobject_cast<CChildFrame*>(app.mainFrame()->mdiArea()->subWindowList().value(0));
  ASSERT_NE(child, nullptr);
  auto* view = qobject_cast<CTavlinView*>(child->view());
  ASSERT_TRUE(view != nullptr && child->document() != nullptr);
  CTavlinDoc& doc = *child->document();
  view->resize(800, 600);
  view->grab();  // lays the page out: the panels get their frames

  QMenu* analysis = nullptr;
  for (QAction* action : app.mainFrame()->menuBar()->actions()) {
    if (action->text() == "&Analysis") analysis = action->menu();
  }
  ASSERT_NE(analysis, nullptr);
  QStringList items;
  // Texts are collected in menu order and compared as a whole list, so a moved, missing or extra
  // entry fails the test, and so does a separator with its empty text.
  for (QAction* action : analysis->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"&Fourier Transform...", "Spectral Analysis...", "&Hodogram...", "Subtract &Average",
                                "&Derivative", "F&ilter...", "Fit", "Minimum &Variance", "Data &Statistics...",
                                "Correlation..."}));

  ViewCommandRegistry& registry = app.mainFrame()->documentCommands().Registry();
  const ViewCommand* spectral = ByPopup(registry, "Spectral Analysis...");
  const ViewCommand* correlation = ByPopup(registry, "Correlation...");
  const ViewCommand* fourier = ByPopup(registry, "&Fourier Transform...");
  ASSERT_TRUE(spectral && correlation && fourier);
  // Nothing has been clicked yet: the spectral analysis needs a panel picked by a right click,
  // while the Fourier transform is available without one.
  EXPECT_FALSE(ViewCommandRegistry::IsEnabled(*spectral, doc, *view));
  EXPECT_TRUE(ViewCommandRegistry::IsEnabled(*fourier, doc, *view));
  const Rect& frame = doc.Page.Panels.front()->FrameRect;
  // The click goes straight to the view's mouse handling, at the midpoint of the frame; edges at
  // 100 and 500 would give 300. It needs the frame that grab() laid out above.
  view->Mouse().RightDown({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
  EXPECT_TRUE(ViewCommandRegistry::IsEnabled(*spectral, doc, *view));
  EXPECT_FALSE(ViewCommandRegistry::IsEnabled(*correlation, doc, *view));  // no marker under the click
  prompter.Clear();
  // Exit writes the settings, so it runs while the temporary folder still exists.
  app.ExitInstance(0);
}

}  // namespace
}  // namespace tavlin
