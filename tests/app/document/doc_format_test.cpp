// The document file: golden bytes of the writer, the reader's messages with their line
// numbers, the item blocks, themes, and the choice between the tag text and the older
// binary format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/document/tavlin_doc.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// The host is initialised from the prompts and options, so both must be declared before it:
// members are built in the order of their declaration.
struct Fixture {
  Fixture() : host(DataServices(prompts, options)) { options.SaveRelPaths = 1; }
  ScriptedPrompter prompts;
  COptions options;
  HeadlessDocumentHost host;
};

// Writes the document to a string in memory. Serialize serves both directions, and the storing
// archive makes it write; Read below uses the same calls with a loading archive.
std::string Write(CTavlinDoc& doc, bool theme = false) {
  std::string out;
  CArchive ar = CArchive::ForStoring(out, doc.Services());
  if (theme) {
    doc.SerializeTheme(ar);
  } else {
    doc.Serialize(ar);
  }
  return out;
}

// Parses the text without going through OnOpenDocument, so the data files it names are not loaded.
// The sample can therefore name a data path that need not exist.
void Read(CTavlinDoc& doc, std::string_view bytes, bool theme = false) {
  CArchive ar = CArchive::ForLoading(bytes, doc.Services());
  if (theme) {
    doc.SerializeTheme(ar);
  } else {
    doc.Serialize(ar);
  }
}

std::string ErrorAt(int line, const std::string& message) {
  return "Error in document file at line " + std::to_string(line) + ".\n" + message + "\nIncomplete read!";
}

// A document with one of everything the Document block writes.
void FillSample(CTavlinDoc& doc) {
  doc.SetPathName("/work/docs/sample.tvl");
  doc.AppendDataSet("/work/data/day.ffh");
  // The twelve values mix fractions, a negative number, a very small one and whole numbers, so the
  // written form of each kind is covered.
  doc.Rotation = {0.5, 0.25, -1, 2, 1e-7, 3, 0, 1, 0, 10, 20.5, 0};
  doc.TrackHorizontal = 1;
  doc.AddApplyItem(1, "BX", "BY", "2:BZ");
  doc.AddFieldDescription("Bmag", "nT");
  // The program holds text that could be taken for markup: a line that starts with < and one that
  // starts with a backslash. Both must come back as plain program lines.
  doc.AddProgramItem("Bmag = sqrt(BX^2 + BY^2 + BZ^2);\n< 3 stays a line\n\\ too");
  CTavlinPanel* panel = doc.Page.AddPanel();
  panel->AddTraceByNames("TIME", "BX", "", "");
  // This name is set so that the round trip can show it is left out of the file; the document read
  // back has an empty one.
  doc.Page.LastMarkerName = "M1";
}

TEST(DocumentFormat, WriterMatchesTheGoldenBytes) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillSample(doc);
  const std::string bytes = Write(doc);
  EXPECT_TRUE(bytes.starts_with("!Tavlin version=\"1.0\"\r\n<Document>\r\n   Version =  4.09\r\n"));
  // The whole output is compared byte for byte, line ends and spacing included. A deliberate
  // change to the writer needs new fixture files, for the document and for the theme.
  EXPECT_EQ(bytes, test::ReadFileBytes(test::SourcePath("tests/app/document/fixtures/doc/sample.tvl")));
  EXPECT_EQ(Write(doc, true), test::ReadFileBytes(test::SourcePath("tests/app/document/fixtures/doc/sample.thm")));
}

