// The Fourier transform command: the new document's fields, panels, axes and traces, with
// the spectra against numpy (tests/app/commands/oracles/fourier_command_oracle.py, committed as
// fourier_command_expected.txt).
#include "app/commands/fourier_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/analysis/expected_values.h"
#include "tests/app/commands/command_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Records run from 0 to 11, so a range ending at 11 reaches the last one.
constexpr int64_t kRecords = 12;

using test::FieldValues;

// A document with t, y in data set 1 and t, y (twice as large) in data set 2, one panel
// plotting each.
struct FourierFixture : test::DocumentFixture {
  CTavlinDoc& source = doc;
  // The result is built on the same host as the source, and the messages of a run are read from
  // the fixture's prompts.
  CTavlinDoc result{host};
  NullProgress progress;
  FourierRequest request;

  FourierFixture() {
    // The set number multiplies y, so the second series is exactly twice the first. A transform is
    // linear, which lets a test compare the two amplitudes without reference values.
    for (int set = 1; set <= 2; ++set) {
      std::vector<double> t, y;
      for (int64_t j = 0; j < kRecords; ++j) {
        const auto x = static_cast<double>(j);
        // Half a second between records from t = 100 puts record 2 at 101, record 5 at 102.5 and
        // record 8 at 104. Several tests rely on these times.
        t.push_back(100 + 0.5 * x);
        y.push_back(set * (2 + std::sin(0.9 * x) + 0.05 * x * x));
      }
      // The last two arguments are the first and last displayed record, 2 and 10, which differ
      // from the ends of the data so that a range taken from the display can be told apart.
      test::AddPlottedSeries(source, t, y, 2, 10);
    }
  }
  const CTavlinTrace* Trace(int panel) const { return source.Page.Panels[static_cast<size_t>(panel)]->Traces[0].get(); }
  CommandOutcome Run() { return BuildFourierDocument(source, request, result, progress); }
};

