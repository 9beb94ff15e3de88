// The correlation command: fields named with the prefix in the data set of the field slid
// along, values against numpy (tests/app/commands/oracles/correlation_command_oracle.py), the
// optional panel.
#include "app/commands/correlation_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/progress.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/analysis/expected_values.h"
#include "tests/app/commands/command_fixture.h"
#include "tests/support/forwarding_progress.h"

namespace tavlin {
namespace {

// Runs CorrelateFields on a document with two data sets made from one formula, 100 and 60 records
// long, each plotted in its own panel. A marker picks the segment of the source field that is slid
// along the others. The tests check the new fields, the panel count and the modified flag; where
// the command fails or is cancelled midway, they compare the field names with a list taken before
// the call.
struct CorrelationFixture : test::DocumentFixture {
  CTavlinMarker marker;

  CorrelationFixture() {
    std::vector<double> t, y;
    for (int j = 0; j < 100; ++j) {
      t.push_back(j);
      y.push_back(std::sin(0.3 * j) + 0.02 * j);
    }
    test::AddPlottedSeries(doc, t, y, 0, 99);
    // Cutting the same vectors makes the second set an exact prefix of the first, so its results
    // can be compared with those of the longer one.
    t.resize(60);
    y.resize(60);
    test::AddPlottedSeries(doc, t, y, 0, 59);
    // Since t equals the record number, 20 to 30 are times and records alike. The middle is record
    // 25, where the source correlated with itself must give 1.
    marker.Start = 20;
    marker.End = 30;
  }
  CTavlinPanel& Panel() { return *doc.Page.Panels[0]; }
};

TEST(CorrelationCommand, SlidesTheMarkedSegmentAlongEachField) {
  const auto expected = test::ReadNamedRows("tests/app/commands/correlation_command_expected.txt");
  CorrelationFixture f;
  // Sources come from the given panel alone, while candidates cover the fields of both data sets,
  // those of the second with the prefix "2:".
  EXPECT_EQ(CorrelationSources(f.Panel()), (std::vector<std::string>{"y"}));
  EXPECT_EQ(CorrelationCandidates(f.doc), (std::vector<std::string>{"t", "y", "2:t", "2:y"}));
  CorrelationRequest request;
  request.source = "y";
  request.others = {"y", "2:y"};
  ASSERT_EQ(CorrelateFields(f.doc, f.Panel(), &f.marker, request), CommandOutcome::Done);
  test::ExpectRelativelyClose(test::FieldValues(f.doc, "cor-y"), expected.at("auto"), 1e-12);
  EXPECT_NEAR(test::FieldValues(f.doc, "cor-y")[25], 1.0, 1e-12);  // the segment against itself
  // The shorter field of data set 2 gives as many values as it has records.
  const std::vector<double> second = test::FieldValues(f.doc, "2:cor-y");
  ASSERT_EQ(second.size(), 60u);
  const std::vector<double>& autoValues = expected.at("auto");
  // A segment centred on record i reaches from i - 5 to i + 5. In 60 records the last centre with
  // full cover is 54, as 54 + 5 = 59; after that the shorter field runs out of data where the
  // longer one goes on, so the values may differ.
  for (size_t i = 0; i < 55; ++i) EXPECT_NEAR(second[i], autoValues[i], 1e-12) << i;
  EXPECT_NE(f.doc.Data.GetData(2)->FindField("2:cor-y"), nullptr);
  EXPECT_EQ(f.doc.Page.Panels.size(), 2u);
  EXPECT_TRUE(f.doc.IsModified());
}

TEST(CorrelationCommand, SecondRunGetsANumberAndItsPanel) {
  CorrelationFixture f;
  CorrelationRequest request;
  request.source = "y";
  request.others = {"y"};
  ASSERT_EQ(CorrelateFields(f.doc, f.Panel(), &f.marker, request), CommandOutcome::Done);
  // The first run already took the name "cor-y", so this one gets "cor-y1". Only this run asks for
  // a panel, which makes three with the fixture's two.
  request.addPanel = true;
  ASSERT_EQ(CorrelateFields(f.doc, f.Panel(), &f.marker, request), CommandOutcome::Done);
  ASSERT_NE(f.doc.Data.FindField("cor-y1"), nullptr);
  ASSERT_EQ(f.doc.Page.Panels.size(), 3u);
  const CTavlinPanel& panel = *f.doc.Page.Panels[2];
  EXPECT_EQ(panel.LabelTextY, "cor-y1");
  EXPECT_EQ(panel.YAxis.AnnotateStyle, 28);
  ASSERT_EQ(panel.Traces.size(), 1u);
  EXPECT_EQ(panel.Traces[0]->DataNameX, "t");
  EXPECT_EQ(panel.Traces[0]->LastPoint, 99);

  // Without a marker there is no segment to slide. The single message below also shows that the
  // two successful runs reported nothing.
  EXPECT_EQ(CorrelateFields(f.doc, f.Panel(), nullptr, request), CommandOutcome::Failed);
  EXPECT_EQ(f.prompts.texts().size(), 1u);
}

// The second field's output cannot be had: the first one's field and panel go as well.
TEST(CorrelationCommand, MemoryRunningOutLeavesTheDocumentAsItWas) {
  CorrelationFixture f;
  CorrelationRequest request;
  request.source = "y";
  request.others = {"2:y", "y"};  // 60 values, then 100
  request.addPanel = true;
  const std::vector<std::string> fields = DocumentFieldNames(f.doc);
  // The limit is 799 bytes with 8-byte doubles: the first output of 60 values needs 480 and fits,
  // the second of 100 needs 800 and does not. The failure therefore comes when there is already
  // something to take back.
  SetAllocationLimitForTesting(100 * sizeof(double) - 1);
  const CommandOutcome outcome = CorrelateFields(f.doc, f.Panel(), &f.marker, request);
  // The limit outlives the call, so it is lifted before the checks; otherwise their own
  // allocations and later tests could run into it.
  SetAllocationLimitForTesting(0);
  EXPECT_EQ(outcome, CommandOutcome::Failed);
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Unable to allocate enough memory to perform correlation."});
  EXPECT_EQ(DocumentFieldNames(f.doc), fields);
  EXPECT_EQ(f.doc.Page.Panels.size(), 2u);
  // Adding and then removing a field and a panel must not leave the document marked as modified.
  EXPECT_FALSE(f.doc.IsModified());
}

// Each field is correlated under the document's progress window; Cancel during the second
// takes back the first one's field and panel too.
TEST(CorrelationCommand, CancelTakesBackWhatTheCommandAdded) {
  CorrelationFixture f;
  HeadlessProgress progress;
  progress.CancelAtCheck(2);
  // The command receives a wrapper of its own, while the statuses collect in the local progress
  // object and can still be read afterwards. The lambda holds that object by reference, so the
  // factory must not be called once it is gone.
  f.host.Services().SetProgressFactory([&] { return std::make_unique<test::ForwardingProgress>(progress); });
  CorrelationRequest request;
  request.source = "y";
  request.others = {"y", "2:y"};
  request.addPanel = true;
  const std::vector<std::string> fields = DocumentFieldNames(f.doc);
  EXPECT_EQ(CorrelateFields(f.doc, f.Panel(), &f.marker, request), CommandOutcome::Cancelled);
  // Both statuses are expected because the cancel at the second check falls after the second field
  // was announced.
  EXPECT_EQ(progress.statuses(), (std::vector<std::string>{"Correlating y with y...", "Correlating y with 2:y..."}));
  EXPECT_EQ(DocumentFieldNames(f.doc), fields);
  EXPECT_EQ(f.doc.Page.Panels.size(), 2u);
  EXPECT_FALSE(f.doc.IsModified());
  // A cancel is the user's own choice, so unlike a failure it shows no message.
  EXPECT_TRUE(f.prompts.texts().empty());
}

}  // namespace
}  // namespace tavlin
