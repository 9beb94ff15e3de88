#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/parallel_rounds.h"
#include "data/readers/text_source.h"
#include "platform/worker_rounds.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::FieldNames;
using test::Loaded;
using test::LoadingHarness;

std::filesystem::path Fixture(std::string_view name) { return test::SourcePath("tests/fixtures/loading") / name; }

TEST(SplitLine, RunsOfDelimitersBecomeLeadingBlanks) {
  struct Case {
    const char* line;
    const char* delimiters;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"a,,b", "\\s,", {"a", " b"}},
      {",a", "\\s,", {" a"}},
      {"", "\\s,", {}},
      {"a b\tc,d", "\\s\\t,", {"a", "b", "c", "d"}},
      {"a,b,,", ",", {"a", "b"}},
      {"  x  y", "\\s", {"  x", " y"}},
      {"1|2;3", "|", {"1", "2;3"}},
      {"a\\b", "\\\\", {"a", "b"}},  // a backslash before another character is itself a delimiter
  };
  for (const Case& c : cases) {
    std::vector<std::string> items{"left over"};
    EXPECT_EQ(CTavlinData::SplitLine(c.line, items, c.delimiters), static_cast<int>(c.items.size())) << c.line;
    EXPECT_EQ(items, c.items) << c.line;
  }
}

TEST(TextFileBuffer, HandsOutLinesAcrossBlocksWithoutLineEnds) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "lines.txt", "first line\r\nsecond\n\nlast without end");
  TextFileBuffer file(dir / "lines.txt", 5);  // blocks smaller than a line
  std::vector<std::string> lines;
  std::string_view line;
  while (file.NextLine(line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second", "", "last without end"}));
  EXPECT_EQ(CountTextLines(dir / "lines.txt"), 4);

  // The blocks start small and grow: every line of a file read through several sizes of
  // block, one of them longer than the first block, comes out whole and in order.
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 60'000; ++i) {
    expected.push_back(i == 5'000 ? std::string(100'000, 'x') : std::to_string(i) + ",line");
    text += expected.back() + "\n";
  }
  ASSERT_GT(text.size(), 8 * LineBlocks::kFirstBlockBytes);
  test::WriteFileBytes(dir / "growing.txt", text);
  TextFileBuffer growing(dir / "growing.txt");
  lines.clear();
  while (growing.NextLine(line)) lines.emplace_back(line);
  EXPECT_TRUE(lines == expected) << lines.size() << " lines";

  // A UTF-8 byte-order mark is not part of the first line, also after a rewind.
  test::WriteFileBytes(dir / "marked.csv", "\xEF\xBB\xBFTime,Bx\n");
  TextFileBuffer marked(dir / "marked.csv", 2);
  for (int pass = 0; pass < 2; ++pass, marked.Rewind()) {
    ASSERT_TRUE(marked.NextLine(line));
    EXPECT_EQ(line, "Time,Bx");
  }
  test::WriteFileBytes(dir / "short.txt", "\xEF\xBB");
  TextFileBuffer partMark(dir / "short.txt");  // not a whole mark: kept as text
  ASSERT_TRUE(partMark.NextLine(line));
  EXPECT_EQ(line, "\xEF\xBB");
  EXPECT_EQ(CountTextLines(dir / "missing.txt"), -1);
  EXPECT_EQ(CountTextLines(dir.path()), -1);
  EXPECT_EQ(CountTextLines("/dev/zero"), -1);  // would never end
  EXPECT_FALSE(TextFileBuffer("/dev/zero").IsOpen());
}

