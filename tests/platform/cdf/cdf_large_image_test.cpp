// A whole-file compressed CDF whose image spans many of the inflater's slices (inflated one
// at a time while other threads make the next one's pages present) reads back whole, and
// is refused as a small one is when its data end early or are damaged in a later slice.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cdf/cdf_file.h"
#include "platform/cdf/cdf_source.h"
#include "tests/platform/cdf/cdf_test_writer.h"

namespace tavlin::cdf {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kRecords = 10'000'000;  // 80 MB of doubles
// The uncompressed size of a version 3 CCR: after the magic numbers and its size, type
// and CPR offset.
constexpr size_t kClaimedSizeAt = 28;

double ValueOf(int64_t record) { return static_cast<double>(record / 1000); }

Bytes LargeWholeFile() {
  test::WriterFile file;
  file.big_endian = false;
  file.file_compression = 5;
  test::WriterVariable variable;
  variable.name = "v";
  variable.type = kReal8;
  variable.records = test::RecordRange(0, kRecords);
  std::vector<double> values(static_cast<size_t>(kRecords));
  for (int64_t i = 0; i < kRecords; ++i) values[static_cast<size_t>(i)] = ValueOf(i);
  variable.values = test::Pack(values);
  file.variables = {std::move(variable)};
  return test::WriteCdf(file);
}

uint64_t BigEndianAt(const Bytes& bytes, size_t at) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value = value << 8 | bytes[at + i];
  return value;
}

void PutBigEndian(Bytes& bytes, size_t at, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (7 - i)));
}

TEST(CdfLargeImage, ReadsBackWhole) {
  CdfFile file;
  ASSERT_TRUE(file.OpenBytes(LargeWholeFile()));
  EXPECT_EQ(file.Info().file_compression, kGzip);
  const CdfVariable& variable = *file.FindVariable("v");
  ASSERT_EQ(variable.RecordCount(), kRecords);
  std::vector<double> values(static_cast<size_t>(kRecords));
  ASSERT_TRUE(file.ReadDoubles(variable, 0, kRecords, values));
  int64_t mismatches = 0;
  for (int64_t i = 0; i < kRecords; ++i) mismatches += values[static_cast<size_t>(i)] != ValueOf(i);
  EXPECT_EQ(mismatches, 0);
}

TEST(CdfLargeImage, ShortOrDamagedDataAreRefused) {
  const Bytes intact = LargeWholeFile();
  const uint64_t claimed = BigEndianAt(intact, kClaimedSizeAt);
  Bytes longer_claim = intact;
  PutBigEndian(longer_claim, kClaimedSizeAt, claimed + (uint64_t{40} << 20));
  Bytes damaged = intact;
  damaged[intact.size() * 3 / 4] ^= 0x55;  // within the compressed block, which fills most of the file
  const struct {
    const char* what;
    const Bytes& bytes;
    std::string message;
  } cases[] = {
      {"claims 40 MiB more", longer_claim,
       "GZIP data ends after " + std::to_string(claimed) + " of " + std::to_string(claimed + (uint64_t{40} << 20))},
      {"damaged late", damaged, "corrupt GZIP data"},
  };
  for (const auto& c : cases) {
    CdfFile file;
    const CdfStatus status = file.OpenBytes(c.bytes);
    EXPECT_FALSE(status.ok) << c.what;
    EXPECT_NE(status.message.find(c.message), std::string::npos) << c.what << ": " << status.message;
  }
}

// The inflater asks whether to go on between its slices of 16 MiB, on the calling thread;
// told to stop, the open fails as stopped (no fault of the file) and keeps nothing.
TEST(CdfLargeImage, AnOpenIsAskedBetweenSlicesAndCanBeStopped) {
  const Bytes bytes = LargeWholeFile();
  const std::thread::id caller = std::this_thread::get_id();
  for (const int stopAt : {0, 2}) {
    SCOPED_TRACE("stop at " + std::to_string(stopAt));
    int asked = 0;
    bool onCaller = true;
    CdfFile file;
    const CdfStatus status = file.OpenSource(MemorySource(bytes), [&] {
      onCaller = onCaller && std::this_thread::get_id() == caller;
      return ++asked != stopAt;
    });
    EXPECT_TRUE(onCaller);
    if (stopAt == 0) {
      EXPECT_TRUE(status.ok) << status.message;
      EXPECT_EQ(asked, 5);  // 76 MiB: before each slice after the first (2 MiB, four of 16, one of 10)
    } else {
      EXPECT_FALSE(status.ok);
      EXPECT_TRUE(status.stopped);
      EXPECT_EQ(asked, stopAt);
    }
  }
}

}  // namespace
}  // namespace tavlin::cdf
