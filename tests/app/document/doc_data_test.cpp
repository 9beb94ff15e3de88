// What the document does with its data after reading: relative paths and moved data
// files, user fields and stored programs, rotations, missing columns, the merge of data
// files, and the example document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/recording_dc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/page_file.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using test::CopyExampleDay;
using test::SaveDayDocument;
using test::ValuesOf;

using Fixture = test::DocHost;

// What was asked, without the data readers' own messages.
std::vector<std::string> Questions(const ScriptedPrompter& prompts) {
  std::vector<std::string> texts;
  for (const std::string& text : prompts.texts()) {
    // Dropping by prefix keeps the other reader messages: "Unable to get column names" stays in
    // the list, and the moved-file test checks for it.
    if (!text.starts_with("Unable to open flatfile")) texts.push_back(text);
  }
  return texts;
}

// The example document and its data copied to a temporary folder and opened there.
struct OpenedExample {
  // Members are built in this order and destroyed in reverse. The host must exist before the
  // document that is built on it, and the folder object outlives both.
  test::TempDir temp;
  Fixture f;
  CTavlinDoc doc{f.host};
  bool opened = false;

  // The data go into a data folder beside the document, the same layout as in the examples. The
  // result is kept in opened because a fatal gtest assertion cannot be used in a constructor, so
  // each test asserts it first.
  OpenedExample() {
    CopyExampleDay(temp / "data");
    fs::copy_file(test::SourcePath("examples/mag_day.tvl"), temp / "mag_day.tvl");
    opened = doc.OnOpenDocument((temp / "mag_day.tvl").string());
  }
};

TEST(DocumentData, TheExampleDocumentOpensWithItsPanels) {
  OpenedExample example;
  ASSERT_TRUE(example.opened);
  const test::TempDir& temp = example.temp;
  const Fixture& f = example.f;
  const CTavlinDoc& doc = example.doc;
  // No question means that the data file was found without help. The DataPath check below then
  // shows that it was the copy in the temporary folder.
  EXPECT_TRUE(f.prompts.asked().empty());
  ASSERT_EQ(doc.Page.Panels.size(), 3u);
  EXPECT_EQ(doc.Data.Data.front()->DataPath, (temp / "data" / "mag_day.ffh").string());
  const CTavlinTrace& trace = *doc.Page.Panels[2]->Traces.front();
  EXPECT_EQ(trace.DataNameY, "BZ");
  // LastPoint is a zero-based index that includes the last record, so 83,700 records give 83,699.
  EXPECT_EQ(trace.LastPoint, doc.Data.Data.front()->RecordCount - 1);  // the whole day
}