// The lines of a file, and at most how many can hold a record: a line that is empty or
// only "\r" holds none. The bound is loose only where the file was cut into pieces for the
// counting threads (and for the first line): 64 pieces at most here.
TEST(TextFileBuffer, CountsTheLinesThatCanHoldRecords) {
  struct Case {
    std::string text;
    int64_t lines, withContent;  // lines, and those with more than "\r"
  };
  const std::vector<Case> cases = {
      {"a\nb\n", 2, 2},
      {"a\n\n\nb", 4, 2},
      {"a\r\n\r\n\r\nb\r\n", 4, 2},
      {"x\n\n\na", 4, 2},
      {"a\n\rx\n", 2, 2},
      {"a\n\n\r\n\n", 4, 1},
      {"a\n\r\n", 2, 1},
      // Lines of blanks and tabs hold no record either.
      {"a\n \n\t\r\nb\n", 4, 2},
      {" \t \r\n", 1, 0},
      {"a \n  b\n", 2, 2},
      {std::string(70, ' ') + "\n" + std::string(130, ' ') + "x\n", 2, 1},  // across 64-byte blocks
  };
  test::TempDir dir;
  constexpr int64_t kCopies = 10000, kPieces = ParallelRounds::kPieces;
  for (const Case& c : cases) {
    std::string text;
    // Each copy ends its last line, so that the next starts a line of its own.
    for (int64_t k = 0; k < kCopies; ++k) text += c.text + (c.text.back() == '\n' ? "" : "\n");
    test::WriteFileBytes(dir / "c.txt", text);
    const TextLineCounts counts = CountTextLineKinds(dir / "c.txt");
    EXPECT_EQ(counts.lines, c.lines * kCopies) << testing::PrintToString(c.text);
    EXPECT_GE(counts.withContent, c.withContent * kCopies) << testing::PrintToString(c.text);
    EXPECT_LE(counts.withContent, c.withContent * kCopies + kPieces) << testing::PrintToString(c.text);
  }
}

// A file large enough to be counted on eight threads, of a record line and two empty ones
// over and over: however many processors count it, in pieces that may start at an empty
// line (taken as a line begun before, which may hold something), the counts are the same.
TEST(TextFileBuffer, CountsTheSameLinesForAnyNumberOfProcessors) {
  constexpr int64_t kCopies = int64_t{1} << 21;
  std::string text;
  for (int64_t k = 0; k < kCopies; ++k) text += "a\n\n\n";
  test::TempDir dir;
  test::WriteFileBytes(dir / "c.txt", text);
  TextLineCounts one;
  for (size_t processors = 1; processors <= 16; ++processors) {
    const AssumedProcessors assumed(processors);
    const TextLineCounts counts = CountTextLineKinds(dir / "c.txt");
    if (processors == 1) one = counts;
    EXPECT_EQ(counts.lines, 3 * kCopies) << processors << " processors";
    EXPECT_EQ(counts.withContent, one.withContent) << processors << " processors";
  }
  EXPECT_GE(one.withContent, kCopies);
}

// The values of the CRLF fixture, computed by make_fixtures.py with Python's float() and
// datetime.
TEST(ReadAsciiData, ReadsQuotedNamesCommentsFlagsAndCellsWithoutNumbers) {
  LoadingHarness h;
  h.options.FlagValues = "-999 12345";
  auto data = h.Open(Fixture("mag_crlf.csv"));
  data->AsciiFieldDelim = ",";
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"Time", "Bx", "By", "Bz"}));
  EXPECT_EQ(data->Fields[1]->Comment, "1.5");
  EXPECT_EQ(h.dialogs.delimiterCalls, 1);
  data->Fields[0]->Type = 0;
  data->Fields[0]->TimeFormat = 28;
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 4);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1104928205.25, 1104928205.5, 1104928206.0, 1104928207.0}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{1.5, kUndefinedValue, 0.001, 4.0}));
  EXPECT_EQ(Loaded(*data->Fields[2]), (std::vector<double>{-2.25, kUndefinedValue, 7.0, 0.55}));
  EXPECT_EQ(Loaded(*data->Fields[3]), (std::vector<double>{300.0, kUndefinedValue, 8.0, HUGE_VAL}));
  EXPECT_EQ(h.prompter.texts(), (std::vector<std::string>{"Bad record at line: 6"}));
  EXPECT_EQ(data->NeedsLoad, 0);
}

