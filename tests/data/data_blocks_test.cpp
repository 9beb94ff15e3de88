#include <gtest/gtest.h>

#include <memory>

#include "data/archive.h"
#include "data/markup.h"
#include "data/tavlin_data.h"
#include "tests/support/forwarding_progress.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::ForwardingProgress;

struct Fixture {
  ScriptedPrompter prompts;
  COptions options;
  HeadlessProgress progress;
  DataServices services{prompts, options};
  Fixture() {
    services.SetProgressFactory([this] { return std::make_unique<ForwardingProgress>(progress); });
  }
  std::string Write(CTavlinData& data, std::string_view documentPath) {
    std::string out;
    CArchive ar = CArchive::ForStoring(out, services);
    data.SerializeTags(ar, documentPath, kTagFormatVersion);
    return out;
  }
  // Reads a Data block whose start tag was line 2 of the document; what the archive found
  // missing is kept in `missing`.
  std::unique_ptr<CTavlinData> Read(std::string_view text, std::string_view documentPath = {}) {
    auto data = std::make_unique<CTavlinData>(options);
    CArchive ar = CArchive::ForLoading(text, services);
    ar.DocumentLineCounter = 2;
    data->SerializeTags(ar, documentPath, kTagFormatVersion);
    missing = ar.Missing;
    return data;
  }
  MissingParts missing;
};

std::unique_ptr<double[]> Buffer(std::initializer_list<double> values) {
  auto buffer = std::make_unique<double[]>(values.size());
  std::copy(values.begin(), values.end(), buffer.get());
  return buffer;
}

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Frame(int line, const std::string& message) {
  return "Error in document file at line " + std::to_string(line) + ".\n" + message + "\nIncomplete read!";
}

std::unique_ptr<CTavlinData> AsciiDataSet() {
  auto data = std::make_unique<CTavlinData>();
  data->SetDataPath("/work/data/x.txt");
  data->AsciiComment = "#";
  data->AsciiFieldDelim = ",";
  data->AsciiHeaderLines = 2;
  data->CreateField("Time", "", 0, 'D')->TimeMask = "yyyy-mm-dd";
  data->CreateField("Bx", "nT", 1, 'D')->Skip = 1;
  return data;
}

const char* const kAsciiBlock = R"(<Data>
   DataRelative = ../data/x.txt
   DataPath = /work/data/x.txt
   AsciiComment = #
   AsciiFieldDelim = ,
   AsciiFloatFields = 1
   AsciiFormat = 0
   AsciiHeaderLines = 2
   AsciiUseFirstLine = 1
<Field>
   Name = Time
   Skip = 0
   Span = 1
   Type = 0
   TimeFormat = 16
   TimeFormatStyle = 0
   TimeMask = yyyy-mm-dd
</Field>
<Field>
   Name = Bx
   Skip = 1
   Span = 1
   Type = 1
   TimeFormat = 16
   TimeFormatStyle = 0
   TimeMask = 
</Field>
   DataIdentifier = 
   StartDate = 
   StopDate = 
</Data>
)";

std::unique_ptr<CTavlinData> ComputedDataSet() {
  auto data = std::make_unique<CTavlinData>();
  data->SetDataPath("/work/data/b.ffh");
  data->DataNumber = 2;
  data->RecordCount = 3;
  data->CreateField("2:Bx", "nT", 1, 'R');  // read from the file again: not stored
  CTavlinField* field = data->AddFieldWithValues("2:Bmag", "nT\\n", 3, Buffer({1.25, 0.577, 1e99}), 1);
  field->DataFormula = "sqrt(2:Bx^2)";
  // Two elements per record, written record by record (texts from Python's repr).
  data->AddElementFieldWithValues("2:V", "", 3, 2,
                                  Buffer({0.1, -2.5e-07, 1e16, 123456789.125, 5e-324, 1.7976931348623157e308}), 1);
  return data;
}

