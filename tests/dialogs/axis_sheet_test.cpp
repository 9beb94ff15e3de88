/*
 * Drives the axis property sheet through its widgets and checks what reaches the panels, the
 * prompter and the document. SheetFixture owns the panels, options and prompter that a sheet works
 * on; a test sets the model, opens a sheet for axis 0 (X), 1 (Y) or 2 (Z), edits a page and
 * commits by Apply, OK, Set All or a change of panel. Pages are reached by position: 0 range, 1
 * ticks, 2 annotation, 3 label. Model values must be in place before the sheet opens, because the
 * pages are expected to show them. The RunAxisSheet test covers the modal path, where a queued
 * timer plays the user.
 */
#include "dialogs/axis_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/sheets/axis_range_page_model.h"
#include "dialogs/axis_annotation_page.h"
#include "dialogs/color_combo.h"
#include "dialogs/markup_edit.h"
#include "platform/prompts.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// Two panels with a value Y axis (0..10 and 0..20) and a time X axis.
struct SheetFixture : testing::Test {
  // The two maxima differ so that the text of the Max field tells which panel the sheet is
  // showing.
  SheetFixture() {
    for (double max : {10.0, 20.0}) {
      auto panel = std::make_unique<CTavlinPanel>();
      CTavlinTrace* trace = panel->AddTraceByNames("time", "b", "", "");
      // DataType 0 marks a time axis and 1 a value axis; the time axis switch is later expected to
      // turn DataTypeY from 1 to 0.
      trace->DataTypeX = 0;
      trace->DataTypeY = 1;
      panel->YAxis.Autorange = kFixedRange;
      panel->YAxis.Min = 0;
      panel->YAxis.Max = max;
      panels.push_back(std::move(panel));
    }
  }
  // Hands out plain pointers while the fixture keeps ownership. A sheet held in a test's local
  // variable is destroyed before the fixture's members, so the pointers stay valid for its whole
  // life.
  std::vector<CTavlinPanel*> PanelList() const { return {panels[0].get(), panels[1].get()}; }
  // Opens on the first panel, on the Y axis unless told otherwise. With the scripted prompter
  // passed in, refusals and questions can be read back from asked().
  std::unique_ptr<AxisSheet> OpenSheet(int axis = 1) {
    return std::make_unique<AxisSheet>(axis, options, PanelList(), panels[0].get(), nullptr, &prompter);
  }
  // The cast is unchecked, so page 0 has to remain the range page. The tests cast pages 1 to 3 in
  // the same way, and reordering the tabs means changing these indexes too.
  static AxisRangePage& RangePage(AxisSheet& sheet) { return *static_cast<AxisRangePage*>(sheet.page(0)); }

  std::vector<std::unique_ptr<CTavlinPanel>> panels;
  CTavlinOptions options;
  ScriptedPrompter prompter;
};

TEST_F(SheetFixture, SwitchingPanelsCommitsTheShownPanelFirst) {
  auto sheet = OpenSheet();
  AxisRangePage& page = RangePage(*sheet);
  EXPECT_EQ(sheet->windowTitle(), "Y-Axis Options");
  EXPECT_EQ(page.maxEdit()->text(), "10.000");
  page.maxEdit()->setText("15");
  // The signal is emitted by hand because QComboBox sends activated only for a user's choice, not
  // for a change made in code. Its argument carries the chosen panel.
  emit page.panelCombo()->activated(1);
  EXPECT_EQ(sheet->currentPanel(), panels[1].get());
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Max, 15);
  EXPECT_EQ(page.maxEdit()->text(), "20.000");
  emit page.panelCombo()->activated(0);
  // Coming back shows 15, not the original 10, which proves that the edit was stored in the first
  // panel and not merely left in the field.
  EXPECT_EQ(page.maxEdit()->text(), "15.000");
  EXPECT_EQ(page.panelCombo()->currentIndex(), 0);
}

// A minimum of 30 against the maximum of 10 is refused twice, once on the attempt to change panel
// and once on Apply, hence two prompts. After the first refusal the combo must still name the old
// panel, or it would disagree with the page below it.
TEST_F(SheetFixture, RefusedRangeKeepsThePanelAndTheModel) {
  auto sheet = OpenSheet();
  AxisRangePage& page = RangePage(*sheet);
  page.minEdit()->setText("30");
  emit page.panelCombo()->activated(1);
  EXPECT_EQ(sheet->currentPanel(), panels[0].get());
  EXPECT_EQ(page.panelCombo()->currentIndex(), 0);
  sheet->applyButton()->click();
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Min, 0);
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, "Fixed minimum can not be larger than maximum.");
}

