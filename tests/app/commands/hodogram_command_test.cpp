// The hodogram command: the default field choice, the swept area, and the new document's
// fields, panels and span marker.
#include "app/commands/hodogram_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

TEST(HodogramCommand, DefaultNamesByContentThenByPosition) {
  const std::vector<std::string> gse = {"Time", "Bx_gse", "By_gse", "Bz_gse"};
  // The empty second argument means that nothing was chosen before, so all four names come from
  // the list.
  const HodogramNames chosen = DefaultHodogramNames(gse, {});
  EXPECT_EQ(chosen.time, "Time");
  EXPECT_EQ(chosen.x, "Bx_gse");
  EXPECT_EQ(chosen.y, "By_gse");
  EXPECT_EQ(chosen.z, "Bz_gse");
  // No name holds "time": the first holding a "t" is taken; unmatched components by position.
  const HodogramNames byPosition = DefaultHodogramNames({"Rate", "u", "v", "w"}, {});
  // Rate is taken for its t. None of u, v and w looks like a component, so they are assigned in
  // the order they stand.
  EXPECT_EQ(byPosition.time, "Rate");
  EXPECT_EQ(byPosition.x, "u");
  EXPECT_EQ(byPosition.z, "w");
  // A full choice stays; one empty name chooses all four again.
  EXPECT_EQ(DefaultHodogramNames(gse, {"a", "b", "c", "d"}).x, "b");
  EXPECT_EQ(DefaultHodogramNames(gse, {"a", "b", "c", ""}).x, "Bx_gse");
}

struct HodogramFixture : test::DocumentFixture {
  CTavlinDoc result{host};
  HodogramFixture() {
    std::vector<double> t, bx, by, bz;
    for (int j = 0; j < 10; ++j) {
      // Times run from 1000 to 1090 in steps of 10, so record j lies at 1000 + 10 * j.
      t.push_back(1000.0 + 10 * j);
      bx.push_back(j);
      by.push_back(2 * j);
      bz.push_back(5);
    }
    CTavlinTrace* trace = test::AddPlottedSeries(doc, t, bx, 0, 9);
    // Type 0 is accepted as a time series. The refusal test sets 1 here to get the opposite.
    trace->DataTypeX = 0;
    CTavlinData& data = *doc.Data.Data.front();
    data.AddFieldWithValues("bx", "nT", 10, ToValueArray(bx), 0);
    data.AddFieldWithValues("by", "nT", 10, ToValueArray(by), 0);
    data.AddFieldWithValues("bz", "nT", 10, ToValueArray(bz), 0);
    // The axis starts at record 2, cutting off 1000 and 1010, and ends far beyond the data, so one
    // bound of the span comes from the axis and the other from the last record.
    doc.Page.Panels.front()->XAxis.Min = 1020;
    doc.Page.Panels.front()->XAxis.Max = 5000;
  }
};

