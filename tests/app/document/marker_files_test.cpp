// Marker list files (write, read, import) and the export of the data at markers.
#include "app/document/marker_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/doc_subset.h"
#include "app/document/tavlin_doc.h"
#include "core/flatfile/flatfile.h"
#include "core/time/time_lib.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::DocFixture;
using test::TempDir;

// Sets just the range and the label, so every other attribute keeps the default of CTavlinMarker.
// A test that needs a styled marker changes the returned copy before adding it.
CTavlinMarker Marker(double start, double end, std::string label = "") {
  CTavlinMarker marker;
  marker.Start = start;
  marker.End = end;
  marker.Label = std::move(label);
  return marker;
}

// The panel owns its markers through unique_ptr, so it gets its own copy, and the caller's marker
// can be changed or reused afterwards. Pushing straight onto the vector makes no check for equal
// ranges, which the tests need in order to set up duplicates.
void AddMarkerTo(CTavlinPanel& panel, const CTavlinMarker& marker) {
  panel.Markers.push_back(std::make_unique<CTavlinMarker>(marker));
}

// DocFixture brings the document, its host and the prompter that records messages, so a test can
// compare what the user would have been told. The files of a test go into its own temporary
// folder.
struct MarkerFiles : ::testing::Test, DocFixture {
  TempDir dir;
  DataServices& services() { return host.Services(); }
  // Tests keep the returned reference while they add further panels, so a panel must stay at its
  // address as the page grows.
  CTavlinPanel& AddPanel() { return *doc.Page.AddPanel(); }
};

TEST_F(MarkerFiles, ExportWritesEachRangeOnceAndReadsBackEveryAttribute) {
  CTavlinPanel& first = AddPanel();
  CTavlinPanel& second = AddPanel();
  CTavlinMarker styled = Marker(100, 200, "burst");
  styled.IsTime = 1;
  styled.RegionColor = 0x00FF00;
  styled.LineStyle = 2;
  styled.RangeControl = 1;
  styled.Offset = "Near Top";
  styled.MarkerWeight = "3";
  AddMarkerTo(first, styled);
  AddMarkerTo(first, Marker(300, 400, "quiet"));
  // Equal in start and end to "burst", so it is dropped although its label and panel differ. The
  // next marker shares just the start 100 and must be kept, which leaves three of the four.
  AddMarkerTo(second, Marker(100, 200, "same range, other label"));
  AddMarkerTo(second, Marker(100, 250));

  const auto path = (dir / "list.mrk").string();
  ASSERT_TRUE(WriteMarkerList(doc.Page, path, services()));
  const std::string text = test::ReadFileBytes(path);
  EXPECT_EQ(text.find("<Marker>"), 0u) << "no header line before the first marker";
  // The permissions of any new file, not mkstemp's owner-only ones.
  test::WriteFileBytes(dir / "plain.txt", "");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::status(dir / "plain.txt").permissions());

  MarkerList read;
  ASSERT_TRUE(ReadMarkerList(path, services(), read));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]->Label, "burst");
  EXPECT_EQ(read[0]->IsTime, 1);
  EXPECT_EQ(read[0]->RegionColor, 0x00FF00u);
  EXPECT_EQ(read[0]->LineStyle, 2);
  EXPECT_EQ(read[0]->RangeControl, 1);
  // The value has a space in it, so reading must take the rest of the line and not stop at the
  // first word.
  EXPECT_EQ(read[0]->Offset, "Near Top");
  EXPECT_EQ(read[0]->MarkerWeight, "3");
  EXPECT_EQ(read[1]->Label, "quiet");
  // The third marker read is 100 to 250 of the second panel, which shows that the repeated 100 to
  // 200 was left out and that panel order is kept.
  EXPECT_EQ(read[2]->End, 250);
  EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MarkerFiles, ADocumentFileGivesTheMarkersOfAllItsPanelsOnceWithoutMessages) {
  AddPanel();
  AddPanel();
  AddMarkerTo(*doc.Page.Panels[0], Marker(1, 2, "a"));
  // Same range as "a" on the panel before it. The one met first wins, so the label "a" has to
  // survive and not be replaced by the empty one.
  AddMarkerTo(*doc.Page.Panels[1], Marker(1, 2));
  AddMarkerTo(*doc.Page.Panels[1], Marker(5, 9, "b"));
  std::string saved;
  CArchive ar = CArchive::ForStoring(saved, services());
  doc.Serialize(ar);

  // The string is parsed while the archive is still in scope, so the text must be complete in it
  // as soon as Serialize returns.
  const MarkerList read = ParseMarkerList(saved, services());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->Label, "a");
  EXPECT_EQ(read[1]->Start, 5);
  // A whole document holds more than markers, and the rest must be passed over in silence. The
  // text after << is evaluated on failure alone, when the list has a first entry to show.
  EXPECT_TRUE(prompts.texts().empty()) << prompts.texts().front();
}

