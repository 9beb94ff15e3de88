// Damaged files give a clear error at open or at read; none crashes, hangs or allocates
// what the file does not hold.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/cdf/cdf_file.h"
#include "tests/platform/cdf/cdf_test_writer.h"
#include "tests/platform/cdf/cdf_writer_cases.h"
#include "tests/platform/cdf/counting_source.h"

namespace tavlin::cdf {
namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low size bytes of value, highest byte first, as record fields are laid out: 11 in 4
// bytes gives 00 00 00 0B. bytes.at throws when a case aims past the end, so a wrong offset fails
// the test instead of writing outside the vector.
void PutBig(Bytes& bytes, int64_t at, int64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.at(static_cast<size_t>(at + i)) = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (size - 1 - i)));
  }
}

// Offset of the nth record of type in a version 3 file written by the test writer.
int64_t RecordOf(const Bytes& bytes, int32_t type, int nth = 0) {
  // RecordOffset gives 0 for a missing type, which cannot be a real record because the magic
  // numbers fill the first 8 bytes. ADD_FAILURE marks the test as failed but lets it run on, so
  // the 0 is still returned.
  const size_t offset = test::RecordOffset(bytes, type, nth);
  if (offset == 0) ADD_FAILURE() << "no record of type " << type;
  return static_cast<int64_t>(offset);
}

// WriteVariable writes the CPR, the value blocks, the VXR and then the VDR of a variable, so in
// the images without whole-file compression the first record of each of these types belongs to
// int1, the first variable of EveryTypeFile. The cases that damage such a record therefore read
// int1.
constexpr int32_t kVxrType = 6, kVvrType = 7, kZvdrType = 8, kCprType = 11, kCvvrType = 13;

TEST(CdfMalformed, GivesAnErrorNamingTheFault) {
  const Bytes plain = test::WriteCdf(test::EveryTypeFile(3, true, 0, 0));
  const Bytes gzipped = test::WriteCdf(test::EveryTypeFile(3, true, 5, 0));
  const Bytes whole = test::WriteCdf(test::EveryTypeFile(3, true, 0, 5));
  const Bytes arrays = test::WriteCdf(test::ArrayFile(true));
  struct Case {
    const char* what;
    const Bytes& base;
    std::function<void(Bytes&)> damage;
    const char* read;  // variable to read, nullptr when opening must fail
    const char* message;
  };
  // Offsets are those of version 3 records, whose fields start at 12, after an 8-byte size and a
  // 4-byte type. In a zVDR, 12 is the next offset, 47 the low byte of the flags, 340 the dimension
  // count and 344 the first dimension. The 10 records of int1 lie in blocks of 4, so its VXR has
  // three entries (0-3, 4-7, 8-9): first records at 28, 32 and 36, last records at 40, 44 and 48,
  // block offsets at 52, 60 and 68.
  const std::vector<Case> cases = {
      {"truncated", plain, [](Bytes& b) { b.resize(600); }, nullptr, "past the end"},
      {"empty", plain, [](Bytes& b) { b.clear(); }, nullptr, "not a CDF file"},
      {"bad magic", plain, [](Bytes& b) { b[0] = 0; }, nullptr, "not a CDF file"},
      {"version 2.5", plain, [](Bytes& b) { PutBig(b, 0, 0x0000FFFF, 4); }, nullptr, "before 2.6"},
      {"VAX encoding", plain, [](Bytes& b) { PutBig(b, 36, 3, 4); }, nullptr, "unsupported encoding"},
      {"variable list loop", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kZvdrType) + 12, RecordOf(b, kZvdrType), 8); },
       nullptr, "loop in the variable list"},
      {"too many dimensions", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kZvdrType) + 340, 11, 4); }, nullptr,
       "dimensions"},
      {"absurd dimensions", arrays,
       [](Bytes& b) {
         // The two sizes multiply to nearly 2^62 values, and at 4 bytes each a record would take
         // nearly 2^64 bytes, more than int64_t can hold.
         PutBig(b, RecordOf(b, kZvdrType) + 344, 0x7FFFFFFF, 4);
         PutBig(b, RecordOf(b, kZvdrType) + 348, 0x7FFFFFFF, 4);
       },
       nullptr, "absurd size"},
      {"unknown compression code", gzipped, [](Bytes& b) { PutBig(b, RecordOf(b, kCprType) + 12, 9, 4); }, "int1",
       "unsupported compression (method 9)"},
      {"whole file Huffman", whole, [](Bytes& b) { PutBig(b, RecordOf(b, kCprType) + 12, 3, 4); }, nullptr,
       "unsupported compression (method 3)"},
      {"whole file absurd size", whole, [](Bytes& b) { PutBig(b, 28, int64_t{1} << 40, 8); }, nullptr, "claims"},
      {"VXR loop", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kVxrType) + 12, RecordOf(b, kVxrType), 8); }, "int1",
       "loop in the VXR chain"},
      {"VXR entry past the end", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kVxrType) + 52, int64_t{1} << 40, 8); },
       "int1", "past the end"},
      {"VXR entry count", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kVxrType) + 20, 0x7FFFFFFF, 4); }, "int1",
       "bad VXR entry count"},
      {"VXR size", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kVxrType), int64_t{1} << 50, 8); }, "int1",
       "runs past the end"},
      {"overlapping records", plain,
       [](Bytes& b) {  // the third block (records 8-9) claims records 6-7 of the second
         PutBig(b, RecordOf(b, kVxrType) + 36, 6, 4);
         PutBig(b, RecordOf(b, kVxrType) + 48, 7, 4);
       },
       "int1", "stored twice"},
      {"VVR too small", plain, [](Bytes& b) { PutBig(b, RecordOf(b, kVvrType), 13, 8); }, "int1", "too small"},
      {"block too small for its records", gzipped,
       [](Bytes& b) { PutBig(b, RecordOf(b, kVxrType) + 48, 0x7FFFFFFF, 4); },  // the last block's last record
       "int1", "CVVR at offset"},
      {"compressed block of a plain variable", gzipped,
       [](Bytes& b) { b[static_cast<size_t>(RecordOf(b, kZvdrType) + 47)] &= ~uint8_t{4}; }, "int1",
       "in a variable stored without compression"},
      {"variable Huffman", gzipped, [](Bytes& b) { PutBig(b, RecordOf(b, kCprType) + 12, 2, 4); }, "int1",
       "unsupported compression (method 2)"},
      {"corrupt GZIP", gzipped, [](Bytes& b) { b[static_cast<size_t>(RecordOf(b, kCvvrType) + 24)] = 0; }, "int1",
       "corrupt GZIP"},
      {"short GZIP", gzipped, [](Bytes& b) { PutBig(b, RecordOf(b, kCvvrType) + 16, 12, 8); }, "int1",
       "GZIP data ends"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so the base files it shares with other cases stay intact.
    Bytes bytes = c.base;
    c.damage(bytes);
    CdfFile file;
    CdfStatus status = file.OpenBytes(bytes);
    // When a variable is named, the damage must not stop the open; it has to show once values are
    // read.
    if (c.read) {
      ASSERT_TRUE(status.ok) << c.what << ": " << status.message;
      // Ten values are all of int1, so the read needs its last block too, which two of the cases
      // damage through its VXR entry.
      std::vector<double> values(10);
      status = file.ReadDoubles(*file.FindVariable(c.read), 0, 10, values);
    }
    EXPECT_FALSE(status.ok) << c.what;
    EXPECT_NE(status.message.find(c.message), std::string::npos) << c.what << ": " << status.message;
  }
}