// The first page a new user sees: the day in quarters, and the data's 45-minute gap
// (09:30 to 10:15, no records) left open by every trace.
TEST(DocumentData, TheExamplePageShowsQuarterDaysAndItsGap) {
  OpenedExample example;
  ASSERT_TRUE(example.opened);
  CTavlinDoc& doc = example.doc;
  const Size device{1000, 800};
  SilentPrompter prompts;
  // Preparing and drawing get the same device size. The recorded coordinates can then be compared
  // with what DataToDevice returns for the panels further down.
  pagefile::Prepare(doc.Page, doc.Data, device, prompts);
  RecordingDC dc;
  doc.Page.DrawPage(dc, doc.Data, device);
  // Matches a whole drawn text, because the opening quote is part of the ending looked for.
  // Looking for 04:00 does not succeed on a longer label that merely ends in 04:00.
  const auto drew = [&](const std::string& text) {
    return std::any_of(dc.lines().begin(), dc.lines().end(), [&](const std::string& line) {
      return line.starts_with("TextOut") && line.ends_with("\"" + text + "\"");
    });
  };
  for (const char* label : {"00:00", "06:00", "12:00", "18:00"}) EXPECT_TRUE(drew(label)) << label;
  // These are the labels of a five-hour step that starts at 04:00. Finding one would mean that the
  // axis did not divide the day into quarters.
  for (const char* label : {"04:00", "09:00", "14:00", "19:00"}) EXPECT_FALSE(drew(label)) << label;

  const double day = 1331769600;  // 2008-03-15 00:00 (Python's datetime)
  for (const auto& panel : doc.Page.Panels) {
    EXPECT_EQ(panel->XAxis.Min, day);
    // The tested span lies ten minutes inside the gap at both ends: 9.5 * 3600 + 600 = 34,800 s is
    // 09:40, and 10.25 * 3600 - 600 = 36,300 s is 10:05. Rounding to pixels at the gap's edges
    // therefore cannot count as a crossing.
    const int gapStart = panel->DataToDevice(day + 9.5 * 3600 + 600, 0).x;
    const int gapEnd = panel->DataToDevice(day + 10.25 * 3600 - 600, 0).x;
    // Lines are drawn as polylines or as a move followed by line-tos; those from one edge
    // of the frame to the other are the frame's and the zero line.
    const Rect frame = panel->FrameRect;
    int across = 0;
    // The largest int stands for no previous point. It is never less than gapStart, so the first
    // point reached cannot count as a crossing.
    int previous = std::numeric_limits<int>::max();
    // Takes the segment from the previous point to x and counts it when it starts left of 09:40
    // and ends right of 10:05. It then makes x the start of the next segment, so the calls must
    // follow the drawing order.
    const auto reach = [&](int x) {
      if (previous > frame.left && x < frame.right && previous < gapStart && x > gapEnd) ++across;
      previous = x;
    };
    // Every panel goes through the recorded lines of the whole page, but measures them against its
    // own frame and gap positions.
    for (const std::string& line : dc.lines()) {
      std::istringstream words(line);
      std::string verb;
      int x = 0, y = 0;
      char comma = 0;
      words >> verb;
      // A point is read as a number, a one-character separator and a number. A move only sets the
      // start of the next segment and draws nothing, so it does not go through reach.
      if (verb == "MoveTo" && words >> x >> comma >> y) {
        previous = x;
      } else if (verb == "LineTo" && words >> x >> comma >> y) {
        reach(x);
      } else if (verb == "Polyline") {
        size_t count = 0;
        words >> count;
        // A polyline starts afresh. Without this reset its first point would be joined to wherever
        // the stroke before it ended, and could count as a line across the gap.
        previous = std::numeric_limits<int>::max();
        for (size_t i = 0; i < count && words >> x >> comma >> y; ++i) reach(x);
      }
    }
    EXPECT_EQ(across, 0) << "a line drawn across the gap";
  }
}

TEST(DocumentData, DocumentAndDataMovedTogetherFindTheDataBesideTheDocument) {
  test::TempDir temp;
  const fs::path saved = SaveDayDocument(temp / "a");
  // The rename takes the document and its data folder along together. The place where the data lay
  // at saving no longer exists, so only a search relative to the document can find them.
  fs::rename(temp / "a", temp / "b");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument((temp / "b" / "day.tvl").string()));
  EXPECT_TRUE(f.prompts.asked().empty());
  EXPECT_EQ(doc.Data.Data.front()->DataPath, (temp / "b" / "data" / "mag_day.ffh").string());
  // Finding the data beside the document does not count as a change, unlike choosing another file
  // by hand, which the next test expects to leave the document modified.
  EXPECT_FALSE(doc.IsModified());
}

