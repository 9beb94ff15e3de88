// The marker dialogs driven through their widgets.
#include "dialogs/markers/marker_dlg.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "data/options.h"
#include "dialogs/markers/marker_export_dlg.h"
#include "dialogs/markers/marker_title_dlg.h"
#include "dialogs/markers/marker_wizard_dlg.h"
#include "platform/prompts.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// Two panels: the first with markers 1..2, 3..4 and 5..6, the second with 1..2.
struct MarkerDialogTest : testing::Test {
  // The first panel gets starts 1, 3 and 5 with ends one higher. The range 1..2 is in both panels
  // on purpose, for the test that removes a range from all panels.
  MarkerDialogTest() {
    for (int p = 0; p < 2; ++p) {
      CTavlinPanel* panel = page.AddPanel();
      panel->AddTraceByNames("time", p == 0 ? "bx" : "by", "", "");
    }
    for (double start : {1.0, 3.0, 5.0}) Add(0, start, start + 1);
    Add(1, 1, 2);
  }
  CTavlinMarker* Add(int panel, double start, double end) {
    // Taken by reference so that the push reaches the page. The returned raw pointer survives
    // later growth of the vector, because the marker itself is on the heap and owned by the panel.
    auto& list = page.Panels[static_cast<size_t>(panel)]->Markers;
    list.push_back(std::make_unique<CTavlinMarker>());
    list.back()->Start = start;
    list.back()->End = end;
    return list.back().get();
  }
  // The default of -1 opens the dialog with no marker selected; otherwise the number is the row to
  // select.
  std::unique_ptr<CMarkerDialog> Open(int panel = 0, int marker = -1) {
    // Stands in for the application's way of adding a marker: it appends a copy to the target
    // panel, ignores the flag, and hands back a pointer the panel owns.
    const AddMarkerFn add = [](CTavlinPanel* to, const CTavlinMarker& m, bool) {
      return to->Markers.emplace_back(std::make_unique<CTavlinMarker>(m)).get();
    };
    return std::make_unique<CMarkerDialog>(page, page.GetPanelAt(panel), marker, prompts, add);
  }
  std::vector<double> Starts(int panel) const {
    std::vector<double> starts;
    for (const auto& m : page.Panels[static_cast<size_t>(panel)]->Markers) starts.push_back(m->Start);
    return starts;
  }
  CTavlinPage page;
  ScriptedPrompter prompts;
};

TEST_F(MarkerDialogTest, ShowsTheCallersMarkerAndPanelsByTheirTraces) {
  auto dialog = Open(0, 1);
  EXPECT_EQ(dialog->windowTitle(), "Marker Options");
  EXPECT_EQ(dialog->PanelBox()->itemText(1), "by vs. time");
  EXPECT_EQ(dialog->MarkerList()->count(), 3);
  EXPECT_EQ(dialog->MarkerList()->currentRow(), 1);
  EXPECT_EQ(dialog->StartEdit()->text(), "3");
}

TEST_F(MarkerDialogTest, MovingAMarkerDownThenSwitchingPanelKeepsTheNewOrder) {
  auto dialog = Open(0, 0);
  dialog->Button("Down")->click();
  EXPECT_EQ(dialog->MarkerList()->currentRow(), 1);
  // The order is checked after this switch, so that loading the other panel's list cannot bring
  // back the old one. Starts 1, 3, 5 with the first moved down one place give 3, 1, 5.
  dialog->PanelBox()->setCurrentIndex(1);
  EXPECT_EQ(Starts(0), (std::vector<double>{3, 1, 5}));
  EXPECT_EQ(dialog->MarkerList()->count(), 1);
  EXPECT_TRUE(dialog->StartEdit()->text().isEmpty());
}

