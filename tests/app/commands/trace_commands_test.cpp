// The derivative and statistics commands over the traces of the current panel. Expected
// statistics from Python's statistics module (mean, pstdev) over the same values.
#include "app/commands/trace_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

std::unique_ptr<double[]> Array(const std::vector<double>& values) { return ToValueArray(values); }

// Data set 1: t (with a repeated time), y, a fill-only f and a 3-element vector v over 4
// records; data set 2: its own 2:t and 2:y. One panel plots y, f and 2:y, another the
// vector as spectra.
struct TraceFixture : test::DocumentFixture {
  TraceFixture() {
    CTavlinData* first = doc.AppendDataSet("");
    first->RecordCount = 8;
    first->AddFieldWithValues("t", "s", 8, Array({0, 1, 2, 4, 4, 5, 6, 8}), 0);
    first->AddFieldWithValues("y", "nT", 8, Array({3, 1, 4, 1, 5, 9, 2, 6}), 0);
    first->AddFieldWithValues("f", "nT", 8, Array(std::vector<double>(8, -1e31)), 0);
    first->AddElementFieldWithValues("v", "", 4, 3, Array({1, 2, 3, 4, 5, 6, 7, 8, 1e31, 10, 11, 12}), 0);
    CTavlinData* second = doc.AppendDataSet("");
    second->RecordCount = 3;
    second->AddFieldWithValues("2:t", "s", 3, Array({10, 12, 16}), 0);
    second->AddFieldWithValues("2:y", "nT", 3, Array({1, 5, 3}), 0);
    CTavlinPanel* lines = doc.Page.AddPanel();
    for (const char* y : {"y", "f"}) {
      CTavlinTrace* trace = lines->AddTraceByNames("t", y, "", "");
      trace->FirstPoint = 2;
      trace->LastPoint = 6;
    }
    lines->AddTraceByNames("2:t", "2:y", "", "")->LastPoint = 2;
    CTavlinTrace* spectra = doc.Page.AddPanel()->AddTraceByNames("t", "y", "v", "");
    spectra->PlotStyle = 1;
  }
  std::vector<double> Values(const std::string& name) const { return test::FieldValues(doc, name); }
};

TEST(DerivativeCommand, EachLineTraceGetsItsDerivativeInItsOwnDataSet) {
  TraceFixture f;
  CTavlinPanel& panel = *f.doc.Page.Panels[0];
  ASSERT_EQ(DifferentiateTraces(f.doc, &panel), CommandOutcome::Done);
  const std::vector<double> dy = f.Values("y_dt");
  ASSERT_EQ(dy.size(), 8u);
  EXPECT_EQ(dy[0], 0.0);
  EXPECT_EQ(dy[1], -2.0);
  EXPECT_EQ(dy[3], -1.5);
  EXPECT_TRUE(std::isinf(dy[4]));  // equal times: nothing stops the command
  EXPECT_EQ(dy[7], 2.0);
  EXPECT_EQ(f.Values("2:y_dt"), (std::vector<double>{0, 2, -0.5}));
  EXPECT_NE(f.doc.Data.GetData(2)->FindField("2:y_dt"), nullptr);
  EXPECT_EQ(f.doc.Data.FindField("y_dt")->Units, "nT");
  // Appended last to first, against the source's own X.
  ASSERT_EQ(panel.Traces.size(), 6u);
  EXPECT_EQ(panel.Traces[3]->DataNameY, "2:y_dt");
  EXPECT_EQ(panel.Traces[3]->DataNameX, "2:t");
  EXPECT_EQ(panel.Traces[5]->DataNameY, "y_dt");
  EXPECT_EQ(panel.Traces[5]->FirstPoint, 2);
  EXPECT_EQ(panel.Traces[5]->LastPoint, 6);
  EXPECT_TRUE(f.doc.IsModified());

  // A second run differentiates the derivatives too, under new names.
  ASSERT_EQ(DifferentiateTraces(f.doc, &panel), CommandOutcome::Done);
  EXPECT_EQ(panel.Traces.size(), 12u);
  EXPECT_NE(f.doc.Data.FindField("y_dt1"), nullptr);
  EXPECT_NE(f.doc.Data.FindField("y_dt_dt"), nullptr);
  EXPECT_TRUE(f.prompts.texts().empty());
}

TEST(DerivativeCommand, SpectraAndMissingPanelAreRefused) {
  TraceFixture f;
  EXPECT_EQ(DifferentiateTraces(f.doc, nullptr), CommandOutcome::Failed);
  EXPECT_EQ(DifferentiateTraces(f.doc, f.doc.Page.Panels[1].get()), CommandOutcome::Done);
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{"Select a panel.", "Cannot do derivatives of Spectra."}));
  EXPECT_EQ(f.doc.Page.Panels[1]->Traces.size(), 1u);
}