TEST(DocumentData, MovedDataFileAsksTheRelocationQuestionsInOrder) {
  test::TempDir temp;
  SaveDayDocument(temp / "a");
  // Only the data folder leaves. The document stays where it was saved, so neither the place
  // beside it nor the original one holds the data any more.
  fs::rename(temp / "a" / "data", temp / "elsewhere");
  const std::string original = "Would you like to try the original location of the data file?";
  const std::string select = "Would you like to select a data file to use?";
  {
    Fixture f;  // No to both: the document does not open
    f.prompts.QueueAnswer(PromptAnswer::No);
    f.prompts.QueueAnswer(PromptAnswer::No);
    CTavlinDoc doc(f.host);
    EXPECT_FALSE(doc.OnOpenDocument((temp / "a" / "day.tvl").string()));
    EXPECT_EQ(Questions(f.prompts), (std::vector<std::string>{original, select}));
    EXPECT_TRUE(doc.Data.Data.empty());
  }
  {
    Fixture f;  // a file that is not a data file, then the moved one
    test::WriteFileBytes(temp / "junk.ffh", "not a flatfile");
    // The host hands out these paths one for each file request. The first cannot be read, so the
    // second is reached only if the question to select a file comes again after the failure.
    f.host.dataFileAnswers = {(temp / "junk.ffh").string(), (temp / "elsewhere" / "mag_day.ffh").string()};
    f.prompts.QueueAnswer(PromptAnswer::Yes);
    f.prompts.QueueAnswer(PromptAnswer::Yes);
    CTavlinDoc doc(f.host);
    ASSERT_TRUE(doc.OnOpenDocument((temp / "a" / "day.tvl").string()));
    // The flatfile reader says first why it cannot read the file.
    const std::vector<std::string> texts = Questions(f.prompts);
    // The flatfile reader may add messages of its own in the middle, so the count is a minimum and
    // the texts are checked from both ends. The assertion also keeps the index texts.size() - 2
    // from wrapping round on a short list.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], original);
    EXPECT_EQ(texts[1], select);
    EXPECT_EQ(texts[texts.size() - 2], "Unable to get column names");
    EXPECT_EQ(texts.back(), select);
    ASSERT_EQ(f.host.dataFileRequests.size(), 2u);
    EXPECT_EQ(f.host.dataFileRequests[0].title, "Open Associated Data File");
    EXPECT_EQ(f.host.dataFileRequests[0].initialName, "mag_day.ffh");
    EXPECT_EQ(f.host.dataFileRequests[0].defaultExtension, "des");
    EXPECT_TRUE(doc.IsModified());
    // The record count shows that the moved day was loaded in the end, not the junk file.
    EXPECT_EQ(doc.Data.Data.front()->RecordCount, 83700);
  }
}

TEST(DocumentData, StoredProgramRunsAgainOnReopening) {
  test::TempDir temp;
  std::vector<double> bmag;
  const fs::path saved = SaveDayDocument(temp.path(), [&](CTavlinDoc& doc) {
    const CFieldItem item{"Bmag", "nT"};
    // The field is added to the loaded data, while its description and the program are stored in
    // the document. The flatfile on disk gets no Bmag column, so after reopening the values have
    // to be computed again.
    ASSERT_TRUE(doc.AddNewField(item));
    doc.AddFieldDescription(item.Name, item.Units);
    doc.AddProgramItem("Bmag = sqrt(BX^2 + BY^2 + BZ^2)");
    ASSERT_TRUE(doc.RunProgram(doc.ProgramItems.front()->Program));
    bmag = ValuesOf(doc, "Bmag");
  });
  // A fatal assertion inside the lambda leaves only the lambda, not the test. This size check
  // stops the test if the edit broke off before bmag was filled.
  ASSERT_EQ(bmag.size(), 83700u);
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(saved.string()));
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Run stored programs?"});
  const std::vector<double> x = ValuesOf(doc, "BX"), y = ValuesOf(doc, "BY"), z = ValuesOf(doc, "BZ");
  const std::vector<double> reopened = ValuesOf(doc, "Bmag");
  ASSERT_EQ(reopened.size(), x.size());
  EXPECT_EQ(reopened, bmag);
  // Every 997th record is worked out independently from the components, which gives 84 samples of
  // the 83,700. The comparison above has already covered all the values against those from before
  // saving.
  for (size_t i = 0; i < x.size(); i += 997) {
    EXPECT_DOUBLE_EQ(reopened[i], std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i])) << i;
  }
}

