/*
 * Tests the trace property sheet on a small data set and two panels, by filling in its pages and
 * then reading the trace behind them. Each page stands for one plot style, and the page in front
 * at OK or Apply decides which settings are written and which style the trace gets. Checks of
 * required values run during that write, so a refusal leaves the sheet open and skips the applied
 * callback, which the fixture counts. The last test uses the blocking run function, which also
 * puts a cancelled trace back.
 */
#include "dialogs/trace_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/sheets/trace_sheet_model.h"
#include "data/tavlin_data.h"
#include "dialogs/sheet_controls.h"
#include "platform/prompts.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// Gives the values 1, 2, ... count, so no field made from it holds a zero and its largest value
// equals its length.
std::unique_ptr<double[]> Ramp(int64_t count) {
  auto values = std::make_unique<double[]>(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) values[static_cast<size_t>(i)] = static_cast<double>(i + 1);
  return values;
}

// Fields time, b (nT) and power (1..1000), and two panels: a line trace of b and a spectra
// trace of power in the first, a line trace in the second.
struct TraceSheetFixture : testing::Test {
  // The colour tables are built for each panel because Context() hands out those of the first. The
  // spectra trace has no Y field, so its YIndex is set to 1 in place of a name.
  TraceSheetFixture() {
    data.AddField("time", "s", 1000, Ramp(1000), 0)->Type = 0;
    data.AddField("b", "nT", 1000, Ramp(1000), 0);
    data.AddField("power", "nT^2/Hz", 1000, Ramp(1000), 0);
    for (int i = 0; i < 2; ++i) {
      panels.push_back(std::make_unique<CTavlinPanel>());
      panels.back()->BuildColorTables();
      panels.back()->AddTraceByNames("time", "b", "", "");
    }
    spectra = panels[0]->AddTraceByNames("time", "", "power", "");
    spectra->PlotStyle = 1;
    spectra->YIndex = 1;
  }
  // The context holds pointers into the fixture and a callback that captures it, so a sheet made
  // from it must not outlive the fixture.
  TraceSheetContext Context() {
    TraceSheetContext context;
    context.fields = CollectFields(data);
    context.panels = {panels[0].get(), panels[1].get()};
    context.colorTables = &panels[0]->ColorTables;
    context.applied = [this] { ++applies; };
    return context;
  }
  // Page numbers equal plot styles: 0 is the line page, 1 the spectra page and 2 the highlight
  // page. A test that wants another page first therefore sets PlotStyle before it calls Open.
  std::unique_ptr<TraceSheet> Open(CTavlinTrace& trace) {
    auto sheet = std::make_unique<TraceSheet>(trace, Context(), nullptr, &prompter);
    sheet->ShowPage(trace.PlotStyle);
    return sheet;
  }
  CTavlinTrace& LineTrace() { return *panels[0]->Traces[0]; }

  CTavlinDataset data;
  std::vector<std::unique_ptr<CTavlinPanel>> panels;
  // Owned by the first panel. The pointer stays good when traces are added, since the panel's list
  // holds pointers and not the traces themselves.
  CTavlinTrace* spectra = nullptr;
  ScriptedPrompter prompter;
  int applies = 0;
};

TEST_F(TraceSheetFixture, OnlyTheShowingPageWritesAndSetsTheStyle) {
  auto sheet = Open(*spectra);
  EXPECT_EQ(sheet->windowTitle(), "Trace Properties");
  EXPECT_EQ(sheet->tabs()->currentIndex(), 1);
  auto& spectraPage = static_cast<TraceSpectraPage&>(*sheet->page(1));
  spectraPage.maxEdit()->setText("77");  // not the page showing at OK: never stored
  sheet->ShowPage(0);
  auto& line = static_cast<TraceLinePage&>(*sheet->page(0));
  // The trace began as a spectra trace without a Y field, so the line page needs a Y choice before
  // OK will accept it.
  line.xCombo()->SelectName("time");
  line.yCombo()->SelectName("b");
  line.thicknessField()->setText("4.5");
  sheet->okButton()->click();
  EXPECT_EQ(sheet->result(), QDialog::Accepted);
  EXPECT_EQ(spectra->PlotStyle, 0);
  EXPECT_EQ(spectra->DataNameY, "b");
  // The unit was never typed; it comes along with the chosen field b.
  EXPECT_EQ(spectra->DataUnitsY, "nT");
  EXPECT_DOUBLE_EQ(spectra->LineThickness, 4.5);
  EXPECT_DOUBLE_EQ(spectra->MaxVal, 0);
  EXPECT_EQ(applies, 1);
}

