// The pieces the text reader reads on several threads at once: the lines of a file cut at
// any piece size, the order in which the pieces go through their steps, and a large load on
// every processor against the same load on one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "data/parallel_rounds.h"
#include "data/readers/text_source.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::LoadingHarness;

// The lines of a file's text, split at each line feed: a line feed that ends the text
// begins no further line, and a UTF-8 byte-order mark is not part of the first line.
std::vector<std::string> SplitAtFeeds(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t feed = text.find('\n', begin);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, feed - begin));
    begin = feed + 1;
  }
  return lines;
}

std::vector<std::string> LinesOfPieces(const LinePieces& pieces) {
  std::vector<std::string> lines;
  std::vector<char> buffer;
  for (int64_t k = 0; k < pieces.Count(); ++k) {
    std::string_view text;
    if (!pieces.Read(k, buffer, text)) continue;
    ForEachLine(text, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  }
  return lines;
}

TEST(LinePieces, HoldEveryLineOnceInOrderWhateverThePieceSize) {
  const std::string longLine(40, 'x');
  const std::string texts[] = {
      "a\nbb\nccc\n",
      "a\nbb\nccc",                           // no line feed at the end
      "\n\n\nx\n\n",                          // empty lines, a piece may begin on one
      "1,2\r\n\r\n3,4\r\n",                   // CRLF lines keep their \r here
      "\xEF\xBB\xBFname\n1\n",                // byte-order mark
      "\xEF\xBB\xBF",                         // nothing but the mark
      "s\n" + longLine + "\nt\n" + longLine,  // lines longer than a piece
      longLine + longLine + "\n\n" + longLine + "\n",
      "\n",
      "x",
  };
  test::TempDir dir;
  for (const std::string& text : texts) {
    test::WriteFileBytes(dir / "lines.txt", text);
    for (const size_t pieceBytes : {1, 2, 3, 5, 7, 16, 39, 41, 4096}) {
      const LinePieces pieces(dir / "lines.txt", pieceBytes);
      ASSERT_TRUE(pieces.IsOpen());
      EXPECT_EQ(LinesOfPieces(pieces), SplitAtFeeds(text)) << testing::PrintToString(text) << " in " << pieceBytes;
    }
  }
  test::WriteFileBytes(dir / "empty.txt", "");
  EXPECT_EQ(LinePieces(dir / "empty.txt").Count(), 0);
  EXPECT_FALSE(LinePieces(dir / "missing.txt").IsOpen());
  EXPECT_FALSE(LinePieces(dir.path()).IsOpen());
}

// Checks, from inside the steps, what the pipeline promises: each piece read once into a
// slot of its reader, taken in order on the calling thread after it was read, finished by
// its reader after it was taken, and a slot never used by two pieces at once.
struct PipelineRecord {
  PipelineRecord(int64_t pieces, size_t slots) : steps(pieces), readers(pieces), users(slots) {}
  // 0 untouched, then 1 read, 2 taken, 3 finished.
  std::vector<std::atomic<int>> steps;
  std::vector<std::atomic<size_t>> readers;
  std::vector<std::atomic<int>> users;  // pieces in each slot at this moment
  std::atomic<int> faults{0};
  std::atomic<int> readsUnderWay{0};
  int64_t nextTake = 0;

  void Advance(int64_t piece, int from, int to) {
    int expected = from;
    if (!steps[static_cast<size_t>(piece)].compare_exchange_strong(expected, to)) ++faults;
  }
};

TEST(OrderedPieces, TakesEveryPieceInOrderAndStopsWhereATakeSaysSo) {
  constexpr int64_t kPieces = 2000;
  constexpr size_t kSlotsPerWorker = 2;
  for (const int64_t stopAt : {int64_t{-1}, int64_t{0}, int64_t{777}}) {
    OrderedPieces pipeline(8, kSlotsPerWorker);
    ASSERT_EQ(pipeline.Slots(), pipeline.Workers() * kSlotsPerWorker);
    PipelineRecord record(kPieces, pipeline.Slots());
    const std::thread::id caller = std::this_thread::get_id();
    const OrderedPieces::Steps steps{
        [&](int64_t piece, size_t slot, size_t worker) {
          ++record.readsUnderWay;
          if (++record.users[slot] != 1 || slot / kSlotsPerWorker != worker) ++record.faults;
          record.readers[static_cast<size_t>(piece)] = worker;
          record.Advance(piece, 0, 1);
          --record.readsUnderWay;
        },
        [&](int64_t piece, size_t slot) {
          if (std::this_thread::get_id() != caller || piece != record.nextTake++ || record.users[slot] != 1) {
            ++record.faults;
          }
          record.Advance(piece, 1, 2);
          return piece != stopAt;
        },
        [&](int64_t piece, size_t slot, size_t worker) {
          if (record.readers[static_cast<size_t>(piece)] != worker) ++record.faults;
          record.Advance(piece, 2, 3);
          --record.users[slot];
        }};
    pipeline.Run(kPieces, steps);
    EXPECT_EQ(record.faults, 0) << stopAt;
    EXPECT_EQ(record.readsUnderWay, 0) << stopAt;
    const int64_t taken = stopAt < 0 ? kPieces : stopAt + 1;
    EXPECT_EQ(record.nextTake, taken);
    for (int64_t piece = 0; piece < kPieces; ++piece) {
      const int step = record.steps[static_cast<size_t>(piece)];
      // After a stop, a few pieces past it may have been read, never taken.
      if (piece < taken ? step != 3 : step > 1) ADD_FAILURE() << "piece " << piece << " at step " << step;
    }
  }
}

struct LoadResult {
  int result = 0;
  int64_t records = 0;
  std::vector<std::vector<double>> values;
  std::vector<std::string> messages;
};

LoadResult LoadCsv(const std::filesystem::path& path, int64_t cancelAtCheck = 0, int maxErrors = 1000) {
  LoadingHarness h;
  h.options.MaxWarnings = 4;
  h.options.MaxErrors = maxErrors;
  h.options.OmitBadRecords = 0;
  if (cancelAtCheck > 0) {
    h.progress.CancelAtCheck(cancelAtCheck);
    h.prompter.QueueAnswer(PromptAnswer::Yes);
  }
  auto data = h.Open(path);
  data->AsciiFieldDelim = ",";
  data->AsciiComment = "#";
  EXPECT_EQ(data->ReadColumnNames(h.services, true), 1);
  data->AsciiHeaderLines = 3;
  LoadResult loaded;
  loaded.result = data->LoadData(h.services, "", -1, -1);
  loaded.records = data->RecordCount;
  for (const auto& field : data->Fields) loaded.values.push_back(test::Loaded(*field));
  loaded.messages = h.prompter.texts();
  return loaded;
}

// Over a million lines (many pieces for every worker) of records of three numbers, with
// empty lines, comments (whole lines and after records), bad lines and one line longer
// than a piece; line n (from 1)
// holds n, n + 0.25 and -n, or is one of the others.
std::string MixedCsv(int64_t lines) {
  std::string text = "A,B,C\n";
  for (int64_t n = 2; n <= lines; ++n) {
    const std::string number = std::to_string(n);
    if (n % 9973 == 0) {
      text += "\n";
    } else if (n % 7919 == 0) {
      text += "# " + number + "\r\n";
    } else if (n % 104729 == 0) {
      text += number + "," + number + "\n";  // one item short: bad
    } else if (n % 5003 == 0) {
      text += number + "," + number + ".25,-" + number + "# 1,2,3\n";  // a record, then a comment
    } else if (n == 500'001) {
      text += number + "," + number + ".25,-" + number + std::string(300'000, ' ') + "\n";
    } else {
      text += number + "," + number + ".25,-" + number + (n % 2 ? "\r\n" : "\n");
    }
  }
  return text;
}

TEST(ReadAsciiData, EveryProcessorLoadsWhatOneLoads) {
  constexpr int64_t kLines = 1'200'000;
  test::TempDir dir;
  test::WriteFileBytes(dir / "mixed.csv", MixedCsv(kLines));
  const LoadResult all = LoadCsv(dir / "mixed.csv");
  LoadResult one;
  {
    const OnOneProcessor single;
    one = LoadCsv(dir / "mixed.csv");
  }
  ASSERT_EQ(all.result, 1);
  EXPECT_EQ(one.result, 1);
  EXPECT_EQ(one.records, all.records);
  EXPECT_EQ(one.messages, all.messages);
  EXPECT_TRUE(one.values == all.values);
  // Lines 4 on (three header lines) less the empty and the comment lines; bad lines stay
  // as undefined records.
  int64_t expected = 0, wrong = 0;
  for (int64_t n = 4; n <= kLines; ++n) {
    if (n % 9973 == 0 || n % 7919 == 0) continue;
    const auto r = static_cast<size_t>(expected++);
    if (r >= all.values[0].size()) break;
    const bool bad = n % 104729 == 0;
    const auto value = static_cast<double>(n);
    wrong += all.values[0][r] != (bad ? kUndefinedValue : value);
    wrong += all.values[1][r] != (bad ? kUndefinedValue : value + 0.25);
    wrong += all.values[2][r] != (bad ? kUndefinedValue : -value);
  }
  EXPECT_EQ(all.records, expected);
  EXPECT_EQ(wrong, 0);
  ASSERT_EQ(all.messages.size(), 5u);
  EXPECT_EQ(all.messages[0], "Bad record at line: 104729");
}

TEST(ReadAsciiData, TheErrorLimitInTheMiddleEndsTheLoadOnEveryProcessor) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "mixed.csv", MixedCsv(1'200'000));
  // The sixth bad line (line 628374) reaches the limit: pieces read past it are dropped.
  const LoadResult loaded = LoadCsv(dir / "mixed.csv", 0, 6);
  EXPECT_EQ(loaded.result, 0);
  ASSERT_EQ(loaded.messages.size(), 6u);
  EXPECT_EQ(loaded.messages.back(), "Maximum number of errors has been reached. Aborting.");
}

TEST(ReadAsciiData, CancelInTheMiddleKeepsTheRecordsBeforeTheCheck) {
  constexpr int64_t kLines = 1'000'000;
  std::string text = "A\n\n\n";
  for (int64_t n = 4; n <= kLines; ++n) text += std::to_string(n) + "\n";
  test::TempDir dir;
  test::WriteFileBytes(dir / "count.csv", text);
  // The records are lines 4 to kLines, a check every 1% of them; a cancel confirmed at a
  // check keeps the records of the lines before it.
  const int64_t step = (kLines - 3) / 100;
  for (const int64_t check : {1, 37, 99}) {
    const LoadResult loaded = LoadCsv(dir / "count.csv", check);
    ASSERT_EQ(loaded.result, 1) << check;
    const int64_t kept = check * step - 4;
    ASSERT_EQ(loaded.records, kept) << check;
    EXPECT_EQ(loaded.values[0].front(), 4);
    EXPECT_EQ(loaded.values[0].back(), static_cast<double>(check * step) - 1) << check;
    EXPECT_EQ(loaded.messages, std::vector<std::string>{"Cancel data read?"});
  }
}

}  // namespace
}  // namespace tavlin
