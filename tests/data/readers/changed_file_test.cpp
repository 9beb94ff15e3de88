// A file that changes while it is loaded (cut short or written anew in place, or
// replaced by another file under its name) is told, and what is kept is never a mix of
// its old and new records: nothing, the records of a text file read before the change,
// or all of the file as the load found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/numfmt/numfmt.h"
#include "data/readers/ztb_format.h"
#include "tests/data/load_test_files.h"
#include "tests/data/loading_support.h"
#include "tests/data/readers/cdf_cases.h"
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

// A REAL4 variable "v" of `records` records, record i holding offset + i / 4.
std::string CdfOfQuarters(int records, float offset) {
  std::vector<float> values;
  for (int i = 0; i < records; ++i) values.push_back(offset + static_cast<float>(i) / 4);
  cdf::test::WriterFile file;
  file.variables = {test::Variable("v", cdf::kReal4, cdf::test::Pack(values), records)};
  const std::vector<uint8_t> bytes = cdf::test::WriteCdf(file);
  return {bytes.begin(), bytes.end()};
}

// `records` ZTB records, each holding its number as its ID and zeros.
std::string ZtbOfNumbers(int records) {
  std::string bytes(static_cast<size_t>(records) * kZtbRecordBytes, '\0');
  for (int i = 0; i < records; ++i) {
    StoreBigEndian<int32_t>(i, reinterpret_cast<unsigned char*>(bytes.data()) + i * kZtbRecordBytes);
  }
  return bytes;
}

// The records of a file of `recordBytes` records from the middle on, then those before:
// another version of the file, of the same size.
std::string Rotated(const std::string& bytes, size_t recordBytes) {
  const size_t half = bytes.size() / recordBytes / 2 * recordBytes;
  return bytes.substr(half) + bytes.substr(0, half);
}

std::vector<std::vector<double>> LoadedValues(const CTavlinData& data) {
  std::vector<std::vector<double>> values;
  for (const auto& field : data.Fields) values.push_back(test::Loaded(*field));
  return values;
}

// Files in a folder written as a day in 2001, so that a change made during the test is
// never hidden by a clock that has not moved since they were written.
using FileSet = std::vector<std::pair<std::string, std::string>>;

// A CDF, a flatfile (card header and data file), a PDS3 table and a ZTB file, each changed
// at the first progress check of a full load (the reading of its records is then under
// way): a file written to in place (cut short, or written anew with another version of
// the same size) loads nothing, since what was read may mix the two versions or end in
// records the file no longer holds, and the data set keeps what an earlier load gave it;
// a file replaced under its name by another is still read whole from the file the load
// opened, and so is a compressed CDF, read from the image its discovery inflated. Either
// way one message says so, naming the file that changed.
TEST(ChangedDataFile, EveryReaderKeepsTheFileAsFoundWholeOrNothing) {
  using test::FileChange;
  const std::string cdf = CdfOfQuarters(200'000, 0);
  const std::string cdfAnew = CdfOfQuarters(200'000, 1e6);
  const std::string ffh = test::ReadFileBytes(test::SourcePath("examples/data/mag_day.ffh"));
  const std::string ffd = test::ReadFileBytes(test::SourcePath("examples/data/mag_day.ffd"));
  const std::string lbl = test::ReadFileBytes(test::SharedFixture("pds3/vg2_pls_ele_mom/ELE_MOM.LBL"));
  const std::string tab = test::ReadFileBytes(test::SharedFixture("pds3/vg2_pls_ele_mom/ELE_MOM.TAB"));
  const std::string ztb = ZtbOfNumbers(50'000);
  const std::vector<uint8_t> gzipped = test::WholeFileGzip(200'000);
  const std::string gz(gzipped.begin(), gzipped.end());
  const FileSet flatfile = {{"mag_day.ffh", ffh}, {"mag_day.ffd", ffd}};
  struct Case {
    const char* name;
    FileSet files;        // the first is the data set's file
    std::string changed;  // the file changed
    FileChange change;
    std::string written;  // its new bytes, when written anew
    bool whole;           // the load keeps the file as it found it, else nothing
  };
  const Case cases[] = {
      {"CDF rewritten", {{"v.cdf", cdf}}, "v.cdf", FileChange::kRewritten, cdfAnew, false},
      {"compressed CDF rewritten", {{"z.cdf", gz}}, "z.cdf", FileChange::kRewritten, cdfAnew, true},
      {"CDF cut short", {{"v.cdf", cdf}}, "v.cdf", FileChange::kShrunk, "", false},
      {"CDF replaced", {{"v.cdf", cdf}}, "v.cdf", FileChange::kReplaced, cdfAnew, true},
      {"flatfile data rewritten", flatfile, "mag_day.ffd", FileChange::kRewritten, Rotated(ffd, 32), false},
      {"flatfile data cut short", flatfile, "mag_day.ffd", FileChange::kShrunk, "", false},
      {"flatfile data replaced", flatfile, "mag_day.ffd", FileChange::kReplaced, Rotated(ffd, 32), true},
      {"flatfile header rewritten", flatfile, "mag_day.ffh", FileChange::kRewritten, ffh, false},
      {"PDS table rewritten",
       {{"ELE_MOM.LBL", lbl}, {"ELE_MOM.TAB", tab}},
       "ELE_MOM.TAB",
       FileChange::kRewritten,
       Rotated(tab, 46),
       false},
      {"ZTB rewritten", {{"b.ztb", ztb}}, "b.ztb", FileChange::kRewritten, Rotated(ztb, kZtbRecordBytes), false},
      {"ZTB cut short", {{"b.ztb", ztb}}, "b.ztb", FileChange::kShrunk, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    for (const auto& [name, bytes] : c.files) test::WriteDatedFile(dir / name, bytes);
    LoadingHarness h;
    auto data = h.Open(dir / c.files.front().first);
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    const int64_t records = data->RecordCount;
    const std::vector<std::vector<double>> found = LoadedValues(*data);
    const double* foundValues = data->Fields[0]->Values();

    const fs::path changed = dir / c.changed;
    ChangeThroughProgress(
        h, [](ChangingProgress& p) { p.AtCheck(1); }, [&] { ChangeFile(changed, c.change, c.written); });
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), c.whole ? 1 : 0);
    const std::string kept =
        c.whole ? "The " + std::to_string(records) + " records loaded are those it held when the load began."
                : "Nothing was loaded from it: its records could mix the old and the new contents.";
    EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{c.changed + " changed while it was being read.\n" + kept +
                                                           "\nOpen it again to read it as it is now."});
    EXPECT_EQ(data->RecordCount, records);
    EXPECT_TRUE(LoadedValues(*data) == found);
    if (!c.whole) {
      EXPECT_EQ(data->Fields[0]->Values(), foundValues);  // the buffers it had
    }
  }
}

}  // namespace
}  // namespace tavlin
