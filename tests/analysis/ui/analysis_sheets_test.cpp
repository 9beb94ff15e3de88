// The spectral sheet, fit, hodogram and minimum-variance dialogs offscreen: what they hand
// back, the controls that follow the choices, and the refusals that keep them open.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <vector>

#include "analysis/ui/fit_dlg.h"
#include "analysis/ui/hodogram_dlg.h"
#include "analysis/ui/min_var_dlgs.h"
#include "analysis/ui/spectral_sheet.h"
#include "analysis/ui/trace_pick_tree.h"
#include "platform/prompts.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {
namespace {

// Drives the analysis dialogs without a user: a test builds one from panels, field names or a
// callback, changes its controls, calls accept, and then reads back the request or what the
// callback recorded. The spectral and fit tests share a page with one panel of two traces, of
// which only bx is selected, and a prompter whose recorded texts show why an accept was refused.
// Steps within a test build on each other, since control states carry over from one check to the
// next.
struct OnePanel {
  ScriptedPrompter prompter;
  CTavlinPage page;
  std::vector<CTavlinPanel*> panels;
  OnePanel() {
    CTavlinPanel* panel = page.AddPanel();
    panel->AddTraceByNames("t", "bx", "", "")->Selected = 1;
    panel->AddTraceByNames("t", "by", "", "");
    // A borrowed pointer: the panel belongs to page, so panels is usable only while this fixture
    // lives.
    panels.push_back(panel);
  }
};

// Describes a sheet without a marker; the marker test changes its own copy. The capital in "Bz"
// matters, because the refusal for a missing Z field depends on that combo starting empty.
SpectralSheetSetup SheetSetup() {
  SpectralSheetSetup setup;
  setup.fieldNames = {"t", "bx", "by", "Bz"};
  setup.request.timeName = "t";
  setup.points = 1;
  return setup;
}

TEST(SpectralSheet, RefusesReversedFrequenciesAndMissingWaveFields) {
  OnePanel f;
  CSpectralSheet sheet(f.panels, SheetSetup(), f.prompter);
  EXPECT_EQ(sheet.windowTitle(), "Spectral Analysis");
  EXPECT_EQ(sheet.Pages()->tabText(0), "Dynamic Sprectra");
  EXPECT_FALSE(sheet.MarkerOnly()->isEnabled());
  EXPECT_FALSE(sheet.Low()->isEnabled());
  // "bz" is not listed exactly ("Bz" is): the Z combo starts empty.
  EXPECT_EQ(sheet.Component(2)->currentText(), "by");
  EXPECT_EQ(sheet.Component(3)->currentText(), "");
  // isVisible is false for a dialog that was never shown, so without this call the refusal checks
  // would fail and the closing check would prove nothing.
  sheet.show();

  sheet.KeepFrequencies()->setChecked(true);
  EXPECT_TRUE(sheet.Low()->isEnabled());
  sheet.Low()->setValue(5);
  sheet.High()->setValue(1);
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(f.prompter.texts().back(), "The minimum range must be less than the maximum range.\n\nPlease try again.");

  // The range is now 5 to 10 and passes, so the next refusal can come only from the wave fields.
  sheet.High()->setValue(10);
  sheet.Wave(0)->setChecked(true);
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  // The refusal also leaves the second page in front, not just a message.
  EXPECT_EQ(sheet.Pages()->currentIndex(), 1);
  EXPECT_EQ(f.prompter.texts().back(), "Not all required fields have been completed.\nMissing fields are: Z");

  sheet.Component(3)->setCurrentText("Bz");
  sheet.accept();
  EXPECT_FALSE(sheet.isVisible());
  const SpectralRequest request = sheet.Request();
  // The panel has two traces, but only the selected one, bx, enters the request.
  EXPECT_EQ(request.traces.size(), 1u);
  EXPECT_TRUE(request.polarization);
  EXPECT_EQ(request.polarizationName, "Polarization");
  EXPECT_EQ(request.zName, "Bz");
  EXPECT_DOUBLE_EQ(request.highFrequency, 10);
}

TEST(SpectralSheet, MarkerOnlyIsOfferedAndOnWithAMarker) {
  OnePanel f;
  SpectralSheetSetup setup = SheetSetup();
  setup.hasMarker = true;
  CSpectralSheet sheet(f.panels, setup, f.prompter);
  EXPECT_TRUE(sheet.MarkerOnly()->isEnabled());
  // Request is read without an accept, so this is the state the sheet opens with.
  EXPECT_TRUE(sheet.Request().markerOnly);
}

TEST(FitDialog, MethodLayoutsAndTheMovingWindowRule) {
  OnePanel f;
  CFitDlg dialog(f.panels, FitMethod::RunningAverage, f.prompter);
  dialog.show();
  EXPECT_EQ(dialog.WindowLabel()->text(), "Average over");
  // A child of a hidden dialog is never visible, so this check and its opposite for the next
  // method mean something only after show.
  EXPECT_FALSE(dialog.Degree()->isVisible());
  EXPECT_FALSE(dialog.ShowParameters()->isEnabled());
  EXPECT_EQ(dialog.Request().window, 60);

  // A real click also emits the group's click signals, which setChecked would not.
  dialog.Methods()->button(1)->click();
  EXPECT_EQ(dialog.WindowLabel()->text(), "Window");
  EXPECT_TRUE(dialog.Degree()->isVisible());
  EXPECT_EQ(dialog.Degree()->maximum(), 10);
  EXPECT_FALSE(dialog.ShowParameters()->isEnabled());  // only without the moving window
  dialog.MovingWindow()->setChecked(false);
  EXPECT_TRUE(dialog.ShowParameters()->isEnabled());
  // The window length goes the opposite way to ShowParameters: it is disabled once the moving
  // window is off.
  EXPECT_FALSE(dialog.Window()->isEnabled());
  EXPECT_FALSE(dialog.SaveCoefficients()->isEnabled());

  dialog.Methods()->button(2)->click();
  EXPECT_EQ(dialog.WindowLabel()->text(), "Taper ends by");
  // The moving window is still unchecked from the step before, yet the button is off again, so it
  // depends on the method as well as on that box.
  EXPECT_FALSE(dialog.ShowParameters()->isEnabled());
  const FitRequest request = dialog.Request();
  EXPECT_EQ(request.method, FitMethod::Taper);
  EXPECT_FALSE(request.movingWindow);
  EXPECT_TRUE(request.addToPanel);
  EXPECT_EQ(dialog.PickedPanels(), f.panels);
}

TEST(HodogramDialog, ChoosesFieldsAndKeepsTheSpan) {
  HodogramRequest request;
  request.from = "from text";
  request.to = "to text";
  CHodoOptsDlg dialog({"Time", "Bx_gse", "By_gse", "Bz_gse"}, request);
  EXPECT_EQ(dialog.windowTitle(), "Hodogram Options");
  EXPECT_EQ(dialog.Combo(0)->currentText(), "Time");
  EXPECT_EQ(dialog.Combo(3)->currentText(), "Bz_gse");
  EXPECT_TRUE(dialog.SubtractAverage()->isChecked());
  // The request passed in named no fields, so y comes from the third combo, while the interval
  // texts pass through unchanged.
  const HodogramRequest back = dialog.Request();
  EXPECT_EQ(back.names.y, "By_gse");
  EXPECT_EQ(back.from, "from text");
  CHodoOptsDlg captioned({"a"}, request, "Hodogram of the marker");
  EXPECT_EQ(captioned.windowTitle(), "Hodogram of the marker");
}

TEST(MinVarDialogs, PreviewRunsTheCalculationAndOkRunsItWhenNotPreviewed) {
  std::vector<bool> runs;
  // The length of runs counts the calculations, and each entry is the previewed flag the dialog
  // passed. The returned text is what the description then shows.
  const auto calculate = [&](const MinVarChoice& choice, const MinVarInterval&, bool previewed) {
    runs.push_back(previewed);
    return std::optional<std::string>("l for " + choice.x);
  };
  CMinVarDlg dialog({"t", "bx", "by", "bz"}, {"a", "b"}, calculate);
  EXPECT_EQ(dialog.Description()->toPlainText().toStdString(),
            std::string("After making selections, click \"Apply\" to \npreview."));
  // The time combo comes last although "t" is listed first; the x choice is "bx", as the preview
  // text below confirms.
  EXPECT_EQ(dialog.Combo(3)->currentText(), "t");
  dialog.Preview();
  dialog.Preview();
  // The flag tells whether a preview had already been made before this call: false for the first,
  // true for the second.
  EXPECT_EQ(runs, (std::vector<bool>{false, true}));
  EXPECT_EQ(dialog.Description()->toPlainText(), "l for bx");
  dialog.accept();
  EXPECT_EQ(runs.size(), 2u);

  CMinVarDlg fresh({"t", "bx", "by", "bz"}, {"a", "b"}, calculate);
  // Both dialogs share runs, so this accept takes the count from 2 to 3. The earlier accept added
  // nothing because its dialog had been previewed.
  fresh.accept();
  EXPECT_EQ(runs.size(), 3u);
  EXPECT_TRUE(fresh.Previewed());
}

TEST(MinVarDialogs, ApplyRotatesTheChosenFieldsOnApplyAndOk) {
  std::vector<std::string> applied;
  CMinVarApply dialog({"t", "B_x", "B_y", "B_z"}, [&](const MinVarChoice& c) { applied.push_back(c.x + c.y + c.z); });
  dialog.ApplyChoice();
  // Row 0 is "t", so x changes from B_x to t and the second entry becomes "tB_yB_z". Unlike
  // CMinVarDlg, this dialog runs its callback on accept even after an earlier apply.
  dialog.List(0)->setCurrentRow(0);
  dialog.accept();
  EXPECT_EQ(applied, (std::vector<std::string>{"B_xB_yB_z", "tB_yB_z"}));
  CMinVarView view("EigenVectors:\r\n");
  EXPECT_EQ(view.windowTitle(), "Minimum Variance");
  EXPECT_TRUE(view.Text()->isReadOnly());
}

}  // namespace
}  // namespace tavlin