TEST(DocumentFormat, WriteReadWriteIsStable) {
  Fixture f;
  CTavlinDoc doc(f.host);
  FillSample(doc);
  const std::string first = Write(doc);
  CTavlinDoc reread(f.host);
  // The reread document gets the same path name as the first, so that anything that depends on the
  // document's place comes out alike in both writes.
  reread.SetPathName("/work/docs/sample.tvl");
  Read(reread, first);
  // The text after << is evaluated only when the check fails. By then there is at least one
  // message, so front() is not called on an empty list.
  EXPECT_TRUE(f.prompts.asked().empty()) << f.prompts.texts().front();
  EXPECT_EQ(Write(reread), first);
  EXPECT_EQ(reread.Rotation, doc.Rotation);
  EXPECT_EQ(reread.TrackHorizontal, 1);
  ASSERT_EQ(reread.ProgramItems.size(), 1u);
  EXPECT_EQ(reread.ProgramItems[0]->Program, doc.ProgramItems[0]->Program);
  ASSERT_EQ(reread.ApplyItems.size(), 1u);
  EXPECT_EQ(reread.ApplyItems[0]->Z, "2:BZ");
  EXPECT_EQ(reread.Page.LastMarkerName, "");  // read when present, never written
  ASSERT_EQ(reread.Data.Data.size(), 1u);
  EXPECT_EQ(reread.Data.Data[0]->DataNumber, 1);
}

TEST(DocumentFormat, ReaderReportsEachFaultWithItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  const std::string head = "!Tavlin version=\"1.0\"\r\n<Document>\r\n   Version =  4.09\r\n";
  const Case cases[] = {
      {"misplaced tag", head + "<Bogus>\r\n<Page>\r\n</Page>\r\n", {ErrorAt(4, "Misplaced tag <Bogus>.")}},
      {"extra document tag", head + "<Document>\r\n", {ErrorAt(4, "Extra <Document> tag.")}},
      {"unknown attribute goes on",
       head + "   Colour = 3\r\n   TrackVertical = 0\r\n</Document>\r\n",
       {ErrorAt(4, "Nonsupported attribute: Colour = 3.")}},
      {"accepted and ignored", head + "   MinVarL = 1\r\n   InternalData = 1\r\n</Document>\r\n", {}},
      {"field block cut off",
       head + "<Field>\r\n   Name = X\r\n",
       {ErrorAt(6, "End of file reached, before end tag encountered.")}},
      {"program block cut off",
       head + "<Program>\r\nx = 1\r\n",
       {ErrorAt(6, "End of file reached, before end tag encountered.")}},
      {"apply block nested", head + "<Apply>\r\n   Type = 1\r\n<Apply>\r\n", {ErrorAt(6, "Extra <Apply> tag.")}},
      {"two start tags first", "<Document>\r\n<Document>\r\n   TrackVertical = 0\r\n", {}},
  };
  for (const Case& c : cases) {
    // Each case gets its own prompter and document, so messages and items from one case cannot
    // show up in the next.
    Fixture f;
    CTavlinDoc doc(f.host);
    Read(doc, c.text);
    EXPECT_EQ(f.prompts.texts(), c.messages) << c.name;
  }
}

// A document of many bad lines: a few messages, then one summary, not a box a line.
TEST(DocumentFormat, ManyFaultsOfOneReadGiveAFewMessagesAndOneSummary) {
  std::string text = "!Tavlin version=\"1.0\"\r\n<Document>\r\n";
  for (int k = 0; k < 5000; ++k) text += "   Colour = " + std::to_string(k) + "\r\n";
  text += "</Document>\r\n";
  test::TempDir dir;
  const std::filesystem::path path = dir / "faults.tvl";
  test::WriteFileBytes(path, text);
  Fixture f;
  CTavlinDoc doc(f.host);
  doc.OnOpenDocument(path.string());
  const std::vector<std::string> asked = f.prompts.texts();
  // This stops the test before asked[3] is read when there are fewer messages.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], ErrorAt(3, "Nonsupported attribute: Colour = 0."));
  EXPECT_EQ(asked[3], "... and 4,997 more lines could not be read.");
}

TEST(DocumentFormat, MisplacedTagKeepsWhatWasReadBefore) {
  Fixture f;
  CTavlinDoc doc(f.host);
  Read(doc,
       "!Tavlin version=\"1.0\"\r\n<Document>\r\n<Data>\r\n   DataPath = \"/x/a.ffh\"\r\n</Data>\r\n<Odd>\r\n"
       "<Page>\r\n<Panel>\r\n</Panel>\r\n</Page>\r\n</Document>\r\n");
  EXPECT_EQ(doc.Data.Data.size(), 1u);
  EXPECT_TRUE(doc.Page.Panels.empty());
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{ErrorAt(6, "Misplaced tag <Odd>.")});
  EXPECT_EQ(doc.InternalData, 0);
}

