/*
 * Checks the byte format CRVNStream writes and reads, and how its columns store and convert
 * values. Small helpers build stream bytes by hand, so a reader can be given input that the writer
 * would not produce. Other tests write a stream to a file in a temporary folder and read it back
 * through a second stream. Tests of value rules need no file: they add columns, call WriteHeader
 * to create the record, then set and get values in memory. That order matters throughout, because
 * a column can hold a value only once a record has been made with it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "dataflow/rvn_stream.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::TempDir;

// Two lower-case digits per byte, high half first, so byte 0x1f gives "1f". The loop variable is
// unsigned because a negative char would index before the start of `digits`.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Least significant byte first, whatever the machine's own order: 16 becomes the bytes 10 00 00 00
// in hex.
std::string U32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The length in front counts the closing NUL as well: "END" is sent as the number 4, the three
// letters and a zero byte.
std::string Line(std::string_view text) {
  return U32(static_cast<uint32_t>(text.size() + 1)) + std::string(text) + '\0';
}

std::string Lines(std::initializer_list<std::string_view> texts) {
  std::string bytes;
  for (std::string_view text : texts) bytes += Line(text);
  return bytes;
}

// A stream reading `bytes` from a file.
struct ReadingStream {
  // The bytes must be on disk before ParseArguments, which opens the path. The file name is fixed,
  // so a second ReadingStream in the same folder replaces the first one's file.
  ReadingStream(const TempDir& dir, const std::string& bytes) {
    test::WriteFileBytes(dir / "in.rvn", bytes);
    stream.ParseArguments("_DATAIN=" + (dir / "in.rvn").string());
  }
  CRVNStream stream;
};

// AddColumn returns the number of columns after the addition, so the results count from 1, while
// the indexes taken by SetValue and SetMissing count from 0.
void AddOneColumnOfEachType(CRVNStream& stream) {
  EXPECT_EQ(stream.AddColumn("NAME", "Station", "", "ALPHANUMERIC", 5, 0), 1);
  EXPECT_EQ(stream.AddColumn("BX", "Field X", "nT", "DOUBLE", 8, 0), 2);
  EXPECT_EQ(stream.AddColumn("R", "Ratio", "", "REAL", 4, 0), 3);
  EXPECT_EQ(stream.AddColumn("N", "Count", "#", "INTEGER", 4, 0), 4);
  EXPECT_EQ(stream.AddColumn("T", "Time", "s", "TIME", 8, 1), 5);
}

// Writes one record with every column filled and one with only T set, then returns the whole file.
// The golden bytes depend on each name, width and value here, so a change to any of them also
// changes golden_stream.hex.
std::string WriteGoldenStream(const TempDir& dir) {
  const std::string path = (dir / "out.rvn").string();
  CRVNStream stream;
  stream.ParseArguments("_DATAIN=-1 _DATAOUT=" + path + " _MSGLOG=-1");
  stream.AddBluePrintLine("Tavlin");
  AddOneColumnOfEachType(stream);
  EXPECT_TRUE(stream.WriteHeader());
  EXPECT_TRUE(stream.SetText("NAME", "abc"));
  EXPECT_TRUE(stream.SetValue("BX", 1.5));
  EXPECT_TRUE(stream.SetValue("R", 2.25));
  EXPECT_TRUE(stream.SetValue("N", -7));
  EXPECT_TRUE(stream.SetValue("T", 1e9));
  EXPECT_TRUE(stream.WriteRecord());
  for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(stream.SetMissing(k));
  EXPECT_TRUE(stream.SetValue(size_t{4}, -0.125));
  EXPECT_TRUE(stream.WriteRecord());
  EXPECT_EQ(stream.record_count(), 2);
  // Must come before the file is read back: a stream without its end mark counts as failed, not as
  // ended.
  EXPECT_TRUE(stream.EndData());
  return test::ReadFileBytes(path);
}

TEST(StreamProtocol, WritesTheGoldenBytesOfEveryColumnType) {
  TempDir dir;
  // The expected bytes are stored as hex text. Newlines at the end of that file are dropped, since
  // Hex() produces none.
  std::string expected = test::ReadFileBytes(test::SourcePath("tests/dataflow/golden_stream.hex"));
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(Hex(WriteGoldenStream(dir)), expected);
}

TEST(StreamProtocol, ReadsBackWhatItWrote) {
  TempDir dir;
  ReadingStream in(dir, WriteGoldenStream(dir));
  CRVNStream& s = in.stream;
  ASSERT_TRUE(s.ReadHeader()) << s.error();
  EXPECT_EQ(s.blue_print(), std::vector<std::string>{"Tavlin"});
  ASSERT_EQ(s.columns().size(), 5u);
  // Columns lie back to back, each starting where the previous one ends: 0, 0+8=8, 8+8=16,
  // 16+4=20, 20+4=24. The last is 8 wide, which gives the record length of 32. NAME asked for 5
  // characters but takes 8 bytes.
  const size_t starts[] = {0, 8, 16, 20, 24};
  const int widths[] = {8, 8, 4, 4, 8};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(s.columns()[k].start_byte, starts[k]);
    EXPECT_EQ(s.columns()[k].width, widths[k]);
  }
  EXPECT_EQ(s.columns()[1].units, "nT");
  EXPECT_EQ(s.columns()[3].description, "Count");
  EXPECT_EQ(s.columns()[4].sort_order, 1);
  EXPECT_EQ(s.input_record_length(), 32u);

  ASSERT_EQ(s.ReadRecord(), CRVNStream::ReadResult::kRecord);
  EXPECT_EQ(s.GetText("NAME"), "abc");
  EXPECT_EQ(s.GetValue("BX"), 1.5);
  EXPECT_EQ(s.GetValue("R"), 2.25);
  EXPECT_EQ(s.GetValue("N"), -7);
  EXPECT_EQ(s.GetValue("T"), 1e9);
  EXPECT_EQ(s.GetText("N"), "-7");
  EXPECT_EQ(s.GetText("BX"), "1.500000");
  for (const char* name : {"NAME", "BX", "R", "N", "T"}) EXPECT_FALSE(s.IsMissing(name)) << name;
  // An unknown name reads as missing rather than as an error.
  EXPECT_TRUE(s.IsMissing("NOSUCH"));

  ASSERT_EQ(s.ReadRecord(), CRVNStream::ReadResult::kRecord);
  for (const char* name : {"NAME", "BX", "R", "N"}) EXPECT_TRUE(s.IsMissing(name)) << name;
  EXPECT_EQ(s.GetValue("T"), -0.125);
  EXPECT_EQ(s.ReadRecord(), CRVNStream::ReadResult::kEnd);
  // Reaching the end mark also gives up the input handle.
  EXPECT_EQ(s.input_handle(), -1);
}

TEST(StreamProtocol, TypeNamesAreUniquePrefixesAndWidthsFollowTheType) {
  const struct {
    const char* name;
    RVNColumnType type;
  } names[] = {{"R", RVNColumnType::kReal},    {"int", RVNColumnType::kInteger},    {"D", RVNColumnType::kDouble},
               {"TIME", RVNColumnType::kTime}, {"a", RVNColumnType::kAlphanumeric}, {"", RVNColumnType::kUnset},
               {"X", RVNColumnType::kUnset},   {"DOUBLES", RVNColumnType::kUnset}};
  // Case does not matter, and a name may be shortened but not lengthened: "D" is DOUBLE, "DOUBLES"
  // is nothing. The empty name would begin every type, so it selects none.
  for (const auto& c : names) EXPECT_EQ(RVNTypeFromName(c.name), c.type) << c.name;
  // Text needs one byte for the NUL and is rounded up to a multiple of 4: 8+1=9 becomes 12, 5+1=6
  // becomes 8. The width asked for is ignored for REAL, which stays at 4.
  EXPECT_EQ(RVNColumnWidth(RVNColumnType::kAlphanumeric, 8), 12);
  EXPECT_EQ(RVNColumnWidth(RVNColumnType::kAlphanumeric, 5), 8);
  EXPECT_EQ(RVNColumnWidth(RVNColumnType::kReal, 99), 4);

  CRVNStream stream;
  EXPECT_EQ(stream.AddColumn("A", "", "", "ALPHA", 8, 0), 1);
  EXPECT_EQ(stream.AddColumn("B", "", "", "DOUBLE", 8, 0), 2);
  // A refused type returns -1 and leaves the column list as it was, so the count below is still 2.
  EXPECT_EQ(stream.AddColumn("C", "", "", "WORD", 8, 0), -1);
  ASSERT_EQ(stream.columns().size(), 2u);
  EXPECT_EQ(stream.columns()[1].start_byte, 12u);
}

TEST(StreamProtocol, IntegerMissingThreshold) {
  CRVNStream stream;
  stream.AddColumn("N", "", "", "INTEGER", 4, 0);
  // No output is set, yet the call is needed: it makes the record that the values go into.
  stream.WriteHeader();
  // Integers have no separate missing flag to test here: 2147483000 itself already reads as
  // missing, and the number just below it is still a value.
  stream.SetValue(size_t{0}, 2147483000);
  EXPECT_TRUE(stream.IsMissing(size_t{0}));
  stream.SetValue(size_t{0}, 2147482999);
  EXPECT_FALSE(stream.IsMissing(size_t{0}));
  stream.SetValue(size_t{0}, 1e300);  // saturates instead of overflowing
  EXPECT_EQ(stream.GetValue(size_t{0}), 2147483647);
}

TEST(StreamProtocol, ConversionsBetweenTextAndNumbers) {
  CRVNStream stream;
  stream.AddColumn("S", "", "", "ALPHANUMERIC", 7, 0);  // 8 bytes: 7 characters and the NUL
  stream.AddColumn("D", "", "", "DOUBLE", 8, 0);
  stream.AddColumn("I", "", "", "INTEGER", 4, 0);
  stream.WriteHeader();
  stream.SetValue("S", 3.25);
  EXPECT_EQ(stream.GetText("S"), "3.25000");
  EXPECT_EQ(stream.GetValue("S"), 3.25);
  // Leading blanks are skipped and reading stops at the first character that is not part of the
  // number, so "xyz" is ignored and -2.5e3 remains.
  stream.SetText("D", "  -2.5e3xyz");
  EXPECT_EQ(stream.GetValue("D"), -2500);
  // The fraction is cut off, not rounded: 42.9 gives 42.
  stream.SetText("I", "42.9");
  EXPECT_EQ(stream.GetValue("I"), 42);
  // Text that is too long is cut to the 7 characters that fit before the NUL, here including the
  // blank after "much".
  stream.SetText("S", "a much longer text");
  EXPECT_EQ(stream.GetText("S"), "a much ");
}

TEST(StreamProtocol, PassiveModeSendsHeaderButNoRecords) {
  TempDir dir;
  const std::string path = (dir / "out.rvn").string();
  {
    CRVNStream stream;
    stream.ParseArguments("_DATAOUT=" + path + " _RUN_MODE=PASSIVE");
    EXPECT_EQ(stream.run_mode(), kRunPassive);
    stream.AddColumn("BX", "", "", "DOUBLE", 8, 0);
    ASSERT_TRUE(stream.WriteHeader());
    // Reports success although nothing is sent, so a caller's record loop runs unchanged in
    // passive mode.
    EXPECT_TRUE(stream.WriteRecord());
  }
  // EndData was not called, yet the reader below gets kEnd and not kFailed: the end mark is in the
  // file once the writing stream has been destroyed.
  ReadingStream in(dir, test::ReadFileBytes(path));
  ASSERT_TRUE(in.stream.ReadHeader());
  EXPECT_EQ(in.stream.columns().size(), 1u);
  EXPECT_EQ(in.stream.ReadRecord(), CRVNStream::ReadResult::kEnd);
}

TEST(StreamProtocol, HeaderWithoutColumnsSendsNoRecords) {
  CRVNStream stream;
  ASSERT_TRUE(stream.WriteHeader());
  EXPECT_EQ(stream.output_record_length(), 0u);
  // Unlike passive mode, a record without columns is refused.
  EXPECT_FALSE(stream.WriteRecord());
}

TEST(StreamProtocol, RecordsBeforeTheHeaderFail) {
  CRVNStream stream;
  stream.AddColumn("BX", "", "", "DOUBLE", 8, 0);
  EXPECT_FALSE(stream.WriteRecord());
  EXPECT_FALSE(stream.SetValue("BX", 1.0));  // no record to hold it yet
  EXPECT_TRUE(stream.WriteHeader());
  // BY joins the column list but has no room in the record already made, so it cannot be set and
  // reads as missing, while BX keeps working.
  stream.AddColumn("BY", "", "", "DOUBLE", 8, 0);
  EXPECT_FALSE(stream.SetText("BY", "2"));  // added after the record was made
  EXPECT_TRUE(stream.IsMissing("BY"));
  EXPECT_TRUE(stream.SetValue("BX", 1.0));
}

TEST(StreamProtocol, DroppedColumnIsNeitherAnnouncedNorSent) {
  TempDir dir;
  const std::string path = (dir / "out.rvn").string();
  {
    CRVNStream stream;
    stream.ParseArguments("_DATAOUT=" + path);
    stream.AddColumn("A", "", "", "DOUBLE", 8, 0);
    stream.AddColumn("B", "", "", "INTEGER", 4, 0);
    stream.AddColumn("C", "", "", "DOUBLE", 8, 0);
    stream.SetInOutput(1, false);
    ASSERT_TRUE(stream.WriteHeader());
    // Only A and C count: 8+8=16, without the 4 bytes of B.
    EXPECT_EQ(stream.output_record_length(), 16u);
    stream.SetValue("A", 1);
    // B is set all the same, to show that its value does not reach the reader.
    stream.SetValue("B", 2);
    stream.SetValue("C", 3);
    ASSERT_TRUE(stream.WriteRecord());
  }
  ReadingStream in(dir, test::ReadFileBytes(path));
  ASSERT_TRUE(in.stream.ReadHeader());
  ASSERT_EQ(in.stream.columns().size(), 2u);
  ASSERT_EQ(in.stream.ReadRecord(), CRVNStream::ReadResult::kRecord);
  EXPECT_EQ(in.stream.GetValue("A"), 1);
  EXPECT_EQ(in.stream.GetValue("C"), 3);
  EXPECT_TRUE(in.stream.IsMissing("B"));
}

TEST(StreamProtocol, DerivedColumnsTakeTheirSourceOnReading) {
  TempDir dir;
  // The one record is 16 bytes: X as a double of 1.5, then S as text in 8 bytes. The explicit
  // lengths are needed because the literals contain zero bytes, at which a plain conversion would
  // stop.
  ReadingStream in(dir, Lines({"----End of Blue Print----", "COLUMN=X", "TYPE=DOUBLE", "WIDTH=8", "END_COLUMN=X",
                               "COLUMN=S", "TYPE=ALPHANUMERIC", "WIDTH=8", "END_COLUMN=S", "END"}) +
                            U32(16) + std::string("\0\0\0\0\0\0\xf8\x3f", 8) + std::string("2.5\0\0\0\0\0", 8) +
                            U32(0));
  CRVNStream& s = in.stream;
  ASSERT_TRUE(s.ReadHeader());
  // X is taken, so the new column becomes X1.
  s.AddColumn(s.UniqueColumnName("X"), "", "", "ALPHANUMERIC", 11, 0);
  s.AddColumn("Y", "", "", "DOUBLE", 8, 0);
  s.AddColumn("Z", "", "", "DOUBLE", 8, 0);
  ASSERT_TRUE(s.WriteHeader());
  EXPECT_EQ(s.columns()[2].name, "X1");
  // Indexes 0 and 1 are the columns read, 2 to 4 the added ones. ReadRecord fills each from its
  // source and converts on the way: the number 1.5 becomes text in X1, the text "2.5" a number in
  // Y. Z names a source that does not exist and stays missing without failing the read.
  s.SetSource(2, "X");
  s.SetSource(3, "S");
  s.SetSource(4, "GONE");
  ASSERT_EQ(s.ReadRecord(), CRVNStream::ReadResult::kRecord);
  EXPECT_EQ(s.GetText("X1"), "1.5");
  EXPECT_EQ(s.GetValue("Y"), 2.5);
  EXPECT_TRUE(s.IsMissing("Z"));
}

TEST(StreamProtocol, MalformedInputStopsTheRead) {
  const std::string header =
      Lines({"----End of Blue Print----", "COLUMN=X", "TYPE=DOUBLE", "WIDTH=8", "END_COLUMN=X", "END"});
  // `header_reads` tells where the fault must show: true if the header is sound and the first
  // ReadRecord fails, false if ReadHeader itself must refuse. Either way an error text must be
  // left.
  const struct {
    const char* what;
    std::string bytes;
    bool header_reads;
  } cases[] = {
      {"record shorter than its columns", header + U32(4) + "abcd" + U32(0), true},
      {"record longer than its columns", header + U32(12) + std::string(12, 'x') + U32(0), true},
      {"record cut short", header + U32(8) + "abc", true},
      {"no end mark", header, true},
      {"huge line length", U32(0xFFFFFFFFu) + "x", false},
      {"stream ends in the blue print", Line("Tavlin"), false},
      {"width that is not the type's",
       Lines({"----End of Blue Print----", "COLUMN=X", "TYPE=DOUBLE", "WIDTH=4", "END_COLUMN=X", "END"}), false},
      {"huge text width",
       Lines({"----End of Blue Print----", "COLUMN=X", "TYPE=ALPHA", "WIDTH=2000000000", "END_COLUMN=X", "END"}),
       false},
      {"group without type", Lines({"----End of Blue Print----", "COLUMN=X", "WIDTH=8", "END_COLUMN=X", "END"}), false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ReadingStream in(dir, c.bytes);
    ASSERT_EQ(in.stream.ReadHeader(), c.header_reads) << c.what;
    if (c.header_reads) {
      EXPECT_EQ(in.stream.ReadRecord(), CRVNStream::ReadResult::kFailed) << c.what;
    }
    EXPECT_FALSE(in.stream.error().empty()) << c.what;
  }
}

TEST(StreamProtocol, HeaderLinesAreTrimmedAndLongLinesRead) {
  TempDir dir;
  const std::string long_value(1023 - 4, 'v');
  ReadingStream in(dir, Lines({"one", "----End of Blue Print----", "  FREE = some value \t", "KEYONLY",
                               "LONG=" + long_value, "LONGER=" + long_value + "w", "END"}) +
                            U32(0));
  ASSERT_TRUE(in.stream.ReadHeader());
  const std::vector<std::string> expected = {"FREE=some value", "KEYONLY=", "LONG=" + long_value,
                                             "LONGER=" + long_value + "w"};
  // Output lines are put into the form NAME=value: blanks around both parts go, and a bare name
  // gains an equals sign. header_lines() keeps the bare name as it was read.
  EXPECT_EQ(in.stream.OutputHeaderLines(), expected);
  EXPECT_EQ(in.stream.header_lines()[1], "KEYONLY");
  EXPECT_EQ(in.stream.input_record_length(), 0u);
}

TEST(StreamProtocol, ParsesTheCommandLine) {
  ScriptedPrompter prompter;
  CRVNStream stream(&prompter);
  // Connection items may be shortened as long as they stay unique: _DATAI can only be _DATAIN, but
  // _D fits _DATAIN and _DATAOUT alike and so stays an ordinary argument. The result counts those
  // ordinary items, here 3. The quoted item keeps its quotes and its blank.
  const int others =
      stream.ParseArguments(R"(write_flatfile  OUTFILE="my file" _D=5 _DATAI=-1 _MSG=2 _FITTING_ID=3 _BP=7 _RUN=pass )"
                            R"(_DATAOUT=/no/such/folder/x)");
  EXPECT_EQ(others, 3);
  EXPECT_EQ(stream.arguments(), (std::vector<std::string>{"write_flatfile", "OUTFILE=\"my file\"", "_D=5"}));
  EXPECT_EQ(stream.input_handle(), -1);
  // An output that cannot be opened leaves the handle at -1 and is reported through the prompter;
  // the other items still take effect.
  EXPECT_EQ(stream.output_handle(), -1);
  EXPECT_EQ(stream.message_log(), 2);
  EXPECT_EQ(stream.fitting_id(), 3);
  EXPECT_EQ(stream.blue_print_line(), 7);
  EXPECT_EQ(stream.run_mode(), kRunPassive);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Failed to open: /no/such/folder/x"});

  const struct {
    const char* mode;
    int expected;
  } modes[] = {{"EDIT", 2}, {"a", 0}, {"x", -1}};
  // A fresh stream for each mode, so that no earlier setting can show through. Short and
  // lower-case names work here too, and an unknown mode gives -1.
  for (const auto& c : modes) {
    CRVNStream s;
    s.ParseArguments(std::string("_RUN_MODE=") + c.mode);
    EXPECT_EQ(s.run_mode(), c.expected) << c.mode;
  }
}

}  // namespace
}  // namespace tavlin