TEST(FourierCommand, SpectraMatchNumpyInNamedFieldsWithTheirPanels) {
  const auto expected = test::ReadNamedRows("tests/app/commands/fourier_command_expected.txt");
  struct Case {
    std::string key;
    int64_t first, last, points;
    int window;
    bool positive;
  };
  // Case A asks for more points than records 1 to 9 can give, so the range decides the length.
  // Case B has all 12 records but limits the transform to 6 points, with a window and positive
  // phases.
  for (const Case& c : {Case{"A", 1, 9, 100, 0, false}, Case{"B", 0, 11, 6, 4, true}}) {
    SCOPED_TRACE(c.key);
    FourierFixture f;
    // The values are, in order, the traces, first and last record, number of points, whether
    // traces get separate panels, and the options, which are adjusted below.
    f.request = {{f.Trace(0)}, c.first, c.last, c.points, false, {}};
    f.request.options.window = c.window;
    // Amplitude and phase are on by default, so adding power gives the three outputs checked
    // below.
    f.request.options.power = true;
    f.request.options.keepPhasePositive = c.positive;
    ASSERT_EQ(f.Run(), CommandOutcome::Done);
    EXPECT_TRUE(f.prompts.texts().empty());
    test::ExpectRelativelyClose(FieldValues(f.result, "Frequency(t)"), expected.at("frequency:" + c.key), 1e-12);
    test::ExpectRelativelyClose(FieldValues(f.result, "Amplitude(y)"), expected.at("amplitude:" + c.key), 1e-12);
    // The phase gets a wider tolerance than the other outputs: an angle is sensitive to rounding
    // where the real and imaginary parts are small.
    test::ExpectRelativelyClose(FieldValues(f.result, "Phase(y)"), expected.at("phase:" + c.key), 1e-9);
    test::ExpectRelativelyClose(FieldValues(f.result, "Power(y)"), expected.at("power:" + c.key), 1e-12);
    EXPECT_EQ(f.result.Data.FindField("Frequency(t)")->ValueLayout, kValueList);
    EXPECT_EQ(f.result.Data.FindField("Amplitude(y)")->Units, "nT");
    EXPECT_EQ(f.result.Data.FindField("Phase(y)")->Units, "degrees");
    EXPECT_EQ(f.result.Data.FindField("Frequency(t)")->Units, "Hz");
    EXPECT_EQ(f.result.GetTitle(), "FFT");
    // The doubled backslash puts a literal backslash and n into the title, not a line break. The
    // times after the prefix are left out of the comparison.
    EXPECT_EQ(f.result.Page.Options.TitleString.rfind("Fourier Transform of y\\nTime: ", 0), 0u);
    EXPECT_NE(f.result.Page.Options.TitleString.find(" -to- "), std::string::npos);

    // Amplitude, Phase, Power: one panel each, side by side.
    ASSERT_EQ(f.result.Page.Panels.size(), 3u);
    // The order of both lists is the order of the panels, as the loop uses one index for all
    // three.
    const std::vector<std::string> labels{"Amplitude(y)", "Phase(y)", "Power(y)"};
    const std::vector<std::string> titles{"Amplitude(y)[nT]", "Phase(y)[degrees]", "Power(y)[nT\\U2\\R]"};
    for (size_t p = 0; p < 3; ++p) {
      const CTavlinPanel& panel = *f.result.Page.Panels[p];
      EXPECT_EQ(panel.LabelTextY, titles[p]);
      EXPECT_EQ(panel.Row, 1);
      EXPECT_EQ(panel.Column, static_cast<int>(p) + 1);
      EXPECT_EQ(panel.XAxis.Scaling, 1);
      EXPECT_EQ(panel.XAxis.AnnotateStyle, 17);
      // The phase panel, index 1, differs from its neighbours in its Y scaling and is drawn with
      // symbols instead of a line.
      EXPECT_EQ(panel.YAxis.Scaling, p == 1 ? 0 : 1);
      ASSERT_EQ(panel.Traces.size(), 1u);
      const CTavlinTrace& trace = *panel.Traces[0];
      EXPECT_EQ(trace.DataNameX, "Frequency(t)");
      EXPECT_EQ(trace.DataNameY, labels[p]);
      // The reference file gives the number of values, and LastPoint is an inclusive index, hence
      // one less.
      EXPECT_EQ(trace.LastPoint, static_cast<int>(expected.at("amplitude:" + c.key).size()) - 1);
      EXPECT_EQ(trace.PlotSymbol, p == 1 ? 1 : 0);
      EXPECT_EQ(trace.PlotLine, p == 1 ? 0 : 1);
    }
    // Every panel is fitted to its values; the phase axis keeps that range.
    const CTavlinAxis& phaseAxis = f.result.Page.Panels[1]->YAxis;
    const std::vector<double>& phase = expected.at("phase:" + c.key);
    EXPECT_EQ(phaseAxis.Autorange, 2);
    // The bounds come from the reference phases, not from the result's own field, so a wrong axis
    // range cannot agree with equally wrong values.
    EXPECT_NEAR(phaseAxis.Min, *std::min_element(phase.begin(), phase.end()), 1e-9);
    EXPECT_NEAR(phaseAxis.Max, *std::max_element(phase.begin(), phase.end()), 1e-9);
  }
}

TEST(FourierCommand, RealAloneKeepsAllFrequenciesOnAValueAxis) {
  const auto expected = test::ReadNamedRows("tests/app/commands/fourier_command_expected.txt");
  FourierFixture f;
  f.request = {{f.Trace(0)}, 1, 9, 100, false, {}};
  f.request.options.real = true;
  // Both are on by default and have to be switched off, or their panels would join the real part's
  // and the count of one panel below would fail.
  f.request.options.amplitude = f.request.options.phase = false;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  test::ExpectRelativelyClose(FieldValues(f.result, "Real(y)"), expected.at("real:A"), 1e-12);
  const std::vector<double> frequencies = FieldValues(f.result, "Frequency(t)");
  // Records 1 to 9 give 9 - 1 = 8 samples, and the real part keeps a value for all 8 frequencies.
  ASSERT_EQ(frequencies.size(), 8u);
  // Frequency k is k / (n * dt): with k = 7, n = 8 and dt = 0.5 s that is 1.75 Hz. It lies above
  // the 1 Hz half of the sampling rate, which shows that the upper half was kept.
  EXPECT_DOUBLE_EQ(frequencies.back(), 7 / (8 * 0.5));
  ASSERT_EQ(f.result.Page.Panels.size(), 1u);
  EXPECT_EQ(f.result.Page.Panels[0]->YAxis.Scaling, 0);
}