// Cancel goes back to the values from before the sheet opened, not to those of the last Apply. The
// first panel passes through 50 and returns to 10; the second gets 50 only through Set All and
// returns to 20.
TEST_F(SheetFixture, CancelAfterApplyOrSetAllRestoresEveryPanel) {
  auto sheet = OpenSheet();
  AxisRangePage& page = RangePage(*sheet);
  int applies = 0;
  QObject::connect(sheet.get(), &PropertySheet::applied, [&] { ++applies; });
  page.maxEdit()->setText("50");
  sheet->applyButton()->click();
  EXPECT_EQ(applies, 1);
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Max, 50);
  // This change is not applied separately: Set All has to pick up what the page shows at that
  // moment, along with the 50 applied before.
  page.scalingButton(1)->setChecked(true);
  page.setAllButton()->click();
  for (const auto& panel : panels) {
    EXPECT_DOUBLE_EQ(panel->YAxis.Max, 50);
    EXPECT_EQ(panel->YAxis.Scaling, 1);
  }
  sheet->reject();
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Max, 10);
  EXPECT_DOUBLE_EQ(panels[1]->YAxis.Max, 20);
  EXPECT_EQ(panels[1]->YAxis.Scaling, 0);
  // Restoring a panel must neither lose nor duplicate its trace.
  EXPECT_EQ(panels[1]->Traces.size(), 1u);
}

TEST_F(SheetFixture, TimeAxisSwitchFixesTheRangeAndDisablesModes) {
  auto sheet = OpenSheet();
  AxisRangePage& page = RangePage(*sheet);
  // Starting from auto range makes the next check meaningful, since the panel itself begins with a
  // fixed range and the switch has to force the mode back.
  page.modeButton(kAutoRange)->setChecked(true);
  page.timeAxisCheck()->click();
  EXPECT_TRUE(page.modeButton(kFixedRange)->isChecked());
  EXPECT_FALSE(page.modeButton(kFixedRange)->isEnabled());
  EXPECT_FALSE(page.scalingButton(0)->isEnabled());
  EXPECT_TRUE(page.maxEdit()->isEnabled());
  // The annotation style changes in the panel as soon as the box is clicked, before OK.
  EXPECT_EQ(panels[0]->YAxis.AnnotateStyle, kTimeAnnotationStyle);
  // Time values count seconds from the start of 1966, so the maximum of 10 reads as ten seconds
  // past midnight. Reading that text back on OK must give 10 again.
  EXPECT_EQ(page.maxEdit()->text(), "1966-Jan-01 00:00:10.000");
  sheet->okButton()->click();
  EXPECT_EQ(panels[0]->Traces.front()->DataTypeY, 0);
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Max, 10);
}

TEST_F(SheetFixture, EnabledFieldsFollowTheRangeMode) {
  auto sheet = OpenSheet();
  AxisRangePage& page = RangePage(*sheet);
  page.modeButton(kFloatingCenter)->click();
  EXPECT_TRUE(page.centerCombo()->isEnabled());
  EXPECT_TRUE(page.spanField()->isEnabled());
  EXPECT_FALSE(page.maxEdit()->isEnabled());
  EXPECT_FALSE(page.marginField()->isEnabled());
  page.modeButton(kAutoRange)->click();
  EXPECT_TRUE(page.marginField()->isEnabled());
  // Auto range alone does not open the bound fields; the bound box has to be ticked as well.
  EXPECT_FALSE(page.boundMaxField()->isEnabled());
  page.boundCheck()->click();
  EXPECT_TRUE(page.boundMaxField()->isEnabled());
}

