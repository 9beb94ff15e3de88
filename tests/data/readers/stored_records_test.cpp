// What a load leaves in its fields: exactly the records it stored. Its buffers are made for
// the records it expects (the lines of a text file, the rows a table says it has, the size
// of a file), and lines that hold no record, a cancel or a file cut short while it is read
// store fewer: no field may then hold a value past them, since whatever walks a field's
// values (the data flow, exports, analyses) would take the never-written rest for data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/readers/ztb_format.h"
#include "tests/data/load_test_files.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

using test::LoadingHarness;

// Records with a comment line after every third and a bad line after every twentieth.
std::string CsvWithLinesThatHoldNoRecord(int records) {
  return test::RecordsCsv(records, {.noteEvery = 3, .badEvery = 20});
}

// Every field holds its records' values and no more.
void ExpectOnlyTheStoredRecords(const CTavlinData& data) {
  for (const auto& field : data.Fields) {
    SCOPED_TRACE(field->Name);
    EXPECT_EQ(field->DataPoints, data.RecordCount);
    EXPECT_EQ(field->ValueCount(), data.RecordCount * std::max<int64_t>(field->DataElements, 1));
  }
}

TEST(StoredRecords, EveryReaderHoldsTheRecordsItStoredAndNoMore) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "noted.csv", CsvWithLinesThatHoldNoRecord(1000));
  test::WriteFileBytes(dir / "count.csv", test::RecordsCsv(20'000));
  test::WriteFileBytes(dir / "zeros.ztb", std::string(2000 * kZtbRecordBytes, '\0'));
  const fs::path flatfile = test::SourcePath("examples/data/mag_day.ffh");
  const fs::path pds3 = test::SharedFixture("pds3/vg2_pls_ele_mom/ELE_MOM.LBL");
  const fs::path cdf = test::SharedFixture("cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf");
  std::mt19937 random(48);
  const int cancelCheck = std::uniform_int_distribution<int>(2, 60)(random);
  struct Case {
    const char* name;
    fs::path path;
    int cancelAtCheck;                        // 0: none
    std::function<bool(int64_t)> recordsAre;  // the records the load stored
  };
  const Case cases[] = {
      {"comment and bad lines skipped", dir / "noted.csv", 0, [](int64_t n) { return n == 1000; }},
      {"text load cancelled", dir / "count.csv", cancelCheck, [](int64_t n) { return n > 0 && n < 20'000; }},
      {"flatfile load cancelled", flatfile, 3, [](int64_t n) { return n > 0 && n < 83'700; }},
      {"PDS load cancelled", pds3, 2, [](int64_t n) { return n > 0 && n < 2278; }},
      {"ZTB load cancelled", dir / "zeros.ztb", 3, [](int64_t n) { return n > 0 && n < 2000; }},
      {"CDF load cancelled", cdf, 2, [](int64_t n) { return n > 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadingHarness h;
    h.options.MaxErrors = 1000;
    h.progress.CancelAtCheck(c.cancelAtCheck);
    h.prompter.QueueAnswer(PromptAnswer::Yes);
    auto data = h.Open(c.path);
    data->AsciiFieldDelim = ",";
    ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    EXPECT_TRUE(c.recordsAre(data->RecordCount)) << data->RecordCount;
    ExpectOnlyTheStoredRecords(*data);
  }
}

// The records of a text file with notes and bad lines are its good records, in order.
TEST(StoredRecords, GoodRecordsAmongNotesAndBadLinesAreTheRecords) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "noted.csv", CsvWithLinesThatHoldNoRecord(300));
  LoadingHarness h;
  auto data = h.Open(dir / "noted.csv");
  data->AsciiFieldDelim = ",";
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  std::vector<double> expected;
  for (int i = 0; i < 300; ++i) expected.push_back(i / 4.0);
  EXPECT_EQ(std::vector<double>(data->Fields[1]->Values(), data->Fields[1]->Values() + data->Fields[1]->ValueCount()),
            expected);
}

// A reload that stores fewer records than the buffers hold (the file lost records since)
// keeps no value of the records it no longer has.
TEST(StoredRecords, AReloadOfFewerRecordsKeepsNoneOfTheOldOnesPastThem) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "count.csv", test::RecordsCsv(50));
  LoadingHarness h;
  auto data = h.Open(dir / "count.csv");
  data->AsciiFieldDelim = ",";
  ASSERT_EQ(data->ReadColumnNames(h.services, true), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  test::WriteFileBytes(dir / "count.csv", test::RecordsCsv(20));
  ASSERT_EQ(data->LoadData(h.services, "", 0, data->RecordCount), 1);
  EXPECT_EQ(data->RecordCount, 20);
  ExpectOnlyTheStoredRecords(*data);
}

}  // namespace
}  // namespace tavlin