TEST_F(MarkerDialogTest, ButtonsWithNothingSelectedSaySo) {
  auto dialog = Open();
  // Buttons are looked up by caption, so the double space, the line break and the spelling belong
  // to the key. One click gives one message, in this order.
  for (const char* button : {"Up", "Remove", "Remove  (all panels)", "Copy...", "Make Similiar\nthe Same"}) {
    dialog->Button(button)->click();
  }
  EXPECT_EQ(prompts.texts(),
            (std::vector<std::string>{"Select a marker and try again.", "Select a marker to remove.",
                                      "Select a marker to remove.", "Select a marker to copy",
                                      "Select a marker that all similiar markers will be made to appear like."}));
}

TEST_F(MarkerDialogTest, ABadRangeKeepsTheMarkerShownAndOkStillCloses) {
  auto dialog = Open(0, 0);
  // The shown marker starts at 1, so an end of 0 makes its range invalid. Nothing is checked until
  // the row changes, and then the selection goes back to row 0 with a single message.
  dialog->EndEdit()->setText("0");
  dialog->MarkerList()->setCurrentRow(2);
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Marker start can't be greater than marker end!"});
  EXPECT_EQ(dialog->MarkerList()->currentRow(), 0);
  // A leading plus is an offset from the marker's start, not from its old end: 1 + 30 * 60 = 1801,
  // where the old end of 2 would give 1802.
  dialog->EndEdit()->setText("+30 min");
  dialog->LabelEdit()->setText("edited");
  dialog->accept();
  EXPECT_EQ(page.Panels[0]->Markers[0]->End, 1 + 1800);
  EXPECT_EQ(page.Panels[0]->Markers[0]->Label, "edited");
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(MarkerDialogTest, RemoveInAllPanelsTakesTheExactRangeEverywhere) {
  auto dialog = Open(0, 0);
  // The selected marker is 1..2, and the second panel's sole marker has the same range, so that
  // panel ends up empty while 3..4 and 5..6 stay in the first.
  dialog->Button("Remove  (all panels)")->click();
  EXPECT_EQ(Starts(0), (std::vector<double>{3, 5}));
  EXPECT_TRUE(page.Panels[1]->Markers.empty());
  EXPECT_EQ(dialog->MarkerList()->count(), 2);
}

TEST_F(MarkerDialogTest, OnlyOneMarkerControlsTheRange) {
  // Control is given to a marker in the other panel before the dialog opens, so the search for a
  // rival has to cover the whole page and not just the panel shown.
  page.Panels[1]->Markers[0]->RangeControl = 1;
  auto dialog = Open(0, 0);
  // The answer has to be queued before the click, because the question is asked and answered while
  // click() runs. After No the box must fall back to unchecked.
  prompts.QueueAnswer(PromptAnswer::No);
  dialog->ControlBox()->click();
  EXPECT_FALSE(dialog->ControlBox()->isChecked());
  EXPECT_EQ(prompts.texts().back(), kOtherControlMarkerQuestion);
  prompts.QueueAnswer(PromptAnswer::Yes);
  dialog->ControlBox()->click();
  EXPECT_TRUE(dialog->ControlBox()->isChecked());
  // The other marker loses control as soon as Yes is given, with the dialog still open.
  EXPECT_EQ(page.Panels[1]->Markers[0]->RangeControl, 0);
  EXPECT_TRUE(dialog->ControlChanged());
}

TEST_F(MarkerDialogTest, ClearAllAsksFirst) {
  auto dialog = Open(0, 0);
  // The queue holds a single No, so the first click leaves all three markers. The second click
  // runs with nothing queued and clears both panels.
  prompts.QueueAnswer(PromptAnswer::No);
  dialog->Button("Clear All Markers")->click();
  EXPECT_EQ(Starts(0).size(), 3u);
  dialog->Button("Clear All Markers")->click();
  EXPECT_TRUE(page.Panels[0]->Markers.empty());
  EXPECT_TRUE(page.Panels[1]->Markers.empty());
  EXPECT_EQ(dialog->MarkerList()->count(), 0);
}

TEST(MarkerWizardDialog, ChecksItsFieldsAndTheSecondOnlyWhenAndIsChecked) {
  ScriptedPrompter prompts;
  CMarkerWizard wizard({"time", "bx", "2:by"}, prompts);
  EXPECT_FALSE(wizard.SecondFieldBox()->isEnabled());
  // Each accept stops at the first missing field and adds one message, so filling one field
  // between calls walks through X, Y and the second Y in turn.
  wizard.accept();
  wizard.XFieldBox()->setCurrentText("time");
  EXPECT_EQ(wizard.AxisLabel()->text(), "time.");
  wizard.accept();
  wizard.YFieldBox()->setCurrentText("bx");
  wizard.AndBox()->setChecked(true);
  EXPECT_TRUE(wizard.SecondFieldBox()->isEnabled());
  wizard.accept();
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"You must specify a field name for the X-Axis.",
                                                       "You must specify a field name for the Y-Axis.",
                                                       "You must specify a field name for the \"And\" Y-Axis."}));
  // Unchecking the box drops the demand for a second field, which is still empty, and the same
  // accept now goes through.
  wizard.AndBox()->setChecked(false);
  wizard.accept();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  const MarkerWizardRequest request = wizard.Request();
  EXPECT_EQ(request.relation, ">");
  EXPECT_EQ(request.regionColor, "light gray");
  EXPECT_EQ(request.lineColor, "black");
  EXPECT_TRUE(request.allPanels);
  EXPECT_FALSE(request.useSecond);
}