// Tick intervals are stored in seconds and shown in a unit. The automatic major interval of 7200
// appears as 2 hours, while the manual minor one of 3600 stays in seconds until the unit is
// changed.
TEST_F(SheetFixture, TickUnitsFollowTheAxisKindAndConvert) {
  panels[0]->XAxis.Tick.IncMajor = 7200;
  panels[0]->XAxis.Tick.AutoscaleMajor = 1;
  panels[0]->XAxis.Tick.IncMinor = 3600;
  panels[0]->XAxis.Tick.AutoscaleMinor = 0;
  auto sheet = OpenSheet(0);
  sheet->ShowPage(1);
  auto& page = static_cast<AxisTickPage&>(*sheet->page(1));
  EXPECT_EQ(page.valueField(kMajorRow)->text(), "2");
  EXPECT_EQ(page.unitCombo(kMajorRow)->currentText(), "hours");
  EXPECT_FALSE(page.valueField(kMajorRow)->isEnabled());
  EXPECT_TRUE(page.numberField(kMajorRow)->isEnabled());
  EXPECT_EQ(page.sideCheck(0)->text(), "&Bottom");
  EXPECT_EQ(page.valueField(kMinorRow)->text(), "3600");
  // setCurrentIndex does not send activated, so the signal follows by hand. Both are needed: the
  // index for the unit that is read later, the signal for the conversion, here 3600 seconds to 60
  // minutes.
  page.unitCombo(kMinorRow)->setCurrentIndex(1);
  emit page.unitCombo(kMinorRow)->activated(1);
  EXPECT_EQ(page.valueField(kMinorRow)->text(), "60");
  page.valueField(kMinorRow)->setText("30");
  sheet->applyButton()->click();
  // The 30 typed in minutes is stored as 30 * 60 = 1800 seconds. The untouched major interval must
  // survive its trip through hours, 2 * 3600 = 7200.
  EXPECT_DOUBLE_EQ(panels[0]->XAxis.Tick.IncMinor, 1800);
  EXPECT_DOUBLE_EQ(panels[0]->XAxis.Tick.IncMajor, 7200);
}

TEST_F(SheetFixture, TicksOfTheZAxisAreTheZAxisOwn) {
  auto sheet = OpenSheet(2);
  sheet->ShowPage(1);
  auto& page = static_cast<AxisTickPage&>(*sheet->page(1));
  EXPECT_EQ(page.sideCheck(0)->text(), "&Left");
  page.lengthField(kMajorRow)->setText("11");
  sheet->okButton()->click();
  EXPECT_EQ(panels[0]->ZAxis.Tick.LenMajor, 11);
  // A default-constructed tick supplies the expected length, so the check holds if the default
  // changes, as long as it is not 11.
  EXPECT_EQ(panels[0]->YAxis.Tick.LenMajor, CTavlinTick().LenMajor);
}

TEST_F(SheetFixture, TickLengthOrIntervalOutsideItsRangeIsRefused) {
  auto sheet = OpenSheet();
  sheet->ShowPage(1);
  auto& page = static_cast<AxisTickPage&>(*sheet->page(1));
  page.lengthField(kMajorRow)->setText("101");
  sheet->applyButton()->click();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "Please enter an integer between 0 and 100.");
  EXPECT_EQ(sheet->tabs()->currentIndex(), 1);
  EXPECT_EQ(panels[0]->YAxis.Tick.LenMajor, CTavlinTick().LenMajor);
  // The upper limit itself is allowed: with 100 in place the next refusal concerns the interval,
  // not the length.
  page.lengthField(kMajorRow)->setText("100");
  // An automatic interval has its value field disabled, so automatic is switched off before a bad
  // number is entered there.
  page.automaticCheck(kMajorRow)->setChecked(false);
  page.valueField(kMajorRow)->setText("-5");
  sheet->applyButton()->click();
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, "Please enter a number between 0 and 1e+99.");
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Tick.IncMajor, CTavlinTick().IncMajor);
}

TEST_F(SheetFixture, SameYRangeLocksTheYTicks) {
  // The option is set before the sheet is opened, so that the tick page finds it when it is built.
  options.SetSameYRange = 1;
  auto sheet = OpenSheet(1);
  sheet->ShowPage(1);
  auto& page = static_cast<AxisTickPage&>(*sheet->page(1));
  EXPECT_EQ(page.note()->text(), "Same Y-Axis range is active.");
  EXPECT_FALSE(page.automaticCheck(kMajorRow)->isEnabled());
  EXPECT_FALSE(page.valueField(kFirstTickRow)->isEnabled());
}

// Set All spreads orientation and margin to both panels but writes the text only to the shown one,
// as each panel's label names its own data.
TEST_F(SheetFixture, SetAllFromTheLabelPageKeepsEveryText) {
  panels[0]->LabelTextY = "first";
  panels[1]->LabelTextY = "second";
  auto sheet = OpenSheet(1);
  sheet->ShowPage(3);
  auto& page = static_cast<AxisLabelPage&>(*sheet->page(3));
  EXPECT_EQ(page.textField()->text(), "first");
  page.textField()->setText("changed");
  page.horizontalButton()->setChecked(true);
  page.marginField()->setText("17");
  page.setAllButton()->click();
  EXPECT_EQ(panels[0]->LabelTextY, "changed");
  EXPECT_EQ(panels[1]->LabelTextY, "second");
  for (const auto& panel : panels) {
    EXPECT_EQ(panel->LabelOrientationY, 0);
    EXPECT_EQ(panel->LabelMarginY, 17);
  }
}