// Every number of a column reads as the C library's strtod reads its text, bit for bit:
// plain decimals of up to 15 digits, which have a short way of their own, on both sides
// of that limit, and the forms that do not take it (exponents, '+', a point without
// digits after it, 16 digits and more, blanks).
TEST(ReadAsciiData, NumbersReadAsStrtodReadsThem) {
  std::vector<std::string> numbers = {"0",
                                      "-0",
                                      "-0.00",
                                      "7",
                                      "0.1",
                                      "-10.25",
                                      "0.3",
                                      "2.675",
                                      "1e3",
                                      "+4.5",
                                      "5.",
                                      "-.5",
                                      "1.5e-7",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "9007199254740993",
                                      "99999999999999.9",
                                      "0.123456789012345",
                                      "3.14159265358979312",
                                      " 8.25",
                                      "-999999999999999"};
  std::mt19937_64 random(43);
  for (int k = 0; k < 20000; ++k) {
    // Random plain decimals of 1 to 17 digits with the point anywhere.
    std::string digits = std::to_string(random() % 100'000'000'000'000'000ull);
    digits.resize(1 + random() % std::min<size_t>(digits.size(), 17));
    const size_t point = random() % (digits.size() + 1);
    if (point > 0 && point < digits.size()) digits.insert(point, ".");
    numbers.push_back((random() % 2 ? "-" : "") + digits);
  }
  std::string text = "X,Y\n";
  for (size_t i = 0; i < numbers.size(); ++i) text += std::to_string(i) + "," + numbers[i] + "\n";
  test::TempDir dir;
  test::WriteFileBytes(dir / "numbers.csv", text);
  LoadingHarness h;
  auto data = h.Open(dir / "numbers.csv");
  data->AsciiFieldDelim = ",";
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  ASSERT_EQ(data->RecordCount, static_cast<int64_t>(numbers.size()));
  for (size_t i = 0; i < numbers.size(); ++i) {
    const double expected = std::strtod(numbers[i].c_str(), nullptr);
    const double read = data->Fields[1]->Values()[i];
    EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected)) << numbers[i];
  }
}

TEST(ReadColumnNames, NumericFirstLineGeneratesNamesOnYes) {
  for (const bool yes : {true, false}) {
    LoadingHarness h;
    h.prompter.QueueAnswer(yes ? PromptAnswer::Yes : PromptAnswer::No);
    auto data = h.Open(Fixture("numbers_only.txt"), 2);
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    EXPECT_EQ(h.prompter.texts(), (std::vector<std::string>{"First line of data file does not appear to contain "
                                                            "field names.\nShould field names be generated "
                                                            "automatically?"}));
    const std::vector<std::string> names =
        yes ? std::vector<std::string>{"2:Field01", "2:Field02"} : std::vector<std::string>{"2:1.0", "2:2.0"};
    EXPECT_EQ(FieldNames(*data), names);
    EXPECT_EQ(data->AsciiHeaderLines, yes ? 0 : 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    const std::vector<double> first = yes ? std::vector<double>{1.0, 3.5, -1} : std::vector<double>{3.5, -1};
    EXPECT_EQ(Loaded(*data->Fields[0]), first);
  }
}

TEST(ReadColumnNames, PlainTextKeepsFieldsItHasAndReportsWhatItCannotRead) {
  LoadingHarness h;
  auto data = h.Open(Fixture("numbers_only.txt"));
  data->CreateField("Kept", "", 1, 'D');
  EXPECT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data), std::vector<std::string>{"Kept"});
  EXPECT_EQ(h.dialogs.delimiterCalls, 0);

  test::TempDir dir;
  test::WriteFileBytes(dir / "empty.txt", "\n1 2\n");
  auto empty = h.Open(dir / "empty.txt");
  EXPECT_EQ(empty->ReadColumnNames(h.services, false), 0);
  auto missing = h.Open(dir / "missing.txt");
  EXPECT_EQ(missing->ReadColumnNames(h.services, false), 0);
  EXPECT_EQ(missing->LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(),
            (std::vector<std::string>{"Unable to find field names in file.", "Unable to open file: missing.txt",
                                      "Unable to open file: missing.txt"}));
}