TEST(HodogramCommand, CopiesTheSpanCentredIntoFivePanels) {
  HodogramFixture f;
  // Without a marker the span is taken from the panel's X axis.
  std::optional<HodogramRequest> request = HodogramSpan(f.doc, f.doc.Page.Panels.front().get(), nullptr);
  ASSERT_TRUE(request);
  // The request holds its bounds as text, so the end is parsed back before it is compared.
  EXPECT_EQ(text_to_time_named(request->to), 1090.0);  // the span ends at the last record
  request->names = {"t", "bx", "by", "bz"};
  ASSERT_EQ(BuildHodogramDocument(f.doc, *request, f.result), CommandOutcome::Done);
  EXPECT_EQ(test::FieldValues(f.result, "t"), (std::vector<double>{1020, 1030, 1040, 1050, 1060, 1070, 1080, 1090}));
  // Each component is centred on its mean over the span, not over the whole series: bx runs from 2
  // to 9 there, its mean is 5.5, and the first value becomes 2 - 5.5 = -3.5.
  EXPECT_EQ(test::FieldValues(f.result, "bx"), (std::vector<double>{-3.5, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 3.5}));
  // The constant 5 minus its own mean leaves zeros in all eight records.
  EXPECT_EQ(test::FieldValues(f.result, "bz"), std::vector<double>(8, 0.0));
  // The area is stored as a series with one value per record of the span, not as a single total.
  EXPECT_EQ(f.result.Data.FindField("Area")->DataPoints, 8);
  ASSERT_EQ(f.result.Page.Panels.size(), 5u);
  const CTavlinPanel& xy = *f.result.Page.Panels[0];
  EXPECT_EQ(xy.Traces[0]->DataNameX, "bx");
  EXPECT_EQ(xy.Traces[0]->DataNameY, "by");
  EXPECT_EQ(xy.Traces[0]->MarkEnds, 1);
  EXPECT_EQ(xy.RowSpan, 2);
  EXPECT_EQ(f.result.Page.Panels[2]->Title, "Area");
  const CTavlinPanel& components = *f.result.Page.Panels[4];
  // The last panel holds the three components together against time, spread over three columns.
  EXPECT_EQ(components.Traces.size(), 3u);
  EXPECT_EQ(components.ColumnSpan, 3);
  ASSERT_EQ(components.Markers.size(), 1u);
  // The marker covers the times actually copied, 1020 to 1090, and not the axis maximum of 5000.
  EXPECT_EQ(components.Markers[0]->Start, 1020);
  EXPECT_EQ(components.Markers[0]->End, 1090);
  EXPECT_EQ(components.Markers[0]->RegionColor, 15132390u);
  EXPECT_EQ(f.result.Page.Options.TitleString, "Hodogram bx, by, bz");
  EXPECT_EQ(f.result.GetTitle(), "Hodogram");
}

TEST(HodogramCommand, RefusesNonTimeDataAndUnknownNames) {
  HodogramFixture f;
  f.doc.Page.Panels.front()->Traces.front()->DataTypeX = 1;
  EXPECT_FALSE(HodogramSpan(f.doc, f.doc.Page.Panels.front().get(), nullptr));
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"A Hodogram can be created only for time series data.\n"
                                                        "The current data is not a time series."});
  // The first refusal's message is cleared so that the list below holds just the one about the
  // names.
  f.prompts.Clear();
  HodogramRequest request;
  // Both unknown names must appear in one message, while the valid t and bx are left out of it.
  // The span is not set, as the names are refused regardless.
  request.names = {"t", "bx", "nope", "zilch"};
  EXPECT_EQ(BuildHodogramDocument(f.doc, request, f.result), CommandOutcome::Failed);
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"One or more field names is invalid: nope, zilch"});
  EXPECT_TRUE(f.result.Data.Data.empty());
}

TEST(HodogramCommand, MemoryRunningOutIsSaidAndMakesNothing) {
  HodogramFixture f;
  // The span is worked out before the limit is set, so the failure falls in building the document.
  std::optional<HodogramRequest> request = HodogramSpan(f.doc, f.doc.Page.Panels.front().get(), nullptr);
  ASSERT_TRUE(request);
  request->names = {"t", "bx", "by", "bz"};
  // Eight doubles need 64 bytes and the limit is 63, so the first array for the span already
  // fails.
  SetAllocationLimitForTesting(8 * sizeof(double) - 1);  // the span holds 8 records
  const CommandOutcome outcome = BuildHodogramDocument(f.doc, *request, f.result);
  // The limit is lifted before the checks, which allocate strings of their own.
  SetAllocationLimitForTesting(0);
  EXPECT_EQ(outcome, CommandOutcome::Failed);
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Unable to allocate enough memory to perform hodogram."});
  EXPECT_TRUE(f.result.Data.Data.empty());
  EXPECT_TRUE(f.result.Page.Panels.empty());
}

}  // namespace
}  // namespace tavlin