TEST_F(SheetFixture, DefaultYLabelAsksAboutUnits) {
  auto sheet = OpenSheet(1);
  sheet->ShowPage(3);
  auto& page = static_cast<AxisLabelPage&>(*sheet->page(3));
  // The answer has to be queued before the click, because the question is asked while the click is
  // being handled.
  prompter.QueueAnswer(PromptAnswer::No);
  page.defaultButton()->click();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "Include units in the label?");
  EXPECT_EQ(page.textField()->text(), panels[0]->BuildYLabelText(false));
}

// Pressing OK with the Z axis open must not write the disabled page's contents over another axis's
// label; the X label is the one watched.
TEST_F(SheetFixture, ZAxisLabelPageStaysInert) {
  const std::string before = panels[0]->LabelTextX;
  auto sheet = OpenSheet(2);
  sheet->ShowPage(3);
  auto& page = static_cast<AxisLabelPage&>(*sheet->page(3));
  EXPECT_FALSE(page.textField()->isEnabled());
  sheet->okButton()->click();
  EXPECT_EQ(panels[0]->LabelTextX, before);
}

TEST_F(SheetFixture, AnnotationPageFollowsTheAxisKind) {
  panels[0]->XAxis.Annotate = 3600;
  panels[0]->XAxis.Tick.AutoscaleAnnotate = 0;
  auto sheet = OpenSheet(0);
  sheet->ShowPage(2);
  auto& page = static_cast<AxisAnnotationPage&>(*sheet->page(2));
  EXPECT_EQ(page.intervalUnitCombo()->currentText(), "seconds");
  EXPECT_EQ(page.intervalField()->text(), "3600");
  EXPECT_TRUE(page.showDateCheck()->isEnabled());
  page.intervalUnitCombo()->setCurrentIndex(2);
  emit page.intervalUnitCombo()->activated(2);
  EXPECT_EQ(page.intervalField()->text(), "1");
  page.intervalUnitCombo()->setCurrentIndex(1);
  emit page.intervalUnitCombo()->activated(1);
  EXPECT_EQ(page.intervalField()->text(), "60");
  EXPECT_EQ(page.sideCombo()->itemText(0), "bottom");

  // The click happens on the range page while the annotation page is already open, so the
  // annotation page has to follow a change of axis kind made elsewhere in the sheet.
  RangePage(*sheet).timeAxisCheck()->click();  // now a value axis
  EXPECT_FALSE(page.showDateCheck()->isEnabled());
  EXPECT_FALSE(page.dateFormatButton()->isEnabled());
  EXPECT_FALSE(page.intervalUnitCombo()->isEnabled());
  page.colorCombo()->setColorName("red");
  page.sideCombo()->setCurrentIndex(1);
  page.intervalField()->setText("45");
  sheet->okButton()->click();
  // The unit combo is disabled but still stands at minutes, so 45 is stored as 45 * 60 = 2700.
  EXPECT_DOUBLE_EQ(panels[0]->XAxis.Annotate, 2700);
  // Colours are stored with red in the lowest byte, so red is 0x0000FF and not 0xFF0000.
  EXPECT_EQ(panels[0]->XAxis.AnnotateColor, 0x0000FFu);
  // The combo's index is not the stored number: entry 1 is expected to give side 0.
  EXPECT_EQ(panels[0]->XAxis.DefaultSide, 0);
  EXPECT_TRUE(prompter.asked().empty());
}

// On a value axis 3600 is a plain number. It must not be taken for an hour, and OK must write it
// back unchanged with the annotation style left at its default.
TEST_F(SheetFixture, ValueAxisAnnotationKeepsNumbersUnconverted) {
  panels[0]->YAxis.Annotate = 3600;
  auto sheet = OpenSheet(1);
  sheet->ShowPage(2);
  auto& page = static_cast<AxisAnnotationPage&>(*sheet->page(2));
  EXPECT_EQ(page.intervalUnitCombo()->currentText(), "<none>");
  EXPECT_EQ(page.intervalField()->text(), "3600");
  EXPECT_EQ(page.sideCombo()->itemText(1), "right");
  sheet->okButton()->click();
  EXPECT_DOUBLE_EQ(panels[0]->YAxis.Annotate, 3600);
  EXPECT_EQ(panels[0]->YAxis.AnnotateStyle, CTavlinAxis().AnnotateStyle);
  EXPECT_TRUE(prompter.asked().empty());
}