// Each output's units follow what it measures, for a series in nT: the real and imaginary
// parts and the amplitude in nT, power in nT squared, power density in nT squared per Hz,
// amplitude density in nT per square root of Hz, phase in degrees; each panel's Y title
// shows them after the output's name. A superscript (\U) returns to the line (\R) before
// the closing bracket.
TEST(FourierCommand, UnitsOfEachOutputFollowItsQuantity) {
  struct Case {
    const char* name;
    const char* units;
  };
  // The two tables are run separately because real and imaginary parts are outputs over all
  // frequencies, the others over one side. The entries follow the order in which the panels are
  // made, since entry c is compared with panel c.
  const Case complexParts[] = {{"Real(y)", "nT"}, {"Imaginary(y)", "nT"}};
  const Case oneSided[] = {{"Amplitude(y)", "nT"},
                           {"Power Density(y)", "nT\\U2\\R/Hz"},
                           {"Amplitude Density(y)", "nT/Hz\\U1/2\\R"},
                           {"Phase(y)", "degrees"},
                           {"Power(y)", "nT\\U2\\R"}};
  for (const bool parts : {true, false}) {
    FourierFixture f;
    f.request = {{f.Trace(0)}, 1, 9, 100, false, {}};
    FourierOptions& o = f.request.options;
    o.real = o.imaginary = parts;
    // Each option is set explicitly, so amplitude and phase, which default to on, are off in the
    // run for the real and imaginary parts.
    o.amplitude = o.powerDensity = o.amplitudeDensity = o.phase = o.power = !parts;
    ASSERT_EQ(f.Run(), CommandOutcome::Done);
    const std::vector<Case> cases = parts ? std::vector<Case>(std::begin(complexParts), std::end(complexParts))
                                          : std::vector<Case>(std::begin(oneSided), std::end(oneSided));
    // This has to stop the test on a mismatch, because the loop indexes the panels by the number
    // of cases.
    ASSERT_EQ(f.result.Page.Panels.size(), cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(cases[c].name);
      const CTavlinField* field = f.result.Data.FindField(cases[c].name);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->Units, cases[c].units);
      // The title is put together from the same name and units as the field, so the two checks
      // together catch a panel whose label drifts from its data.
      EXPECT_EQ(f.result.Page.Panels[c]->LabelTextY, std::string(cases[c].name) + "[" + cases[c].units + "]");
    }
    EXPECT_EQ(f.result.Data.FindField("Frequency(t)")->Units, "Hz");
  }
}

TEST(FourierCommand, SecondTraceSharesOrGetsItsOwnPanelsInItsOwnDataSet) {
  for (bool separate : {false, true}) {
    SCOPED_TRACE(separate);
    FourierFixture f;
    f.request = {{f.Trace(0), f.Trace(1)}, 1, 9, 100, separate, {}};
    ASSERT_EQ(f.Run(), CommandOutcome::Done);
    // Amplitude and phase for two traces make four panels when separate. When shared there are
    // two, with both traces in each.
    ASSERT_EQ(f.result.Page.Panels.size(), separate ? 4u : 2u);
    EXPECT_EQ(f.result.Page.Panels[0]->Traces.size(), separate ? 1u : 2u);
    // Data sets are numbered from 1, so 2 is the second trace's own set.
    const CTavlinData* second = f.result.Data.GetData(2);
    ASSERT_NE(second, nullptr);
    // The prefix 2: tells the second set's fields from those of the same name in the first, and
    // each trace keeps its own frequency field.
    ASSERT_NE(second->FindField("2:Amplitude(y)"), nullptr);
    EXPECT_NE(second->FindField("2:Frequency(t)"), nullptr);
    // Twice the series, twice the amplitudes.
    EXPECT_DOUBLE_EQ(FieldValues(f.result, "2:Amplitude(y)")[1], 2 * FieldValues(f.result, "Amplitude(y)")[1]);
    EXPECT_EQ(f.result.Page.Options.TitleString.rfind("Fourier Transform of y, 2:y\\nTime: ", 0), 0u);
    // Separate panels come trace by trace, amplitude then phase, so index 2 is the second trace's
    // amplitude. In the shared layout it is the last trace of panel 0, which is why back() serves
    // both.
    const CTavlinPanel& amplitudeOfSecond = *f.result.Page.Panels[separate ? 2 : 0];
    EXPECT_EQ(amplitudeOfSecond.Traces.back()->DataNameY, "2:Amplitude(y)");
    EXPECT_EQ(amplitudeOfSecond.Traces.back()->DataNameX, "2:Frequency(t)");
    // The second trace's own panels start again at column 1 instead of continuing to the right of
    // the first trace's.
    EXPECT_EQ(amplitudeOfSecond.Column, 1);
  }
}

