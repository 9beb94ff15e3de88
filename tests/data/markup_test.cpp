/*
 * Checks the tagged text format in both directions: CMarkup formats attribute lines and parses
 * them back, CTokenList maps keywords to slot numbers, and ReadBlock drives callbacks with those
 * numbers while it reports errors through the prompter. Below that, CArchive delivers the lines,
 * from memory or from a file, and says whether the last one was cut. ReadNextLine builds on this
 * to tell tags, text and the end of the file apart, so a change in how lines are read shows up in
 * the block tests too.
 */
#include "data/markup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

TEST(CMarkup, FormatsTagsAttributesAndTheHeaderByteForByte) {
  const CMarkup markup("Data");
  EXPECT_EQ(markup.FormatStartTag(), "<Data>\r\n");
  EXPECT_EQ(markup.FormatEndTag(), "</Data>\r\n");
  EXPECT_EQ(markup.FormatAttribute("Title", "one\ntwo\rthree"), "   Title = one\\ntwo\\rthree\r\n");
  // Outer blanks would be trimmed on reading; quotes, which reading removes, keep them.
  EXPECT_EQ(markup.FormatAttribute("Units", " nT "), "   Units = \" nT \"\r\n");
  std::string back;
  ASSERT_TRUE(CMarkup::GetValue("Units = \" nT \"", back, true));
  EXPECT_EQ(back, " nT ");
  // Attribute lines are indented by three blanks and end in CR LF; the version has a second blank
  // before its number, which the exact comparison also fixes.
  EXPECT_EQ(markup.FormatInt("Span", -3), "   Span = -3\r\n");
  EXPECT_EQ(markup.FormatVersion("Version", kTagFormatVersion), "   Version =  4.09\r\n");
  EXPECT_EQ(markup.FormatColor("Color", MakeRGB(0, 0, 255)), "   Color = 0000FF\r\n");
  EXPECT_EQ(markup.FormatColor("Color", MakeRGB(0x12, 0xAB, 0x0C)), "   Color = 12AB0C\r\n");
  // The four numbers are written as top, left, bottom, right, not in the order of the initializer:
  // top 1 comes first, then left 2.
  EXPECT_EQ(markup.FormatRect("Bounds", Rect{.left = 2, .top = 1, .right = 4, .bottom = 3}),
            "   Bounds = [1, 2, 3, 4]\r\n");
  EXPECT_EQ(CMarkup::WriteHeader("Tavlin", "1.0"), "!Tavlin version=\"1.0\"\r\n");
}

// Texts from Python's repr(), which is also the shortest round-tripping form wherever the
// two agree on fixed versus exponent notation.
TEST(CMarkup, WritesDoublesAsTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{0.0, "0"}, Case{1.25, "1.25"}, Case{0.577, "0.577"}, Case{1.0, "1"}, Case{20.0, "20"},
        Case{12345.678, "12345.678"}, Case{1e-05, "1e-05"}, Case{1e99, "1e+99"}, Case{1.0 / 3.0, "0.3333333333333333"},
        Case{758979930.234, "758979930.234"}, Case{-2.5, "-2.5"}, Case{0.1 + 0.2, "0.30000000000000004"}}) {
    EXPECT_EQ(CMarkup("X").FormatDouble("Key", c.value), std::string("   Key = ") + c.text + "\r\n");
  }
  // The limits of the type: the smallest subnormal, the smallest normal and the largest finite
  // double, then negative zero. The literal 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so the value tested is already its rounded neighbour.
  for (double value : {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0, 9007199254740993.0, 0.1,
                       123456789012345680.0, std::nextafter(1.0, 2.0)}) {
    double back = 0;
    ASSERT_TRUE(CMarkup::GetDoubleValue(CMarkup("X").FormatDouble("Key", value), back));
    // Compares bits because -0.0 == 0.0 is true, so a lost sign would pass an ordinary comparison.
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << value;
  }
}

