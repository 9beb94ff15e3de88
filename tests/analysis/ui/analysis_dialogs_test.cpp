// The analysis dialogs offscreen: the trace tree's picks, what each dialog hands back, and
// the controls that follow the choices.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "analysis/ui/correlation_dlg.h"
#include "analysis/ui/filter_dlg.h"
#include "analysis/ui/fourier_dlg.h"
#include "analysis/ui/stats_dlg.h"
#include "analysis/ui/trace_pick_tree.h"
#include "platform/prompts.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {
namespace {

// Two panels: a, b in the first (a picked), c in the second.
struct PageFixture {
  SilentPrompter prompter;
  CTavlinPage page;
  // Borrowed pointers in page order; the page owns the panels and has to outlive every dialog or
  // tree built on them.
  std::vector<CTavlinPanel*> panels;
  PageFixture() {
    CTavlinPanel* first = page.AddPanel();
    first->AddTraceByNames("t", "a", "", "")->Selected = 1;
    first->AddTraceByNames("t", "b", "", "");
    page.AddPanel()->AddTraceByNames("t", "c", "", "");
    for (const auto& panel : page.Panels) panels.push_back(panel.get());
  }
  // Both indices count from 0, so Trace(1, 0) is c. The tests compare the pointers themselves, not
  // the names.
  const CTavlinTrace* Trace(size_t panel, size_t trace) const { return page.Panels[panel]->Traces[trace].get(); }
};

TEST(TracePickTree, ClicksToggleTracesNotPanels) {
  PageFixture f;
  TracePickTree tree;
  tree.Fill(f.panels, f.prompter);
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "Panel 2");
  EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
  EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);

  // Three toggles: the panel item is ignored, c goes from unpicked to picked, and a from picked to
  // unpicked.
  tree.Toggle(tree.topLevelItem(0));  // a panel item: nothing
  tree.Toggle(tree.topLevelItem(1)->child(0));
  tree.Toggle(tree.topLevelItem(0)->child(0));
  // A toggle writes straight into the trace's Selected, with no accept step in between.
  EXPECT_EQ(f.Trace(0, 0)->Selected, 0);
  EXPECT_EQ(f.Trace(1, 0)->Selected, 1);
  EXPECT_EQ(tree.PickedTraces(), (std::vector<const CTavlinTrace*>{f.Trace(1, 0)}));
  // The first panel drops out because its only pick, a, was just removed.
  EXPECT_EQ(tree.PanelsWithPicks(), (std::vector<CTavlinPanel*>{f.panels[1]}));
  // Picks are kept apart from Qt's own item selection, which stays empty.
  EXPECT_TRUE(tree.selectedItems().isEmpty());
}

TEST(FourierDialog, OutputsStepAndPointsFollowTheControls) {
  PageFixture f;
  // The second argument bounds the number of points: 0 still gives a usable 1, and 5000 further
  // down gives 5000.
  CFourierDlg dialog(f.panels, 0, f.prompter);
  EXPECT_EQ(dialog.Points()->value(), 1);
  EXPECT_EQ(dialog.Points()->maximum(), 1);
  FourierRequest initial = dialog.Request();
  EXPECT_EQ(initial.traces, (std::vector<const CTavlinTrace*>{f.Trace(0, 0)}));
  EXPECT_TRUE(initial.options.amplitude && initial.options.phase);
  EXPECT_FALSE(initial.options.power || initial.options.real);
  EXPECT_EQ(initial.options.window, 0);

  EXPECT_FALSE(dialog.Step()->isEnabled());
  dialog.Step()->setValue(4);
  EXPECT_EQ(dialog.Request().options.step, 1);  // the box is off
  dialog.UseEvery()->setChecked(true);
  EXPECT_TRUE(dialog.Step()->isEnabled());
  EXPECT_EQ(dialog.Request().options.step, 4);

  // A real or imaginary component excludes the other outputs: ticking Imaginary disables Amplitude
  // and also unticks Phase, which was on by default.
  dialog.Output("Imaginary component.")->setChecked(true);
  EXPECT_FALSE(dialog.Output("Amplitude")->isEnabled());
  EXPECT_FALSE(dialog.Output("Phase")->isChecked());
  // Unticking it enables the other outputs again but does not restore their ticks, which is why
  // amplitude is still false in the request read below.
  dialog.Output("Imaginary component.")->setChecked(false);
  EXPECT_TRUE(dialog.Output("Power Density")->isEnabled());

  dialog.Windows()->button(4)->click();
  dialog.RunningAverage()->setValue(3);
  const FourierRequest changed = dialog.Request();
  EXPECT_EQ(changed.options.window, 4);
  EXPECT_EQ(changed.options.runningAverage, 3);
  EXPECT_TRUE(changed.options.imaginary == false && changed.options.amplitude == false);

  CFourierDlg wide(f.panels, 5000, f.prompter);
  EXPECT_EQ(wide.Points()->value(), 5000);
  // The spin box clamps 9000 to its maximum, so the request holds 5000.
  wide.Points()->setValue(9000);
  EXPECT_EQ(wide.Request().pointsInFft, 5000);
}