TEST(FourierCommand, RefusedTransformOrCancelLeavesTheNewDocumentEmpty) {
  FourierFixture refused;
  // First and last record are the same, which leaves no interval to transform.
  refused.request = {{refused.Trace(0)}, 11, 11, 100, false, {}};
  EXPECT_EQ(refused.Run(), CommandOutcome::Failed);
  EXPECT_EQ(refused.prompts.texts().size(), 1u);
  EXPECT_TRUE(refused.result.Page.Panels.empty());
  EXPECT_TRUE(refused.result.Data.Data.empty());

  FourierFixture filled;  // a fill value in the range: its spectrum is refused, not plotted
  // Record 5 lies inside the range 1 to 9. Its time is 100 + 5 * 0.5 = 102.5 seconds, which the
  // message shows as 00:01:42.500 on 1966-Jan-01, where time zero lies.
  filled.source.Data.FindField("y")->Values()[5] = 1e32;
  filled.request = {{filled.Trace(0)}, 1, 9, 100, false, {}};
  EXPECT_EQ(filled.Run(), CommandOutcome::Failed);
  EXPECT_EQ(
      filled.prompts.texts(),
      std::vector<std::string>{"The range of y holds a fill value at 1966-Jan-01 00:01:42.500. Its "
                               "spectrum would be the spectrum of the fill: choose a range without fill values."});
  EXPECT_TRUE(filled.result.Data.Data.empty());

  FourierFixture cancelled;
  class CancellingProgress : public NullProgress {
   public:
    // The first check already reports a cancel, so the command stops at the earliest point where
    // it asks.
    bool CheckCancel() override { return true; }
  } cancelling;
  cancelled.request = {{cancelled.Trace(0), cancelled.Trace(1)}, 1, 9, 100, false, {}};
  EXPECT_EQ(BuildFourierDocument(cancelled.source, cancelled.request, cancelled.result, cancelling),
            CommandOutcome::Cancelled);
  EXPECT_TRUE(cancelled.result.Page.Panels.empty());
  EXPECT_TRUE(cancelled.result.Data.Data.empty());
  // Cancelling is silent, unlike the two refusals above, which each say why.
  EXPECT_TRUE(cancelled.prompts.texts().empty());
}

