// The time window of the panels, the scroll warnings, markers, undo, rotations and the
// copy of a layout into another document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

using Fixture = test::DocHost;

// A document of one data set with time t = 0..99 seconds and y = t, and one panel showing
// the window [min, max].
void FillTimeSeries(CTavlinDoc& doc, double min, double max) {
  // Each value equals its record index, so time 40 is record 40, and the tests can read the
  // expected FirstPoint and LastPoint straight off the axis limits.
  constexpr int64_t kRecords = 100;
  CTavlinData* data = doc.AppendDataSet("");
  data->RecordCount = kRecords;
  for (const char* name : {"t", "y"}) {
    // The buffer is allocated inside the loop because AddFieldWithValues takes ownership of it; t
    // and y can't share one.
    auto values = std::make_unique<double[]>(kRecords);
    for (int64_t i = 0; i < kRecords; ++i) values[static_cast<size_t>(i)] = static_cast<double>(i);
    data->AddFieldWithValues(name, "", kRecords, std::move(values), 1)->Type = name[0] == 't' ? 0 : 1;
  }
  CTavlinPanel* panel = doc.Page.AddPanel();
  panel->AddTraceByNames("t", "y", "", "");
  panel->XAxis.Min = min;
  panel->XAxis.Max = max;
  panel->XAxis.Autorange = 2;  // keep the range
}

TEST(DocumentTimeWindow, ScrollMovesTheWindowAndItsRecords) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 10, 20);
  CTavlinPanel* panel = doc.Page.Panels[0].get();
  // A step of zero counts as done, not as refused.
  EXPECT_EQ(doc.ScrollPanel(panel, 0), 1);
  ASSERT_EQ(doc.ScrollPanel(panel, 30), 1);
  EXPECT_EQ(panel->XAxis.Min, 40);
  EXPECT_EQ(panel->XAxis.Max, 50);
  EXPECT_EQ(panel->Traces[0]->FirstPoint, 40);
  EXPECT_EQ(panel->Traces[0]->LastPoint, 50);
  // Writing the axis directly leaves the trace's records as they were. The window has to be set
  // this way because ScrollPanel would refuse to go there.
  panel->XAxis.Min = 100;
  panel->XAxis.Max = 110;  // beyond every value: nothing moves
  EXPECT_EQ(doc.ScrollPanel(panel, 5), 0);
  EXPECT_EQ(panel->XAxis.Min, 100);
  // 100 - 55 = 45 and 110 - 55 = 55. MovePanel accepts the same starting window that ScrollPanel
  // has just refused, and it also updates the records.
  ASSERT_EQ(doc.MovePanel(panel, -55), 1);  // a jump lands wherever it is sent
  EXPECT_EQ(panel->XAxis.Min, 45);
  EXPECT_EQ(panel->Traces[0]->FirstPoint, 45);
  EXPECT_EQ(panel->Traces[0]->LastPoint, 55);
  // A trace showing all records doesn't follow the window, so with it as the panel's one trace
  // both calls return 0 and leave the axis at 45.
  panel->Traces[0]->AllRecords = 1;
  EXPECT_EQ(doc.ScrollPanel(panel, -5), 0);
  EXPECT_EQ(doc.MovePanel(panel, -5), 0);
  EXPECT_EQ(panel->XAxis.Min, 45);
}

// The Is... queries just answer, while the Check... calls answer and may also prompt. A repeated
// check returns the same result without a second message.
TEST(DocumentTimeWindow, ScrollWarningsComeOnceAndOnlyFromCommands) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 200, 290);  // a whole width after the last value
  EXPECT_TRUE(doc.IsPageAtDataEnd());
  EXPECT_FALSE(doc.IsPageAtDataStart());
  EXPECT_TRUE(f.prompts.asked().empty());  // the queries say nothing
  EXPECT_EQ(doc.CheckScrollPastEnd(), 1);
  EXPECT_EQ(doc.CheckScrollPastEnd(), 1);
  // Now the window lies wholly before the first value, 0. The start check reports it with 1 but
  // adds no text after the end warning, so the list below holds one entry.
  doc.Page.Panels[0]->XAxis.Min = -300;
  doc.Page.Panels[0]->XAxis.Max = -200;
  EXPECT_EQ(doc.CheckScrollPastStart(), 1);
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Warning - about to scroll past end of data"});
  EXPECT_FALSE(doc.IsPanelAtDataStart(nullptr));
}