const char* const kComputedBlock = R"(<Data>
   DataRelative = ../data/b.ffh
   DataPath = /work/data/b.ffh
   Internal = 1
   DataIdentifier = 
   StartDate = 
   StopDate = 
<Dataset>
<Field>
   Name = 2:Bmag
   Offset = 0
   Skip = 0
   Span = 1
   Type = 1
   Units = nT\N
   Width = 0
   DataFormula = sqrt(2:Bx^2)
   DataPoints = 3
   DataElements = 1
   TimeFormat = 16
   TimeFormatStyle = 0
   TimeMask = 
<Datalist>
1.25
0.577
1e+99
</Datalist>
</Field>
<Field>
   Name = 2:V
   Offset = 0
   Skip = 0
   Span = 1
   Type = 1
   Units = 
   Width = 0
   DataFormula = 
   DataPoints = 3
   DataElements = 2
   TimeFormat = 16
   TimeFormatStyle = 0
   TimeMask = 
<Datalist>
0.1
-2.5e-07
1e+16
123456789.125
5e-324
1.7976931348623157e+308
</Datalist>
</Field>
</Dataset>
</Data>
)";

TEST(DataBlock, WritesTheGoldenBytesOfATextAndAComputedDataSet) {
  Fixture f;
  EXPECT_EQ(f.Write(*AsciiDataSet(), "/work/plots/a.tvl"), Crlf(kAsciiBlock));
  EXPECT_EQ(f.Write(*ComputedDataSet(), "/work/plots/a.tvl"), Crlf(kComputedBlock));
  const std::vector<std::string> statuses = f.progress.statuses();
  ASSERT_EQ(statuses.size(), 2u + 3u + 6u);
  EXPECT_EQ(
      std::vector<std::string>(statuses.begin(), statuses.begin() + 4),
      (std::vector<std::string>{"Writing field 2:Bmag...", "Writing field 2:Bmag; record 0 of 3...",
                                "Writing field 2:Bmag; record 1 of 3...", "Writing field 2:Bmag; record 2 of 3..."}));
  EXPECT_EQ(statuses[4], "Writing field 2:V...");
  EXPECT_EQ(statuses.back(), "Writing field 2:V; record 5 of 6...");
  EXPECT_EQ(f.progress.upper(), 3);     // one step per field of the data set
  EXPECT_EQ(f.progress.position(), 2);  // one step per computed field
  EXPECT_TRUE(f.prompts.texts().empty());
}