TEST(DocumentData, ProgramOverDataSetsOfDifferentLengths) {
  struct Case {
    int64_t first, second;
    bool asks;
  };
  // The two cases differ only in which data set is longer. With 10 and then 12 records the
  // question comes; with 12 and then 10 it does not.
  for (const Case c : {Case{10, 12, true}, Case{12, 10, false}}) {
    Fixture f;
    CTavlinDoc doc(f.host);
    for (int64_t n : {c.first, c.second}) {
      auto values = std::make_unique<double[]>(static_cast<size_t>(n));
      for (int64_t i = 0; i < n; ++i) values[static_cast<size_t>(i)] = static_cast<double>(i);
      CTavlinData* data = doc.AppendDataSet("");
      data->RecordCount = n;
      // The data set has already been appended, so a size of 1 means the first one. The field of
      // the second set carries the prefix 2:, by which it is looked up later.
      data->AddFieldWithValues(doc.Data.Data.size() == 1 ? "a" : "2:b", "", n, std::move(values), 1);
    }
    EXPECT_TRUE(doc.RunProgram("a = a + 100"));
    EXPECT_EQ(f.prompts.asked().size(), c.asks ? 1u : 0u) << c.first;
    if (c.asks) {
      EXPECT_EQ(f.prompts.texts().front(),
                "Not all data sets have the same number of records.\nThis may result in some values being "
                "undefined.\n\nContinue?");
    }
    const std::vector<double> a = ValuesOf(doc, "a"), b = ValuesOf(doc, "2:b");
    // Both sets keep their own lengths, and only the assigned field changes. In the first case a
    // ends with 9 + 100 = 109 and b still ends with 11.
    ASSERT_EQ(a.size(), static_cast<size_t>(c.first));
    ASSERT_EQ(b.size(), static_cast<size_t>(c.second));
    EXPECT_EQ(a.front(), 100);
    EXPECT_EQ(a.back(), static_cast<double>(c.first - 1 + 100));
    EXPECT_EQ(b.back(), static_cast<double>(c.second - 1));
  }
}

TEST(DocumentData, AddNewFieldMessages) {
  Fixture f;
  CTavlinDoc doc(f.host);
  CTavlinData* data = doc.AppendDataSet("");
  data->RecordCount = 4;
  data->AddFieldWithValues("x", "", 4, std::make_unique<double[]>(4), 0);
  // The number before the colon selects a data set. Only one exists, so 3 is refused; x is refused
  // as a duplicate; y is accepted without a message.
  EXPECT_FALSE(doc.AddNewField({"3:y", ""}));
  EXPECT_FALSE(doc.AddNewField({"x", ""}));
  EXPECT_TRUE(doc.AddNewField({"y", "nT"}));
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{
                                   "Unable to add field: 3:y\nA data set with the index of 3 does not exist.",
                                   "The field 'x' already exists.",
                               }));
  // A new field starts with 1e99 in each of the four records, not with the zeros that make_unique
  // gave x.
  EXPECT_EQ(ValuesOf(doc, "y"), std::vector<double>(4, 1e99));
}

TEST(DocumentData, MergedDataFilesAppendTheirRecordsToTheFirst) {
  test::TempDir temp;
  CopyExampleDay(temp.path());
  for (const char* extension : {".ffh", ".ffd"}) {
    fs::copy_file(temp / ("mag_day" + std::string(extension)), temp / ("magday2" + std::string(extension)));
  }
  std::string header = test::ReadFileBytes(temp / "magday2.ffh");
  // The header names its data file, so the copy must be pointed at its own. Both names are 11
  // characters long, which leaves the header's length unchanged. If the name were not found,
  // replace would throw and the test would fail.
  header.replace(header.find("mag_day.ffd"), 11, "magday2.ffd");
  test::WriteFileBytes(temp / "magday2.ffh", header);
  Fixture f;
  size_t offered = 0;
  // The callback runs during LayoutNewDocument and notes how many fields the layout is offered
  // before it makes one panel for each.
  ScriptedLayoutPort port([&](LayoutSession& session) {
    offered = session.fields.size();
    return ScriptedLayoutPort::OnePanelPerField(session);
  });
  f.host.SetLayoutPort(port);
  CTavlinDoc doc(f.host);
  doc.AppendDataSet((temp / "mag_day.ffh").string());
  doc.AppendDataSet((temp / "magday2.ffh").string());
  ASSERT_TRUE(doc.LayoutNewDocument(true)) << testing::PrintToString(f.prompts.texts());
  EXPECT_EQ(offered, 4u);  // the first data set's fields only
  const std::vector<double> time = ValuesOf(doc, "TIME");
  ASSERT_EQ(time.size(), 2u * 83700);
  EXPECT_EQ(doc.Data.Data.front()->RecordCount, 2 * 83700);
  // Index 83,700 is the first record after those of the first file. It repeats the first time of
  // the day, so the records are appended as they come and not sorted by time.
  EXPECT_EQ(time[83700], time[0]);
  EXPECT_TRUE(f.prompts.asked().empty());
}

