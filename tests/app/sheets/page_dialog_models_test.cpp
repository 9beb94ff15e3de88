// The engine side of the page sheet, the lock-axis dialog and the nudge dialog.
#include <gtest/gtest.h>

#include "app/sheets/lock_axis_model.h"
#include "app/sheets/nudge_model.h"
#include "app/sheets/page_sheet_model.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

// A page of three panels: "bx" and "by, bz" against time, and one without traces.
struct PageFixture : testing::Test, test::DocFixture {
  // The panels are added in this order, so first, second and empty have the page indexes 0, 1 and
  // 2 that the tests below use as list rows and panel numbers.
  PageFixture() {
    first = doc.Page.AddPanel();
    first->AddTraceByNames("time", "bx", "", "");
    second = doc.Page.AddPanel();
    second->AddTraceByNames("time", "by", "", "");
    second->AddTraceByNames("time", "bz", "", "");
    empty = doc.Page.AddPanel();
  }
  CTavlinPanel* first;
  CTavlinPanel* second;
  CTavlinPanel* empty;
};

using PageSheetRun = PageFixture;

TEST_F(PageSheetRun, CancelPutsEveryOptionBackAndOkKeepsTheEdit) {
  // A copy, not a reference: the edit below works on the live options, so a reference would change
  // along with them and the comparison would prove nothing.
  const CTavlinOptions before = doc.Page.Options;
  {
    PageOptionsEdit edit(doc);
    edit.options().TitleFont = "Courier";
    edit.options().PageMarginLeft = 1.5;
    edit.options().VarUnits = "days";
    edit.Finish(false);
  }
  EXPECT_EQ(doc.Page.Options.TitleFont, before.TitleFont);
  EXPECT_EQ(doc.Page.Options.PageMarginLeft, before.PageMarginLeft);
  EXPECT_EQ(doc.Page.Options.VarUnits, before.VarUnits);
  // A cancelled edit must not mark the document as changed either, or closing it would ask to save
  // nothing.
  EXPECT_FALSE(doc.IsModified());
  PageOptionsEdit edit(doc);
  edit.options().GraphCols = 3;
  edit.Finish(true);
  EXPECT_EQ(doc.Page.Options.GraphCols, 3);
  EXPECT_TRUE(doc.IsModified());
}

using LockLists = PageFixture;

TEST_F(LockLists, ListsStayAlignedOneNamePerPanel) {
  // The flag is set before the lists are built, because they take their starting state from the
  // panels.
  second->LockedYRange = 1;
  LockAxisLists lists(doc.Page);
  // Row i stands for panel i in both lists, and the name is in one of them while the other has an
  // empty line. That is why the locked second panel leaves a gap here instead of moving the third
  // one up.
  EXPECT_EQ(lists.unlocked(), (std::vector<std::string>{"bx vs. time", "", empty->DescribePanel()}));
  EXPECT_EQ(lists.locked(), (std::vector<std::string>{"", "by, bz vs. time", ""}));
}

TEST_F(LockLists, LockThenUnlockInOneRunLeavesTheFlagClear) {
  LockAxisLists lists(doc.Page);
  // Row 0 goes to the locked list and back, row 2 goes there and stays. ApplyTo then writes the
  // final state, so the flags end as 0, 0, 1.
  lists.Lock({0, 2});
  lists.Unlock({0});
  lists.ApplyTo(doc.Page);
  EXPECT_EQ(first->LockedYRange, 0);
  EXPECT_EQ(second->LockedYRange, 0);
  EXPECT_EQ(empty->LockedYRange, 1);  // a panel without traces keeps a name, so its lock holds
}

TEST_F(LockLists, EmptyLinesAndStrayRowsChangeNothing) {
  second->LockedYRange = 1;
  LockAxisLists lists(doc.Page);
  const auto unlocked = lists.unlocked();
  const auto locked = lists.locked();
  // Rows -1 and 7 lie outside the three panels and must be skipped without touching the lists.
  lists.Lock({1, -1, 7});  // row 1 is empty in the unlocked list
  lists.Unlock({0, 2});    // both empty in the locked list
  EXPECT_EQ(lists.unlocked(), unlocked);
  EXPECT_EQ(lists.locked(), locked);
}

