// Loads that fail, or files that changed under a data set, never cost the data already
// loaded nor take more memory than the machine has. The loads run inside a memory bound
// (tests/data/memory_limit.h) so that a regression fails instead of taking the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/readers/record_load.h"
#include "tests/data/loading_support.h"
#include "tests/data/memory_limit.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::Loaded;
using test::LoadingHarness;

constexpr long long kMiB = 1024 * 1024;

// What a data set holds, to compare before and after a failed load.
struct Snapshot {
  int64_t records;
  std::vector<std::vector<double>> values;
  std::vector<int64_t> points;
  std::vector<const double*> buffers;
  explicit Snapshot(const CTavlinData& data) : records(data.RecordCount) {
    for (const auto& field : data.Fields) {
      values.push_back(Loaded(*field));
      points.push_back(field->DataPoints);
      buffers.push_back(field->Values());
    }
  }
  bool operator==(const Snapshot&) const = default;
};

// A full reload that aborts at the bad-record limit, or is refused, leaves the data set as
// it was: same buffers, values, points and record count.
TEST(LoadData, FailedFullReloadKeepsTheDataAsItWas) {
  const int result = test::RunWithMemoryLimit(512 * kMiB, [] {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.csv", "A,B\n1,2\n3,4\n5,6\n");
    LoadingHarness h;
    h.options.MaxErrors = 2;
    auto data = h.Open(dir / "a.csv");
    if (data->ReadColumnNames(h.services, true) != 1 || data->LoadData(h.services, "", -1, -1) != 1) return 1;
    const Snapshot before(*data);
    test::WriteFileBytes(dir / "a.csv", "A,B\n7,8\n9,10\n11,12\nbad\nbad\n13,14\n");
    if (data->LoadData(h.services, "", -1, -1) != 0) return 2;
    if (!(Snapshot(*data) == before)) return 3;
    if (before.values[1] != std::vector<double>{2, 4, 6}) return 4;
    return 0;
  });
  EXPECT_EQ(result, 0);

  const int cdfResult = test::RunWithMemoryLimit(512 * kMiB, [] {
    test::TempDir dir;
    // The variable of FarGapFile, first with two records only.
    cdf::test::WriterFile near = test::FarGapFile();
    near.variables.front().records = {0, 1};
    const auto path = test::WriteCdfCase(dir, "f.cdf", near);
    LoadingHarness h;
    auto data = h.Open(path);
    if (data->ReadColumnNames(h.services, false) != 1 || data->LoadData(h.services, "", -1, -1) != 1) return 1;
    const Snapshot before(*data);
    // The file now stands for records two billion on: refused before any buffer.
    test::WriteCdfCase(dir, "f.cdf", test::FarGapFile());
    if (data->LoadData(h.services, "", -1, -1) != 0) return 2;
    if (!(Snapshot(*data) == before)) return 3;
    return h.prompter.texts().back().starts_with("Unable to allocate memory for data.\nThe data would take ") ? 0 : 4;
  });
  EXPECT_EQ(cdfResult, 0);
}

// A newer text file whose columns moved fills each field from the column of its name; a
// field whose name is gone is undefined and said so, never filled from another column.
struct MovedColumnsCase {
  const char* name;
  const char* file;
  std::string before, after;                // the file when the fields are made, and its newer version
  std::vector<std::vector<double>> values;  // per field after the reload
  std::vector<std::string> messages;
};

