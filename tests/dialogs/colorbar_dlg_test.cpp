/*
 * Drives the colour bar dialog through its own widgets against three panels kept by a fixture,
 * then reads the traces to see what was stored. The dialog edits one trace at a time, so the
 * checks centre on what happens to pending edits when another trace or panel is picked, and on
 * accept versus reject. Some tests build the dialog directly; the last runs it modally and acts on
 * it from a timer.
 */
#include "dialogs/colorbar_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/prompts.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// What a user's pick in a drop-down does.
void Choose(QComboBox* combo, int index) {
  // QComboBox emits activated for user interaction but not for setCurrentIndex, so the signal is
  // sent by hand once the new index is in place.
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// Panel 0: a line trace and spectra traces p1, p2, p3; panel 1: only a line trace;
// panel 2: spectra trace q.
struct ColorBarFixture : testing::Test {
  ColorBarFixture() {
    for (int i = 0; i < 3; ++i) {
      panels.push_back(std::make_unique<CTavlinPanel>());
      panels.back()->BuildColorTables();
    }
    panels[0]->AddTraceByNames("time", "b", "", "");
    panels[1]->AddTraceByNames("time", "b", "", "");
    for (const char* name : {"p1", "p2", "p3"}) AddSpectra(*panels[0], name);
    AddSpectra(*panels[2], "q");
  }
  static CTavlinTrace* AddSpectra(CTavlinPanel& panel, const char* name) {
    CTavlinTrace* trace = panel.AddTraceByNames("time", "", name, "");
    trace->PlotStyle = 1;
    trace->MinVal = 1;
    trace->MaxVal = 10;
    return trace;
  }
  // The raw pointers are borrowed: the fixture's unique_ptrs keep the panels alive for as long as
  // a dialog holds this list.
  std::vector<CTavlinPanel*> List() const { return {panels[0].get(), panels[1].get(), panels[2].get()}; }
  CTavlinTrace& Trace(size_t panel, size_t index) { return *panels[panel]->Traces[index]; }

  std::vector<std::unique_ptr<CTavlinPanel>> panels;
  ScriptedPrompter prompter;
};

TEST_F(ColorBarFixture, ListsOnlyPanelsAndTracesWithSpectra) {
  // Trace 0 of the panel is a line trace and is not listed, so trace index 2 (p2) sits at combo
  // index 1; panel 1 has no spectra, which leaves two panel entries out of three.
  ColorBarDialog dialog(List(), panels[0].get(), &Trace(0, 2), prompter);
  EXPECT_EQ(dialog.windowTitle(), "Colorbar Properties");
  EXPECT_EQ(dialog.panelCombo()->count(), 2);
  EXPECT_EQ(dialog.traceCombo()->count(), 3);
  EXPECT_EQ(dialog.traceCombo()->currentIndex(), 1);
  EXPECT_TRUE(dialog.traceCombo()->currentText().startsWith("p2 (spectra)"));
  EXPECT_EQ(dialog.minEdit()->text(), "1");
}

TEST_F(ColorBarFixture, EditsOfEveryShownTraceReachTheirTraces) {
  ColorBarDialog dialog(List(), panels[0].get(), &Trace(0, 1), prompter);
  dialog.maxEdit()->setText("100");  // the trace shown at start keeps its edit on a switch
  Choose(dialog.traceCombo(), 1);
  dialog.maxEdit()->setText("200");
  dialog.scalingGroup()->button(1)->click();
  Choose(dialog.traceCombo(), 2);
  dialog.minEdit()->setText("");
  dialog.labelEdit()->setText("dB");
  dialog.accept();
  EXPECT_DOUBLE_EQ(Trace(0, 1).MaxVal, 100);
  EXPECT_DOUBLE_EQ(Trace(0, 2).MaxVal, 200);
  EXPECT_EQ(Trace(0, 2).DataScale, 1);
  EXPECT_DOUBLE_EQ(Trace(0, 3).MinVal, 0);  // an empty Minimum stores 0
  EXPECT_EQ(Trace(0, 3).BarLabel, "dB");
  EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(ColorBarFixture, PanelSwitchStoresIntoTheTraceShownSoFar) {
  ColorBarDialog dialog(List(), panels[0].get(), &Trace(0, 1), prompter);
  dialog.tableGroup()->button(4)->click();
  // Entry 1 of the panel list is panel 2, since panel 1 is left out. The table choice must go into
  // p1 before the buttons are reloaded for q, whose own table is still 0.
  Choose(dialog.panelCombo(), 1);
  EXPECT_EQ(Trace(0, 1).ColorTableID, 4);
  EXPECT_EQ(dialog.currentTrace(), &Trace(2, 0));
  EXPECT_EQ(dialog.tableGroup()->checkedId(), 0);
}

TEST_F(ColorBarFixture, SetAllPanelsIsUndoneByCancel) {
  // Must be called before RunColorBarDialog, which blocks: the zero timer fires inside the modal
  // event loop, when the dialog is the active modal widget.
  const auto setAll = [](bool accept) {
    QTimer::singleShot(0, [accept] {
      auto* dialog = qobject_cast<ColorBarDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->maxEdit()->setText("55");
      dialog->placementGroup()->button(2)->click();
      dialog->setAllButton()->click();
      accept ? dialog->accept() : dialog->reject();
    });
  };
  setAll(false);
  EXPECT_FALSE(RunColorBarDialog(List(), panels[2].get(), &Trace(2, 0), prompter));
  // These are p1 to p3 of a panel that was not the one shown, so the old 10 proves that reject
  // also takes back what the button wrote elsewhere.
  for (size_t index : {1u, 2u, 3u}) EXPECT_DOUBLE_EQ(Trace(0, index).MaxVal, 10);
  EXPECT_DOUBLE_EQ(Trace(2, 0).MaxVal, 10);
  setAll(true);
  EXPECT_TRUE(RunColorBarDialog(List(), panels[2].get(), &Trace(2, 0), prompter));
  for (size_t index : {1u, 2u, 3u}) {
    EXPECT_DOUBLE_EQ(Trace(0, index).MaxVal, 55);
    EXPECT_EQ(Trace(0, index).ColorBarPlace, 2);
  }
  EXPECT_DOUBLE_EQ(Trace(0, 0).MaxVal, 0);  // line traces are left alone
}

}  // namespace
}  // namespace tavlin