// A damaged index is walked once, up to its first bad entry: every later use of the
// variable gives the same error without reading the file again (else naming a field per
// element by a damaged label variable walks it once per field, through every good entry).
TEST(CdfMalformed, ADamagedIndexIsWalkedOnce) {
  Bytes bytes = test::WriteCdf(test::EveryTypeFile(3, true, 0, 0));
  const auto vxr = static_cast<size_t>(RecordOf(bytes, kVxrType));  // of int1, in blocks
  // With three entries, the offset replaced is at 28 + 8 * 3 + 8 * 2 = 68 in the VXR. The two
  // entries before it stay good, so the walk has real work to repeat if its error is not kept.
  test::PointVxrEntry(bytes, vxr, 2, RecordOf(bytes, kZvdrType));   // the third block's entry
  // Declared before file, so the counter is still alive when file is destroyed.
  std::atomic<int64_t> reads{0};
  CdfFile file;
  ASSERT_TRUE(file.OpenSource(std::make_unique<test::CountingSource>(bytes, reads)));
  const CdfVariable& variable = *file.FindVariable("int1");
  std::vector<double> values(10);
  const CdfStatus first = file.ReadDoubles(variable, 0, 10, values);
  ASSERT_FALSE(first.ok);
  EXPECT_NE(first.message.find("VXR entry points to a record of type 8"), std::string::npos) << first.message;
  // The baseline holds the reads of the open and of the first walk; the three calls below must add
  // none to it.
  const int64_t readsOfTheWalk = reads;
  std::vector<RecordSpan> runs;
  int64_t last = 0;
  const std::vector<CdfStatus> later = {file.ReadDoubles(variable, 0, 10, values),
                                        file.FindStoredRecords(variable, runs),
                                        file.FindLastStoredRecord(variable, last)};
  for (const CdfStatus& status : later) EXPECT_EQ(status.message, first.message);
  EXPECT_EQ(reads, readsOfTheWalk);
}

TEST(CdfMalformed, MissingFileGivesAnError) {
  CdfFile file;
  // The folder is missing as well, so this fails at the path, before there is any content to
  // judge.
  const CdfStatus status = file.Open("/nonexistent/folder/file.cdf");
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.message.find("cannot open"), std::string::npos) << status.message;
}

}  // namespace
}  // namespace tavlin::cdf