// Each range once, the first marker of it kept, in the order met, over many markers (a
// hundred thousand took seconds when each was compared with all kept before); -0 and 0
// are one start, a NaN end equals nothing.
TEST_F(MarkerFiles, DuplicatesOfManyMarkersGoAndTheFirstOfEachRangeStays) {
  constexpr int kMarkers = 200'000, kRanges = 1'000;
  MarkerList markers;
  for (int k = 0; k < kMarkers; ++k) {
    // Starts run 0, 919, 838, 757 and so on, so equal ranges lie 1000 places apart instead of side
    // by side. The largest product, 199,999 * 7919, is about 1.58 billion and still fits an int.
    const double start = (k * 7919) % kRanges;
    markers.push_back(std::make_unique<CTavlinMarker>(Marker(start, start + 1, std::to_string(k))));
  }
  // Compares equal to the range 0 to 1 that k = 0 has put in already, so this marker has to go.
  // Code that compared or hashed the bits of the doubles would keep it.
  markers.push_back(std::make_unique<CTavlinMarker>(Marker(-0.0, 1.0, "negative zero")));
  const double nan = std::nan("");
  for (int k = 0; k < 2; ++k) markers.push_back(std::make_unique<CTavlinMarker>(Marker(nan, 1.0, "nan")));
  RemoveDuplicateMarkers(markers);
  // The 1000 distinct ranges and both NaN markers, since NaN does not equal itself and neither one
  // can be a duplicate of the other.
  ASSERT_EQ(markers.size(), static_cast<size_t>(kRanges) + 2);
  for (int k = 0; k < kRanges; ++k) {
    EXPECT_EQ(markers[static_cast<size_t>(k)]->Label, std::to_string(k)) << k;  // 7919 is prime to 1000
  }
  // The place right after the ordinary ranges belongs to the first NaN marker, so "negative zero"
  // was removed.
  EXPECT_EQ(markers[kRanges]->Label, "nan");

  auto& first = AddPanel();
  auto& second = AddPanel();
  // kRanges is even, so k % kRanges is odd exactly when k is. Even starts therefore go to the
  // first panel and odd ones to the second, 500 ranges each, and each range comes back 200 times
  // on its panel.
  for (int k = 0; k < kMarkers; ++k) AddMarkerTo(k % 2 ? second : first, Marker(k % kRanges, k % kRanges + 2));
  // The result points at the markers the panels own, and the checks below compare addresses, so a
  // copy with equal values would fail. Index 500 is the first range of the second panel, 1 to 3.
  const std::vector<const CTavlinMarker*> gathered = GatherUniqueMarkers(doc.Page);
  ASSERT_EQ(gathered.size(), static_cast<size_t>(kRanges));
  EXPECT_EQ(gathered[0], first.Markers[0].get());
  EXPECT_EQ(gathered[kRanges / 2], second.Markers[0].get());  // the even ranges are all on the first
}

