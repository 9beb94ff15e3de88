// The marker wizard's scan and the markers it sets.
#include "app/models/marker_wizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

constexpr double kUndefined = 1e99;

// The buffer must be allocated before the copy, and DataPoints is set by hand to the number of
// values. Type 1 stands for plain numbers, 0 for times.
CTavlinField Field(const std::vector<double>& values, int type = 1) {
  CTavlinField field;
  const auto n = static_cast<int64_t>(values.size());
  field.AllocateValues(n, 1);
  std::copy(values.begin(), values.end(), field.Values());
  field.DataPoints = n;
  field.Type = type;
  return field;
}

// Steps of 10 let a run be read back as record numbers: an end of 40 is record 4.
std::vector<double> Ramp(int n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 10.0 * i;
  return x;
}

// Runs become pairs so that whole lists can be compared. The conditions point to their fields, so
// those must outlive the call.
std::vector<std::pair<double, double>> Scan(const CTavlinField& x, const MarkerCondition& c,
                                            const MarkerCondition* second = nullptr) {
  NullProgress progress;
  std::vector<std::pair<double, double>> runs;
  for (const MarkerRun& run : ScanMarkerRuns(x, c, second, progress)) runs.emplace_back(run.start, run.end);
  return runs;
}

using Runs = std::vector<std::pair<double, double>>;

// One value of the pair is enough: 1 and 3 satisfy "above 2" through the 3 alone. A crossing also
// counts when one value lies on the level, as with 0 and 2 at level 0. An undefined value spoils
// the pair even if the other value fits, as 5 does below 9.
TEST(MarkerWizardScan, PairsSatisfyTheRelationsAndNeverWithTheUndefinedValue) {
  struct Case {
    double a, b;
    int relation;
    double level;
    bool expected;
  };
  const Case cases[] = {
      {1, 3, 0, 2, true}, {1, 2, 0, 2, false},          {1, 2, 1, 2, true},           {3, 4, 2, 3, false},
      {3, 4, 3, 3, true}, {3, -1, 4, 0, true},          {-1, 3, 4, 0, true},          {1, 2, 4, 0, false},
      {0, 2, 4, 0, true}, {5, kUndefined, 0, 1, false}, {kUndefined, 5, 2, 9, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PairSatisfies(c.a, c.b, c.relation, c.level), c.expected)
        << c.a << " " << kMarkerRelations[c.relation] << " " << c.level << " with " << c.b;
  }
  EXPECT_EQ(MarkerRelationCode("~"), 4);
  EXPECT_EQ(MarkerRelationCode("=="), -1);
}

// As one value satisfies a pair, a run reaches one record beyond the high values on each side:
// records 2 and 3 are high, but the run spans records 1 to 4.
TEST(MarkerWizardScan, RunsEndAtTheRecordWhereTheConditionStopsOrAtTheLastRecord) {
  const CTavlinField x = Field(Ramp(8));
  const CTavlinField y = Field({0, 0, 5, 5, 0, 0, 0, 5});
  // Pairs (1,2) (2,3) (3,4) hold: X[1]..X[4]; pair (6,7) holds and reaches the end.
  EXPECT_EQ(Scan(x, {&y, 0, 1}), (Runs{{10, 40}, {60, 70}}));
}

// The first condition holds throughout, so the second decides alone: its pairs (2,3), (3,4) and
// (4,5) give X[2] = 20 to X[5] = 50.
TEST(MarkerWizardScan, TheSecondConditionMustHoldOnTheSamePairs) {
  const CTavlinField x = Field(Ramp(6));
  const CTavlinField y = Field({5, 5, 5, 5, 5, 5});
  const CTavlinField z = Field({0, 0, 0, 9, 9, 0});
  const MarkerCondition second{&z, 0, 1};
  EXPECT_EQ(Scan(x, {&y, 0, 1}, &second), (Runs{{20, 50}}));
}

// The shortest field sets the limit. Four X values end the run at 30 although Y has eight; a
// second condition with three values pulls the end back to 20.
TEST(MarkerWizardScan, OnlyRecordsThatEveryFieldHoldsAreScanned) {
  const CTavlinField x = Field(Ramp(4));
  const CTavlinField y = Field({0, 9, 9, 9, 9, 9, 9, 9});
  const CTavlinField z = Field({9, 9, 9});
  EXPECT_EQ(Scan(x, {&y, 0, 1}), (Runs{{0, 30}}));
  const MarkerCondition second{&z, 0, 1};
  EXPECT_EQ(Scan(x, {&y, 0, 1}, &second), (Runs{{0, 20}}));
}

