// The fit command: field names, the perturbation, replacing the panel's traces, the refusals,
// the coefficients file, the polynomial's progress and Cancel, and memory running out.
#include "app/commands/fit_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/app/commands/command_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Bx = j^2 over `records` records one second apart, one panel plotting it.
struct FitFixture : test::DocumentFixture {
  NullProgress progress;
  FitRequest request;
  CTavlinPanel* panel;

  explicit FitFixture(int records = 100) {
    std::vector<double> t, y;
    for (int j = 0; j < records; ++j) {
      t.push_back(j);
      y.push_back(static_cast<double>(j) * j);
    }
    // An empty name is given because the tests find the series through its fields t and Bx, not
    // through the data set.
    CTavlinData* data = doc.AppendDataSet("");
    data->RecordCount = records;
    data->AddFieldWithValues("t", "s", records, ToValueArray(t), 0);
    data->AddFieldWithValues("Bx", "nT", records, ToValueArray(y), 0);
    panel = doc.Page.AddPanel();
    // LastPoint is an inclusive index, so 100 records end at 99. A test that adds another panel
    // has to set it the same way.
    panel->AddTraceByNames("t", "Bx", "", "")->LastPoint = records - 1;
    panel->Traces[0]->Selected = 1;
  }
  // The default chooser suits runs that save no coefficients. A test that saves them passes a
  // callable returning the path, or an empty optional for no file.
  CommandOutcome Run(const CoefficientsFileChooser& chooser = {}) {
    return FitTraces(doc, {panel}, request, chooser, progress);
  }
  // The names of the fields, and the Y names of every panel's traces.
  std::vector<std::string> FieldNames() const { return DocumentFieldNames(doc); }
  std::vector<std::string> TraceNames() const {
    std::vector<std::string> names;
    for (const auto& p : doc.Page.Panels) {
      for (const auto& trace : p->Traces) names.push_back(trace->DataNameY);
    }
    return names;
  }
};

TEST(FitCommand, AverageWithPerturbationShowsTheDifference) {
  FitFixture f;
  // A window of 3 is centred on its record: record 10 averages 9^2, 10^2 and 11^2, which is 302 /
  // 3 or about 100.67.
  f.request.window = 3;
  f.request.perturbation = true;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  const std::vector<double> average = test::FieldValues(f.doc, "AvgBx");
  const std::vector<double> difference = test::FieldValues(f.doc, "AvgDiffBx");
  ASSERT_EQ(average.size(), 100u);
  EXPECT_DOUBLE_EQ(average[10], (81 + 100 + 121) / 3.0);
  // The perturbation is the series minus its average, in that order: 100 - 100.67 is about -0.67
  // at record 10, so swapped operands would fail by the sign.
  EXPECT_DOUBLE_EQ(difference[10], 100 - average[10]);
  // The original trace stays, as addToPanel keeps its default, and one trace joins it. With the
  // perturbation asked for, that trace plots the difference; the average is stored as a field
  // without a trace.
  ASSERT_EQ(f.panel->Traces.size(), 2u);
  EXPECT_EQ(f.panel->Traces[1]->DataNameY, "AvgDiffBx");
  EXPECT_EQ(f.panel->Traces[1]->LastPoint, 99);
  EXPECT_TRUE(f.doc.IsModified());
  // A second run numbers its names.
  f.request.perturbation = false;
  // The fixture still holds AvgBx from the first run, so the second result has to take another
  // name instead of overwriting it.
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  EXPECT_NE(f.doc.Data.FindField("Avg2Bx"), nullptr);
}

