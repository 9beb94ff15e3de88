/*
 * Checks how big-endian files of 48-byte records are loaded through the data object that
 * LoadingHarness opens. ZtbBytes builds the file contents from a formula, so a test can compute
 * what a field should hold instead of keeping sample files. The call order matters:
 * ReadColumnNames creates the eleven fields, then LoadData fills them and sets RecordCount. The
 * harness also supplies the services passed to both calls, and its recorded prompts and progress
 * statuses show how a load ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numfmt/numfmt.h"
#include "data/readers/ztb_format.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::FieldNames;
using test::Loaded;
using test::LoadingHarness;

// Records i = 0.. of `bytes` bytes in all: ID i, status 2i, time i s and 500 ms after
// 1970, Bx..Rz = i + 0.25 k.
std::string ZtbBytes(size_t bytes) {
  // Bytes after the last whole record stay zero: 500 bytes give ten records (480 bytes) and a tail
  // of 20 zero bytes.
  std::string out(bytes, '\0');
  for (size_t i = 0; (i + 1) * kZtbRecordBytes <= bytes; ++i) {
    unsigned char* record = reinterpret_cast<unsigned char*>(out.data()) + i * kZtbRecordBytes;
    StoreBigEndian<int32_t>(static_cast<int32_t>(i), record);
    StoreBigEndian<int32_t>(static_cast<int32_t>(2 * i), record + 4);
    StoreBigEndian<int32_t>(static_cast<int32_t>(i), record + 8);
    StoreBigEndian<int32_t>(500000000, record + 12);
    for (int k = 0; k < 8; ++k) StoreBigEndian<float>(static_cast<float>(i) + 0.25f * k, record + 16 + 4 * k);
  }
  return out;
}

TEST(ReadZtbData, RecordCountIsTheWholeRecordsOfTheFile) {
  struct Case {
    size_t bytes;
    int result;
    int64_t records;
  };
  // 480 / 48 is exactly 10, 500 / 48 rounds down to 10, and 47 bytes hold no whole record, which
  // makes LoadData return 0 and prompt.
  for (const Case& c : {Case{480, 1, 10}, Case{500, 1, 10}, Case{47, 0, 0}}) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "b.ztb", ZtbBytes(c.bytes));
    LoadingHarness h;
    auto data = h.Open(dir / "b.ztb");
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), c.result) << c.bytes;
    EXPECT_EQ(data->RecordCount, c.records) << c.bytes;
    if (c.result == 0) {
      EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"File contains no data records."});
    }
  }
}

TEST(ReadZtbData, FieldsAndValuesOfBigEndianRecords) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "b.ztb", ZtbBytes(3 * kZtbRecordBytes));
  LoadingHarness h;
  // The number passed here becomes the "2:" prefix of the field names below.
  auto data = h.Open(dir / "b.ztb", 2);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"2:ID", "2:Status", "2:Time", "2:Bx", "2:By", "2:Bz",
                                                         "2:Phase", "2:Variance", "2:Rx", "2:Ry", "2:Rz"}));
  EXPECT_EQ(data->Fields[2]->Type, 0);
  EXPECT_EQ(data->Fields[2]->Units, "Seconds");
  EXPECT_EQ(data->Fields[8]->Units, "Re");
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{0, 2, 4}));
  // Seconds and nanoseconds are joined into one value: record 1 gives 126230400 + 1 + 500000000 /
  // 1e9 = 126230401.5.
  EXPECT_EQ(Loaded(*data->Fields[2]), (std::vector<double>{126230400.5, 126230401.5, 126230402.5}));
  EXPECT_EQ(Loaded(*data->Fields[3]), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Loaded(*data->Fields[10]), (std::vector<double>{1.75, 2.75, 3.75}));
}

TEST(ReadZtbData, ReloadOfAGrownFileStaysInTheBuffersAndMissingFieldsFail) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "b.ztb", ZtbBytes(2 * kZtbRecordBytes));
  LoadingHarness h;
  auto data = h.Open(dir / "b.ztb");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  test::WriteFileBytes(dir / "b.ztb", ZtbBytes(20 * kZtbRecordBytes));
  // The first load sized the buffers for two records. This one asks for 20, which the file now
  // has, so the request must be cut to what the buffers hold.
  ASSERT_EQ(data->LoadData(h.services, "", 0, 20), 1);  // ASan catches a write past the buffers
  EXPECT_EQ(data->RecordCount, 2);

  // LoadData needs all eleven fields that ReadColumnNames created; with ten it returns 0 before
  // any use of the missing one.
  data->Fields.pop_back();
  EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Invalid number of fields in data."});
}

// A file over 4 GB (sparse: it takes no room) counts its records from its 64-bit size;
// a reload into three-record buffers reads only those.
TEST(ReadZtbData, RecordCountOfAFileOverFourGigabytes) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "big.ztb", ZtbBytes(3 * kZtbRecordBytes));
  std::error_code error;
  // The low 32 bits of this size are 480, so a size cut to 32 bits would report 10 records instead
  // of 89478495.
  std::filesystem::resize_file(dir / "big.ztb", (uintmax_t{1} << 32) + 480, error);
  if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
  LoadingHarness h;
  auto data = h.Open(dir / "big.ztb");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  // Small buffers are set up by hand so that the ranged load below touches only the three real
  // records at the start, not the zeros that resize_file added.
  for (const auto& field : data->Fields) field->AllocateValues(3, 1);
  ASSERT_EQ(data->LoadData(h.services, "", 0, 3), 1);
  EXPECT_EQ(data->RecordCount, 3);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(h.progress.statuses().back(), "\nReading record 2 of 89478495...");  // (2^32 + 480) / 48
}

TEST(ReadZtbData, CancelKeepsTheRecordsRead) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "b.ztb", ZtbBytes(300 * kZtbRecordBytes));
  LoadingHarness h;
  // Progress is checked every 3 records here, a hundredth of 300, so check 5 falls at record 15
  // and records 0 to 14 are kept.
  h.progress.CancelAtCheck(5);
  auto data = h.Open(dir / "b.ztb");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 15);  // step 3
  EXPECT_EQ(Loaded(*data->Fields[0]).back(), 14);
  EXPECT_EQ(h.progress.statuses().back(), "\nReading record 15 of 300...");
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// Enough records for several worker threads: every record lands at its own index, and a
// cancel still keeps exactly the records before the check.
TEST(ReadZtbData, ManyRecordsReadOnSeveralThreads) {
  constexpr size_t kRecords = 300'000;
  test::TempDir dir;
  test::WriteFileBytes(dir / "big.ztb", ZtbBytes(kRecords * kZtbRecordBytes));
  // 0 stands for a run without a cancel, which must load all the records.
  for (const int64_t cancelAt : {0, 7}) {
    LoadingHarness h;
    if (cancelAt > 0) h.progress.CancelAtCheck(cancelAt);
    auto data = h.Open(dir / "big.ztb");
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    // The step is again a hundredth of the records, 300000 / 100 = 3000, so a cancel at check 7
    // keeps 21000 records, with no gap left by a thread that was still behind.
    const int64_t expected = cancelAt > 0 ? 7 * 3000 : static_cast<int64_t>(kRecords);
    ASSERT_EQ(data->RecordCount, expected);
    // Every field of every record, as ZtbBytes wrote it.
    for (size_t k = 0; k < kZtbFieldNames.size(); ++k) {
      const double* values = data->Fields[k]->Values();
      // Mismatches are counted, so a broken load reports one failure per field rather than up to
      // 300000.
      int64_t wrong = 0;
      for (int64_t i = 0; i < expected; ++i) {
        const auto r = static_cast<double>(i);
        // Fields from index 3 on are computed in float first, as ZtbBytes does, and only then
        // widened, so the exact comparison holds.
        const double value = k == 0   ? r
                             : k == 1 ? 2 * r
                             : k == 2 ? 126230400.5 + r
                                      : static_cast<double>(static_cast<float>(i) + 0.25f * static_cast<float>(k - 3));
        wrong += values[i] != value;
      }
      EXPECT_EQ(wrong, 0) << "field " << k;
    }
  }
}

}  // namespace
}  // namespace tavlin