TEST(ReadColumnNames, DelimiterDialogAnswersAreKept) {
  LoadingHarness h;
  h.dialogs.delimiterAnswer = std::make_unique<DelimiterSettings>(DelimiterSettings{"\\s", "#", 0});
  auto data = h.Open(Fixture("date_time.txt"));
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(data->AsciiFieldDelim, "\\s");
  EXPECT_EQ(data->AsciiComment, "#");
  EXPECT_EQ(data->AsciiHeaderLines, 1);  // the line of names is a header line
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"Date", "Time", "Value"}));
}

TEST(ReadAsciiData, SpannedDateAndTimeReadByACustomMask) {
  LoadingHarness h;
  auto data = h.Open(Fixture("date_time.txt"));
  data->AsciiFieldDelim = "\\s";
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  // What the data-type dialog makes of joining Date with Time.
  data->Fields[0]->Span = 2;
  data->Fields[0]->Type = 0;
  data->Fields[0]->TimeFormatStyle = 1;
  data->Fields[0]->TimeMask = "%year%-%month%-%day% %hour%:%min%:%sec%.%msec%";
  data->Fields.erase(data->Fields.begin() + 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1104928205.25, 1104969600.0}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{1, 2}));
}

// A file of good lines with bad ones at the given line numbers (1-based, after the names).
std::string WithBadLines(int lines, const std::vector<int>& bad) {
  std::string text = "A B\n";
  for (int line = 2; line <= lines; ++line) {
    const bool isBad = std::find(bad.begin(), bad.end(), line) != bad.end();
    text += isBad ? "only\n" : std::to_string(line) + " 0\n";
  }
  return text;
}

TEST(ReadAsciiData, BadRecordsWarnUpToTheLimitAndAbortAtTheErrorLimit) {
  struct Case {
    int maxWarnings, maxErrors, omit, badLines;
    int result;
    size_t messages;
    int64_t records;
  };
  // 10 bad lines from line 2; the good lines follow them.
  const Case cases[] = {
      {5, 100, 1, 10, 1, 6, 10},    // five warnings, the limit message, the bad lines dropped
      {5, 100, 0, 10, 1, 6, 20},    // kept as undefined records
      {3, 10, 1, 10, 0, 5, 0},      // the tenth bad line aborts
      {20, 100, 1, 10, 1, 10, 10},  // every bad line is reported
  };
  test::TempDir dir;
  std::vector<int> bad;
  for (int line = 2; line < 12; ++line) bad.push_back(line);
  test::WriteFileBytes(dir / "bad.txt", WithBadLines(21, bad));
  for (const Case& c : cases) {
    LoadingHarness h;
    h.options.MaxWarnings = c.maxWarnings;
    h.options.MaxErrors = c.maxErrors;
    h.options.OmitBadRecords = c.omit;
    auto data = h.Open(dir / "bad.txt");
    data->AsciiFieldDelim = "\\s";
    ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), c.result) << c.maxWarnings;
    const auto texts = h.prompter.texts();
    EXPECT_EQ(texts.size(), c.messages) << c.maxWarnings;
    EXPECT_EQ(texts.front(), "Bad record at line: 2");
    if (c.result == 0) {
      EXPECT_EQ(texts.back(), "Maximum number of errors has been reached. Aborting.");
    }
    if (c.maxWarnings == 5) {
      EXPECT_EQ(texts[5], "Maximum number of warning messages has been reached.\nNo more will be given");
    }
    if (c.result == 1) {
      EXPECT_EQ(data->RecordCount, c.records);
      const std::vector<double> a = Loaded(*data->Fields[0]);
      EXPECT_EQ(a.back(), 21);
      EXPECT_EQ(a.front(), c.omit ? 12 : kUndefinedValue);
    }
  }
}