// With 1000 records a report comes at each tenth record, which makes 100. The runs are ignored, as
// Y never exceeds the level.
TEST(MarkerWizardScan, ReportsScanningProgressAboutAHundredTimes) {
  const CTavlinField x = Field(Ramp(1000));
  const CTavlinField y = Field(std::vector<double>(1000, 0.0));
  HeadlessProgress progress;
  ScanMarkerRuns(x, {&y, 0, 1}, nullptr, progress);
  ASSERT_EQ(progress.statuses().size(), 100u);
  EXPECT_EQ(progress.statuses()[1], "Scanning record 10 of 1000");
}

// A sine of period 100 s sampled every second over 300 s, with the wizard on the document.
struct MarkerWizardDoc : ::testing::Test, test::DocFixture {
  // The half-sample shift keeps the sine's zeros between records. Without it record 0 would be
  // exactly zero, which counts as a crossing and would add a marker.
  MarkerWizardDoc() {
    const int64_t n = 300;
    auto t = std::make_unique<double[]>(n);
    auto s = std::make_unique<double[]>(n);
    for (int64_t i = 0; i < n; ++i) {
      t[i] = 1000.0 + static_cast<double>(i);
      s[i] = std::sin(2 * std::numbers::pi * (static_cast<double>(i) + 0.5) / 100.0);
    }
    doc.Data.GetOrCreateData(1, n);
    doc.Data.AddField("time", "s", n, std::move(t), 0)->Type = 0;
    doc.Data.AddField("sine", "", n, std::move(s), 0);
    doc.Page.AddPanel();
    doc.Page.AddPanel();
  }
  // The tests set what differs and otherwise rely on the request's defaults, among them level 0
  // and markers in all panels for the crossings.
  MarkerWizardRequest Request() {
    MarkerWizardRequest request;
    request.xField = "time";
    request.yField = "sine";
    request.label = "event";
    return request;
  }
};

// No panel is passed, since the markers go to both panels. The first crossing lies between records
// 49 and 50, hence 1000 + 49 and 1000 + 50. The time field's Type 0 is what makes them time
// markers.
TEST_F(MarkerWizardDoc, ZeroCrossingsMakeOneMarkerEachInEveryPanelLabelledOnTheFirst) {
  MarkerWizardRequest request = Request();
  request.relation = "~";
  request.regionColor = "cyan";
  request.lineStyle = 1;
  HeadlessProgress progress;
  // Crossings between records 49/50, 99/100, ... 249/250: five, each one second long.
  EXPECT_EQ(RunMarkerWizard(doc, nullptr, request, progress), 5);
  EXPECT_EQ(progress.statuses().front(), "Initializing...");
  const auto& first = doc.Page.Panels[0]->Markers;
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0]->Start, 1049);
  EXPECT_EQ(first[0]->End, 1050);
  EXPECT_EQ(first[0]->Label, "event");
  EXPECT_EQ(first[0]->IsTime, 1);
  EXPECT_EQ(first[0]->DrawCaps, 1);
  EXPECT_EQ(first[0]->LineStyle, 1);
  EXPECT_EQ(first[0]->RegionColor, 0xFFFF00u);  // cyan: RGB(0, 255, 255)
  ASSERT_EQ(doc.Page.Panels[1]->Markers.size(), 5u);
  EXPECT_EQ(doc.Page.Panels[1]->Markers[4]->Label, "");
  EXPECT_TRUE(doc.IsModified());
}

// In the first period records 8 to 41 exceed 0.5, so the run goes from record 7 to 42, 35 s long:
// dropped at a minimum of 40, kept at 30. The larger minimum has to come first, because the check
// for an unmodified document needs a run that adds nothing.
TEST_F(MarkerWizardDoc, RunsNoLongerThanTheMinimumSpanMakeNoMarker) {
  MarkerWizardRequest request = Request();
  request.relation = ">";
  request.level = 0.5;
  request.allPanels = false;
  NullProgress progress;
  // sin > 0.5 holds for a third of each period: runs of about 35 s.
  request.minimumSpan = 40;
  EXPECT_EQ(RunMarkerWizard(doc, doc.Page.Panels[1].get(), request, progress), 0);
  EXPECT_FALSE(doc.IsModified());
  request.minimumSpan = 30;
  EXPECT_EQ(RunMarkerWizard(doc, doc.Page.Panels[1].get(), request, progress), 3);
  EXPECT_TRUE(doc.Page.Panels[0]->Markers.empty());
  EXPECT_EQ(doc.Page.Panels[1]->Markers.size(), 3u);
}

}  // namespace
}  // namespace tavlin