TEST(FitCommand, WholeSeriesPolynomialReplacesTheTracesAndShowsItsParameters) {
  FitFixture f;
  f.request.method = FitMethod::Polynomial;
  // Without the moving window one polynomial covers all the records. Bx is exactly j^2, so degree
  // 2 reproduces it up to rounding and the model at record 50 is 2500.
  f.request.movingWindow = false;
  f.request.degree = 2;
  f.request.addToPanel = false;
  f.request.showParameters = true;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  const std::vector<double> model = test::FieldValues(f.doc, "PolyBx");
  ASSERT_EQ(model.size(), 100u);
  EXPECT_NEAR(model[50], 2500, 1e-6);
  ASSERT_EQ(f.panel->Traces.size(), 1u);
  EXPECT_EQ(f.panel->Traces[0]->DataNameY, "PolyBx");
  ASSERT_EQ(f.prompts.texts().size(), 1u);
  // rfind with position 0 tests for a prefix. The comparison stops before the Chi^2 value, which
  // is rounding noise for an exact fit.
  EXPECT_EQ(
      f.prompts.texts()[0].rfind("Calculating polynomial fit for Bx...\n\nPolynomial fit parameters\n\nChi^2: ", 0),
      0u);
  // The quadratic coefficient of j^2 is 1 wherever the origin of t is placed. Including the
  // newline in the search rules out a longer number that merely starts with 1.
  EXPECT_NE(f.prompts.texts()[0].find("a[2]: 1\n"), std::string::npos);
}

TEST(FitCommand, RefusalsLeaveTheDocumentAsItWas) {
  struct Case {
    FitMethod method;
    bool moving;
    int degree;
    std::string message;
  };
  // Degree 11 is one above the limit of 10. The taper case sets no window, so its taper of 100
  // comes from the request's defaults, against a limit of half the 100 records.
  for (const Case& c :
       {Case{FitMethod::Polynomial, true, 11,
             "Maximum order for the polynomial fit is 10.\nThe order specified was 11. Unable to perform fit."},
        Case{FitMethod::Taper, false, 3,
             "Taper at ends must be less than half the number of points.\nYou specified a taper of 100 for 100 "
             "points.\nUnable to continue..."}}) {
    FitFixture f;
    f.request.method = c.method;
    f.request.movingWindow = c.moving;
    f.request.degree = c.degree;
    f.Run();
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(f.panel->Traces.size(), 1u);
    // The two fields are the fixture's own t and Bx, so a refused fit has added no result field.
    EXPECT_EQ(f.doc.Data.Data[0]->Fields.size(), 2u);
  }
}

TEST(FitCommand, MovingPolynomialWritesOneCoefficientLinePerWindow) {
  FitFixture f;
  f.request.method = FitMethod::Polynomial;
  // A window of 60 fits into 100 records at 100 - 60 + 1 = 41 starting positions, and the closing
  // line makes 42.
  f.request.window = 60;
  f.request.degree = 1;
  f.request.saveCoefficients = true;
  test::TempDir dir;
  const std::string path = (dir.path() / "coefficients.csv").string();
  // Returning a path stands for the user picking a file. The lambda refers to the local path,
  // which outlives the call.
  ASSERT_EQ(f.Run([&] { return std::optional<std::string>(path); }), CommandOutcome::Done);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string lines = text.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 42);  // windows 0 .. 40 and the last one
  // numpy.polyfit(x, x**2, 1) over x = 0 .. 59 gives 59 and -570.333...
  EXPECT_EQ(lines.substr(0, lines.find('\n')), "-570.333333 59.000000 ");

  FitFixture cancelled;
  // The copied request still asks for the coefficients to be saved, so this run differs from the
  // one above in the chooser's answer alone.
  cancelled.request = f.request;
  // An empty optional means no file was chosen. That abandons the fit itself, not just the saving,
  // so no trace is added.
  cancelled.Run([] { return std::optional<std::string>(); });
  EXPECT_EQ(cancelled.panel->Traces.size(), 1u);
}

TEST(FitCommand, PolynomialFitShowsEachThousandPointsAndCleansUp) {
  FitFixture f(2500);
  f.request.method = FitMethod::Polynomial;
  HeadlessProgress shown;
  ASSERT_EQ(FitTraces(f.doc, {f.panel}, f.request, {}, shown), CommandOutcome::Done);
  // The order counts as well as the texts: 2500 records pass the marks at 1000 and 2000, and the
  // remaining 500 bring no message of their own.
  EXPECT_EQ(shown.statuses(), (std::vector<std::string>{"Calculating polynomial fit for Bx...", "Processing point 1000",
                                                        "Processing point 2000", "Cleaning up..."}));
  EXPECT_EQ(shown.upper(), 4);     // 2500 / 1000 + 2
  EXPECT_EQ(shown.position(), 2);  // a step for each thousand
  EXPECT_NE(f.doc.Data.FindField("PolyBx"), nullptr);
}