TEST(LoadData, TextReloadMatchesFieldsByName) {
  constexpr double U = kUndefinedValue;
  const std::vector<MovedColumnsCase> cases = {
      {"same columns", "m.csv", "Time,Bx,By\n1,2,3\n4,5,6\n", "Time,Bx,By\n7,8,9\n", {{7}, {8}, {9}}, {}},
      {"moved and gone",
       "m.csv",
       "Time,Bx,By\n1,2,3\n",
       "Time,By,Bz\n1,30,40\n2,31,41\n",
       {{1, 2}, {U, U}, {30, 31}},
       {"m.csv no longer has these fields; they load as undefined:\nBx"}},
      {"a column added before", "m.csv", "Time,Bx\n1,2\n", "Flag,Time,Bx\n0,5,6\n", {{5}, {6}}, {}},
      {"quoted names", "q.csv", "\"Time\",\"Bx\"\n1,2\n", "\"Bx\",\"Time\"\n20,10\n", {{10}, {20}}, {}},
      {"Tecplot",
       "t.dat",
       "VARIABLES = \"X [R]\", \"Rho\"\nZONE I=1\n1 2\n",
       "VARIABLES = \"Rho\", \"T\", \"X [R]\"\nZONE I=1\n5 6 7\n",
       {{7}, {5}},
       {}},
      // Without a line of names the columns are taken in order, as ever.
      {"no names", "n.csv", "1,2\n3,4\n", "5,6\n", {{5}, {6}}, {}},
  };
  for (const MovedColumnsCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::WriteFileBytes(dir / c.file, c.before);
    LoadingHarness h;
    h.prompter.QueueAnswer(PromptAnswer::Yes);  // names made up for a file without them
    auto data = h.Open(dir / c.file);
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    h.prompter.Clear();
    test::WriteFileBytes(dir / c.file, c.after);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    ASSERT_EQ(data->Fields.size(), c.values.size());
    for (size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(Loaded(*data->Fields[k]), c.values[k]) << k;
    EXPECT_EQ(h.prompter.texts(), c.messages);
  }
}

// A data set of a text file written with `text`, its columns discovered.
std::unique_ptr<CTavlinData> DiscoveredText(LoadingHarness& h, const std::filesystem::path& path,
                                            const std::string& text) {
  test::WriteFileBytes(path, text);
  auto data = h.Open(path);
  EXPECT_EQ(data->ReadColumnNames(h.services, true), 1);
  return data;
}

// A field joined from two columns (a date and a time, say) follows its two columns.
TEST(LoadData, TextReloadMovesJoinedFields) {
  test::TempDir dir;
  LoadingHarness h;
  auto data = DiscoveredText(h, dir / "j.txt", "A B C\n1 2 3\n");
  ASSERT_EQ(data->Fields.size(), 3u);
  data->Fields[0]->Name = "A B";
  data->Fields[0]->Span = 2;
  data->Fields.erase(data->Fields.begin() + 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1}));  // a number reads its first item
  test::WriteFileBytes(dir / "j.txt", "C A B\n30 10 20\n");
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{10}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{30}));
  test::WriteFileBytes(dir / "j.txt", "B A C\n20 10 30\n");  // its columns apart: gone
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{kUndefinedValue}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{30}));
  EXPECT_EQ(h.prompter.texts(),
            std::vector<std::string>{"j.txt no longer has these fields; they load as undefined:\nA B"});
}

// Fields made before the file changed (a document reopened over a newer file) read their
// columns by name at the first load too; fields named after another file's columns (files
// opened together share their columns) read by position, as they always did.
TEST(LoadData, FirstLoadMatchesByNameUnlessNoNameIsThere) {
  test::TempDir dir;
  LoadingHarness h;
  auto reopened = DiscoveredText(h, dir / "r.csv", "Time,Bx,By\n1,2,3\n");
  test::WriteFileBytes(dir / "r.csv", "Time,By,Bx\n1,30,20\n");
  ASSERT_EQ(reopened->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*reopened->Fields[1]), (std::vector<double>{20}));
  EXPECT_EQ(Loaded(*reopened->Fields[2]), (std::vector<double>{30}));

  auto shared = DiscoveredText(h, dir / "first.csv", "P,Q\n1,2\n");
  shared->SetDataPath((dir / "second.csv").string());
  test::WriteFileBytes(dir / "second.csv", "X,Y\n5,6\n");
  ASSERT_EQ(shared->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*shared->Fields[0]), (std::vector<double>{5}));
  EXPECT_EQ(Loaded(*shared->Fields[1]), (std::vector<double>{6}));
  EXPECT_TRUE(h.prompter.texts().empty());
}

// A field that takes no column is not missed when the others move.
TEST(LoadData, TextReloadPassesOverSkippedFields) {
  test::TempDir dir;
  LoadingHarness h;
  auto data = DiscoveredText(h, dir / "s.csv", "A,B,C\n1,2,3\n");
  ASSERT_EQ(data->Fields.size(), 3u);
  data->Fields[2]->Skip = 1;
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  test::WriteFileBytes(dir / "s.csv", "B,A,C\n20,10,30\n");
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{10}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{20}));
  EXPECT_TRUE(h.prompter.texts().empty());
}