TEST(DocumentTimeWindow, AdjustAxisMax) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 10, 20);
  CTavlinPanel* panel = doc.Page.Panels[0].get();
  // The amount is added to the upper end alone, 20 + 5 = 25, and the trace's last record follows
  // it.
  ASSERT_EQ(doc.AdjustAxisMax(panel, 5), 1);
  EXPECT_EQ(panel->XAxis.Max, 25);
  EXPECT_EQ(panel->Traces[0]->LastPoint, 25);
  // 25 - 20 = 5 would fall below the axis minimum of 10, so the change is refused with a message
  // and Max keeps its 25.
  EXPECT_EQ(doc.AdjustAxisMax(panel, -20), 0);
  EXPECT_EQ(panel->XAxis.Max, 25);
  // 25 + 80 = 105 lies past the last value, 99. This is accepted, unlike a maximum below the
  // minimum, and brings just a warning.
  EXPECT_EQ(doc.AdjustAxisMax(panel, 80), 1);  // past the last value, warned once
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{"Warning - can't set axis max less than axis min",
                                                         "Warning - about to scroll past end of data"}));
}

TEST(DocumentTimeWindow, MarkersStaySortedAndAlwaysMarkTheDocument) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 0, 99);
  CTavlinPanel* panel = doc.Page.Panels[0].get();
  const auto add = [&](double start, double end) {
    // Clearing the flag before each call makes IsModified speak for this one marker: an added
    // marker sets it, a refused one must leave it clear.
    doc.SetModifiedFlag(false);
    CTavlinMarker marker;
    marker.Start = start;
    marker.End = end;
    marker.Label = "L";
    const bool added = doc.AddMarker(panel, marker, false) != nullptr;
    EXPECT_EQ(doc.IsModified(), added) << start;
    return added;
  };
  EXPECT_TRUE(add(5, 6));
  EXPECT_TRUE(add(3, 4));
  // A shared start is no duplicate: 3..4 and 3..7 both stay. The second 3..7 below repeats the
  // whole marker and is refused.
  EXPECT_TRUE(add(3, 7));
  EXPECT_TRUE(add(9, 10));
  EXPECT_FALSE(add(3, 7));
  std::vector<double> starts;
  for (const auto& marker : panel->Markers) starts.push_back(marker->Start);
  EXPECT_EQ(starts, (std::vector<double>{3, 3, 5, 9}));
  // The caller set the label to "L", but with the last argument false the stored marker has an
  // empty one.
  EXPECT_EQ(panel->Markers[0]->Label, "");
  EXPECT_EQ(f.prompts.texts(),
            std::vector<std::string>{"An identical marker already exists in this graph - marker not added"});
  EXPECT_EQ(doc.AddMarker(nullptr, CTavlinMarker(), true), nullptr);
}

TEST(DocumentTimeWindow, SelectedMarkerNarrowsTheOtherPanels) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 0, 99);
  CTavlinPanel* other = doc.Page.AddPanel();
  other->AddTraceByNames("t", "y", "", "");
  CTavlinMarker marker;
  marker.Start = 20;
  marker.End = 30;
  marker.Data = "t";
  // AddMarker returns the marker held by the panel, not the local one. Selecting it and looking up
  // its panel must go through this pointer.
  CTavlinMarker* added = doc.AddMarker(doc.Page.Panels[0].get(), marker, true);
  added->Selected = 1;
  EXPECT_EQ(doc.GetSelectedMarker(), added);
  EXPECT_EQ(doc.FindPanelOfMarker(added), doc.Page.Panels[0].get());
  // The marker's range 20..30 becomes the record range of the trace in the other panel, again
  // because time equals record index here.
  doc.ApplyMarkerRangeToOtherPanels();
  EXPECT_EQ(other->Traces[0]->FirstPoint, 20);
  EXPECT_EQ(other->Traces[0]->LastPoint, 30);
}

// The limits belong to the finer format: a span of exactly 60 still gives 39 and 60.5 gives 36;
// 3600 gives 36 and 3601 gives 4. The last argument selects another format for the same span of 1.
TEST(DocumentTimeWindow, TimeFormatForSpan) {
  EXPECT_EQ(CTavlinDoc::GetTimeFormatForSpan(0, 1, false), 41);
  EXPECT_EQ(CTavlinDoc::GetTimeFormatForSpan(0, 60, false), 39);
  EXPECT_EQ(CTavlinDoc::GetTimeFormatForSpan(0, 60.5, false), 36);
  EXPECT_EQ(CTavlinDoc::GetTimeFormatForSpan(0, 3600, false), 36);
  EXPECT_EQ(CTavlinDoc::GetTimeFormatForSpan(0, 3601, false), 4);
  EXPECT_EQ(CTavlinDoc::GetTimeFormatForSpan(0, 1, true), 27);
}

