// Slices of a spectra trace: the spectrum at a time, the series at a frequency, and a point
// beyond the data.
#include "app/commands/slice_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

// Five times, three frequencies, Z = 10 x record + bin, one spectra panel and a line panel.
struct SpectraFixture : test::DocumentFixture {
  // The slice is written into this second document, which shares the host with the source.
  CTavlinDoc result{host};
  SpectraFixture() {
    CTavlinData* data = doc.AppendDataSet("");
    data->RecordCount = 5;
    CTavlinField* time = data->AddFieldWithValues("Time", "s", 5, ToValueArray({100, 110, 120, 130, 140}), 0);
    time->Type = 0;
    CTavlinField* frequency = data->AddFieldWithValues("Freq", "Hz", 3, ToValueArray({0.5, 1, 2}), 0);
    // The data set has 5 records but this field only 3 values, one per frequency bin, so it is
    // marked as a list and not as one value per record.
    frequency->ValueLayout = kValueList;
    std::vector<double> z;
    for (int r = 0; r < 5; ++r) {
      // Stored record by record, so each value names its own place: 21 is record 2, bin 1.
      for (int b = 0; b < 3; ++b) z.push_back(10 * r + b);
    }
    data->AddElementFieldWithValues("Power", "nT^2/Hz", 5, 3, ToValueArray(z), 0);
    // The line panel comes first, so the spectra panel has index 1; the tests rely on this order.
    doc.Page.AddPanel()->AddTraceByNames("Time", "Freq", "", "");
    CTavlinTrace& spectra = *doc.Page.AddPanel()->AddTraceByNames("Time", "Freq", "Power", "");
    spectra.PlotStyle = 1;
    spectra.BarAnnotateStyle = 28;
    doc.Page.Options.TitleString = "Day";
  }
};

TEST(SliceCommand, VerticalSliceIsTheSpectrumAtTheFirstTimeAtOrAfterThePoint) {
  SpectraFixture f;
  // The times 100 and 110 lie before 115, so record 2 (time 120) is taken and its bins are 20, 21,
  // 22. The slice is found although -1, -1 names no panel.
  FillSliceDocument(f.doc, -1, -1, 115, 0, SliceDirection::Vertical, f.result);
  ASSERT_EQ(f.result.Page.Panels.size(), 1u);
  const CTavlinTrace& trace = *f.result.Page.Panels[0]->Traces[0];
  EXPECT_EQ(test::FieldValues(f.result, trace.DataNameX), (std::vector<double>{0.5, 1, 2}));
  EXPECT_EQ(test::FieldValues(f.result, trace.DataNameY), (std::vector<double>{20, 21, 22}));
  EXPECT_EQ(trace.LastPoint, 2);
  EXPECT_EQ(f.result.Page.Options.TitleString.rfind("Day(Time = ", 0), 0u);
}

TEST(SliceCommand, HorizontalSliceIsTheSeriesAtTheFirstBinAtOrAboveThePoint) {
  SpectraFixture f;
  // 0.7 lies between the bins 0.5 and 1, so bin 1 is taken: 10 x record + 1 for each of the five
  // times.
  FillSliceDocument(f.doc, 1, 1, 0, 0.7, SliceDirection::Horizontal, f.result);
  ASSERT_EQ(f.result.Page.Panels.size(), 1u);
  const CTavlinTrace& trace = *f.result.Page.Panels[0]->Traces[0];
  EXPECT_EQ(test::FieldValues(f.result, trace.DataNameX), (std::vector<double>{100, 110, 120, 130, 140}));
  EXPECT_EQ(test::FieldValues(f.result, trace.DataNameY), (std::vector<double>{1, 11, 21, 31, 41}));
  EXPECT_EQ(trace.DataTypeX, 0);
  // The annotation style of the spectra trace's colour bar passes to the Y axis, since the slice
  // plots the former Z values there.
  EXPECT_EQ(f.result.Page.Panels[0]->YAxis.AnnotateStyle, 28);
}

// The series of a slice over 20 minutes gets ticks every 5 minutes, minor ones every 2.5.
TEST(SliceCommand, TimeAxisTicksFollowTheSeriesSpan) {
  SpectraFixture f;
  double* times = f.doc.Data.FindField("Time")->Values();
  // Overwrites the fixture's times in place before slicing: 0, 300, 600, 900, 1200 seconds, a span
  // of 1200 with four major steps.
  for (int r = 0; r < 5; ++r) times[r] = 300.0 * r;
  FillSliceDocument(f.doc, 1, 1, 0, 0.7, SliceDirection::Horizontal, f.result);
  ASSERT_EQ(f.result.Page.Panels.size(), 1u);
  const CTavlinAxis& x = f.result.Page.Panels[0]->XAxis;
  EXPECT_EQ(x.Max - x.Min, 1200);
  EXPECT_EQ(x.Tick.IncMajor, 300);
  EXPECT_EQ(x.Tick.IncMinor, 150);
}

TEST(SliceCommand, APointBeyondTheDataOrNoSpectraGivesNoPanel) {
  SpectraFixture beyond;
  // The last time is 140, so no record lies at or after 500.
  FillSliceDocument(beyond.doc, -1, -1, 500, 0, SliceDirection::Vertical, beyond.result);
  EXPECT_TRUE(beyond.result.Page.Panels.empty());
  SpectraFixture lineOnly;
  FillSliceDocument(lineOnly.doc, 0, 0, 115, 0, SliceDirection::Vertical, lineOnly.result);
  EXPECT_TRUE(lineOnly.result.Page.Panels.empty());
  // The title is still set when nothing is sliced, with nothing between its brackets.
  EXPECT_EQ(lineOnly.result.Page.Options.TitleString, "Day()");
}

TEST(SliceCommand, MemoryRunningOutIsSaidAndAddsNoPanel) {
  SpectraFixture f;
  // One byte less than the five values need, so the request for them is the one refused.
  SetAllocationLimitForTesting(5 * sizeof(double) - 1);  // the horizontal slice holds 5 values
  FillSliceDocument(f.doc, 1, 1, 0, 0.7, SliceDirection::Horizontal, f.result);
  // The limit is not tied to the fixture, so it is put back before the checks and later tests
  // allocate memory.
  SetAllocationLimitForTesting(0);
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Unable to allocate enough memory to perform slice."});
  EXPECT_TRUE(f.result.Page.Panels.empty());
  // Besides the panel, no field of the failed slice may stay behind in the new document.
  EXPECT_TRUE(DocumentFieldNames(f.result).empty());
}

}  // namespace
}  // namespace tavlin