TEST(ReadAsciiData, ProgressStepsAndCancelKeepEveryRecordRead) {
  test::TempDir dir;
  std::string text = "X\n";
  for (int i = 1; i <= 250; ++i) text += std::to_string(i) + "\n";
  test::WriteFileBytes(dir / "count.txt", text);
  struct Case {
    int64_t cancelAtCheck;
    bool confirm;
    int64_t records;
  };
  // Checks come every 2 lines (250 records / 100), before the line is read; line n holds
  // record n - 1, so a cancel at line 6 keeps the 4 records of lines 2 to 5.
  for (const Case& c : {Case{0, false, 250}, Case{3, true, 4}, Case{3, false, 250}}) {
    LoadingHarness h;
    if (c.cancelAtCheck > 0) h.progress.CancelAtCheck(c.cancelAtCheck);
    h.prompter.QueueAnswer(c.confirm ? PromptAnswer::Yes : PromptAnswer::No);
    auto data = h.Open(dir / "count.txt");
    ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
    ASSERT_EQ(data->LoadData(h.services, "Reading file 1 of 1...", -1, -1), 1);
    EXPECT_EQ(data->RecordCount, c.records);
    EXPECT_EQ(data->Fields[0]->DataPoints, c.records);
    EXPECT_EQ(Loaded(*data->Fields[0]).back(), static_cast<double>(c.records));
    const auto& statuses = h.progress.statuses();
    EXPECT_EQ(statuses[0], "Initializing...");
    EXPECT_EQ(statuses[1], "Reading file 1 of 1...\nInitializing...");
    EXPECT_EQ(statuses[2], "Reading file 1 of 1...\nReading 250 records...");
    EXPECT_EQ(statuses[3], "Reading file 1 of 1...\nReading record 2 of 250...");
    if (c.cancelAtCheck > 0) {
      EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Cancel data read?"});
    } else {
      EXPECT_EQ(h.progress.checks(), 125);
    }
  }
}

TEST(ReadAsciiData, CancelBeforeTheFirstRecordIsNoData) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "count.txt", "X\n1\n2\n3\n");
  LoadingHarness h;
  h.progress.CancelAtCheck(1);
  auto data = h.Open(dir / "count.txt");
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(), (std::vector<std::string>{"Cancel data read?", "File contains no data records."}));
}

TEST(ReadAsciiData, ReloadOverwritesInPlaceFromFirstAndNeverPastTheBuffers) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "grow.txt", "X\n1\n2\n3\n");
  LoadingHarness h;
  auto data = h.Open(dir / "grow.txt");
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  const double* buffer = data->Fields[0]->Values();
  test::WriteFileBytes(dir / "grow.txt", "X\n10\n20\n30\n40\n50\n60\n");
  ASSERT_EQ(data->LoadData(h.services, "", 1, data->RecordCount + 3), 1);
  EXPECT_EQ(data->Fields[0]->Values(), buffer);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1, 20, 30}));
}

// A file larger than a read block, with enough records for several threads: lines cross
// block boundaries, and comments and bad lines still shift the records after them.
TEST(ReadAsciiData, LargeFileAcrossBlocksOnSeveralThreads) {
  constexpr int kLines = 420'000;
  std::string text = "X,Y\r\n";
  for (int i = 0; i < kLines; ++i) {
    if (i % 100'000 == 7) text += "/* note\r\nbad\r\n";
    text += std::to_string(i) + "," + std::to_string(i) + ".5\r\n";
  }
  ASSERT_GT(text.size(), TextFileBuffer::kBlockBytes);
  test::TempDir dir;
  test::WriteFileBytes(dir / "large.csv", text);
  LoadingHarness h;
  auto data = h.Open(dir / "large.csv");
  data->AsciiFieldDelim = ",";
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  ASSERT_EQ(data->RecordCount, kLines);
  int64_t wrong = 0;
  for (int i = 0; i < kLines; ++i) {
    wrong += data->Fields[0]->Values()[i] != i || data->Fields[1]->Values()[i] != i + 0.5;
  }
  EXPECT_EQ(wrong, 0);
  ASSERT_EQ(h.prompter.texts().size(), 6u);  // the five bad lines, then the limit
  EXPECT_EQ(h.prompter.texts()[0], "Bad record at line: 10");
}

// The bytes of memory at most in use at once since `ResetPeakMemory`; 0 when unknown.
long long PeakMemoryBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  long long kb = 0;
  std::array<char, 256> line{};
  while (std::fgets(line.data(), static_cast<int>(line.size()), status)) {
    if (std::sscanf(line.data(), "VmHWM: %lld", &kb) == 1) break;
  }
  std::fclose(status);
  return kb * 1024;
}