// Memory runs out for the first trace's fields (nothing to show), or once the first trace is
// done (its spectra stay in the result, the second trace adds nothing).
TEST(FourierCommand, MemoryRunningOutIsSaidAndKeepsTheSpectraDoneBefore) {
  class TighteningProgress : public NullProgress {
   public:
    explicit TighteningProgress(bool fromStart) {
      // Eight bytes hold a single value, too little for the first trace's arrays, so the run fails
      // before it has a spectrum.
      if (fromStart) SetAllocationLimitForTesting(sizeof(double));
    }
    // The limit is lifted by the destructor, so it ends with the enclosing block however that
    // block is left.
    ~TighteningProgress() override { SetAllocationLimitForTesting(0); }
    int StepIt() override {
      // The step is reported once a trace is finished, which makes it the place to cut the memory:
      // the first trace's fields exist by then and the second's do not.
      SetAllocationLimitForTesting(sizeof(double));
      return NullProgress::StepIt();
    }
  };
  for (const bool fromStart : {true, false}) {
    SCOPED_TRACE(fromStart);
    FourierFixture f;
    f.request = {{f.Trace(0), f.Trace(1)}, 1, 9, 100, false, {}};
    // Declared outside the block so that the result outlives the progress object, whose
    // destruction lifts the limit before the checks allocate strings.
    CommandOutcome outcome;
    {
      TighteningProgress tightening(fromStart);
      outcome = BuildFourierDocument(f.source, f.request, f.result, tightening);
    }
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Unable to allocate enough memory to perform FFT."});
    // The list follows the order of the fields in the document, where the frequencies come after
    // the outputs. No name with the prefix 2: may appear.
    const std::vector<std::string> kept =
        fromStart ? std::vector<std::string>{} : std::vector<std::string>{"Amplitude(y)", "Phase(y)", "Frequency(t)"};
    EXPECT_EQ(DocumentFieldNames(f.result), kept);
    // One finished spectrum is enough for Done. Failed is kept for a run that has nothing to show.
    EXPECT_EQ(outcome, fromStart ? CommandOutcome::Failed : CommandOutcome::Done);
    EXPECT_EQ(f.result.Page.Panels.size(), fromStart ? 0u : 2u);
    if (!fromStart) {
      // The title names y alone. With both traces done, a comma and 2:y would stand before the
      // line break.
      EXPECT_EQ(f.result.Page.Options.TitleString.rfind("Fourier Transform of y\\nTime: ", 0), 0u);
    }
  }
}

// One fill among a thousand samples moves the spectrum by no more than 2e29, below any bound
// on the outputs: the sampled inputs are what is checked, for every picked trace, before any
// transform.
TEST(FourierCommand, OneFillAmongAThousandSamplesIsRefusedByNameAndTime) {
  struct Case {
    const char* name;
    double fill;
    int64_t record;
    int step;
    bool refused;
  };
  // The fills sit in the middle, at the last sample and at the first. 999 points from record 0 end
  // at record 998, so that case guards the upper bound. In the last case a step of 2 reads even
  // records and passes over 501.
  for (const Case& c :
       {Case{"flat-file fill", 1e32, 500, 1, true}, Case{"undefined", -1e99, 998, 1, true},
        Case{"not a number", std::nan(""), 0, 1, true}, Case{"skipped by the step", 1e32, 501, 2, false}}) {
    SCOPED_TRACE(c.name);
    test::DocumentFixture f;
    std::vector<double> t, y;
    for (int j = 0; j < 1000; ++j) {
      t.push_back(1000.0 + j);
      y.push_back(3 + std::sin(0.37 * j));
    }
    // This first series is added before the fill is written, so the fill is in the second one
    // alone.
    test::AddPlottedSeries(f.doc, t, y, 0, 999);
    y[static_cast<size_t>(c.record)] = c.fill;
    test::AddPlottedSeries(f.doc, t, y, 0, 999);
    CTavlinDoc result{f.host};
    NullProgress progress;
    // Both traces are requested, the one without a fill first. It could be transformed, so an
    // empty result shows that all inputs are checked before any work is done.
    const FourierRequest request{{f.doc.Page.Panels[0]->Traces[0].get(), f.doc.Page.Panels[1]->Traces[0].get()},
                                 0,
                                 999,
                                 999,
                                 false,
                                 {.step = c.step}};
    const CommandOutcome outcome = BuildFourierDocument(f.doc, request, result, progress);
    if (!c.refused) {
      EXPECT_EQ(outcome, CommandOutcome::Done);
      EXPECT_TRUE(f.prompts.texts().empty());
      // The remaining checks apply to a refusal and would not hold for a finished transform.
      continue;
    }
    EXPECT_EQ(outcome, CommandOutcome::Failed);
    ASSERT_EQ(f.prompts.texts().size(), 1u);
    const std::string message = f.prompts.texts().front();
    EXPECT_EQ(message.rfind("The range of 2:y holds a fill value at ", 0), 0u) << message;
    // The expected time is formatted from the altered record's own t, so the message must point at
    // the fill itself and not at the start of the range.
    EXPECT_NE(message.find(time_to_text(t[static_cast<size_t>(c.record)], 12)), std::string::npos) << message;
    EXPECT_TRUE(result.Data.Data.empty());
    EXPECT_TRUE(result.Page.Panels.empty());
    const auto kept = FieldValues(f.doc, "2:y");
    // The bytes are compared because a NaN is unequal to itself and an ordinary comparison would
    // fail in that case. The source must keep its fill values unchanged.
    EXPECT_EQ(std::memcmp(kept.data(), y.data(), y.size() * sizeof(double)), 0);
  }
}