TEST_F(MarkerFiles, ImportGivesEveryPanelEveryMarkerWithLabelsOnTheFirstOnly) {
  for (int i = 0; i < 3; ++i) AddPanel();
  AddMarkerTo(*doc.Page.Panels[2], Marker(0, 1, "kept"));
  MarkerList read;
  // Has the range of the marker already on the third panel, to show that the import does not look
  // for duplicates there.
  read.push_back(std::make_unique<CTavlinMarker>(Marker(0, 1, "same as kept")));
  read.push_back(std::make_unique<CTavlinMarker>(Marker(7, 8, "x")));

  ASSERT_TRUE(AddMarkersToAllPanels(doc.Page, read, prompts));
  ASSERT_EQ(doc.Page.Panels[0]->Markers.size(), 2u);
  EXPECT_EQ(doc.Page.Panels[0]->Markers[0]->Label, "same as kept");
  EXPECT_EQ(doc.Page.Panels[0]->Markers[1]->Label, "x");
  EXPECT_EQ(doc.Page.Panels[1]->Markers[1]->Label, "");
  // Appended after what the panel had, without a duplicate check.
  ASSERT_EQ(doc.Page.Panels[2]->Markers.size(), 3u);
  EXPECT_EQ(doc.Page.Panels[2]->Markers[0]->Label, "kept");
  // The imported 0 to 1 stands beside the old one of the same range. The old marker keeps its
  // label while the imported ones on this panel have theirs blanked.
  EXPECT_EQ(doc.Page.Panels[2]->Markers[1]->Start, 0);
  EXPECT_EQ(doc.Page.Panels[2]->Markers[2]->Label, "");
}

TEST_F(MarkerFiles, AFileWithoutMarkersSaysSoAndTextOutsideElementsIsReported) {
  AddPanel();
  const MarkerList read = ParseMarkerList("<Other>\n   Key = 1\n</Other>\nstray words\n", services());
  EXPECT_TRUE(read.empty());
  ASSERT_EQ(prompts.texts().size(), 1u);
  EXPECT_EQ(prompts.texts()[0], "Error in document file at line 4.\nInvalid text: stray words\nIncomplete read!");

  // Without this the message of the parse would still be in the list compared below.
  prompts.Clear();
  EXPECT_FALSE(AddMarkersToAllPanels(doc.Page, read, prompts));
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"No markers were found in the file."});
  EXPECT_TRUE(doc.Page.Panels[0]->Markers.empty());
}

// Any text opened as a marker list: a few messages, then one summary, not a box a line.
TEST_F(MarkerFiles, ATextOfManyBadLinesGivesAFewMessagesAndOneSummary) {
  std::string text;
  for (int line = 1; line <= 10000; ++line) text += "words " + std::to_string(line) + "\n";
  EXPECT_TRUE(ParseMarkerList(text, services()).empty());
  const std::vector<std::string> asked = prompts.texts();
  // Three messages for single lines and the summary. The summary counts the lines not reported one
  // by one, 10,000 - 3 = 9,997, and writes the number with a thousands separator.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[2], "Error in document file at line 3.\nInvalid text: words 3\nIncomplete read!");
  EXPECT_EQ(asked[3], "... and 9,997 more lines could not be read.");
}

TEST_F(MarkerFiles, OpenFailuresNameThePathAndLeaveNothingBehind) {
  AddMarkerTo(AddPanel(), Marker(1, 2));
  const auto missingFolder = (dir / "no-such-folder" / "list.mrk").string();
  EXPECT_FALSE(WriteMarkerList(doc.Page, missingFolder, services()));
  MarkerList read;
  EXPECT_FALSE(ReadMarkerList((dir / "absent.mrk").string(), services(), read));
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"Unable to open file:\n" + missingFolder,
                                                       "Unable to open file:\n" + (dir / "absent.mrk").string()}));
  // Covers both calls: the write may leave neither the missing folder nor a partial file, and the
  // failed read may not create the file it looked for.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// --- Marker data export ---