TEST(CMarkup, ReadsKeysAndValuesOfAttributeLines) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;  // null: the line has no '='
    bool unescape;
  };
  // The first '=' separates key from value, so "a=b" stays whole, and quotes are dropped wherever
  // they stand. DataPath is read without unescaping, since the "\n" in "C:\new" would otherwise
  // become a line break. A byte B5 that is not valid UTF-8 is converted, while the pair C2 B5 is
  // left as it is.
  const Case cases[] = {
      {"Title = a=b", "Title", "a=b", true},
      {"  Label   =   \"quoted\" word", "Label", "quoted word", true},
      {"Text = one\\ntwo\\rthree", "Text", "one\ntwo\rthree", true},
      {"DataPath = C:\\new\\data\\x.ffh", "DataPath", "C:\\new\\data\\x.ffh", false},
      {"Empty =", "Empty", "", true},
      {"Units = \xB5T", "Units", "\xC2\xB5T", true},  // Windows-1252 from older files
      {"Units = \xC2\xB5T", "Units", "\xC2\xB5T", true},
      {"no equals sign", "", nullptr, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMarkup::GetKey(c.line), c.key) << c.line;
    // A line without '=' has to leave the output as it was, which the preset text makes visible.
    std::string value = "unchanged";
    EXPECT_EQ(CMarkup::GetValue(c.line, value, c.unescape), c.value != nullptr) << c.line;
    EXPECT_EQ(value, c.value != nullptr ? c.value : "unchanged") << c.line;
  }
}

TEST(CMarkup, MarkupCodesSurviveASaveAsTheSameCodes) {
  struct Case {
    const char* label;
    const char* written;
    const char* read;
  };
  // In the file a lower-case \n stands for a real line break, so the label's own \n and \r codes
  // are written in upper case and come back that way. Backslashes are taken in pairs from the
  // left: in a\\\nb the first two form a literal backslash, and the third begins the code that
  // becomes \N.
  const Case cases[] = {
      // \n and \r codes, then a real line break.
      {"B\\nfield\\r\\n(nT)\nsecond", "B\\Nfield\\R\\N(nT)\\nsecond", "B\\Nfield\\R\\N(nT)\nsecond"},
      // A literal backslash (a backslash pair) followed by the letters n and r stays so.
      {"C:\\\\new\\\\r", "C:\\\\new\\\\r", "C:\\\\new\\\\r"},
      // A literal backslash, then the new-line code.
      {"a\\\\\\nb", "a\\\\\\Nb", "a\\\\\\Nb"},
      {"end\\", "end\\", "end\\"},
  };
  const CMarkup markup("Panel");
  for (const Case& c : cases) {
    const std::string line = markup.FormatMarkupAttribute("Label", c.label);
    EXPECT_EQ(line, std::string("   Label = ") + c.written + "\r\n") << c.label;
    std::string back;
    // Drops the closing CR LF, which is the line end and not part of the value.
    ASSERT_TRUE(CMarkup::GetMarkupValue(std::string_view(line).substr(0, line.size() - 2), back));
    EXPECT_EQ(back, c.read) << c.label;
  }
  // Plain text keeps the older reading: every backslash-n is a line break.
  std::string plain;
  // GetValue does not pair backslashes: of the two before the n, the first stays and the second
  // forms a line break with it. GetMarkupValue would keep all three characters.
  ASSERT_TRUE(CMarkup::GetValue("Text = a\\\\nb", plain, true));
  EXPECT_EQ(plain, "a\\\nb");
}

// The integers themselves are read by parse_leading_int (tests/core/strutil).
TEST(CMarkup, ReadsIntegersAndDoublesAsAtoiAndAtofDo) {
  int64_t wide = 0;
  // Numbers out of range are clamped to the limit of the target type instead of wrapping: this one
  // to the smallest int64_t, 99999999999 to the largest int.
  ASSERT_TRUE(CMarkup::GetIntValue("Points =  -99999999999999999999", wide));
  EXPECT_EQ(wide, std::numeric_limits<int64_t>::min());
  int narrow = 0;
  ASSERT_TRUE(CMarkup::GetIntValue("Width = 99999999999", narrow));
  EXPECT_EQ(narrow, std::numeric_limits<int>::max());

  struct DoubleCase {
    const char* value;
    double expected;
  };
  // Parsing takes the longest numeric start and ignores the rest, so "1.5e3x" gives 1500, and text
  // with no such start gives 0. Too large a value becomes infinity with its sign, too small a one
  // 0.
  const double inf = std::numeric_limits<double>::infinity();
  for (const DoubleCase& c :
       {DoubleCase{"1.5e3x", 1500}, DoubleCase{" -2.5", -2.5}, DoubleCase{"+.5", 0.5}, DoubleCase{"abc", 0},
        DoubleCase{"", 0}, DoubleCase{"1e999", inf}, DoubleCase{"-1e999", -inf}, DoubleCase{"1e-999", 0},
        DoubleCase{"0x10", 16}, DoubleCase{"0x1p-2", 0.25}, DoubleCase{"inf", inf}, DoubleCase{"+-1", 0},
        DoubleCase{"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                   "000",
                   1e99}}) {
    EXPECT_EQ(ParseDoublePrefix(c.value), c.expected) << c.value;
  }
  // Stands outside the table because NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(ParseDoublePrefix("nan")));
}

