// What the main frame shows of the current document window follows changes made outside the
// page keys: the position bar a time window set in an axis sheet, the window's title a
// document renamed by its save.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>
#include <memory>
#include <string>

#include "app/document/tavlin_doc.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/prompts.h"
#include "tests/app/main/app_fixture.h"

namespace tavlin {
namespace {

class DocumentWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string saved = test::SaveSampleDocument(stores.folder);
    app = std::make_unique<CTavlinApp>(stores.Make(), BuildVersionStrings(), &prompter);
    ASSERT_TRUE(app->InitInstance(test::Quiet({QString::fromStdString(saved)})));
    frame = app->mainFrame();
    window = qobject_cast<CChildFrame*>(frame->CurrentWindow());
    ASSERT_NE(window, nullptr);
    doc = window->document();
    view = qobject_cast<CTavlinView*>(window->view());
    ASSERT_TRUE(doc && view);
  }

  void TearDown() override {
    if (app) app->ExitInstance(0);
  }

  test::Stores stores;
  ScriptedPrompter prompter;
  std::unique_ptr<CTavlinApp> app;
  CMainFrame* frame = nullptr;
  CChildFrame* window = nullptr;
  CTavlinDoc* doc = nullptr;
  CTavlinView* view = nullptr;
};

TEST_F(DocumentWindow, ThePositionBarFollowsAWindowSetInTheAxisSheet) {
  const double start = doc->Page.Panels.front()->XAxis.Min;
  ASSERT_EQ(frame->positionBar()->model().position(), start);
  // What the X axis sheet does on OK: new windows, then the view is updated.
  for (const auto& panel : doc->Page.Panels) {
    panel->XAxis.Min += 7200;
    panel->XAxis.Max += 7200;
  }
  view->OnUpdate();
  EXPECT_EQ(frame->positionBar()->model().position(), start + 7200);
}

TEST_F(DocumentWindow, TheWindowShowsTheTitleItsDocumentTakes) {
  doc->SetTitle("renamed.tvl");
  doc->Host().ShowTitle(*doc);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("renamed.tvl"));
}

}  // namespace
}  // namespace tavlin