TEST(DocumentItems, UndoPutsDeletedVariablesBackNewestFirst) {
  Fixture f;
  CTavlinDoc doc(f.host);
  for (const char* name : {"a", "b", "c"}) {
    doc.Page.Variables.push_back(std::make_unique<CTavlinVariable>());
    doc.Page.Variables.back()->Name = name;
  }
  const auto remove = [&](size_t index) {
    auto& list = doc.Page.Variables;
    CEditItem* item = doc.AddEditItem(kEditDeleteVariable, "Delete Variable", "");
    // The neighbour has to be read before the erase shifts the list. It marks the place to put the
    // variable back; null stands for the end of the list.
    item->SetNextItem(index + 1 < list.size() ? list[index + 1].get() : nullptr);
    // The edit item takes ownership, so the variable outlives its removal. The erase then drops
    // just the emptied slot.
    item->SetRemovedItem(std::move(list[index]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  };
  EXPECT_FALSE(doc.CanUndo());
  remove(1);  // b
  // With b gone, c has moved to index 1. Because b recorded c as its neighbour, c must return
  // first, which is why undo runs newest first.
  remove(1);  // c, the last
  EXPECT_TRUE(doc.CanUndo());
  doc.Undo();
  doc.Undo();
  EXPECT_FALSE(doc.CanUndo());
  std::string names;
  for (const auto& variable : doc.Page.Variables) names += variable->Name;
  EXPECT_EQ(names, "abc");
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>(2, "Attempting to undo Delete Variable")));
  EXPECT_EQ(f.host.viewUpdates, 2);
}

TEST(DocumentItems, RotationIsAppliedOnceAndReappliedToItsOwnDataSet) {
  Fixture f;
  CTavlinDoc doc(f.host);
  for (int set = 1; set <= 2; ++set) {
    CTavlinData* data = doc.AppendDataSet("");
    data->RecordCount = 1;
    const std::string prefix = set == 1 ? "" : "2:";
    for (const char* name : {"x", "y", "z"}) {
      auto values = std::make_unique<double[]>(1);
      // Both data sets hold the vector (1, 0, 0), so a swap of x and y shows as y = 1.
      values[0] = name[0] == 'x' ? 1.0 : 0.0;
      data->AddFieldWithValues(prefix + name, "", 1, std::move(values), 1);
    }
  }
  doc.Rotation = {0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};  // swaps x and y
  EXPECT_TRUE(doc.HasRotation());
  doc.ApplyRotation("2:x", "2:y", "2:z");
  // The new y is 1 * x + 0 * y = 1. In the first data set x would have become 0 had it been
  // rotated as well.
  EXPECT_EQ(doc.Data.FindField("2:y")->Values()[0], 1);
  EXPECT_EQ(doc.Data.FindField("x")->Values()[0], 1);  // another data set's fields are not rotated
  // A second swap would bring y back to 0. The value stays 1, and the two calls leave a single
  // apply item.
  doc.ApplyRotation("2:x", "2:y", "2:z");              // nothing new: not applied twice
  EXPECT_EQ(doc.Data.FindField("2:y")->Values()[0], 1);
  EXPECT_EQ(doc.ApplyItems.size(), 1u);
  EXPECT_TRUE(doc.IsModified());
  doc.ResetRotation();
  EXPECT_FALSE(doc.HasRotation());
}

TEST(DocumentItems, ReassignColumnsRenamesTheMissingNames) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 0, 99);
  doc.Page.Panels[0]->AddTraceByNames("t", "old", "", "");
  doc.Page.Variables.push_back(std::make_unique<CTavlinVariable>());
  doc.Page.Variables.back()->Field = "old";
  // The missing name is listed once per use, here by the trace and by the variable, whereas the
  // request to the host below names it once.
  EXPECT_EQ(doc.MissingColumns(), (std::vector<std::string>{"old", "old"}));
  EXPECT_FALSE(doc.ReassignColumns());
  // An answer has the form old-->new. The entry without an arrow doesn't disturb the renaming, and
  // the new name reaches the variable as well as the trace.
  f.host.assignments.push_back({"old-->y", "unrelated"});
  EXPECT_TRUE(doc.ReassignColumns());
  EXPECT_EQ(f.host.assignRequests.back(), std::vector<std::string>{"old"});
  EXPECT_TRUE(doc.MissingColumns().empty());
  EXPECT_EQ(doc.Page.Variables.back()->Field, "y");
}

TEST(DocumentLayout, CopyLayoutToASubsetDocument) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillTimeSeries(doc, 0, 99);
  doc.Page.Panels[0]->Row = 3;
  doc.Page.Options.TitleString = "Subset of %name";
  CTavlinDoc subset(f.host);
  FillTimeSeries(subset, 0, 1);
  // The target's own panel is dropped so that the one counted below can only be the copy.
  subset.Page.Panels.clear();
  doc.CopyLayoutTo(subset, nullptr, nullptr, 10, 20);
  ASSERT_EQ(subset.Page.Panels.size(), 1u);
  const CTavlinPanel& copy = *subset.Page.Panels[0];
  EXPECT_EQ(copy.Row, 1);
  // The interval 10..20 doesn't narrow the copied trace: it spans all 100 records of the target, 0
  // to 99. The row is renumbered from 3 to 1.
  EXPECT_EQ(copy.Traces[0]->FirstPoint, 0);
  EXPECT_EQ(copy.Traces[0]->LastPoint, 99);
  EXPECT_EQ(copy.XAxis.ShowTimeLabels, 1);
  EXPECT_EQ(subset.Page.Options.TitleString, "Subset of %name");
}

}  // namespace
}  // namespace tavlin