TEST(CMarkup, ReadsRectanglesOnlyInBracketsWithFourNumbers) {
  struct Case {
    const char* line;
    bool valid;
  };
  for (const Case& c : {Case{"R = [1, 2, 3, 4]", true}, Case{"R = [ 1,2 ,3,4 ]", true}, Case{"R = [1, 2, 3]", false},
                        Case{"R = 1, 2, 3, 4", false}, Case{"R = [1, 2, 3, 4", false}, Case{"R", false}}) {
    // The nines show that a rejected line leaves the rectangle untouched, even when some of its
    // numbers could be read.
    Rect rect{9, 9, 9, 9};
    EXPECT_EQ(CMarkup::GetRectValue(c.line, rect), c.valid) << c.line;
    const Rect expected = c.valid ? Rect{.left = 2, .top = 1, .right = 4, .bottom = 3} : Rect{9, 9, 9, 9};
    EXPECT_EQ(rect, expected) << c.line;
  }
  COLORREF color = 0;
  ASSERT_TRUE(CMarkup::GetColorValue("Color = 0000ff", color));
  // The text is in red, green, blue order, but a COLORREF keeps blue in its highest byte, so
  // 0000ff reads as 0xFF0000. Hex digits are accepted in either case.
  EXPECT_EQ(color, 0xFF0000u);
  ASSERT_TRUE(CMarkup::GetColorValue("Color = 12AB0C", color));
  EXPECT_EQ(color, MakeRGB(0x12, 0xAB, 0x0C));
}

TEST(CTokenList, GrowsWithUnsetSlotsAndLooksUpWithoutRegardToCase) {
  CTokenList list;
  EXPECT_EQ(list.SetAt(0, "Data"), 1);
  // Setting slot 3 makes the list four long and leaves slots 1 and 2 unset; these read as empty,
  // just like positions outside the list.
  EXPECT_EQ(list.SetAt(3, "DataList"), 4);
  EXPECT_EQ(list.GetAt(1), "");
  EXPECT_EQ(list.GetAt(-1), "");
  EXPECT_EQ(list.GetAt(4), "");
  EXPECT_EQ(CMarkup::FindKeyword("datalist", list), 3);
  EXPECT_EQ(CMarkup::FindKeyword("DATA", list), 0);
  EXPECT_EQ(CMarkup::FindKeyword("", list), 1);  // an unset slot matches an empty key
  // Keywords match as a whole: "Dataset" is not found although it begins with "Data".
  EXPECT_EQ(CMarkup::FindKeyword("Dataset", list), -1);
}

TEST(CMarkup, ReadNextLineSkipsBlankLinesAndClassifiesTagsAndText) {
  const std::string text = "\r\n  <Data>  \n\n\t DataPath = x \r\nlast\r\n</Data>";
  DataServices services;
  CArchive ar = CArchive::ForLoading(text, services);
  std::string line;
  EXPECT_EQ(CMarkup::ReadNextLine(ar, line), kTagLine);
  EXPECT_EQ(line, "Data");
  EXPECT_EQ(CMarkup::ReadNextLine(ar, line), kTextLine);
  EXPECT_EQ(line, "DataPath = x");
  EXPECT_EQ(CMarkup::ReadNextLine(ar, line), kTextLine);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(CMarkup::ReadNextLine(ar, line), kTagLine);  // a whole tag needs no line end
  EXPECT_EQ(line, "/Data");
  EXPECT_EQ(CMarkup::ReadNextLine(ar, line), kEndOfFile);
}

