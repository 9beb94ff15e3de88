// The lock-axis, nudge and jump dialogs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/ui/property_sheet.h"
#include "dialogs/jump_dlg.h"
#include "dialogs/lock_axis_dlg.h"
#include "dialogs/nudge_dlg.h"
#include "platform/prompts.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

// 1990-01-19 11:45:30.234 in seconds since 1966 (Python's datetime).
constexpr double kJanuary19 = 758979930.234;

// Panels "bx" and "by, bz" against time, starting on 1990-01-19 11:45:30.234.
struct PageDialogs : testing::Test {
  // The second panel gets two traces so that tests can tell a trace index from a panel index. Both
  // axes start at the same time, 8784 days after the start of 1966 plus 42330.234 seconds.
  PageDialogs() {
    CTavlinPanel* one = document.Page.AddPanel();
    one->AddTraceByNames("time", "bx", "", "");
    CTavlinPanel* two = document.Page.AddPanel();
    two->AddTraceByNames("time", "by", "", "");
    two->AddTraceByNames("time", "bz", "", "");
    for (CTavlinPanel* panel : {one, two}) panel->XAxis.Min = kJanuary19;
  }
  CTavlinPanel& Panel(size_t index) { return *document.Page.Panels[index]; }
  CTavlinTrace& Trace(size_t panel, size_t trace) { return *Panel(panel).Traces[trace]; }

  ScriptedPrompter prompter;
  COptions settings;
  // The order of these members counts: the host is built from the prompter and the settings, and
  // the document from the host, so each is declared after what it uses.
  HeadlessDocumentHost host{DataServices(prompter, settings)};
  CTavlinDoc document{host};
};

// The old selection is cleared first, so that exactly the given rows are selected whatever was
// picked before.
void Select(QListWidget* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (const int row : rows) list->item(row)->setSelected(true);
}

std::vector<std::string> Lines(const QListWidget* list) {
  std::vector<std::string> lines;
  for (int row = 0; row < list->count(); ++row) lines.push_back(list->item(row)->text().toStdString());
  return lines;
}

TEST_F(PageDialogs, LockListsStayAlignedAndOkSetsTheFlags) {
  test::WhenModalShown<CLockAxisDialog>([](CLockAxisDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Lock Y-Axis Range");
    Select(dialog.unlockedList(), {1});
    dialog.lockButton()->click();
    // Both lists keep one row per panel, and a panel's name stands in one of them with an empty
    // line in the other. The row number is therefore the panel's index in either list.
    EXPECT_EQ(Lines(dialog.unlockedList()), (std::vector<std::string>{"bx vs. time", ""}));
    EXPECT_EQ(Lines(dialog.lockedList()), (std::vector<std::string>{"", "by, bz vs. time"}));
    // Row 0 of the locked list is the gap left for the unlocked first panel. Moving it must change
    // nothing, or the lists would lose their alignment.
    Select(dialog.lockedList(), {0});  // an empty line
    dialog.unlockButton()->click();
    EXPECT_EQ(Lines(dialog.lockedList()), (std::vector<std::string>{"", "by, bz vs. time"}));
    dialog.accept();
  });
  EXPECT_TRUE(RunLockAxisDialog(document, nullptr));
  EXPECT_EQ(Panel(0).LockedYRange, 0);
  EXPECT_EQ(Panel(1).LockedYRange, 1);
  EXPECT_TRUE(document.IsModified());
}

TEST_F(PageDialogs, CancelledLockChangesNoFlag) {
  Panel(0).LockedYRange = 1;
  test::WhenModalShown<CLockAxisDialog>([](CLockAxisDialog& dialog) {
    // The panel was locked before the dialog opened, so its name stands in the locked list from
    // the start. Moving it changes the lists alone; the flag must still be 1 after reject.
    Select(dialog.lockedList(), {0});
    dialog.unlockButton()->click();
    dialog.reject();
  });
  EXPECT_FALSE(RunLockAxisDialog(document, nullptr));
  EXPECT_EQ(Panel(0).LockedYRange, 1);
  EXPECT_FALSE(document.IsModified());
}