using Nudges = PageFixture;

TEST_F(Nudges, StartsOnTheGivenPanelOrTheFirst) {
  EXPECT_EQ(NudgeSession(doc.Page, second).panelIndex(), 1);
  // This panel was never added to the page, so the search for it fails and the session falls back
  // to index 0.
  const CTavlinPanel stranger;
  const NudgeSession session(doc.Page, &stranger);
  EXPECT_EQ(session.panelIndex(), 0);
  EXPECT_EQ(session.traceIndex(), 0);
  EXPECT_EQ(session.Shown(), (NudgeSetting{0.0, 2}));
}

TEST_F(Nudges, SwitchingTracesKeepsWhatWasTypedAndRestoreUndoesAll) {
  // Set before the session is made, so that 0 is the value Restore has to bring back.
  second->Traces[0]->NudgeSeconds = 0;
  NudgeSession session(doc.Page, second);
  // The setting passed along belongs to the trace being left, not to the one selected: -2 in unit
  // 2 is stored in trace 0, then trace 1 becomes current. SelectPanel below works the same way and
  // stores 5 in unit 4 in trace 1.
  session.SelectTrace(1, {-2, 2});
  second->Traces[0]->NudgeSeconds = -7200;  // as the drawing derives it
  EXPECT_EQ(second->Traces[0]->Nudge, -2);
  EXPECT_EQ(second->Traces[0]->NudgeUnits, 2);
  session.SelectPanel(0, {5, 4});
  EXPECT_EQ(second->Traces[1]->Nudge, 5);
  EXPECT_EQ(second->Traces[1]->NudgeUnits, 4);
  EXPECT_EQ(session.panelIndex(), 0);
  // Goes to the first panel's trace, so Restore has changes in two panels to undo.
  session.Store({1, 0});
  session.Restore();
  // The record window of the next layout must not be found with the shift of -2 hours.
  EXPECT_EQ(second->Traces[0]->NudgeSeconds, 0);
  for (const CTavlinPanel* panel : {first, second}) {
    for (const auto& trace : panel->Traces) {
      EXPECT_EQ(trace->Nudge, 0);
      EXPECT_EQ(trace->NudgeUnits, 2);
    }
  }
}

TEST_F(Nudges, NudgeAllPanelsReachesTheSameTraceOfEachPanelOnly) {
  auto third = doc.Page.AddPanel();
  third->AddTraceByNames("time", "p", "", "");
  third->AddTraceByNames("time", "q", "", "");
  NudgeSession session(doc.Page, second);
  // Passing back what is shown leaves trace 0 at its old nudge of 0 while the selection moves to
  // trace 1.
  session.SelectTrace(1, session.Shown());
  // Trace index 1 is current, so the nudge goes to index 1 of the second and third panels. The
  // first panel has no trace at that index and is passed over.
  session.NudgeAllPanels({30, 1});
  EXPECT_EQ(second->Traces[1]->Nudge, 30);
  EXPECT_EQ(third->Traces[1]->Nudge, 30);
  EXPECT_EQ(third->Traces[1]->NudgeUnits, 1);
  EXPECT_EQ(second->Traces[0]->Nudge, 0);
  EXPECT_EQ(third->Traces[0]->Nudge, 0);
  EXPECT_EQ(first->Traces[0]->Nudge, 0);  // a single trace: untouched
}

TEST_F(Nudges, APanelWithoutTracesShowsNothingAndStoresNothing) {
  // With no trace to select, currentTrace() is null, and both calls below must cope with that
  // instead of writing through it.
  NudgeSession session(doc.Page, empty);
  EXPECT_EQ(session.currentTrace(), nullptr);
  session.Store({3, 1});
  session.NudgeAllPanels({3, 1});
  EXPECT_EQ(first->Traces[0]->Nudge, 0);
}

}  // namespace
}  // namespace tavlin