// Cancel while the second panel's polynomial is fitted (the first one's result goes too, and
// the traces a replacing fit took away come back), or inside the running average.
TEST(FitCommand, CancelDuringAFitLeavesTheDocumentAsItWas) {
  struct Case {
    FitMethod method;
    int64_t cancelAt;
  };
  // With two checks per panel, check 3 is the first one in the second panel, when the first
  // panel's fit is complete and has to be undone. Check 1 stops the running average in the first
  // panel.
  for (const Case& c : {Case{FitMethod::Polynomial, 3}, Case{FitMethod::RunningAverage, 1}}) {
    for (const bool addToPanel : {true, false}) {
      SCOPED_TRACE(testing::Message() << FitFieldLabel(c.method) << " " << addToPanel);
      FitFixture f(2500);
      CTavlinPanel* second = f.doc.Page.AddPanel();
      second->AddTraceByNames("t", "Bx", "", "")->LastPoint = 2499;
      second->Traces[0]->Selected = 1;
      f.request.method = c.method;
      f.request.addToPanel = addToPanel;
      const std::vector<std::string> fields = f.FieldNames(), traces = f.TraceNames();
      // The address is kept because equal names would not tell the original trace from a rebuilt
      // one. After a cancelled replacing fit the same object has to be back in its place.
      const CTavlinTrace* firstTrace = f.panel->Traces[0].get();
      HeadlessProgress cancelling;
      cancelling.CancelAtCheck(c.cancelAt);  // the polynomial checks twice per panel
      EXPECT_EQ(FitTraces(f.doc, {f.panel, second}, f.request, {}, cancelling), CommandOutcome::Cancelled);
      EXPECT_EQ(f.FieldNames(), fields);
      EXPECT_EQ(f.TraceNames(), traces);
      EXPECT_EQ(f.panel->Traces[0].get(), firstTrace);
      // Undoing the work is not enough: the modified flag must stay down too, although the first
      // panel's polynomial had already been finished.
      EXPECT_FALSE(f.doc.IsModified());
      EXPECT_TRUE(f.prompts.texts().empty());
    }
  }
}

TEST(FitCommand, MemoryRunningOutIsSaidAndLeavesTheDocumentAsItWas) {
  struct Case {
    FitMethod method;
    bool perturbation;
    std::string message;
  };
  const Case cases[] = {
      {FitMethod::Polynomial, false, "Unable to allocate sufficient memory to perform polynomial fit"},
      {FitMethod::RunningAverage, false, "Unable to allocate sufficient memory to perform running average."},
      {FitMethod::Taper, true, "Unable to allocate enough memory to perform taper fit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FitFixture f;
    f.request.method = c.method;
    // A taper of 10 is below half of the 100 records, so the taper case gets past the length check
    // and reaches its allocation.
    f.request.window = 10;
    f.request.perturbation = c.perturbation;
    const std::vector<std::string> fields = f.FieldNames(), traces = f.TraceNames();
    // 100 doubles take 800 bytes and the limit is 799, so an array with one value per record just
    // fails. The limit is set after the fixture and the name lists are built, as they need memory
    // themselves.
    SetAllocationLimitForTesting(100 * sizeof(double) - 1);  // less than one value per record
    const CommandOutcome outcome = f.Run();
    // Zero lifts the limit again. This comes before the checks so that neither they nor the next
    // case's fixture run under it.
    SetAllocationLimitForTesting(0);
    EXPECT_EQ(outcome, CommandOutcome::Done);  // the command goes on with the next panel
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(f.FieldNames(), fields);
    EXPECT_EQ(f.TraceNames(), traces);
  }
}

}  // namespace
}  // namespace tavlin