TEST(FilterDialog, FieldsShowAsTypeAndMethodNeedThem) {
  PageFixture f;
  CFilterDlg dialog(f.panels, FilterMethod::Despike, f.prompter);
  // Qt reports a child as not visible until its window is shown; without this the checks for
  // visible fields would fail.
  dialog.show();
  struct Case {
    int type, method;
    const char* firstLabel;
    bool second, sigma;
  };
  // Types 0 and 1 take one frequency, 2 and 3 take two, and method 1 adds sigma. Method 2 renames
  // the first field to Window for type 0, but with type 3 the label stays Low Freq. One dialog
  // serves all the cases, so each also tests the change from the one before.
  for (const Case& c :
       {Case{0, 0, "Frequency", false, false}, Case{1, 1, "Frequency", false, true}, Case{0, 2, "Window", false, false},
        Case{2, 0, "Low Freq", true, false}, Case{3, 2, "Low Freq", true, false}, Case{3, 1, "Low Freq", true, true}}) {
    // Packs both ids into one number for the failure message: type 3 with method 2 prints 32.
    SCOPED_TRACE(c.type * 10 + c.method);
    dialog.Types()->button(c.type)->click();
    dialog.Methods()->button(c.method)->click();
    EXPECT_EQ(dialog.FirstLabel()->text(), c.firstLabel);
    EXPECT_EQ(dialog.SecondFrequency()->isVisible(), c.second);
    EXPECT_EQ(dialog.SecondLabel()->isVisible(), c.second);
    EXPECT_EQ(dialog.Sigma()->isVisible(), c.sigma);
  }
  // The last case left type 3 and method 1 chosen, which the request reports as BandStop and
  // Gaussian. Numbers come back as the text in the field, so the untouched second frequency reads
  // .01 and not 0.01.
  dialog.FirstFrequency()->setText("0.25");
  const FilterRequest request = dialog.Request();
  EXPECT_EQ(request.type, FilterType::BandStop);
  EXPECT_EQ(request.method, FilterMethod::Gaussian);
  EXPECT_EQ(request.firstFrequency, "0.25");
  EXPECT_EQ(request.secondFrequency, ".01");
  EXPECT_EQ(request.sigma, "3");
  // Only the first panel holds a picked trace.
  EXPECT_EQ(dialog.PickedPanels(), (std::vector<CTavlinPanel*>{f.panels[0]}));

  // The method passed to the constructor is chosen on opening: Boxcar is button 0.
  CFilterDlg boxcar(f.panels, FilterMethod::Boxcar, f.prompter);
  EXPECT_EQ(boxcar.Types()->checkedId(), 0);
  EXPECT_EQ(boxcar.Methods()->checkedId(), 0);
}

TEST(CorrelationDialog, OkNeedsATickedFieldAndHandsBackTheChoices) {
  ScriptedPrompter prompter;
  CCorrelationDlg dialog({"Bx", "By"}, {"t", "Bx", "By", "2:Bz"}, prompter);
  dialog.show();
  EXPECT_TRUE(dialog.Sources()->button(1)->isVisible());
  // The third source button exists even with two sources; it is only hidden.
  EXPECT_FALSE(dialog.Sources()->button(2)->isVisible());
  EXPECT_EQ(dialog.Prefix()->text(), "cor-");
  // With no field ticked, accept prompts and returns with the dialog still open; the scripted
  // prompter records the text for the check below.
  dialog.accept();
  EXPECT_EQ(
      prompter.texts(),
      (std::vector<std::string>{"Please select at least one field to determine correlation with the source field."}));
  EXPECT_TRUE(dialog.isVisible());

  dialog.Sources()->button(1)->click();
  // Ticked from the bottom up on purpose: the request lists the fields in the order of the tree,
  // Bx before 2:Bz.
  dialog.Candidates()->topLevelItem(3)->setCheckState(0, Qt::Checked);
  dialog.Candidates()->topLevelItem(1)->setCheckState(0, Qt::Checked);
  dialog.Shift()->setValue(3);
  dialog.Upper()->setValue(0.8);
  dialog.AddPanel()->setChecked(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const CorrelationRequest request = dialog.Request();
  EXPECT_EQ(request.source, "By");
  EXPECT_EQ(request.others, (std::vector<std::string>{"Bx", "2:Bz"}));
  EXPECT_EQ(request.shift, 3);
  EXPECT_DOUBLE_EQ(request.upper, 0.8);
  // Lower was never touched, so this is the dialog's default.
  EXPECT_DOUBLE_EQ(request.lower, -0.9);
  EXPECT_TRUE(request.addPanel);
}

TEST(StatsDialog, RowsStandInReverseTraceOrder) {
  // Each row holds seven texts in column order, from the name in column 0 to the kind of data in
  // column 6. The rows go in as a, v and are listed as v, a.
  CStatsDlg dialog(
      {{"a", "5", "4.2", "2.78568", "1", "9", "Array"}, {"v", "4", "1", "0", "1", "1", "3 element vector"}});
  QTreeWidget* list = dialog.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(3), "Std. Dev.");
  EXPECT_EQ(list->topLevelItem(0)->text(0), "v");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "a");
  EXPECT_EQ(list->topLevelItem(1)->text(3), "2.78568");
  EXPECT_EQ(list->columnWidth(6), 120);
}

}  // namespace
}  // namespace tavlin
