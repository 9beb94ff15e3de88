// What the marker dialog shows for a marker and how its edits are read back.
#include "app/models/marker_dialog_model.h"

#include <gtest/gtest.h>

#include "app/view/view_markers.h"
#include "core/time/time_lib.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// 2008-03-01 12:00:00 in seconds since 1966 (Python: (datetime(2008,3,1,12) - datetime(1966,1,1)).total_seconds()).
constexpr double kNoonMarch2008 = 1330603200.0;

// The one-minute span differs from the half hour written by the duration test, so an end that was
// left unchanged shows up there.
CTavlinMarker TimeMarker() {
  CTavlinMarker marker;
  marker.IsTime = 1;
  marker.Start = kNoonMarch2008;
  marker.End = kNoonMarch2008 + 60;
  return marker;
}

// Zero takes the exponent form like 0.0005, while 1234.5 is written plainly. The time text is
// compared with time_to_text, so the test fixes the choice of RVN_STYLE and not how that style
// looks.
TEST(MarkerDialogModel, BoundsShowAsTimesOrInExponentFormBelowOneThousandth) {
  ScriptedPrompter prompts;
  EXPECT_EQ(MarkerBoundText(0, false), "0.000000e+00");
  EXPECT_EQ(MarkerBoundText(0.0005, false), "5.000000e-04");
  EXPECT_EQ(MarkerBoundText(1234.5, false), "1234.5");
  EXPECT_EQ(MarkerBoundText(kNoonMarch2008, true), time_to_text(kNoonMarch2008, RVN_STYLE));
  const MarkerValues values = ValuesOfMarker(TimeMarker(), prompts);
  EXPECT_EQ(values.fillColor, "marker gray");
  EXPECT_EQ(values.weight, "1");
  const MarkerValues none = NoMarkerValues();
  EXPECT_EQ(none.fillColor, "light gray");
  EXPECT_EQ(none.placement, "Top");
  EXPECT_EQ(none.weight, "");
}

// The duration counts from the marker's start: "+30 min" gives start + 1800 s. Counted from the
// old end it would give start + 1860 s.
TEST(MarkerDialogModel, EndTextsWithAPlusAreDurationsUnlessTheyAreExponents) {
  ScriptedPrompter prompts;
  CTavlinMarker marker = TimeMarker();
  MarkerValues values = ValuesOfMarker(marker, prompts);
  values.endText = "+30 min";
  values.label = "half hour";
  ASSERT_TRUE(ApplyMarkerValues(values, marker, prompts));
  EXPECT_EQ(marker.Start, kNoonMarch2008);
  EXPECT_EQ(marker.End, kNoonMarch2008 + 1800);
  EXPECT_EQ(marker.Label, "half hour");

  // Here the plus belongs to an exponent, so the text must be read as the number 100000 and not as
  // a duration added to the start of 5.
  CTavlinMarker number;
  MarkerValues plain = ValuesOfMarker(number, prompts);
  plain.startText = "5";
  plain.endText = "1e+5";
  ASSERT_TRUE(ApplyMarkerValues(plain, number, prompts));
  EXPECT_EQ(number.End, 1e5);
  EXPECT_TRUE(prompts.texts().empty());
}

// The end text stays at 2, so a start of 9 is out of order. The label is edited too, to show that
// a refusal also drops edits that are valid in themselves.
TEST(MarkerDialogModel, AnEndBeforeTheStartIsRefusedAndChangesNothing) {
  ScriptedPrompter prompts;
  CTavlinMarker marker;
  marker.Start = 1;
  marker.End = 2;
  MarkerValues values = ValuesOfMarker(marker, prompts);
  values.startText = "9";
  values.label = "changed";
  EXPECT_FALSE(ApplyMarkerValues(values, marker, prompts));
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Marker start can't be greater than marker end!"});
  EXPECT_EQ(marker.Start, 1);
  EXPECT_EQ(marker.Label, "");
}

struct MarkerPage : ::testing::Test {
  CTavlinPage page;
  // Panels are added until the index exists. The page owns the marker through a unique_ptr, so the
  // returned pointer stays valid while the list grows but not once the marker is deleted.
  CTavlinMarker* Add(int panel, double start, double end) {
    while (static_cast<int>(page.Panels.size()) <= panel) page.AddPanel();
    auto& list = page.Panels[static_cast<size_t>(panel)]->Markers;
    list.push_back(std::make_unique<CTavlinMarker>());
    list.back()->Start = start;
    list.back()->End = end;
    return list.back().get();
  }
};