TEST(DocumentData, DocumentSavedWithItsDataNeedsNoDataFile) {
  test::TempDir temp;
  std::vector<double> bz;
  // The values are noted before the save, and KeepValuesInDocument marks the fields so that the
  // save writes their values into the document.
  SaveDayDocument(temp / "a", [&](CTavlinDoc& doc) {
    test::KeepValuesInDocument(doc);
    bz = ValuesOf(doc, "BZ");
  });
  fs::create_directories(temp / "b");
  // The document is moved out before its old folder is removed with the data. No copy of the
  // flatfile is left in the temporary folder for the reader to fall back on.
  fs::rename(temp / "a" / "day.tvl", temp / "b" / "day.tvl");
  fs::remove_all(temp / "a");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument((temp / "b" / "day.tvl").string()));
  EXPECT_TRUE(f.prompts.asked().empty());
  EXPECT_EQ(ValuesOf(doc, "BZ"), bz);
  EXPECT_EQ(doc.InternalData, 0);  // written, never read back
}

TEST(DocumentFormatTheme, ThemeReaderMessages) {
  Fixture f;
  CTavlinDoc doc(f.host);
  const std::string text =
      "!Tavlin version=\"1.0\"\r\n<Document>\r\n   Version =  4.09\r\n   Colour = 1\r\n<Data>\r\n<Page>\r\n</Page>\r\n";
  CArchive ar = CArchive::ForLoading(text, doc.Services());
  doc.SerializeTheme(ar);
  EXPECT_EQ(f.prompts.texts(),
            (std::vector<std::string>{
                "Error in document file at line 4.\nNonsupported attribute: Colour = 1.\nIncomplete read!",
                "Error in document file at line 5.\nMisplaced tag <Data>.\nIncomplete read!",
            }));
  EXPECT_TRUE(doc.Data.Data.empty());
}

TEST(DocumentData, ReappliedRotationTargetsTheDataSetItsItemNames) {
  test::TempDir temp;
  CopyExampleDay(temp.path());
  const std::string path = (temp / "mag_day.ffh").string();
  std::string text = "!Tavlin version=\"1.0\"\r\n<Document>\r\n   Version =  4.09\r\n";
  // Both blocks name the same file, so the two data sets start with equal values. A difference
  // between them afterwards can come only from the rotation.
  for (int i = 0; i < 2; ++i) text += "<Data>\r\n   DataPath = " + path + "\r\n</Data>\r\n";
  // The rows are (0,1,0), (1,0,0) and (0,0,1), which exchange X and Y and keep Z. Multiplying by 0
  // and 1 is exact, so whole columns can be compared for equality.
  const char* swapXY[] = {"0", "1", "0", "1", "0", "0", "0", "0", "1"};
  for (int i = 0; i < 9; ++i) {
    // The nine values are numbered by row and column from 1: i = 1 gives EigenVector12 = 1, and i
    // = 3 gives EigenVector21 = 1.
    text += "   EigenVector" + std::to_string(i / 3 + 1) + std::to_string(i % 3 + 1) + " = " + swapXY[i] + "\r\n";
  }
  text += "<Apply>\r\n   Type = 1\r\n   X = 2:BX\r\n   Y = 2:BY\r\n   Z = 2:BZ\r\n</Apply>\r\n</Document>\r\n";
  test::WriteFileBytes(temp / "rotated.tvl", text);
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument((temp / "rotated.tvl").string()));
  EXPECT_EQ(f.prompts.texts(),
            std::vector<std::string>{"Note: Transformations have been applied to data.\nReapply now?"});
  EXPECT_EQ(ValuesOf(doc, "2:BY"), ValuesOf(doc, "BX"));  // the second data set turned
  EXPECT_EQ(ValuesOf(doc, "2:BX"), ValuesOf(doc, "BY"));
  // If the two components were equal, the comparisons above would hold even without a rotation, so
  // this also gives them their meaning.
  EXPECT_NE(ValuesOf(doc, "BX"), ValuesOf(doc, "BY"));  // the first data set stays as it was
}

}  // namespace
}  // namespace tavlin