// A last line without its line end is where a file cut short ends. Unless it is a whole tag
// it may have lost characters ("Size = 42" cut to "Size = 4"), so it reads as the end of
// the file; a line that lost only the LF after its CR is whole.
TEST(CMarkup, ReadNextLineTakesACutLastLineForTheEndOfTheFile) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;  // what is read before the end of the file, tags as "<...>"
  };
  const Case cases[] = {
      {"Size = 4\nSize = 42", {"Size = 4"}},
      {"Size = 4\n</Sam", {"Size = 4"}},
      {"Size = 4\n  </Sample>  ", {"Size = 4", "</Sample>"}},
      {"Size = 42\r", {"Size = 42"}},
  };
  for (const Case& c : cases) {
    DataServices services;
    CArchive ar = CArchive::ForLoading(c.text, services);
    std::vector<std::string> lines;
    std::string line;
    // ReadNextLine returns a tag without its brackets, so they are put back here to keep a tag
    // distinct from a text line with the same words.
    for (LineKind kind; (kind = CMarkup::ReadNextLine(ar, line)) != kEndOfFile;) {
      lines.push_back(kind == kTagLine ? "<" + line + ">" : line);
    }
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// A small block with the keys Name and Size that accepts nested "Item" blocks.
struct Sample {
  std::string name;
  int size = 0;
  int items = 0;
  void Read(CArchive& ar) {
    // The block's own start and end tags take slots 0 and 1, and nested tags follow. The lists are
    // static, so they are built once and shared by later reads.
    static const CTokenList tags = MakeTokenList({"Sample", "/Sample", "Item"});
    // The unset slot 1 matches an empty key, so lines such as "= 5" find a slot here and still
    // have to be reported as nonsupported.
    static const CTokenList keys = MakeTokenList({"Name", "", "Size"});
    CMarkup("Sample").ReadBlock(
        ar, tags, keys,
        [this](int key, std::string_view line) {
          return key == 0 ? CMarkup::GetValue(line, name, true) : CMarkup::GetIntValue(line, size);
        },
        [&](int) {
          ++items;
          // The nested block must be read through its end tag before the callback returns, because
          // both readers share the archive; the outer block then goes on with the line after
          // </Item>. With no keys of its own, Item has each attribute line reported.
          CMarkup("Item").ReadBlock(ar, MakeTokenList({"Item", "/Item"}), CTokenList(),
                                    [](int, std::string_view) { return false; });
          return true;
        });
  }
};

TEST(CMarkup, BlockReaderReportsEachErrorWithTheLineCounterAndGoesOnAsTheFormatSays) {
  struct Case {
    const char* text;
    std::vector<std::string> messages;
    std::string name;
    int size;
    int items;
  };
  const auto frame = [](int line, const std::string& message) {
    return "Error in document file at line " + std::to_string(line) + ".\n" + message + "\nIncomplete read!";
  };
  // The line counter skips blank lines: after the start tag at 1, Name is 2 and Colour is 3
  // despite the blank line between them. A nonsupported attribute costs just its own line, so Size
  // is still read, whereas a misplaced or repeated start tag ends the block and Size stays 0.
  const Case cases[] = {
      {"name = A\nsize = 4\n<item>\n</item>\n</Sample>\n", {}, "A", 4, 1},
      {"Name = A\n\nColour = red\nSize = 4\n</Sample>\n",
       {frame(3, "Nonsupported attribute: Colour = red.")},
       "A",
       4,
       0},
      {"= 5\nNo equals\nSize = 2\n</Sample>\n",
       {frame(2, "Nonsupported attribute: = 5."), frame(3, "Nonsupported attribute: No equals.")},
       "",
       2,
       0},
      {"Name = A\n<Other>\nSize = 4\n</Sample>\n", {frame(3, "Misplaced tag <Other>.")}, "A", 0, 0},
      {"Name = A\n<sample>\nSize = 4\n", {frame(3, "Extra <Sample> tag.")}, "A", 0, 0},
      {"Name = A\nSize = 4\n", {}, "A", 4, 0},  // the file ends inside the block: no message
      {"Name = A\nSize = 4", {}, "A", 0, 0},    // ... and its last line, cut short, is no value
      {"<Item>\nx = 1\n</Item>\nSize = 1\n</Sample>", {frame(3, "Nonsupported attribute: x = 1.")}, "", 1, 1},
  };
  for (const Case& c : cases) {
    ScriptedPrompter prompts;
    COptions options;
    DataServices services(prompts, options);
    CArchive ar = CArchive::ForLoading(c.text, services);
    ar.DocumentLineCounter = 1;  // the start tag was line 1
    Sample sample;
    sample.Read(ar);
    EXPECT_EQ(prompts.texts(), c.messages) << c.text;
    EXPECT_EQ(sample.name, c.name) << c.text;
    EXPECT_EQ(sample.size, c.size) << c.text;
    EXPECT_EQ(sample.items, c.items) << c.text;
  }
}

TEST(CMarkup, BlocksThatAskForItReportTheEndOfTheFileInsideThem) {
  for (bool report : {false, true}) {
    ScriptedPrompter prompts;
    COptions options;
    DataServices services(prompts, options);
    CArchive ar = CArchive::ForLoading("Name = A\n\nName = B\n", services);
    ar.DocumentLineCounter = 4;
    CMarkup markup("Program");
    // Has to be set before ReadBlock runs, since the message is given while the block is being
    // read.
    if (report) markup.ReportEndOfFile();
    markup.ReadBlock(ar, MakeTokenList({"Program", "/Program"}), MakeTokenList({"Name"}),
                     [](int, std::string_view) { return true; });
    // From 4, the two Name lines make 5 and 6, the blank line is not counted, and the read that
    // meets the end makes 7.
    const std::vector<std::string> expected{
        "Error in document file at line 7.\nEnd of file reached, before end tag encountered.\nIncomplete read!"};
    EXPECT_EQ(prompts.texts(), report ? expected : std::vector<std::string>{});
    // Either way the archive knows, for the document's one message about it.
    EXPECT_EQ(ar.Missing.endedInside, std::vector<std::string>{"Program"});
    EXPECT_EQ(ar.Missing.endReported, report);
  }
}

TEST(CArchive, ReadsTheSameLinesFromAFileAsFromMemoryAcrossItsBufferBoundaries) {
  std::string text = "first\r\n\nthird\n";
  text += std::string(3 << 20, 'x') + "\r\n";  // a line longer than the read buffer
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "no line end";
  test::TempDir dir;
  test::WriteFileBytes(dir / "lines.txt", text);
  DataServices services;
  CArchive memory = CArchive::ForLoading(text, services);
  std::string error;
  auto file = CArchive::OpenForLoading(dir / "lines.txt", services, &error);
  ASSERT_NE(file, nullptr) << error;
  // BytesLeft covers the whole file before the first read, whatever part of it the buffer holds.
  EXPECT_EQ(file->BytesLeft(), static_cast<int64_t>(text.size()));
  std::string a, b;
  int lines = 0;
  while (memory.ReadString(a)) {
    ASSERT_TRUE(file->ReadString(b)) << lines;
    ASSERT_EQ(a, b) << lines;
    ASSERT_EQ(memory.LineWasCut(), a == "no line end") << lines;
    ASSERT_EQ(file->LineWasCut(), memory.LineWasCut()) << lines;
    ++lines;
  }
  EXPECT_FALSE(file->ReadString(b));
  // The 4 are "first", the empty line, "third" and the 3 MiB line, and the 1 is the last line
  // without an end. ReadString delivers blank lines, unlike ReadNextLine.
  EXPECT_EQ(lines, 4 + 200000 + 1);
  // The read that ended the loop failed, and it must leave the previous text in place.
  EXPECT_EQ(a, "no line end");
  EXPECT_EQ(file->BytesLeft(), 0);

  EXPECT_EQ(CArchive::OpenForLoading(dir / "missing.txt", services, &error), nullptr);
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

TEST(CArchive, WritesToAFileWhatItWouldWriteToMemory) {
  test::TempDir dir;
  DataServices services;
  std::string memory;
  CArchive inMemory = CArchive::ForStoring(memory, services);
  std::string error;
  {
    auto file = CArchive::OpenForStoring(dir / "out.txt", services, &error);
    ASSERT_NE(file, nullptr) << error;
    // The lines come to about 4 MB, so the file is written in a long run of small pieces, and a
    // piece lost or repeated on the way would show in the comparison.
    for (int i = 0; i < 300000; ++i) {
      const std::string line = "value " + std::to_string(i) + "\r\n";
      file->WriteString(line);
      inMemory.WriteString(line);
    }
    // Flush is where a failed write is reported, so it is checked before the archive goes out of
    // scope and the file is read back.
    ASSERT_TRUE(file->Flush(&error)) << error;
  }
  EXPECT_EQ(test::ReadFileBytes(dir / "out.txt"), memory);
}

}  // namespace
}  // namespace tavlin
