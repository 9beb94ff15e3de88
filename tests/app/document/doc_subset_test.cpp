// Copying the records of a time interval into new data sets and a new document.
#include "app/document/doc_subset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

using Fixture = test::DocHost;

std::unique_ptr<double[]> Ramp(int64_t count, double scale, int64_t elements = 1) {
  auto values = std::make_unique<double[]>(static_cast<size_t>(count * elements));
  for (int64_t i = 0; i < count * elements; ++i) values[static_cast<size_t>(i)] = scale * static_cast<double>(i);
  return values;
}

// Data set 1: 100 records, t = 0..99 s, y = 2t, "m" two elements per record (2i, 2i+1),
// "list" a value list of 3 values, "short" only 50 values. Data set 2: 10 records of its
// own time u = 0, 10, ..., 90 and v = u (its fields named with its number, as loaded). Panel 1 plots y against t, panel
// 2 v against u.
void FillDocument(CTavlinDoc& doc) {
  CTavlinData* one = doc.AppendDataSet("");
  one->FileName = "one.ffh";
  one->RecordCount = 100;
  one->AddFieldWithValues("t", "s", 100, Ramp(100, 1), 0)->Type = 0;
  one->AddFieldWithValues("y", "nT", 100, Ramp(100, 2), 0);
  one->AddElementFieldWithValues("m", "", 100, 2, Ramp(100, 1, 2), 0);
  CTavlinField* list = one->AddFieldWithValues("list", "Hz", 3, Ramp(3, 5), 0);
  list->ValueLayout = kValueList;
  one->AddFieldWithValues("short", "", 50, Ramp(50, 1), 0);
  CTavlinData* two = doc.AppendDataSet("");
  two->RecordCount = 10;
  two->AddFieldWithValues("2:u", "s", 10, Ramp(10, 10), 0)->Type = 0;
  two->AddFieldWithValues("2:v", "", 10, Ramp(10, 10), 0);
  doc.Page.AddPanel()->AddTraceByNames("t", "y", "", "");
  doc.Page.AddPanel()->AddTraceByNames("2:u", "2:v", "", "");
  for (const auto& panel : doc.Page.Panels) {
    panel->XAxis.Min = 0;
    panel->XAxis.Max = 99;
    panel->XAxis.Autorange = 2;
  }
}

std::vector<double> Values(const CTavlinData& data, const std::string& name) {
  const CTavlinField* field = data.FindField(name);
  if (field == nullptr || field->Values() == nullptr) return {};
  return std::vector<double>(field->Values(), field->Values() + field->ValueCount());
}

struct Subset {
  std::vector<std::unique_ptr<CTavlinData>> sets;
  const CTavlinData& operator[](size_t i) const { return *sets.at(i); }
};

Subset Extract(const CTavlinDoc& doc, double t0, double t1, int bounds, int firstPanel = -1, int lastPanel = -1) {
  Subset subset;
  const auto panel = [&](int i) { return i < 0 ? nullptr : doc.Page.Panels[static_cast<size_t>(i)].get(); };
  ExtractDataSubset(doc.Data, doc.Page, subset.sets, panel(firstPanel), panel(lastPanel), t0, t1, bounds);
  return subset;
}

TEST(DataSubset, EachEndPicksItsRecordByTheBoundsMode) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillDocument(doc);
  struct Case {
    double t0, t1;
    int bounds;
    double firstT, lastT;  // the copied time values at both ends; NaN: no records
  };
  const double none = std::nan("");
  const Case cases[] = {
      {10.4, 20.6, kSubsetNearest, 10, 21},   {20.6, 10.4, kSubsetNearest, 10, 21},  // the ends in either order
      {10.5, 20.5, kSubsetInside, 10, 20},    {10.5, 20.5, kSubsetAfter, 11, 21},
      {95, 150, kSubsetNearest, 95, 99},       // past the data's end: cut at the last record
      {90.5, 150, kSubsetInside, 90, 99},      // no value after the end: still the last record
      {90.5, 150, kSubsetAfter, 91, 99},       // (no "record 0" for an end beyond the data)
      {-30, 4.2, kSubsetAfter, 0, 5},          // before the data's start: from the first
      {120, 150, kSubsetNearest, none, none},  // wholly after the data
      {-50, -10, kSubsetInside, none, none},   // wholly before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t0 << ".." << c.t1 << " mode " << c.bounds);
    const Subset subset = Extract(doc, c.t0, c.t1, c.bounds);
    ASSERT_EQ(subset.sets.size(), 2u);
    const std::vector<double> t = Values(subset[0], "t");
    if (std::isnan(c.firstT)) {
      EXPECT_TRUE(t.empty());
      EXPECT_EQ(subset[0].RecordCount, 0);
      EXPECT_TRUE(Values(subset[0], "y").empty());
      continue;
    }
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front(), c.firstT);
    EXPECT_EQ(t.back(), c.lastT);
    EXPECT_EQ(subset[0].RecordCount, static_cast<int64_t>(t.size()));
    EXPECT_EQ(Values(subset[0], "y").front(), 2 * c.firstT);
  }
}