TEST(DataBlock, WritesTextOptionsAndColumnsOnlyForTextFilesWithoutComputedFields) {
  Fixture f;
  auto flatfile = std::make_unique<CTavlinData>();
  flatfile->SetDataPath("/work/data/b.ffh");
  flatfile->CreateField("Bx", "nT", 1, 'R');
  EXPECT_EQ(f.Write(*flatfile, "/work/plots/a.tvl"),
            Crlf("<Data>\n   DataRelative = ../data/b.ffh\n   DataPath = /work/data/b.ffh\n   DataIdentifier = \n"
                 "   StartDate = \n   StopDate = \n</Data>\n"));
  // A text data set with a computed field: its columns come back from the data file, so
  // only the computed field is stored.
  auto text = AsciiDataSet();
  text->AddFieldWithValues("Bmag", "", 1, Buffer({2}), 1);
  const std::string written = f.Write(*text, "/work/plots/a.tvl");
  EXPECT_EQ(written.find("Ascii"), std::string::npos) << written;
  EXPECT_EQ(written.find("Name = Time"), std::string::npos) << written;
  EXPECT_NE(written.find("   Internal = 1\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("<Dataset>\r\n<Field>\r\n   Name = Bmag\r\n"), std::string::npos) << written;
}

TEST(DataBlock, ReadsBackWhatItWroteAndWritesItAgainUnchanged) {
  for (auto make : {AsciiDataSet, ComputedDataSet}) {
    Fixture f;
    const std::string first = f.Write(*make(), "/work/plots/a.tvl");
    auto data = f.Read(std::string_view(first).substr(8), "/work/plots/a.tvl");  // after "<Data>\r\n"
    EXPECT_TRUE(f.prompts.texts().empty()) << f.prompts.texts()[0];
    if (data->HasInternalFields()) {
      // Only the computed fields come back; the file's own fields are read from the file.
      ASSERT_EQ(data->Fields.size(), 2u);
      EXPECT_EQ(data->RecordCount, 3);
      EXPECT_EQ(data->Fields[0]->Units, "nT\\N");
      EXPECT_EQ(data->GetValue(2, "2:Bmag"), 1e99);
      const CTavlinField& vector = *data->Fields[1];
      EXPECT_EQ(vector.DataElements, 2);
      EXPECT_EQ(vector.ValueCount(), 6);
      EXPECT_EQ(data->GetValue(4, "2:V"), 5e-324);
      EXPECT_EQ(data->GetValue(6, "2:V"), kNotFoundValue);
    }
    EXPECT_EQ(f.Write(*data, "/work/plots/a.tvl"), first);
  }
}

TEST(DataBlock, ReadsTheFieldsAndOptionsItNamesInAnyCase) {
  Fixture f;
  auto data = f.Read(
      "datapath = /x/y.txt\nAsciiHeaderLines = 4\nASCIIFORMAT = 1\n<field>\nname = T\n</FIELD>\n"
      "<Dataset>\n<Field>\nName = C\nDataPoints = 2\n<datalist>\n7\n8.5\n</DATALIST>\n</Field>\n"
      "<Field>\nName = D\nDataPoints = 4\nDataElements = 0\n<Datalist>\n</Datalist>\n</Field>\n</Dataset>\n</Data>\n");
  EXPECT_TRUE(f.prompts.texts().empty());
  EXPECT_EQ(data->DataPath, "/x/y.txt");
  EXPECT_EQ(data->FileName, "y.txt");
  EXPECT_EQ(data->AsciiHeaderLines, 4);
  EXPECT_EQ(data->AsciiFormat, 1);
  ASSERT_EQ(data->Fields.size(), 3u);
  EXPECT_EQ(data->Fields[0]->Name, "T");
  EXPECT_EQ(data->Fields[0]->IsInternal, 0);
  EXPECT_EQ(data->Fields[1]->IsInternal, 1);
  EXPECT_EQ(data->GetValue(1, "C"), 8.5);
  EXPECT_EQ(data->Fields[2]->ValueCount(), 0);
  EXPECT_EQ(data->RecordCount, 4);  // the largest DataPoints of the computed fields
  EXPECT_EQ(f.progress.statuses().front(), "Reading dataset information...");
}

TEST(DataBlock, ReportsMalformedBlocksWithTheirLineAndKeepsWhatWasRead) {
  struct Case {
    const char* text;
    std::vector<std::string> messages;
    size_t fields;
  };
  const Case cases[] = {
      {"DataPath = /a.txt\nColour = red\n</Data>", {Frame(4, "Nonsupported attribute: Colour = red.")}, 0},
      {"DataPath = /a.txt\n<Data>\nStopDate = x\n</Data>", {Frame(4, "Extra <Data> tag.")}, 0},
      {"<Page>\n</Data>", {Frame(3, "Misplaced tag <Page>.")}, 0},
      {"<Field>\nName = A\n<Datalist>\n</Data>", {Frame(5, "Misplaced tag <Datalist>.")}, 1},
      // An extra start tag ends the block; the enclosing block then meets the rest.
      {"<Field>\nName = A\n<field>\nName = B\n</Field>\n</Data>",
       {Frame(5, "Extra <Field> tag."), Frame(6, "Nonsupported attribute: Name = B."),
        Frame(7, "Misplaced tag </Field>.")},
       1},
      {"<Dataset>\n<Dataset>\n</Data>", {Frame(4, "Extra <Dataset> tag.")}, 0},
      {"<Dataset>\n<Field>\nName = A\n<Field>\n</Dataset>\n</Data>", {Frame(6, "Extra <Field> tag.")}, 1},
      {"<Dataset>\nX = 1\n<Field>\nName = A", {Frame(4, "Nonsupported attribute: X = 1.")}, 1},  // the file ends
      // A count far beyond what the file holds claims no memory for it (a short list, no
      // message of its own); the next tag is read by the Field block.
      {"<Dataset>\n<Field>\nDataPoints = 4000000000\nDataElements = 4000000000\n<Datalist>\n5\n6\n</Dataset>",
       {Frame(10, "Misplaced tag </Dataset>.")},
       1},
      // A list longer than its count: the first surplus line is reported, the rest passed over.
      {"<Dataset>\n<Field>\nDataPoints = 1\n<Datalist>\n1\n2\n3\n</Datalist>\n</Field>\n</Dataset>\nOops\n</Data>",
       {Frame(8, "Nonsupported attribute: 2."), Frame(13, "Nonsupported attribute: Oops.")},
       1},
      // A list shorter than its count ends at the next tag, which keeps the block intact.
      {"<Dataset>\n<Field>\nDataPoints = 3\n<Datalist>\n1\n  </Datalist>\n</Field>\n</Dataset>\nOops\n</Data>",
       {Frame(11, "Nonsupported attribute: Oops.")},
       1},
      {"<Dataset>\n<Field>\nDataPoints = -3\n<Datalist>\n</Datalist>\n</Field>\n</Dataset>\n</Data>", {}, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto data = f.Read(c.text);
    EXPECT_EQ(f.prompts.texts(), c.messages) << c.text;
    EXPECT_EQ(data->Fields.size(), c.fields) << c.text;
  }
}

// A damaged tag before 10,000 value lines gives a message for the block that went wrong,
// not one per value line, and the reading goes on at the next tag.
TEST(DataBlock, DamagedTagBeforeValuesGivesOneMessageNotOnePerLine) {
  std::string values;
  for (int i = 0; i < 10000; ++i) values += std::to_string(i) + "\n";
  for (const char* damaged : {"<DataLst>\n", "DataLst>\n"}) {
    Fixture f;
    auto data = f.Read("<Dataset>\n<Field>\nName = A\nDataPoints = 10000\n" + std::string(damaged) + values +
                       "</Datalist>\n</Field>\n<Field>\nName = B\n</Field>\n</Dataset>\n</Data>\n");
    ASSERT_EQ(f.prompts.texts().size(), 1u) << damaged;
    EXPECT_NE(f.prompts.texts()[0].find("at line 7.\n"), std::string::npos) << f.prompts.texts()[0];
    ASSERT_EQ(data->Fields.size(), 2u) << damaged;  // the reading went on at the next tags
    EXPECT_EQ(data->Fields.front()->Name, "A") << damaged;
    EXPECT_EQ(data->Fields.back()->Name, "B") << damaged;
  }
}

TEST(DataBlock, ValueListsReadUnparsableLinesAsZeroAndCountTheirLines) {
  Fixture f;
  auto data =
      f.Read("<Dataset>\n<Field>\nName = V\nDataPoints = 2\nDataElements = 2\n<Datalist>\n1.5\n  -2e3 \nabc\n9\n");
  ASSERT_EQ(data->Fields.size(), 1u);
  EXPECT_EQ(data->Fields[0]->ValueCount(), 4);
  const double expected[] = {1.5, -2e3, 0, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data->GetValue(i, "V"), expected[i]) << i;

  // The status follows every hundredth of the list (every second value of 250).
  Fixture h;
  std::string list = "<Dataset>\n<Field>\nName = V\nDataPoints = 250\n<Datalist>\n";
  for (int i = 0; i < 250; ++i) list += std::to_string(i) + "\n";
  h.Read(list);
  ASSERT_EQ(h.progress.statuses().size(), 1u + 125u);
  EXPECT_EQ(h.progress.statuses()[2], "Reading field V; record 2 of 250...");
  EXPECT_EQ(h.progress.statuses().back(), "Reading field V; record 248 of 250...");

  // The lines after a value list are counted, so a later message names its real line.
  Fixture g;
  g.Read("<Dataset>\n<Field>\nDataPoints = 3\n<Datalist>\n1\n2\n3\n</Datalist>\nOops = 1\n</Field>");
  EXPECT_EQ(g.prompts.texts(), (std::vector<std::string>{Frame(11, "Nonsupported attribute: Oops = 1.")}));
}

// A list that ends before its count (a file cut short, lines lost) keeps the values of its
// whole lines; the rest are undefined, never 0. A count the file could hold, or no larger
// than a list read before, keeps all its records; a count far beyond what the file holds
// claims no memory and keeps the records read. Each short list is noted for the document.
TEST(DataBlock, ShortValueListsKeepTheValuesTheyHoldAndAreNoted) {
  constexpr double U = kUndefinedValue;
  const auto list = [](const std::string& attributes, const std::string& lines) {
    return "<Dataset>\n<Field>\nName = S\n" + attributes + "<Datalist>\n" + lines;
  };
  std::string earlier = "<Dataset>\n<Field>\nName = A\nDataPoints = 40\n<Datalist>\n";
  for (int i = 0; i < 40; ++i) earlier += "1\n";
  earlier += "</Datalist>\n</Field>\n<Field>\nName = S\nDataPoints = 40\n<Datalist>\n7\n";
  std::vector<double> vouched(40, U);
  vouched[0] = 7;
  struct Case {
    const char* what;
    std::string text;
    std::vector<double> values;
    int64_t read;
    std::string count;
    bool fileEnded;
  };
  const Case cases[] = {
      {"ended by its end tags",
       list("DataPoints = 3\n", "7\n</Datalist>\n</Field>\n</Dataset>\n</Data>\n"),
       {7, U, U},
       1,
       "3",
       false},
      {"the file ends after a line", list("DataPoints = 3\n", "7\n8\n"), {7, 8, U}, 2, "3", true},
      {"the file ends inside a value", list("DataPoints = 3\n", "7\n8.2"), {7, U, U}, 1, "3", true},
      {"a count far beyond the file", list("DataPoints = 1000000\n", "7\n8\n"), {7, 8}, 2, "1,000,000", true},
      {"a count an earlier list vouches for", earlier, vouched, 1, "40", true},
      {"records of two values, the last one filled out",
       list("DataPoints = 1000\nDataElements = 2\n", "10\n20\n30\n"),
       {10, 20, 30, U},
       3,
       "2,000",
       true},
      {"a count that overflows",
       list("DataPoints = 4000000000\nDataElements = 4000000000\n", "5\n6\n"),
       {},
       2,
       "4,000,000,000 x 4,000,000,000",
       true},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto data = f.Read(c.text);
    EXPECT_TRUE(f.prompts.texts().empty()) << c.what;
    const CTavlinField& field = *data->Fields.back();
    EXPECT_EQ(std::vector<double>(field.Values(), field.Values() + field.ValueCount()), c.values) << c.what;
    EXPECT_EQ(field.DataPoints * field.DataElements, field.ValueCount()) << c.what;
    ASSERT_EQ(f.missing.shortLists.size(), 1u) << c.what;
    const ShortValueList& noted = f.missing.shortLists.front();
    EXPECT_EQ(noted.field, "S") << c.what;
    EXPECT_EQ(noted.read, c.read) << c.what;
    EXPECT_EQ(noted.count, c.count) << c.what;
    EXPECT_EQ(noted.fileEnded, c.fileEnded) << c.what;
  }
}

TEST(DataBlock, ResolvesTheRelativePathBesideTheDocumentThenFallsBackToTheStoredOne) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "plots");
  test::WriteFileBytes(dir / "data" / "x.ffh", "");
  std::filesystem::create_directories(dir / "data" / "folder.ffh");
  const std::string document = (dir / "plots" / "a.tvl").string();
  struct Case {
    std::string relative, absolute, expected;
  };
  const Case cases[] = {
      {"..\\data\\x.ffh", "C:\\old\\x.ffh", (dir / "data" / "x.ffh").string()},
      {"../data/x.ffh", "", (dir / "data" / "x.ffh").string()},
      {"../data/gone.FFH", "/elsewhere/gone.FFH", "/elsewhere/gone.FFH"},
      {"../data/folder.ffh", "/elsewhere/folder.ffh", "/elsewhere/folder.ffh"},  // a folder is no data file
      {"C:\\new\\y.lbl", "", "C:/new/y.lbl"},  // a backslash before n is not a line break in a path
  };
  for (const Case& c : cases) {
    Fixture f;
    auto data = f.Read("DataRelative = " + c.relative + "\nDataPath = " + c.absolute + "\n</Data>", document);
    EXPECT_EQ(data->DataPath, c.expected) << c.relative;
    EXPECT_EQ(data->BasePath, c.expected.substr(0, c.expected.rfind('.'))) << c.relative;
  }
  Fixture f;
  EXPECT_EQ(f.Read("DataRelative = C:\\new\\y.lbl\n")->FileType, kFileTypePds3);
}

TEST(DataBlock, WritesTheAbsolutePathTwiceWhenRelativePathsAreOff) {
  Fixture f;
  f.options.SaveRelPaths = 0;
  auto data = std::make_unique<CTavlinData>();
  data->SetDataPath("C:\\work\\data\\x.ffh");
  const std::string text = f.Write(*data, "C:\\work\\plots\\a.tvl");
  EXPECT_NE(text.find("   DataRelative = C:/work/data/x.ffh\r\n   DataPath = C:/work/data/x.ffh\r\n"),
            std::string::npos)
      << text;
  // Paths are read back without unescaping: control characters are not stored at all.
  data->SetDataPath(
      std::string("/d/a\nb\r\x01"
                  "c\0.ffh",
                  14));
  EXPECT_NE(f.Write(*data, "").find("   DataPath = /d/abc.ffh\r\n"), std::string::npos);
}

TEST(CTavlinData, MakesDataPathsRelativeToTheDocument) {
  struct Case {
    const char* data;
    const char* document;
    const char* expected;
  };
  for (const Case& c : {
           Case{"C:\\work\\data\\x.ffh", "C:\\work\\plots\\a.tvl", "../data/x.ffh"},
           Case{"c:\\WORK\\data\\x.ffh", "C:\\work\\a.tvl", "data/x.ffh"},
           Case{"D:\\data\\x.ffh", "C:\\work\\a.tvl", "D:/data/x.ffh"},
           Case{"/home/u/data/x.ffh", "/home/u/plots/deep/a.tvl", "../../data/x.ffh"},
           Case{"/home/u/Data/x.ffh", "/home/u/data/a.tvl", "../Data/x.ffh"},
           Case{"/home/u/x.ffh", "/home/u/x.tvl", "x.ffh"},
           Case{"/home/u/x.ffh", "", "/home/u/x.ffh"},
           Case{"\\\\server\\share\\x.ffh", "\\\\server\\share\\docs\\a.tvl", "../x.ffh"},
           Case{"\\\\other\\share\\x.ffh", "\\\\server\\share\\a.tvl", "//other/share/x.ffh"},
       }) {
    EXPECT_EQ(CTavlinData::MakeRelativePath(c.data, c.document), c.expected) << c.data << " from " << c.document;
  }
}

}  // namespace
}  // namespace tavlin