bool ResetPeakMemory() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (!refs) return false;
  const bool done = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && done;
}

// Lines of nothing, or of nothing but blanks and tabs, hold no record: they cost neither
// value buffers nor a progress check each, however many there are.
TEST(ReadAsciiData, EmptyAndBlankLinesCostNothingOnceCounted) {
  constexpr int kFillers = 1'000'000;
  constexpr int64_t kCountingSlack = 64;  // lines the counting threads may take for records
  test::TempDir dir;
  for (const std::string filler : {"\n", "\r\n", " \n", "\t \r\n"}) {
    std::string text = "X,Y\n1,2\n";
    for (int k = 0; k < kFillers; ++k) text += filler;
    test::WriteFileBytes(dir / "sparse.csv", text);
    LoadingHarness h;
    auto data = h.Open(dir / "sparse.csv");
    data->AsciiFieldDelim = "\\s,";
    ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1) << testing::PrintToString(filler);
    EXPECT_EQ(data->RecordCount, 1);
    EXPECT_EQ(Loaded(*data->Fields[1]), std::vector<double>{2});
    EXPECT_LE(data->Fields[1]->ValueCount(), 1 + kCountingSlack) << testing::PrintToString(filler);
    EXPECT_LE(h.progress.statuses().size(), 105u) << testing::PrintToString(filler);
    EXPECT_TRUE(h.prompter.texts().empty()) << testing::PrintToString(filler);
  }
}

// The memory of a load of one record among many empty lines stays below twice the file's
// size (it took about 140 bytes a line when every line was a progress check).
TEST(ReadAsciiData, OneRecordAmongManyEmptyLinesTakesLessMemoryThanTwiceTheFile) {
  constexpr size_t kEmptyLines = 40'000'000;
  test::TempDir dir;
  {
    std::string text = "X,Y\n1,2\n";
    text.append(kEmptyLines, '\n');
    test::WriteFileBytes(dir / "empty_lines.csv", text);
  }
  LoadingHarness h;
  auto data = h.Open(dir / "empty_lines.csv");
  data->AsciiFieldDelim = ",";
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  if (!ResetPeakMemory()) GTEST_SKIP() << "the peak memory cannot be reset here";
  const long long before = PeakMemoryBytes();
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 1);
  EXPECT_LT(PeakMemoryBytes() - before, static_cast<long long>(2 * kEmptyLines));
}