// One record among millions of empty lines, with 4000 columns: buffers for the lines that
// hold anything (the names and the record), not for every line (that would be 64 GB).
TEST(LoadData, EmptyLinesCostNoBuffers) {
  const int result = test::RunWithMemoryLimit(1024 * kMiB, [] {
    test::TempDir dir;
    std::string names, values;
    for (int k = 0; k < 4000; ++k) {
      names += (k ? "," : "") + ("c" + std::to_string(k));
      values += (k ? "," : "") + std::to_string(k);
    }
    test::WriteFileBytes(dir / "sparse.csv", names + "\n" + values + "\n" + std::string(2'000'000, '\n'));
    LoadingHarness h;
    auto data = h.Open(dir / "sparse.csv");
    if (data->ReadColumnNames(h.services, true) != 1) return 1;
    if (data->LoadData(h.services, "", -1, -1) != 1) return 2;
    if (data->RecordCount != 1 || data->Fields[3999]->Values()[0] != 3999) return 3;
    // A line cut between two threads' pieces of the file may count once too often.
    return data->Fields[0]->ValueCount() <= 2 + static_cast<int64_t>(ParallelRounds::kMaxWorkers) ? 0 : 4;
  });
  EXPECT_EQ(result, 0);
}

// The work before the records (the count, the buffers) runs on a thread of its own while
// the progress window is kept painted and answering, and its result comes back.
TEST(LoadData, WorkBeforeTheRecordsLeavesTheWindowAnswering) {
  class WaitCounter : public NullProgress {
   public:
    void KeepResponsive() override { ++waits; }
    int waits = 0;
  } progress;
  LoadingHarness h;
  CTavlinData data;
  RecordLoad load(data, h.services, progress, "Reading");
  const std::thread::id caller = std::this_thread::get_id();
  const auto [result, elsewhere] = load.WhileResponsive([caller] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return std::pair(42, std::this_thread::get_id() != caller);
  });
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(elsewhere);
  EXPECT_GE(progress.waits, 1);
}

// Buffers beyond the machine are refused with how much they would take, before any is
// allocated (the far record of a sparse CDF, 16 values a record).
TEST(LoadData, BuffersBeyondTheMachineAreRefusedWithTheirSize) {
  EXPECT_EQ(MemoryRefusal(1000.0, 2000), "");
  EXPECT_EQ(MemoryRefusal(3.0 * kMiB, 2 * kMiB),
            "Unable to allocate memory for data.\nThe data would take 3 MB; this machine can give at most 2 MB.");
  EXPECT_GT(MemoryCeiling(), 0);
}

cdf::test::WriterFile TwoVariables(const char* first, std::vector<double> a, const char* second,
                                   std::vector<double> b) {
  cdf::test::WriterFile file;
  file.variables = {test::Variable(first, cdf::kDouble, cdf::test::Pack<double>(a), 2),
                    test::Variable(second, cdf::kDouble, cdf::test::Pack<double>(b), 2)};
  return file;
}

// A newer file with the variables in another order fills each field from its own
// variable; a field whose variable is gone is undefined and said so.
TEST(LoadData, CdfReloadMatchesFieldsByName) {
  test::TempDir dir;
  const auto path = test::WriteCdfCase(dir, "m.cdf", TwoVariables("bx", {1, 2}, "by", {10, 20}));
  LoadingHarness h;
  auto data = h.Open(path);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  test::WriteCdfCase(dir, "m.cdf", TwoVariables("by", {30, 40}, "bx", {3, 4}));
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->FindField("bx")), (std::vector<double>{3, 4}));
  EXPECT_EQ(Loaded(*data->FindField("by")), (std::vector<double>{30, 40}));
  EXPECT_TRUE(h.prompter.texts().empty());

  test::WriteCdfCase(dir, "m.cdf", TwoVariables("bq", {5, 6}, "by", {50, 60}));
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->FindField("bx")), (std::vector<double>{kUndefinedValue, kUndefinedValue}));
  EXPECT_EQ(Loaded(*data->FindField("by")), (std::vector<double>{50, 60}));
  EXPECT_EQ(h.prompter.texts(),
            std::vector<std::string>{"m.cdf no longer has these fields; they load as undefined:\nbx"});
}

}  // namespace
}  // namespace tavlin