TEST_F(TraceSheetFixture, RequiredFieldsAreRefusedWithTheirMessages) {
  struct Case {
    int page;
    std::function<void(TraceSheet&)> edit;
    const char* message;  // null: accepted
  };
  const auto spectraPage = [](TraceSheet& sheet) -> TraceSpectraPage& {
    return static_cast<TraceSpectraPage&>(*sheet.page(1));
  };
  const std::vector<Case> cases = {
      {0, [](TraceSheet& s) { static_cast<TraceLinePage&>(*s.page(0)).yCombo()->setCurrentIndex(-1); },
       "You must specify a field name for the Y-Axis."},
      {1,
       [&](TraceSheet& s) {
         // Checking the X index meets the X requirement without a field, so the missing Z field is
         // what gets refused. The third case leaves the index off with no X name and is stopped at
         // X.
         spectraPage(s).xIndexCheck()->setChecked(true);
         spectraPage(s).zCombo()->setCurrentIndex(-1);
       },
       "You must specify a field name for the Z-Axis."},
      {1, [&](TraceSheet& s) { spectraPage(s).xIndexCheck()->setChecked(false); },
       "You must specify a field name for the X-Axis."},
      {1, [&](TraceSheet& s) { spectraPage(s).xIndexCheck()->setChecked(true); }, nullptr},
  };
  // All cases share one trace, and a refused OK can still write to it, so the style, names and
  // index flags are set anew each time.
  for (const Case& c : cases) {
    spectra->PlotStyle = c.page;
    spectra->DataNameX.clear();
    spectra->XIndex = 0;
    spectra->YIndex = 1;
    spectra->DataNameY = "b";
    prompter.Clear();
    auto sheet = Open(*spectra);
    // The X name was just cleared. Choosing it again on the line page leaves Y as the one missing
    // field.
    if (c.page == 0) static_cast<TraceLinePage&>(*sheet->page(0)).xCombo()->SelectName("time");
    c.edit(*sheet);
    sheet->okButton()->click();
    if (c.message) {
      ASSERT_EQ(prompter.texts(), std::vector<std::string>{c.message});
      EXPECT_NE(sheet->result(), QDialog::Accepted);
      EXPECT_EQ(spectra->PlotStyle, c.page);  // written before the check
    } else {
      // The streamed front() is evaluated only if the expectation fails, and then there is a
      // message to show.
      EXPECT_TRUE(prompter.texts().empty()) << prompter.texts().front();
      EXPECT_EQ(spectra->XIndex, 1);
    }
  }
}

TEST_F(TraceSheetFixture, GuessOverOneToThousandGivesThePartsFigures) {
  auto sheet = Open(*spectra);
  auto& page = static_cast<TraceSpectraPage&>(*sheet->page(1));
  // The maximum becomes the largest value of the Z field, 1000. The minimum is the maximum divided
  // five times by the same factor, shown with six significant digits.
  page.guessButton()->click();
  // 1000 / 2.154434690032^5 = 21.5443469003 (Python).
  EXPECT_EQ(page.maxEdit()->text(), "1000");
  EXPECT_EQ(page.minEdit()->text(), "21.5443");
  page.zCombo()->setCurrentIndex(-1);
  page.minEdit()->setText("5");
  page.guessButton()->click();  // without a Z field nothing happens
  EXPECT_EQ(page.minEdit()->text(), "5");
}

TEST_F(TraceSheetFixture, ColourTableSampleFollowsTheChosenTable) {
  auto sheet = Open(*spectra);
  auto& page = static_cast<TraceSpectraPage&>(*sheet->page(1));
  page.tableGroup()->button(2)->click();
  sheet->applyButton()->click();
  EXPECT_EQ(spectra->ColorTableID, 2);
  // Bands of a 100-pixel strip: the first at the bottom, then a new top every 2.56 entries.
  const std::vector<int> tops = ColorTableBandTops(0, 100);
  // Entry i starts at 100 - int(100 * i / 256), counted from the top of the strip, so entry 0 lies
  // at the bottom edge. An entry that lands on the same pixel as the one before it gets -1 and has
  // no band of its own.
  EXPECT_EQ(tops[0], 100);
  EXPECT_EQ(tops[1], -1);  // int(100 * 1 / 256) = 0: same edge as entry 0
  // int(100 * 3 / 256) = 1, the first entry to move up by a pixel: 100 - 1 = 99.
  EXPECT_EQ(tops[3], 99);
  EXPECT_EQ(tops[254], 1);   // int(100 * 254 / 256) = 99
  EXPECT_EQ(tops[255], -1);  // int(100 * 255 / 256) = 99 as well
}

TEST_F(TraceSheetFixture, MarkEveryZeroIsRefusedAfterTheMarkSettings) {
  CTavlinTrace& trace = LineTrace();
  trace.PlotStyle = 2;
  auto sheet = Open(trace);
  auto& page = static_cast<TraceHighlightPage&>(*sheet->page(2));
  page.whenGroup()->button(1)->click();
  page.everyEdit()->setText("0");
  sheet->applyButton()->click();
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"The Mark Every interval is 0. You will need to set this to a non-zero value."});
  // The mark choice was written before the interval was refused, so a failed Apply can leave part
  // of the page in the trace. The applied callback is still held back.
  EXPECT_EQ(trace.MarkWhenY, 1);
  EXPECT_EQ(applies, 0);
}