TEST(SubtractAverageCommand, EachTraceOnceCentredOnItsUsableValues) {
  TraceFixture f;
  double* y = f.doc.Data.FindField("y")->Values();
  y[5] = 1e32;  // stays; the mean is of the other seven: 21 / 7
  y[7] = 5;
  CTavlinPanel& lines = *f.doc.Page.Panels[0];
  ASSERT_EQ(SubtractAverages(f.doc, &lines), CommandOutcome::Done);
  EXPECT_EQ(f.Values("y_SubAvg"), (std::vector<double>{0, -2, 1, -2, 2, 1e32, -1, 2}));
  EXPECT_EQ(f.Values("2:y_SubAvg"), (std::vector<double>{-2, 2, 0}));
  EXPECT_NE(f.doc.Data.GetData(2)->FindField("2:y_SubAvg"), nullptr);
  EXPECT_EQ(f.doc.Data.FindField("f_SubAvg"), nullptr);  // fill values only: no mean
  ASSERT_EQ(lines.Traces.size(), 5u);
  EXPECT_EQ(lines.Traces[3]->DataNameY, "y_SubAvg");
  EXPECT_EQ(lines.Traces[3]->FirstPoint, 2);
  EXPECT_EQ(lines.Traces[4]->DataNameX, "2:t");

  // The vector of the spectra trace is centred as a whole (mean 69/11 of 11 usable values).
  CTavlinPanel& spectra = *f.doc.Page.Panels[1];
  ASSERT_EQ(SubtractAverages(f.doc, &spectra), CommandOutcome::Done);
  const CTavlinField* centred = f.doc.Data.FindField("v_SubAvg");
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(centred->DataElements, 3);
  EXPECT_EQ(centred->ValueCount(), 12);
  EXPECT_NEAR(centred->Values()[0], 1 - 69.0 / 11, 1e-12);
  EXPECT_EQ(centred->Values()[8], 1e31);
  EXPECT_EQ(spectra.Traces[1]->DataNameY, "v_SubAvg");
  EXPECT_EQ(spectra.Traces[1]->PlotStyle, 0);

  EXPECT_EQ(SubtractAverages(f.doc, nullptr), CommandOutcome::Failed);
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{"Select a panel."}));
}

// Memory for 8 values refused: the derivative of 2:y (3 records, done first) is taken back
// when f's cannot be had; the centred copy of y fails at once.
TEST(TraceCommands, MemoryRunningOutLeavesTheDocumentAsItWas) {
  struct Case {
    CommandOutcome (*command)(CTavlinDoc&, CTavlinPanel*);
    std::string message;
  };
  for (const Case& c : {Case{DifferentiateTraces, "Unable to allocate enough memory to perform derivative."},
                        Case{SubtractAverages, "Unable to allocate enough memory to perform average subtraction."}}) {
    SCOPED_TRACE(c.message);
    TraceFixture f;
    CTavlinPanel& lines = *f.doc.Page.Panels[0];
    const std::vector<std::string> fields = DocumentFieldNames(f.doc);
    SetAllocationLimitForTesting(8 * sizeof(double) - 1);
    const CommandOutcome outcome = c.command(f.doc, &lines);
    SetAllocationLimitForTesting(0);
    EXPECT_EQ(outcome, CommandOutcome::Failed);
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(DocumentFieldNames(f.doc), fields);
    EXPECT_EQ(lines.Traces.size(), 3u);
    EXPECT_FALSE(f.doc.IsModified());
  }
}

TEST(StatisticsCommand, RowsPerTraceOverThePlottedRecords) {
  TraceFixture f;
  EXPECT_FALSE(TraceStatistics(f.doc, nullptr).has_value());
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{"Select a panel."}));

  const auto lines = TraceStatistics(f.doc, f.doc.Page.Panels[0].get());
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 3u);
  const StatisticsRow& y = (*lines)[0];  // records 2 .. 6: 4 1 5 9 2
  EXPECT_EQ(y.trace, "y");
  EXPECT_EQ(y.points, "5");
  EXPECT_EQ(y.average, "4.2");
  EXPECT_EQ(y.deviation, "2.78568");
  EXPECT_EQ(y.minimum, "1");
  EXPECT_EQ(y.maximum, "9");
  EXPECT_EQ(y.description, "Array");
  const StatisticsRow& fill = (*lines)[1];
  EXPECT_EQ((std::vector<std::string>{fill.points, fill.average, fill.deviation, fill.minimum, fill.maximum}),
            (std::vector<std::string>{"5", "0", "0", "1e+99", "-1e+99"}));  // 5 records, no value took part
  EXPECT_EQ((*lines)[2].trace, "2:y");
  EXPECT_EQ((*lines)[2].points, "3");

  const auto vector = TraceStatistics(f.doc, f.doc.Page.Panels[1].get());
  ASSERT_TRUE(vector.has_value());
  ASSERT_EQ(vector->size(), 1u);
  EXPECT_EQ((*vector)[0].points, "4");  // records, not the 11 values but the fill that took part
  EXPECT_EQ((*vector)[0].average, "6.27273");
  EXPECT_EQ((*vector)[0].deviation, "3.51855");
  EXPECT_EQ((*vector)[0].description, "3 element vector");
}

}  // namespace
}  // namespace tavlin