// The format is one string whose two lines are split at the newline. With the second line empty,
// the result must not keep a trailing newline.
TEST(EditDateDialog, EmptySecondLineStoresTheFirstAlone) {
  EditDateDialog dialog("DOY: %doy\n%year-%mon-%day");
  EXPECT_EQ(dialog.line1()->text(), "DOY: %doy");
  EXPECT_EQ(dialog.line2()->text(), "%year-%mon-%day");
  dialog.line2()->clear();
  EXPECT_EQ(dialog.format(), "DOY: %doy");
  dialog.ShowExample();
  EXPECT_EQ(dialog.example()->text(), "DOY: 319");  // 1996-11-14 is day 319 (Python's datetime)
}

// Closes the modal sheet that RunAxisSheet opens, once it is shown.
void CloseSheetWhenShown(bool accept, const std::function<void(AxisSheet&)>& edit) {
  // Has to be called before RunAxisSheet, which blocks in its own event loop; the zero timer fires
  // inside that loop. The captures are copies because this function has returned by then.
  QTimer::singleShot(0, [accept, edit] {
    auto* sheet = qobject_cast<AxisSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    edit(*sheet);
    accept ? sheet->okButton()->click() : sheet->cancelButton()->click();
  });
}

TEST(RunAxisSheet, OkMarksTheDocumentAndCancelRestores) {
  ScriptedPrompter prompter;
  COptions settings;
  HeadlessDocumentHost host(DataServices(prompter, settings));
  CTavlinDoc document(host);
  document.Page.Panels.push_back(std::make_unique<CTavlinPanel>());
  document.Page.Panels.front()->AddTraceByNames("time", "b", "", "")->DataTypeX = 0;
  CTavlinPanel& panel = *document.Page.Panels.front();
  const double originalMin = panel.XAxis.Min;
  int relayouts = 0;
  const auto setMin = [](AxisSheet& sheet) {
    auto& page = static_cast<AxisRangePage&>(*sheet.page(0));
    // Fixed mode comes first, since the Min and Max fields take effect only there.
    page.modeButton(kFixedRange)->setChecked(true);
    page.minEdit()->setText("2001-Jan-05 12:30:05.250");
    page.maxEdit()->setText("+2 hour");
  };

  CloseSheetWhenShown(false, setMin);
  EXPECT_FALSE(RunAxisSheet(
      document, 0, nullptr, nullptr, [&] { ++relayouts; }, &prompter));
  EXPECT_DOUBLE_EQ(panel.XAxis.Min, originalMin);
  // A cancelled sheet must leave the document unmodified, although the layout callback has run.
  EXPECT_FALSE(document.IsModified());

  CloseSheetWhenShown(true, setMin);
  EXPECT_TRUE(RunAxisSheet(
      document, 0, &panel, nullptr, [&] { ++relayouts; }, &prompter));
  // 2001-01-05 12:30:05.250 in seconds from 1966-01-01, from Python's datetime.
  EXPECT_DOUBLE_EQ(panel.XAxis.Min, 1104928205.25);
  // "+2 hour" is taken relative to the minimum entered with it, so Max is Min plus 2 * 3600
  // seconds.
  EXPECT_DOUBLE_EQ(panel.XAxis.Max, 1104928205.25 + 7200);
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(panel.AutoLabelY, 0);
  EXPECT_EQ(relayouts, 3);  // after the cancel, and after OK's commit and the close
}

// The Tab key goes through the range page's controls as they are shown: the range modes,
// then the auto range, the floating centre, the fixed Max and Min, and the two boxes.
TEST_F(SheetFixture, TabGoesThroughTheControlsInTheOrderTheyAreShown) {
  const auto sheet = OpenSheet();
  AxisRangePage& page = RangePage(*sheet);
  // The first button stands for its whole radio group.
  const std::vector<QWidget*> shown = {page.modeButton(0),   page.scalingButton(0),   page.boundCheck(),
                                       page.centerCombo(),   page.maxEdit(),          page.minEdit(),
                                       page.timeAxisCheck(), page.equalScalingCheck()};
  std::vector<QWidget*> tabbed;
  QWidget* at = page.modeButton(0);
  // Walks Qt's focus chain directly instead of sending key presses, so the sheet need not be
  // shown; the chain also includes disabled widgets, which a real Tab would skip. The chain is
  // circular, and the limit of 200 steps ends the walk if a control is missing from it.
  for (int step = 0; step < 200 && tabbed.size() < shown.size(); ++step, at = at->nextInFocusChain()) {
    // Other widgets are passed over and repeats ignored, so only the relative order of the listed
    // controls is tested.
    if (std::find(shown.begin(), shown.end(), at) != shown.end() &&
        std::find(tabbed.begin(), tabbed.end(), at) == tabbed.end()) {
      tabbed.push_back(at);
    }
  }
  EXPECT_EQ(tabbed, shown);
}

}  // namespace
}  // namespace tavlin