TEST_F(TraceSheetFixture, DeletedThresholdsLeaveTheTraceOnlyWhenStored) {
  CTavlinTrace& trace = LineTrace();
  trace.PlotStyle = 2;
  trace.AddThreshold()->Value = 1;
  trace.AddThreshold()->Value = 2;
  const CTavlinThreshold* second = trace.Thresholds[1].get();
  auto sheet = Open(trace);
  auto& page = static_cast<TraceHighlightPage&>(*sheet->page(2));
  ASSERT_EQ(page.thresholdList()->count(), 2);
  page.thresholdList()->setCurrentRow(0);
  // The page's list goes from 1, 2 to just 2, then to 2, 7 after the add, and Up makes it 7, 2.
  // Add must select the new entry, or the typed value and the Up click would hit the old one.
  page.deleteThresholdButton()->click();
  page.addThresholdButton()->click();
  page.thresholdValueEdit()->setText("7");
  page.upButton()->click();
  ASSERT_EQ(trace.Thresholds.size(), 2u);  // nothing reaches the trace before OK or Apply
  // The same object is still in the trace, so the list was not rebuilt behind an equal count.
  EXPECT_EQ(trace.Thresholds[1].get(), second);
  sheet->okButton()->click();
  ASSERT_EQ(trace.Thresholds.size(), 2u);
  EXPECT_DOUBLE_EQ(trace.Thresholds[0]->Value, 7);
  EXPECT_DOUBLE_EQ(trace.Thresholds[1]->Value, 2);
}

TEST_F(TraceSheetFixture, ThresholdArrowsWithoutSelectionAsk) {
  CTavlinTrace& trace = LineTrace();
  trace.PlotStyle = 2;
  auto sheet = Open(trace);
  // This trace has no thresholds, so nothing can be selected and Down has to ask instead of
  // moving.
  static_cast<TraceHighlightPage&>(*sheet->page(2)).downButton()->click();
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Select a highlight and try again."});
}

TEST_F(TraceSheetFixture, AddToAllPanelsSkipsPanelsHoldingTheTrace) {
  CTavlinTrace& trace = LineTrace();
  trace.PlotStyle = 2;
  auto sheet = Open(trace);
  auto& page = static_cast<TraceHighlightPage&>(*sheet->page(2));
  page.addToAllButton()->click();
  // The first panel holds the trace itself and keeps its two traces, the line and the spectra one.
  // The second panel gets a copy that carries the highlight style.
  EXPECT_EQ(panels[0]->Traces.size(), 2u);
  ASSERT_EQ(panels[1]->Traces.size(), 2u);
  EXPECT_EQ(panels[1]->Traces[1]->PlotStyle, 2);
  page.addToAllButton()->click();  // the copy is another trace: the second panel gets one more
  EXPECT_EQ(panels[0]->Traces.size(), 2u);
  EXPECT_EQ(panels[1]->Traces.size(), 3u);
}

TEST_F(TraceSheetFixture, SetAllCopiesGapSettingsOnlyWhenConfirmed) {
  auto sheet = Open(LineTrace());
  auto& page = static_cast<TraceLinePage&>(*sheet->page(0));
  page.gapCheck()->setChecked(true);
  page.gapEdit()->setText("30");
  page.gapUnitCombo()->setCurrentText("minutes");
  // Only the first question gets a queued answer. The second click relies on the answer the
  // prompter gives with an empty queue, which lets the change through.
  prompter.QueueAnswer(PromptAnswer::Cancel);
  page.setAllButton()->click();
  EXPECT_EQ(panels[1]->Traces[0]->GapSpan, 0);
  page.setAllButton()->click();
  EXPECT_EQ(prompter.texts().back(), "This will set all traces to the same line drawing properties.\n Are you sure?");
  // The settings reach every trace in both panels, the spectra trace included, and not just those
  // drawn as lines.
  for (const auto& panel : panels) {
    for (const auto& trace : panel->Traces) {
      EXPECT_EQ(trace->GapSpan, 1);
      EXPECT_DOUBLE_EQ(trace->GapTolerance, 30);
      EXPECT_EQ(trace->GapUnits, "minutes");
    }
  }
}

TEST_F(TraceSheetFixture, RunTraceSheetPutsACancelledTraceBack) {
  CTavlinTrace& trace = LineTrace();
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<TraceSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    static_cast<TraceLinePage*>(sheet->page(0))->thicknessField()->setText("9");
    // Apply writes 9 into the trace and reports it. Cancel must then bring back the value from
    // before the sheet opened, not the last applied one.
    sheet->applyButton()->click();
    sheet->cancelButton()->click();
  });
  EXPECT_FALSE(RunTraceSheet(trace, Context(), nullptr, &prompter));
  EXPECT_EQ(applies, 2);  // the Apply, then the views show the trace put back
  EXPECT_DOUBLE_EQ(trace.LineThickness, 2.0);

  // Cancelled without an Apply: nothing was shown, nothing to show again.
  applies = 0;
  QTimer::singleShot(0, [] { qobject_cast<TraceSheet*>(QApplication::activeModalWidget())->cancelButton()->click(); });
  EXPECT_FALSE(RunTraceSheet(trace, Context(), nullptr, &prompter));
  EXPECT_EQ(applies, 0);
}

}  // namespace
}  // namespace tavlin