TEST_F(PageDialogs, NudgeCancelRestoresTheTraceLeftBehind) {
  int repaints = 0;
  test::WhenModalShown<CNudgeDlg>([](CNudgeDlg& dialog) {
    EXPECT_EQ(dialog.panelCombo()->currentIndex(), 1);
    dialog.amountField()->setText("-2");
    dialog.unitButton(2)->setChecked(true);
    // Picking the second trace puts the -2 aside for the first and shows the second's own 0.
    // Returning to the first brings the -2 back.
    emit dialog.traceCombo()->activated(1);
    EXPECT_EQ(dialog.amountField()->text(), "0");
    emit dialog.traceCombo()->activated(0);
    EXPECT_EQ(dialog.amountField()->text(), "-2");  // kept for trace 1
    // Leaves the first trace once more, so the cancel has to restore a trace that is no longer the
    // one shown.
    emit dialog.traceCombo()->activated(1);
    dialog.reject();
  });
  EXPECT_FALSE(RunNudgeDialog(
      document, &Panel(1), nullptr, [&] { ++repaints; }, &prompter));
  EXPECT_EQ(Trace(1, 0).Nudge, 0);
  // Cancelling still asks for one repaint.
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(document.IsModified());
}

TEST_F(PageDialogs, NudgeOfMinusTwoHoursIsStoredAsTyped) {
  test::WhenModalShown<CNudgeDlg>([](CNudgeDlg& dialog) {
    dialog.amountField()->setText("-2");
    dialog.unitButton(2)->setChecked(true);
    dialog.okButton()->click();
  });
  EXPECT_TRUE(RunNudgeDialog(document, &Panel(0), nullptr, {}, &prompter));
  // The number and its unit are kept apart: -2 with unit 2, not the -7200 seconds they amount to.
  EXPECT_EQ(Trace(0, 0).Nudge, -2);
  EXPECT_EQ(Trace(0, 0).NudgeUnits, 2);
  EXPECT_TRUE(document.IsModified());
}

TEST_F(PageDialogs, NudgeAllPanelsReachesTheSecondTraceOnly) {
  test::WhenModalShown<CNudgeDlg>([](CNudgeDlg& dialog) {
    emit dialog.traceCombo()->activated(1);
    dialog.amountField()->setText("3");
    dialog.unitButton(4)->setChecked(true);
    // Applies to the trace at the same position in every panel. The first panel has just one
    // trace, so it has no second one to change and its trace stays at 0.
    dialog.nudgeAllButton()->click();
    dialog.amountField()->setText("x");  // refused: the dialog stays open
    dialog.okButton()->click();
    // Visibility is read inside the callback, since after a successful OK the dialog is gone and
    // the refusal could no longer be seen.
    EXPECT_TRUE(dialog.isVisible());
    dialog.amountField()->setText("3");
    dialog.okButton()->click();
  });
  EXPECT_TRUE(RunNudgeDialog(document, &Panel(1), nullptr, {}, &prompter));
  EXPECT_EQ(Trace(1, 1).Nudge, 3);
  EXPECT_EQ(Trace(1, 1).NudgeUnits, 4);
  EXPECT_EQ(Trace(1, 0).Nudge, 0);
  EXPECT_EQ(Trace(0, 0).Nudge, 0);
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Please enter a number."}));
}