TEST(DocumentFormat, ItemBlocksReadWhatTheyHold) {
  Fixture f;
  CTavlinDoc doc(f.host);
  Read(doc,
       "!Tavlin version=\"1.0\"\r\n<Document>\r\n   LastMarkerName = M\\n7\r\n<Apply>\r\n   Type = 1\r\n   Odd = 2\r\n "
       "  X = \"a\"\r\n   Y = b\r\n"
       "   Z = c\r\n</Apply>\r\n<Program>\r\nx = 1;\r\ny = 2;\r\nz = 3\r\n</Program>\r\n<Field>\r\n   Name = "
       "\"2:F\"\r\n   Units = nT\r\n</Field>\r\n</Document>\r\n");
  ASSERT_EQ(doc.ApplyItems.size(), 1u);
  EXPECT_EQ(doc.ApplyItems[0]->Type, 1);
  EXPECT_EQ(doc.ApplyItems[0]->X + doc.ApplyItems[0]->Y + doc.ApplyItems[0]->Z, "abc");
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{ErrorAt(6, "Nonsupported attribute: Odd = 2.")});
  // The file holds a backslash and the letter n, which the reader turns into a real line feed.
  EXPECT_EQ(doc.Page.LastMarkerName, "M\n7");
  ASSERT_EQ(doc.ProgramItems.size(), 1u);
  // Program lines are joined with a plain line feed. The carriage returns of the file are dropped,
  // and none follows the last line.
  EXPECT_EQ(doc.ProgramItems[0]->Program, "x = 1;\ny = 2;\nz = 3");
  ASSERT_EQ(doc.FieldItems.size(), 1u);
  EXPECT_EQ(doc.FieldItems[0]->Name, "2:F");
  EXPECT_EQ(doc.FieldItems[0]->Units, "nT");
}

TEST(DocumentFormat, ThemeChangesOnlyThePageStyle) {
  Fixture f;
  CTavlinDoc source(f.host);
  FillSample(source);
  source.Page.Options.TitleString = "Themed";
  source.Page.Panels[0]->Background = 0x123456;
  const std::string theme = Write(source, true);

  // The target is given its own data set, program and rotation, which must all survive. The theme
  // is read into a third document, so only CopyStyleFrom touches the target.
  CTavlinDoc target(f.host);
  target.AppendDataSet("/x/y.ffh");
  target.AddProgramItem("a = 1");
  target.Rotation[0] = 7;
  target.Page.AddPanel()->Background = 0xFFFFFF;
  CTavlinDoc reader(f.host);
  Read(reader, theme, true);
  target.CopyStyleFrom(&reader);
  EXPECT_EQ(target.Page.Panels[0]->Background, 0x123456u);
  EXPECT_EQ(target.Data.Data.size(), 1u);
  EXPECT_EQ(target.ProgramItems.size(), 1u);
  // The source's first rotation value is 0.5, so a 7 here shows that the target kept its own.
  EXPECT_EQ(target.Rotation[0], 7);
  EXPECT_TRUE(f.prompts.asked().empty());
}

TEST(DocumentFormat, TagTextIsToldByItsFirstLine) {
  EXPECT_TRUE(CTavlinDoc::IsTagText("!Tavlin version=\"1.0\"\r\n<Document>"));
  EXPECT_TRUE(CTavlinDoc::IsTagText("<Document>\r\n"));
  // Older binary documents whose first string is 33 ('!') or 60 ('<') bytes long.
  EXPECT_FALSE(CTavlinDoc::IsTagText(std::string("!C:\\data\\flatfiles\\day_2008_076.ffh") + '\x01' + "\n"));
  // The zero byte is appended separately because a string built from a literal would end at it.
  EXPECT_FALSE(CTavlinDoc::IsTagText(std::string("<version 3.06 and a long text of sixty bytes....") + '\0'));
  // An empty text has no first line to go by and does not count as tag text.
  EXPECT_FALSE(CTavlinDoc::IsTagText(""));
}

}  // namespace
}  // namespace tavlin