TEST(FourierCommand, RangeComesFromTheMarkerOrTheDisplayedRecords) {
  FourierFixture f;
  // With neither a panel nor a marker the range is that of the displayed records, 2 to 10 as the
  // fixture set them.
  EXPECT_EQ(FourierRecordRange(f.source, nullptr, nullptr).first, 2);
  EXPECT_EQ(FourierRecordRange(f.source, nullptr, nullptr).last, 10);
  CTavlinMarker marker;
  marker.Start = 101.0;  // record 2
  marker.End = 104.0;    // record 8
  const RecordRange range = FourierRecordRange(f.source, f.source.Page.Panels[1].get(), &marker);
  EXPECT_EQ(range.first, 2);
  EXPECT_EQ(range.last, 8);

  // Picking a panel's trace selects it and leaves the other panel's unselected, so a transform
  // started from a panel has one trace to work on.
  PickFirstTraceOfPanel(f.source, f.source.Page.Panels[1].get());
  EXPECT_EQ(f.Trace(0)->Selected, 0);
  EXPECT_EQ(f.Trace(1)->Selected, 1);
}

// The example day the README walks through: a marker drawn around its current-sheet
// crossing (14:20) takes a spectrum in every panel, with the dialog's defaults: no
// component holds a fill value there.
TEST(FourierCommand, TheExampleDaysCrossingTransformsInEveryPanel) {
  test::TempDir temp;
  // The data files go into a data folder beside the document, the same layout as in the examples,
  // so that the copy opens with its own data.
  std::filesystem::create_directories(temp / "data");
  std::filesystem::copy_file(test::SourcePath("examples/mag_day.tvl"), temp / "mag_day.tvl");
  for (const char* name : {"mag_day.ffh", "mag_day.ffd"}) {
    std::filesystem::copy_file(test::SourcePath("examples/data") / name, temp / "data" / name);
  }
  test::DocumentFixture f;
  ASSERT_TRUE(f.doc.OnOpenDocument((temp / "mag_day.tvl").string()));
  ASSERT_EQ(f.doc.Page.Panels.size(), 3u);
  // Seconds are counted from 1966-01-01: the day is 15414 days later, and 15414 * 86400 gives this
  // number.
  constexpr double kDayStart = 1331769600.0;  // 2008-03-15 00:00:00 (Python's datetime)
  CTavlinMarker marker;
  // The marker runs from 13:30 to 15:00, which is 5400 seconds around the crossing at 14:20.
  marker.Start = kDayStart + 13.5 * 3600;
  marker.End = kDayStart + 15 * 3600;
  for (const auto& panel : f.doc.Page.Panels) {
    // Messages from opening the document or from the panel before would otherwise be counted
    // against this one.
    f.prompts.Clear();
    const CTavlinTrace* trace = panel->Traces.front().get();
    const RecordRange range = FourierRecordRange(f.doc, panel.get(), &marker);
    // This guards against a marker that misses the data: a short range could pass the fill check
    // without testing the crossing at all.
    ASSERT_GT(range.last - range.first, 5000) << trace->DataNameY;
    // The number of points is the full length of the range, so no record of the crossing is left
    // out by a shorter transform.
    FourierRequest request{{trace}, range.first, range.last, range.last - range.first, false, {}};
    CTavlinDoc result(f.host);
    NullProgress progress;
    EXPECT_EQ(BuildFourierDocument(f.doc, request, result, progress), CommandOutcome::Done) << trace->DataNameY;
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{}) << trace->DataNameY;
  }
}

}  // namespace
}  // namespace tavlin