// Two data sets: "time" and "b" at 1 s over 10 records, and a shorter second one of 4.
struct MarkerExport : MarkerFiles {
  // Set 1 has times 1000 to 1009 with b from 100.5 to 109.5, and set 2 has times 1000 to 1003 with
  // 200.5 to 203.5. The later marker is added first, so the expected rows show that output follows
  // marker order and not time.
  MarkerExport() {
    AddDataSet(1, 10, 1000);
    AddDataSet(2, 4, 1000);
    CTavlinPanel& panel = AddPanel();
    panel.AddTraceByNames("time", "b", "", "");
    panel.AddTraceByNames("2:time", "2:b", "", "");
    AddMarkerTo(panel, Marker(1002, 1007));
    AddMarkerTo(panel, Marker(1000, 1001));
  }
  // Values carry their origin: number * 100 + record + 0.5, so 202.5 is record 2 of set 2. The
  // time field has to be added first because Extractor takes the front field as time.
  void AddDataSet(int number, int64_t n, double t0) {
    CTavlinData* data = doc.Data.GetOrCreateData(number, n);
    auto times = std::make_unique<double[]>(static_cast<size_t>(n));
    auto values = std::make_unique<double[]>(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      times[i] = t0 + static_cast<double>(i);
      values[i] = static_cast<double>(number * 100 + i) + 0.5;
    }
    const std::string prefix = number > 1 ? std::to_string(number) + ":" : "";
    data->AddFieldWithValues(prefix + "time", "s", n, std::move(times), 0)->Type = 0;
    data->AddFieldWithValues(prefix + "b", "nT", n, std::move(values), 0);
  }
  // The records of each data set whose time lies in [t0, t1].
  ExtractSubsetFn Extractor() {
    // The lambda reads the document when it is called, so values a test changes later are seen. It
    // holds the fixture's this and must not outlive it. The last argument, the mode, is ignored
    // here.
    return [this](CTavlinDataset& into, double t0, double t1, int) {
      for (const auto& source : doc.Data.Data) {
        const CTavlinField* time = source->Fields.front().get();
        std::vector<int64_t> kept;
        for (int64_t i = 0; i < source->RecordCount; ++i) {
          if (time->Values()[i] >= t0 && time->Values()[i] <= t1) kept.push_back(i);
        }
        const auto n = static_cast<int64_t>(kept.size());
        CTavlinData* data = into.GetOrCreateData(source->DataNumber, n);
        for (const auto& field : source->Fields) {
          // Allocates at least one element even when no record lies in the range, while the count
          // n handed over with the array stays 0.
          auto values = std::make_unique<double[]>(std::max<size_t>(kept.size(), 1));
          for (size_t k = 0; k < kept.size(); ++k) values[k] = field->Values()[kept[k]];
          // The type is carried over so that the time field is still treated as a time in the
          // subset.
          data->AddFieldWithValues(field->Name, field->Units, n, std::move(values), 0)->Type = field->Type;
        }
      }
    };
  }
  const CTavlinPanel& panel() { return *doc.Page.Panels[0]; }
  const std::vector<std::string> names{"time", "b", "2:b"};
};

// Expected texts from Python: time 1002 s after 1966-01-01 is 1966-01-01 00:16:42, and
// '%.6e' % 102.5 == '1.025000e+02'.
TEST_F(MarkerExport, TextRowsByRecordSelectionAreBoundedByEachDataSetsOwnCount) {
  MarkerExportRequest request;
  request.flatfile = false;
  request.separator = MarkerExportSeparator("commas");
  request.timeFormat = time_format_code("RVN_STYLE");
  const auto path = (dir / "marker.asc").string();

  request.selection = 2;  // first and last record of each marker
  // The document's own subsets cut the second data set at its end as the plain one does.
  const ExtractSubsetFn documentSubsets = [this](CTavlinDataset& into, double t0, double t1, int mode) {
    ExtractDataSubset(doc.Data, doc.Page, into.Data, nullptr, nullptr, t0, t1, mode);
  };
  for (const ExtractSubsetFn& extract : {Extractor(), documentSubsets}) {
    // Both extractors have to give the same bytes, and the second pass writes over the file of the
    // first.
    ASSERT_TRUE(ExportMarkerData(panel(), doc.Data, names, request, extract, path, prompts));
    // The first marker holds six records of set 1 but two of set 2. Its last row is the sixth
    // record, past the end of set 2, so 2:b is left empty rather than filled with that set's own
    // last value, 203.5.
    EXPECT_EQ(test::ReadFileBytes(path),
              ",  time,  b,  2:b\n"
              ",  1966-Jan-01 00:16:42.000,  1.025000e+02,  2.025000e+02\n"
              ",  1966-Jan-01 00:16:47.000,  1.075000e+02,  \n"
              ",  1966-Jan-01 00:16:40.000,  1.005000e+02,  2.005000e+02\n"
              ",  1966-Jan-01 00:16:41.000,  1.015000e+02,  2.015000e+02\n");
  }

  request.selection = 3;  // the average of each marker's records
  request.average = true;
  request.separator = MarkerExportSeparator("tabs");
  ASSERT_TRUE(ExportMarkerData(panel(), doc.Data, names, request, Extractor(), path, prompts));
  // Marker 1002..1007: b = 102.5 .. 107.5 (mean 105), 2:b only 202.5, 203.5 (mean 203).
  EXPECT_EQ(test::ReadFileBytes(path),
            "\ttime\tb\t2:b\n"
            "\t1966-Jan-01 00:16:44.500\t1.050000e+02\t2.030000e+02\n"
            "\t1966-Jan-01 00:16:40.500\t1.010000e+02\t2.010000e+02\n");
  // The same path was written three times, so replacing an existing file is not a question this
  // function asks.
  EXPECT_TRUE(prompts.asked().empty());
}