// Against 100 to 200, the near marker is off by 9 at both ends and is taken; the far one is off by
// 11 at its start and is not. The second near marker fits better, yet list order decides. The copy
// includes the range, so near->Start becomes 100.
TEST_F(MarkerPage, MakeSimilarCopiesTheModelOverTheFirstNearMarkerOfEachPanel) {
  CTavlinMarker* model = Add(0, 100, 200);
  model->Label = "model";
  model->LineStyle = 2;
  CTavlinMarker* near = Add(1, 109, 191);
  CTavlinMarker* secondNear = Add(1, 105, 195);
  CTavlinMarker* far = Add(2, 111, 200);
  EXPECT_EQ(MakeSimilarMarkersSame(page, *model), 1);
  EXPECT_EQ(near->Label, "model");
  EXPECT_EQ(near->Start, 100);
  EXPECT_EQ(secondNear->Label, "");
  EXPECT_EQ(far->LineStyle, 0);
}

TEST_F(MarkerPage, CopyAppearanceLeavesRangesAndLabelsAlone) {
  CTavlinMarker* model = Add(0, 1, 2);
  model->RegionColor = 0x123456;
  model->DrawCaps = 1;
  model->MarkerWeight = "4";
  CTavlinMarker* other = Add(1, 5, 6);
  other->Label = "own";
  CopyMarkerAppearance(page, *model);
  EXPECT_EQ(other->RegionColor, 0x123456u);
  EXPECT_EQ(other->DrawCaps, 1);
  EXPECT_EQ(other->MarkerWeight, "4");
  EXPECT_EQ(other->Label, "own");
  EXPECT_EQ(other->Start, 5);
}

// A marker that is itself the control marker gets null, so it is not reported as its own rival;
// asked for b, the same page yields a.
TEST_F(MarkerPage, OnlyAnotherMarkerCountsAsTheControlMarker) {
  CTavlinMarker* a = Add(0, 1, 2);
  CTavlinMarker* b = Add(1, 3, 4);
  EXPECT_EQ(FindOtherControlMarker(page, a), nullptr);
  a->RangeControl = 1;
  EXPECT_EQ(FindOtherControlMarker(page, a), nullptr);
  EXPECT_EQ(FindOtherControlMarker(page, b), a);
}

// A difference of 0.000001 is enough to keep a marker, unlike the tolerance used for similar
// markers. The chosen marker is deleted by the call as well, so its pointer must not be used
// afterwards.
TEST_F(MarkerPage, RemoveInAllPanelsTakesOnlyExactRanges) {
  CTavlinMarker* chosen = Add(0, 10, 20);
  Add(1, 10, 20);
  Add(2, 10.000001, 20);
  DeleteMarkerFromAllPanels(page, *chosen);
  EXPECT_TRUE(page.Panels[0]->Markers.empty());
  EXPECT_TRUE(page.Panels[1]->Markers.empty());
  EXPECT_EQ(page.Panels[2]->Markers.size(), 1u);
}

TEST_F(MarkerPage, PanelTextNamesEveryYAgainstTheFirstX) {
  CTavlinPanel* panel = page.AddPanel();
  panel->AddTraceByNames("time", "bx", "", "");
  panel->AddTraceByNames("time", "by", "", "");
  EXPECT_EQ(MarkerPanelText(*panel), "bx, by vs. time");
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// One marker is edited and the other deleted, so restoring has to overwrite values as well as
// create markers again.
TEST(MarkerCopies, RestoringPutsBackEveryMarkerOfEveryPanel) {
  CTavlinPage page;
  for (int p = 0; p < 2; ++p) {
    page.AddPanel()->Markers.push_back(std::make_unique<CTavlinMarker>());
    page.Panels.back()->Markers.back()->Start = p;
    page.Panels.back()->Markers.back()->End = p + 1;
  }
  // The copies must hold the marker values themselves: the page owns its markers, and
  // DeleteAllMarkers below destroys one of them before the restore.
  const PageMarkerCopies copies = CopyAllMarkers(page);
  page.Panels[1]->Markers[0]->Label = "changed in another panel";
  page.Panels[0]->DeleteAllMarkers();
  RestoreAllMarkers(page, copies);
  ASSERT_EQ(page.Panels[0]->Markers.size(), 1u);
  EXPECT_EQ(page.Panels[0]->Markers[0]->End, 1);
  EXPECT_EQ(page.Panels[1]->Markers[0]->Label, "");
}

}  // namespace
}  // namespace tavlin