// A file that ends inside its last line (no line feed after it) was cut while it was
// written or copied: the line is a bad record, reported with what was read of it.
TEST(ReadAsciiData, LastLineTheFileEndsInsideIsABadRecordShownAsRead) {
  struct Case {
    std::string text;
    int omit;
    std::vector<double> y;
    std::vector<std::string> messages;
  };
  const std::string cut = "Bad record at line: 3\nThe file ends inside this line, which reads: 3,107";
  const Case cases[] = {
      {"X,Y\n1,2\n3,1072\n", 1, {2, 1072}, {}},
      {"X,Y\n1,2\n3,107", 1, {2}, {cut}},
      {"X,Y\r\n1,2\r\n3,107", 1, {2}, {cut}},
      {"X,Y\n1,2\n3,107", 0, {2, kUndefinedValue}, {cut}},
      {"X,Y\n1,2\n3,", 1, {2}, {"Bad record at line: 3\nThe file ends inside this line, which reads: 3,"}},
      {"X,Y\n1,2\n/* a note", 1, {2}, {}},  // nothing of a record was cut
      {"X,Y\n1,2\n  ", 1, {2}, {}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    test::WriteFileBytes(dir / "cut.csv", c.text);
    LoadingHarness h;
    h.options.OmitBadRecords = c.omit;
    auto data = h.Open(dir / "cut.csv");
    data->AsciiFieldDelim = ",";
    ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1) << testing::PrintToString(c.text);
    EXPECT_EQ(Loaded(*data->Fields[1]), c.y) << testing::PrintToString(c.text);
    EXPECT_EQ(h.prompter.texts(), c.messages) << testing::PrintToString(c.text);
  }
}

TEST(ReadAsciiData, NoRecordsIsAFailure) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "names.txt", "A B\n/* nothing else\n");
  LoadingHarness h;
  auto data = h.Open(dir / "names.txt");
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"File contains no data records."});
  EXPECT_EQ(data->NeedsLoad, 1);
}

TEST(ReadColumnNames, TecplotNamesOverSeveralLinesAndOneZoneOnly) {
  LoadingHarness h;
  auto data = h.Open(Fixture("several_lines.dat"), 3);
  ASSERT_EQ(data->AsciiFormat, 1);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"3:X", "3:Y", "3:Z"}));
  EXPECT_EQ(data->AsciiHeaderLines, 4);
  EXPECT_EQ(data->Fields[2]->Comment, "3");
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1, 4, -7}));

  auto zones = h.Open(Fixture("two_zones.dat"));
  EXPECT_EQ(zones->ReadColumnNames(h.services, false), 0);
  EXPECT_EQ(h.prompter.texts().back(), "File contains multiple zones.\nCurrently multiple zones are not supported.");
}

TEST(ReadColumnNames, TecplotNamesOnOneLineWithOrWithoutAZone) {
  struct Case {
    const char* text;
    int headerLines;
  };
  // Without a ZONE line the data follow the names at once: they are not names.
  for (const Case& c :
       {Case{"VARIABLES = \"X\", \"Y\"\r\nZONE I=2\r\n1 2\r\n3 4\r\n", 2}, Case{"variables = X Y\n\n-1 2\n3 4\n", 2}}) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "xy.dat", c.text);
    LoadingHarness h;
    auto data = h.Open(dir / "xy.dat");
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1) << c.text;
    EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"X", "Y"})) << c.text;
    EXPECT_EQ(data->AsciiHeaderLines, c.headerLines) << c.text;
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1) << c.text;
    EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{2, 4})) << c.text;
  }
}

// The real Tecplot sample; the expected values were read from it with awk (MANIFEST.md).
TEST(ReadAsciiData, RealTecplotSample) {
  LoadingHarness h;
  auto data = h.Open(test::SharedFixture("tecplot/eqb_t00000100.dat"));
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->Fields.size(), 26u);
  EXPECT_EQ(data->Fields[0]->Name, "J");
  EXPECT_EQ(data->Fields[5]->Name, "Rho");
  EXPECT_EQ(data->Fields[25]->Name, "rCurveZ0");
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 500);
  const auto x = Loaded(*data->Fields[2]);
  EXPECT_EQ(x.front(), 1.0130073797E+07);
  EXPECT_EQ(x.back(), 2.5819008286E+07);
  EXPECT_EQ(Loaded(*data->Fields[5]).front(), 1.6125441784E-20);
  EXPECT_EQ(Loaded(*data->Fields[25]).back(), 2.7450722941E+07);
  EXPECT_EQ(Loaded(*data->Fields[1])[1], 2);  // I varies fastest
  EXPECT_TRUE(h.prompter.texts().empty());
}

}  // namespace
}  // namespace tavlin