TEST_F(MarkerDialogTest, ExportDialogEnablesFormatsForTextOnlyAndNeedsAPanel) {
  // The dialog opens with panel 1 chosen and in a format that needs no text options, so the
  // separator, time, number and averaging controls start out disabled.
  CExportMarkerDlg dialog(page, 1, prompts);
  EXPECT_EQ(dialog.ChosenPanel(), 1);
  EXPECT_FALSE(dialog.SeparatorBox()->isEnabled());
  EXPECT_FALSE(dialog.TimeFormatBox()->isEnabled());
  EXPECT_FALSE(dialog.NumberFormatBox()->isEnabled());
  EXPECT_FALSE(dialog.WithinButtons()->button(1)->isEnabled());
  // The order of these clicks matters: click() does nothing on a disabled button, so the averaging
  // button must have been enabled before it is pressed.
  dialog.FormatButtons()->button(1)->click();
  dialog.WhatButtons()->button(3)->click();
  dialog.WithinButtons()->button(1)->click();
  EXPECT_TRUE(dialog.TimeFormatBox()->isEnabled());
  const MarkerExportRequest request = dialog.Request();
  EXPECT_FALSE(request.flatfile);
  EXPECT_EQ(request.separator, ",  ");
  EXPECT_EQ(request.timeFormat, 12);
  EXPECT_EQ(request.numberStyle, 21);
  EXPECT_EQ(request.selection, 3);
  EXPECT_TRUE(request.average);

  // With no panel selected, accept must report the problem and return without setting the result
  // to Accepted.
  dialog.PanelList()->clearSelection();
  dialog.accept();
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{
                                 "Not all required selections have been made.\nAt least one panel must be selected."});
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(MarkerTitle, WithoutAskingTheDefaultTitleIsTaken) {
  CTavlinOptions page;
  page.DefaultMarkerTitle = "storm";
  COptions settings;
  // Zero turns the question off, so the call returns true at once with the page's default title in
  // the label. No modal runner is needed, as no dialog opens.
  settings.MarkerTitle = 0;
  std::string label;
  EXPECT_TRUE(AskMarkerTitle(page, settings, label, nullptr));
  EXPECT_EQ(label, "storm");
  // Built but never shown: this covers the initial state, with the given title filled in and both
  // check boxes clear.
  CMarkerTitleDlg dialog("storm");
  EXPECT_EQ(dialog.windowTitle(), "Marker Title");
  EXPECT_EQ(dialog.Title(), "storm");
  EXPECT_FALSE(dialog.MakeDefault());
  EXPECT_FALSE(dialog.DontAsk());
}

}  // namespace
}  // namespace tavlin
