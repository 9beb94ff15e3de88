// The subset commands and the drag over the panels, in the running program: each opens a
// new numbered window with the data of its interval, and the source window is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_commands.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/prompts.h"
#include "plot/tavlin_marker.h"
#include "tests/app/main/app_fixture.h"

namespace tavlin {
namespace {

CChildFrame* ActiveChild(CTavlinApp& app) { return qobject_cast<CChildFrame*>(app.mainFrame()->CurrentWindow()); }

int64_t TimeRecords(const CTavlinDoc& doc) { return doc.Data.Data.front()->RecordCount; }

TEST(SubsetCommands, ADragAndThePageCommandOpenNumberedWindowsOfTheirInterval) {
  test::SampleDocumentProgram program;
  ASSERT_NO_FATAL_FAILURE(program.Start());
  CTavlinApp& app = *program.app;
  CTavlinDoc& doc = *program.doc;
  CTavlinView& view = *program.view;
  const ScriptedPrompter& prompter = program.prompter;
  const CTavlinField* time = doc.Data.FindField(doc.Page.Panels.front()->Traces.front()->DataNameX);
  ASSERT_NE(time, nullptr);
  ASSERT_GE(doc.Page.Panels.size(), 2u);

  // A drag over the first two panels from record 100 to record 199.
  const double t0 = time->Values()[100], t1 = time->Values()[199];
  emit view.subsetRequested(0, 1, t1, t0);
  EXPECT_EQ(test::Titles(app), (QStringList{"sample.tvl", "Document1"}));
  const CTavlinDoc& dragged = *ActiveChild(app)->document();
  EXPECT_EQ(TimeRecords(dragged), 100);
  ASSERT_EQ(dragged.Page.Panels.size(), 2u);
  EXPECT_EQ(dragged.Page.Panels[1]->XAxis.Min, t0);
  EXPECT_EQ(dragged.Page.Panels[1]->XAxis.Max, t1);
  EXPECT_TRUE(dragged.IsModified());
  EXPECT_EQ(view.TrackingMode, 2);  // back as it was

  // The page command: every panel over the page's window; the marker command waits for
  // a highlighted marker.
  const ViewCommand* page = test::MenuCommand(app, "&Edit/&Subset/&Page");
  const ViewCommand* marker = test::MenuCommand(app, "&Edit/&Subset/&Marker");
  ASSERT_TRUE(page && marker);
  EXPECT_FALSE(ViewCommandRegistry::IsEnabled(*marker, doc, view));
  ASSERT_TRUE(ViewCommandRegistry::IsEnabled(*page, doc, view));
  page->run(doc, view);
  EXPECT_EQ(test::Titles(app), (QStringList{"sample.tvl", "Document1", "Document2"}));
  const CTavlinDoc& paged = *ActiveChild(app)->document();
  EXPECT_EQ(paged.Page.Panels.size(), doc.Page.Panels.size());
  EXPECT_GT(TimeRecords(paged), 0);
  EXPECT_LE(TimeRecords(paged), TimeRecords(doc));

  // A right click on a marker highlights it: the marker command takes its interval,
  // over every panel. The marker runs over record times from 30% to 60% of the window.
  CTavlinPanel& first = *doc.Page.Panels.front();
  const double* times = time->Values();
  const auto recordAt = [&](double share) {
    const double x = first.XAxis.Min + share * (first.XAxis.Max - first.XAxis.Min);
    return std::lower_bound(times, times + time->ValueCount(), x) - times;
  };
  const int64_t from = recordAt(0.3), to = recordAt(0.6);
  auto made = std::make_unique<CTavlinMarker>();
  made->Start = times[from];
  made->End = times[to];
  first.Markers.push_back(std::move(made));
  view.Mouse().RightDown(first.DataToDevice((times[from] + times[to]) / 2, (first.YAxis.Min + first.YAxis.Max) / 2));
  ASSERT_TRUE(ViewCommandRegistry::IsEnabled(*marker, doc, view));
  marker->run(doc, view);
  EXPECT_EQ(test::Titles(app), (QStringList{"sample.tvl", "Document1", "Document2", "Document3"}));
  const CTavlinDoc& marked = *ActiveChild(app)->document();
  EXPECT_EQ(TimeRecords(marked), to - from + 1);
  EXPECT_EQ(marked.Page.Panels.size(), doc.Page.Panels.size());
  first.Markers.clear();
  view.Mouse().ForgetStalePointers();

  EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
  // The new windows close without asking to be saved.
  for (QMdiSubWindow* window : app.mainFrame()->mdiArea()->subWindowList()) {
    qobject_cast<CChildFrame*>(window)->document()->SetModifiedFlag(false);
  }
  app.ExitInstance(0);
}

}  // namespace
}  // namespace tavlin