TEST(DataSubset, FieldsAreCopiedByTheirLayoutAndBoundedByTheirOwnValues) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillDocument(doc);
  const Subset subset = Extract(doc, 40, 60, kSubsetNearest);
  const CTavlinData& one = subset[0];
  EXPECT_EQ(one.DataNumber, 1);
  EXPECT_EQ(one.FileName, "one.ffh");
  EXPECT_EQ(one.NeedsLoad, 0);
  EXPECT_EQ(one.RecordCount, 21);
  // Two elements per record: the rows 40..60.
  const std::vector<double> m = Values(one, "m");
  ASSERT_EQ(m.size(), 42u);
  EXPECT_EQ(m.front(), 80);
  EXPECT_EQ(m.back(), 121);
  EXPECT_EQ(one.FindField("m")->DataElements, 2);
  EXPECT_EQ(one.FindField("m")->DataPoints, 21);
  // A value list is not tied to records: all of it.
  EXPECT_EQ(Values(one, "list"), (std::vector<double>{0, 5, 10}));
  EXPECT_EQ(one.FindField("list")->ValueLayout, kValueList);
  // A field shorter than the data set gives what it has, and nothing beyond.
  const std::vector<double> shorter = Values(one, "short");
  ASSERT_EQ(shorter.size(), 10u);
  EXPECT_EQ(shorter.front(), 40);
  EXPECT_EQ(shorter.back(), 49);
  EXPECT_TRUE(Values(Extract(doc, 70, 80, kSubsetNearest)[0], "short").empty());
  // Names, units and types stay; the values now live in the document.
  for (const auto& field : one.Fields) EXPECT_EQ(field->IsInternal, 1) << field->Name;
  EXPECT_EQ(one.FindField("y")->Units, "nT");
  EXPECT_EQ(one.FindField("t")->Type, 0);
}

TEST(DataSubset, OnlyThePanelsOfTheRangeChooseTheRecords) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillDocument(doc);
  // Both panels: data set 2 is cut by its own time field (u = 20, 30, 40).
  const Subset both = Extract(doc, 21, 39, kSubsetNearest);
  EXPECT_EQ(Values(both[1], "2:u"), (std::vector<double>{20, 30, 40}));
  EXPECT_EQ(both[1].DataNumber, 2);
  // The first panel alone: no trace plots data set 2, so it is copied whole.
  const Subset first = Extract(doc, 21, 39, kSubsetNearest, 0, 0);
  EXPECT_EQ(Values(first[1], "2:u").size(), 10u);
  EXPECT_EQ(Values(first[0], "t").size(), 19u);
  // The second alone: data set 1 whole.
  EXPECT_EQ(Values(Extract(doc, 21, 39, kSubsetNearest, 1, 1)[0], "t").size(), 100u);
}

TEST(DataSubset, InterpolatedEndsMeetTheIntervalExactly) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillDocument(doc);
  doc.Data.Data[0]->FindField("y")->Values()[11] = kUndefinedValue;
  const Subset subset = Extract(doc, 10.25, 20.5, kSubsetInterpolated, 0, 0);
  const std::vector<double> t = Values(subset[0], "t"), y = Values(subset[0], "y"), m = Values(subset[0], "m");
  ASSERT_EQ(t.size(), 12u);  // records 10..21, the first and last moved inside
  EXPECT_DOUBLE_EQ(t.front(), 10.25);
  EXPECT_DOUBLE_EQ(t.back(), 20.5);
  EXPECT_EQ(y.front(), 20);  // its neighbour is undefined: the value stays
  EXPECT_DOUBLE_EQ(y.back(), 41);
  EXPECT_DOUBLE_EQ(m[0], 20.5);  // each element of a row moves with its record
  EXPECT_DOUBLE_EQ(m[1], 21.5);
  // An end on a record time: the start needs nothing; the end is the record after 20,
  // brought back all the way.
  const Subset exact = Extract(doc, 10, 20, kSubsetInterpolated, 0, 0);
  EXPECT_EQ(Values(exact[0], "t").front(), 10);
  EXPECT_EQ(Values(exact[0], "t").back(), 20);
  EXPECT_EQ(Values(exact[0], "y").back(), 40);
}

TEST(SubsetDocument, HoldsTheIntervalOfThePanelsInANewNumberedDocument) {
  Fixture f;
  f.host.SetDocumentCounter(7);
  CTavlinDoc doc(f.host);
  FillDocument(doc);
  doc.Page.Options.TitleString = "Day";
  std::unique_ptr<CTavlinDoc> subset = MakeSubsetDocument(doc, nullptr, doc.Page.Panels[0].get(), 30, 50);
  ASSERT_TRUE(subset);
  EXPECT_EQ(subset->GetTitle(), "Document7");
  EXPECT_TRUE(subset->IsModified());
  EXPECT_EQ(subset->InternalData, 1);
  EXPECT_EQ(subset->Untitled, 1);
  ASSERT_EQ(subset->Page.Panels.size(), 1u);
  const CTavlinPanel& panel = *subset->Page.Panels[0];
  EXPECT_EQ(panel.XAxis.Min, 30);
  EXPECT_EQ(panel.XAxis.Max, 50);
  EXPECT_EQ(panel.Traces[0]->LastPoint, 20);
  EXPECT_EQ(test::ValuesOf(*subset, "t").size(), 21u);
  EXPECT_EQ(subset->Page.Options.TitleString, "Day");
  // The source is untouched, and the next window takes the next number.
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.Data.FindField("t")->ValueCount(), 100);
  EXPECT_EQ(MakeSubsetDocument(doc, nullptr, nullptr, 0, 10)->GetTitle(), "Document8");
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{});
}

TEST(SubsetDocument, ThePageIntervalSpansEveryPanel) {
  CTavlinPage page;
  double t0 = 0, t1 = 0;
  EXPECT_FALSE(PageSubsetInterval(page, t0, t1));
  const double ranges[][2] = {{10, 20}, {5, 15}, {12, 30}};
  for (const auto& range : ranges) {
    CTavlinPanel* panel = page.AddPanel();
    panel->XAxis.Min = range[0];
    panel->XAxis.Max = range[1];
  }
  ASSERT_TRUE(PageSubsetInterval(page, t0, t1));
  EXPECT_EQ(t0, 5);
  EXPECT_EQ(t1, 30);
}

}  // namespace
}  // namespace tavlin