// What a user may type into "Jump to:" for 1990-01-19 11:45:30.234: a format's name with
// the time in that format, or a bare number or date.
const char* const kTypedTimes[] = {
    "AMERDATE(01/19/1990 11:45:30.234)",
    "EURODATE(19.01.1990 11:45:30.234)",
    "ABBRAMER(Jan 19, 1990 11:45:30.234)",
    "ABBREURO(19 Jan 1990 11:45:30.234)",
    "LONGAMER(January 19, 1990 11:45:30.234)",
    "LONGEURO(19 January 1990 11:45:30.234)",
    "DAYNUMBER(1990 019 11:45:30.234)",
    "JAPANDATE(1990.01.19 11:45:30.234)",
    "NIPPONDATE(1990.19.01 11:45:30.234)",
    "HIGHLOW(1990 01 19 11 45 30 234)",
    "ISEEDATE(1990 019 Jan 19 11:45:30.234)",
    "RVN_STYLE(1990-Jan-19 11:45:30.234)",
    "ABBRRVN_STYLE(1990/01/19 11:45:30.234)",
    "PDS_STYLE(1990-01-19T11:45:30.234Z)",
    "ISO(U19900119T114530.234Z)",
    "BINARY(758979930.234)",
    "PVODATE1(90019 42330.234)",
    "PVODATE2(90019 42330234)",
    "GLLDATE(1990 019 42330.234)",
    "CLUSTER(19-01-1990 11:45:30.234)",
    "HRYMD(1990-01-19T11:45:30.234000)",
    "HR1PDSYMD(1990-01-19T11:45:30.234000Z)",
    "HRDOY(1990-019T11:45:30.234000)",
    "HR2PDSDOY(1990-019T11:45:30.234000Z)",
    "rvn(1990-Jan-19 11:45:30.234)",
    "758979930.234",
    "1990-Jan-19 11:45:30.234",
};

TEST_F(PageDialogs, JumpOpensOnTheFirstPanelAndReadsEveryTimeFormat) {
  // Moves the first panel one minute ahead of the second, so the opening text of 11:46:30 shows
  // which panel it was taken from.
  Panel(0).XAxis.Min = kJanuary19 + 60;
  for (const char* typed : kTypedTimes) {
    // Names the typed text in any failure, as the same checks run for every entry of the table.
    SCOPED_TRACE(typed);
    test::WhenModalShown<CJumpDlg>([typed](CJumpDlg& dialog) {
      EXPECT_EQ(dialog.text(), "1990-Jan-19 11:46:30.234");
      dialog.timeEdit()->setText(typed);
      dialog.accept();
    });
    // Reset on every round, so that a time left by the previous text cannot pass for this one.
    double jumped = 0;
    EXPECT_TRUE(RunJumpDialog(document.Page, prompter, nullptr, [&](double time) { jumped = time; }));
    // Half a millisecond, because the texts carry three decimals. Forms with a second of the day
    // must agree as well: 11 * 3600 + 45 * 60 + 30.234 = 42330.234.
    EXPECT_NEAR(jumped, kJanuary19, 5e-4);
  }
}

TEST_F(PageDialogs, JumpOnAPageWithoutPanelsOpensNothing) {
  document.Page.Panels.clear();
  bool jumped = false;
  // No action is scheduled for a modal dialog, so one that opened here would wait for input and
  // the test would hang.
  EXPECT_FALSE(RunJumpDialog(document.Page, prompter, nullptr, [&](double) { jumped = true; }));
  EXPECT_FALSE(jumped);
}

// A text that does not name a time in full is refused with a message that shows the forms
// the dialog reads, and the dialog stays open for another try; an ISO time is read as typed.
TEST_F(PageDialogs, JumpRefusesATextItCannotReadWhole) {
  bool stayedOpen = false;
  test::WhenModalShown<CJumpDlg>([&](CJumpDlg& dialog) {
    // The text begins with a readable time, but the trailing UT is not understood. It must be
    // refused as a whole and not cut down to the part that can be read.
    dialog.timeEdit()->setText("2008-03-15 06:00 UT");
    dialog.accept();
    stayedOpen = dialog.isVisible();
    dialog.timeEdit()->setText("2008-03-15 06:00");
    dialog.accept();
  });
  double jumped = 0;
  EXPECT_TRUE(RunJumpDialog(document.Page, prompter, nullptr, [&](double time) { jumped = time; }));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(prompter.texts(),
            (std::vector<std::string>{"Unable to read a time from \"2008-03-15 06:00 UT\".\nType it as 1990-Jan-19 "
                                      "11:45:30.234 or as 1990-01-19 11:45:30."}));
  // 15414 days from the start of 1966, times 86400, plus 21600 seconds for six o'clock.
  EXPECT_NEAR(jumped, 1331791200.0, 5e-4);  // 2008-03-15 06:00 (Python's datetime)
}

}  // namespace
}  // namespace tavlin
