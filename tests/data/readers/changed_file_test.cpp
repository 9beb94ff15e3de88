// A text file that changes while it is loaded (cut short or written anew in place, or
// replaced by another file under its name) is told, and what is kept is never a mix of
// its old and new records: nothing, the records read before the change, or all of the
// file as the load found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/data/load_test_files.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

using test::ChangeFile;
using test::ChangingProgress;
using test::FileChange;
using test::LoadingHarness;

constexpr FileChange kChanges[] = {FileChange::kShrunk, FileChange::kRewritten, FileChange::kReplaced};

// The data set of the file with its fields discovered, loading through `progress`.
std::unique_ptr<CTavlinData> OpenCsv(LoadingHarness& h, const fs::path& path) {
  auto data = h.Open(path);
  data->AsciiFieldDelim = ",";
  EXPECT_EQ(data->ReadColumnNames(h.services, true), 1);
  return data;
}

void ChangeThroughProgress(LoadingHarness& h, const std::function<void(ChangingProgress&)>& when,
                           std::function<void()> change) {
  h.services.SetProgressFactory([&h, when, change] {
    auto progress = std::make_unique<ChangingProgress>(h.progress, change);
    when(*progress);
    return progress;
  });
}

std::string ChangedMessage(const std::string& kept) {
  return "big.csv changed while it was being read.\n" + kept + "\nOpen it again to read it as it is now.";
}

// Changed before a record is read (after the load found the file, before it counted its
// lines): nothing is loaded, and a data set loaded before keeps its records.
TEST(ChangedTextFile, ChangedBeforeTheRecordsLoadsNothing) {
  for (const FileChange change : kChanges) {
    SCOPED_TRACE(test::NameOf(change));
    test::TempDir dir;
    const fs::path path = dir / "big.csv";
    test::WriteDatedFile(path, test::RecordsCsv(100));
    LoadingHarness h;
    auto data = OpenCsv(h, path);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    ASSERT_EQ(data->RecordCount, 100);
    const double* before = data->Fields[1]->Values();

    ChangeThroughProgress(
        h, [](ChangingProgress& p) { p.AtStatus("\nInitializing..."); },
        [&] { ChangeFile(path, change, test::RecordsCsv(60, {.offset = 1e6})); });
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
    EXPECT_EQ(h.prompter.texts(),
              std::vector<std::string>{
                  ChangedMessage("Nothing was loaded from it: its records could mix the old and the new contents.")});
    EXPECT_EQ(data->RecordCount, 100);
    EXPECT_EQ(data->Fields[1]->Values(), before);
    EXPECT_EQ(test::Loaded(*data->Fields[1]).back(), 99 / 4.0);
  }
}

// Changed while its records are read, at a check picked at random (the reading runs ahead
// of the checks, by a few MiB at most): a file cut short or written anew keeps the records
// read before the change, which are at least those before the check and never all of a
// file larger than what is read ahead; a file replaced under its name is still read
// whole from the file the load opened. The message says how many records were kept.
TEST(ChangedTextFile, ChangedWhileTheRecordsAreReadKeepsOnlyRecordsOfTheFileAsFound) {
  constexpr int kRecords = 120'000;
  constexpr size_t kLineBytes = 100;  // 12 MB in all
  const std::string found = test::RecordsCsv(kRecords, {.lineBytes = kLineBytes});
  const std::string written = test::RecordsCsv(kRecords, {.offset = 1e6, .lineBytes = kLineBytes + 10});
  std::mt19937 random(48);
  for (const FileChange change : kChanges) {
    for (int round = 0; round < 2; ++round) {
      const int check = std::uniform_int_distribution<int>(1, 10)(random);
      SCOPED_TRACE(std::string(test::NameOf(change)) + " at check " + std::to_string(check));
      test::TempDir dir;
      const fs::path path = dir / "big.csv";
      test::WriteDatedFile(path, found);
      LoadingHarness h;
      auto data = OpenCsv(h, path);
      ChangeThroughProgress(
          h, [check](ChangingProgress& p) { p.AtCheck(check); }, [&] { ChangeFile(path, change, written); });
      ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
      const int64_t kept = data->RecordCount;
      // Line n + 2 holds record n; check k comes before line 2000 k is read.
      EXPECT_GE(kept, int64_t{check} * (kRecords / 100) - 2);
      if (change == FileChange::kReplaced) {
        EXPECT_EQ(kept, kRecords);
        EXPECT_EQ(h.prompter.texts(),
                  std::vector<std::string>{ChangedMessage("The " + std::to_string(kept) +
                                                          " records loaded are those it held when the load began.")});
      } else {
        EXPECT_LT(kept, kRecords);
        EXPECT_EQ(h.prompter.texts(),
                  std::vector<std::string>{ChangedMessage("Only its first " + std::to_string(kept) +
                                                          " records, read before the change, were loaded.")});
      }
      ASSERT_EQ(data->Fields[1]->ValueCount(), kept);
      int64_t wrong = 0;
      for (int64_t i = 0; i < kept; ++i) wrong += data->Fields[1]->Values()[i] != static_cast<double>(i) / 4;
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace tavlin
