// CDF files the reader refuses with the reason: a FIFO (refused at once instead of waiting
// for a writer) and a file whose every variable has a damaged record index; and a
// whole-file compressed file, inflated once for discovery and the load after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/data/loading_support.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::LoadingHarness;

TEST(CdfReader, FifoIsRefusedAtOnce) {
  test::TempDir dir;
  const auto path = dir / "pipe.cdf";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  LoadingHarness h;
  auto data = h.Open(path);
  auto discovery = std::async(std::launch::async, [&] { return data->ReadColumnNames(h.services, false); });
  if (discovery.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Release the blocked open so that the test ends, failed.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    discovery.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "the open waited for a writer";
  }
  EXPECT_EQ(discovery.get(), 0);
  ASSERT_EQ(h.prompter.texts().size(), 1u);
  EXPECT_TRUE(h.prompter.texts()[0].starts_with("Unable to Open File: pipe.cdf\nnot a regular file"))
      << h.prompter.texts()[0];
}

// Offset of the first record of a type in a file of the test writer (records follow each
// other from offset 8, each with its 8-byte size and 4-byte type first).
size_t FirstRecordOf(const std::vector<uint8_t>& bytes, int32_t type) {
  for (size_t offset = 8; offset + 12 <= bytes.size();) {
    uint64_t size = 0;
    for (size_t i = 0; i < 8; ++i) size = size << 8 | bytes[offset + i];
    int32_t found = 0;
    for (size_t i = 8; i < 12; ++i) found = found << 8 | bytes[offset + i];
    if (found == type) return offset;
    if (size == 0) break;
    offset += size;
  }
  return 0;
}

TEST(CdfReader, EveryVariableDamagedShowsTheLibrarysReason) {
  cdf::test::WriterFile file;
  file.variables = {test::Variable("b", cdf::kDouble, cdf::test::Pack<double>({1, 2}), 2)};
  std::vector<uint8_t> bytes = cdf::test::WriteCdf(file);
  constexpr int32_t kVxrType = 6;
  const size_t vxr = FirstRecordOf(bytes, kVxrType);
  ASSERT_NE(vxr, 0u);
  for (size_t i = 0; i < 8; ++i) bytes[vxr + 12 + i] = static_cast<uint8_t>(vxr >> (8 * (7 - i)));  // next: itself
  test::TempDir dir;
  test::WriteFileBytes(dir / "loop.cdf", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  LoadingHarness h;
  auto data = h.Open(dir / "loop.cdf");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(),
            std::vector<std::string>{"Unable to read loop.cdf\nvariable 'b': loop in the VXR chain at offset " +
                                     std::to_string(vxr)});
}

cdf::test::WriterFile WholeFileGzip(std::vector<double> values) {
  cdf::test::WriterFile file;
  file.variables = {test::Variable("b", cdf::kDouble, cdf::test::Pack<double>(values), 2)};
  file.file_compression = 5;
  return file;
}

// The inflated image of a whole-file compressed CDF serves discovery, the load and every
// reload while the file is unchanged; a changed file is inflated again, its old image
// released first.
TEST(CdfReader, WholeFileCompressedIsInflatedOnceForDiscoveryLoadAndReloads) {
  test::TempDir dir;
  const auto path = test::WriteCdfCase(dir, "z.cdf", WholeFileGzip({1, 2}));
  LoadingHarness h;
  auto data = h.Open(path);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  const std::shared_ptr<cdf::CdfFile> kept = data->keptCdf.file;
  ASSERT_NE(kept, nullptr);  // discovery's inflated image waits for the load
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(test::Loaded(*data->Fields[0]), (std::vector<double>{1, 2}));
  ASSERT_EQ(data->LoadData(h.services, "", 0, data->RecordCount), 1);
  EXPECT_EQ(data->keptCdf.file, kept);  // the reload read the same image
  EXPECT_EQ(test::Loaded(*data->Fields[0]), (std::vector<double>{1, 2}));

  // A file changed since is opened again, not read from the old image, which goes.
  test::WriteCdfCase(dir, "z.cdf", WholeFileGzip({3, 4, 5}));
  ASSERT_EQ(data->LoadData(h.services, "", 0, data->RecordCount), 1);
  EXPECT_EQ(test::Loaded(*data->Fields[0]), (std::vector<double>{3, 4}));
  EXPECT_NE(data->keptCdf.file, kept);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(test::Loaded(*data->Fields[0]), (std::vector<double>{3, 4}));
}

}  // namespace
}  // namespace tavlin