// Means over the values that are data: the fill 1e32 at 1004 s leaves b = 102.5, 103.5,
// 105.5, 106.5, 107.5 (mean 105.1); 2:b holds only 1e99 inside the second marker, which
// writes the missing value, as a column without records does.
TEST_F(MarkerExport, MeansSkipFillValuesAndAMarkerWithoutDataWritesTheMissingValue) {
  doc.Data.FindField("b")->Values()[4] = 1e32;
  // Records 0 and 1 are 1000 s and 1001 s, both inside the second marker. The first marker still
  // has 202.5 and 203.5, so its mean stays 203.
  doc.Data.FindField("2:b")->Values()[0] = doc.Data.FindField("2:b")->Values()[1] = 1e99;
  MarkerExportRequest request;
  request.flatfile = false;
  request.separator = MarkerExportSeparator("tabs");
  request.timeFormat = time_format_code("RVN_STYLE");
  request.selection = 3;
  request.average = true;
  const auto path = (dir / "marker.asc").string();
  ASSERT_TRUE(ExportMarkerData(panel(), doc.Data, names, request, Extractor(), path, prompts));
  // The time mean of the first marker is still 1004.5 s: a fill in b drops that value from the
  // mean of b, not the whole record from the other columns.
  EXPECT_EQ(test::ReadFileBytes(path),
            "\ttime\tb\t2:b\n"
            "\t1966-Jan-01 00:16:44.500\t1.051000e+02\t2.030000e+02\n"
            "\t1966-Jan-01 00:16:40.500\t1.010000e+02\t\n");
}

TEST_F(MarkerExport, FlatfileReadsBackWithTimeColumnsAndMissingValuesPastShortDataSets) {
  MarkerExportRequest request;
  // With average left at its default, selection 3 writes the records themselves, and the default
  // form of the request is the flatfile.
  request.selection = 3;
  const auto path = (dir / "marker.des").string();
  ASSERT_TRUE(ExportMarkerData(panel(), doc.Data, names, request, Extractor(), path, prompts));

  FlatFilePtr file = flatfile_open_any((dir / "marker").string(), "r");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->ncols(), 3u);
  EXPECT_EQ(file->columns[0].type, 'T');
  EXPECT_EQ(file->columns[1].type, 'D');
  std::vector<std::vector<double>> rows;
  while (flatfile_read_record(file.get())) {
    // A missing value becomes -1 so that rows can be compared as plain vectors. No real value in
    // the fixture is negative.
    rows.push_back({flatfile_get_value(file.get(), 0), flatfile_get_value(file.get(), 1),
                    flatfile_is_missing(file.get(), 2) ? -1.0 : flatfile_get_value(file.get(), 2)});
  }
  ASSERT_EQ(rows.size(), 8u);  // 6 records of the first marker, 2 of the second
  EXPECT_EQ(rows[0], (std::vector<double>{1002, 102.5, 202.5}));
  // 1004 s lies past the last record of set 2 at 1003 s, so 2:b is flagged missing while the other
  // two columns go on.
  EXPECT_EQ(rows[2], (std::vector<double>{1004, 104.5, -1.0}));
  EXPECT_EQ(rows[7], (std::vector<double>{1001, 101.5, 201.5}));
}

TEST_F(MarkerExport, APanelWithoutMarkersWritesNothing) {
  doc.Page.Panels[0]->DeleteAllMarkers();
  const auto path = (dir / "marker.asc").string();
  // The check for markers comes before the file is opened, so a refused export leaves no empty
  // file.
  EXPECT_FALSE(ExportMarkerData(panel(), doc.Data, names, MarkerExportRequest(), Extractor(), path, prompts));
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"There are no markers in the selected panels"});
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tavlin
