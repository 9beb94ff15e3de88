// CDF files the reader refuses with the reason: a FIFO (refused at once instead of waiting
// for a writer), a file whose every variable has a damaged record index, refused at the
// cost of a sound file of its shape; and a whole-file compressed file, inflated once for
// discovery and the load after it, and let go when Cancel is pressed while it inflates.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "data/readers/cdf_columns.h"
#include "tests/data/loading_support.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/platform/cdf/counting_source.h"
#include "tests/support/test_support.h"

// AddressSanitizer's count of the bytes allocated, which its own allocator keeps (null
// without it).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace tavlin {
namespace {

using test::LoadingHarness;

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  test::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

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

// A file whose every variable has a damaged index gives no record: discovery says why, or
// the load when the file was damaged after discovery.
TEST(CdfReader, EveryVariableDamagedShowsTheLibrarysReason) {
  cdf::test::WriterFile file;
  file.variables = {test::Variable("b", cdf::kDouble, cdf::test::Pack<double>({1, 2}), 2)};
  const std::vector<uint8_t> sound = cdf::test::WriteCdf(file);
  std::vector<uint8_t> bytes = sound;
  constexpr int32_t kVxrType = 6;
  const size_t vxr = cdf::test::RecordOffset(bytes, kVxrType);
  ASSERT_NE(vxr, 0u);
  for (size_t i = 0; i < 8; ++i) bytes[vxr + 12 + i] = static_cast<uint8_t>(vxr >> (8 * (7 - i)));  // next: itself
  const std::vector<std::string> reason = {"Unable to read loop.cdf\nvariable 'b': loop in the VXR chain at offset " +
                                           std::to_string(vxr)};
  test::TempDir dir;
  for (const bool inLoad : {false, true}) {
    SCOPED_TRACE(inLoad ? "load" : "discovery");
    WriteBytes(dir / "loop.cdf", inLoad ? sound : bytes);
    LoadingHarness h;
    auto data = h.Open(dir / "loop.cdf");
    ASSERT_EQ(data->ReadColumnNames(h.services, false), inLoad ? 1 : 0);
    if (inLoad) {
      WriteBytes(dir / "loop.cdf", bytes);
      EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
    }
    EXPECT_EQ(h.prompter.texts(), reason);
  }
}

// The shape of a fuzz-found file (fuzz/corpus/fuzz_cdf_reader/damaged_label_index): a
// vector of 4096 elements (one value stored per record) named by a label variable of 300
// records, a block each; when damaged, the vector's one VXR entry and the label's last
// point to a variable descriptor.
std::vector<uint8_t> LabelledVectorFile(bool damaged) {
  constexpr int64_t kRecords = 300;
  cdf::test::WriterVariable vector =
      test::Variable("vec", cdf::kReal4, cdf::test::Pack(std::vector<float>(kRecords, 1.0f)), kRecords, {4096});
  vector.dim_varys = {false};
  cdf::test::WriterVariable labels =
      test::Variable("vec_labl", cdf::kChar, std::vector<uint8_t>(kRecords, 'x'), kRecords, {4096});
  labels.dim_varys = {false};
  labels.block_records = 1;
  cdf::test::WriterFile file;
  file.variables = {vector, labels};
  std::vector<uint8_t> bytes = cdf::test::WriteCdf(file);
  if (damaged) {
    constexpr int32_t kVxrType = 6, kZvdrType = 8;
    const auto descriptor = static_cast<int64_t>(cdf::test::RecordOffset(bytes, kZvdrType));
    cdf::test::PointVxrEntry(bytes, cdf::test::RecordOffset(bytes, kVxrType, 0), 0, descriptor);
    cdf::test::PointVxrEntry(bytes, cdf::test::RecordOffset(bytes, kVxrType, 1), kRecords - 1, descriptor);
  }
  return bytes;
}

// Naming each of the 4096 fields by its label must not walk the label's damaged index
// again each time, through its 299 good entries (seconds and hundreds of megabytes before
// the file is refused): the index is walked once, and the plan reads the file no more than
// the plan of the sound file does.
TEST(CdfReader, ADamagedIndexIsRefusedAtTheCostOfASoundFile) {
  const auto readsOfPlan = [](std::vector<uint8_t> bytes) {
    std::atomic<int64_t> reads{0};
    cdf::CdfFile file;
    EXPECT_TRUE(file.OpenSource(std::make_unique<cdf::test::CountingSource>(std::move(bytes), reads)));
    EXPECT_EQ(PlanCdfColumns(file, "sta", "").columns.size(), 4096u);
    return reads.load();
  };
  EXPECT_LE(readsOfPlan(LabelledVectorFile(true)), readsOfPlan(LabelledVectorFile(false)));

  const std::vector<uint8_t> bytes = LabelledVectorFile(true);
  test::TempDir dir;
  const auto path = dir / "st_l2_sta_20080101_v01.cdf";
  WriteBytes(path, bytes);
  LoadingHarness h;
  auto data = h.Open(path);
  EXPECT_EQ(data->ReadColumnNames(h.services, false), 0);
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Unable to read st_l2_sta_20080101_v01.cdf\nvariable 'vec': "
                                                         "VXR entry points to a record of type 8 at offset " +
                                                         std::to_string(cdf::test::RecordOffset(bytes, 8))});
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

// Bytes the program holds from the allocator now.
size_t HeldBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Cancel pressed while the file inflates, in discovery (which makes a progress window for
// it) or in the load: confirmed, nothing is loaded, the image is let go at once and the data
// set says that the user stopped it (so that no caller reports a failure); declined, the
// file opens as ever.
TEST(CdfReader, CancelWhileTheFileInflatesLoadsNothingAndHoldsNoMemory) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::WholeFileGzip(test::kLargeImageRecords);
  const auto path = dir / "large.cdf";
  WriteBytes(path, bytes);
  constexpr size_t kSlack = size_t{1} << 20;  // the image is 72 MB
  for (const bool inLoad : {false, true}) {
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
      const bool cancelled = answer == PromptAnswer::Yes;
      SCOPED_TRACE(std::string(inLoad ? "load" : "discovery") + (cancelled ? ", confirmed" : ", declined"));
      LoadingHarness h;
      auto data = h.Open(path);
      if (inLoad) {
        ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
        data->keptCdf = {};  // the load inflates the file again
      }
      const int64_t checksBefore = h.progress.checks();
      h.progress.CancelAtCheck(checksBefore + 2);
      h.prompter.QueueAnswer(answer);
      const size_t held = HeldBytes();
      const int result = inLoad ? data->LoadData(h.services, "", -1, -1) : data->ReadColumnNames(h.services, false);
      EXPECT_EQ(result, cancelled ? 0 : 1);
      EXPECT_EQ(data->StoppedByUser, cancelled);
      EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Cancel data read?"});
      if (!cancelled) {
        ASSERT_EQ(data->Fields.size(), 1u);
        if (inLoad) {
          EXPECT_EQ(data->Fields[0]->Values()[8'999'999], 8999.0);
        }
        continue;
      }
      EXPECT_EQ(h.progress.checks() - checksBefore, 2);  // stopped at the cancel
      EXPECT_EQ(data->keptCdf.file, nullptr);
      EXPECT_LT(HeldBytes(), held + kSlack);
      EXPECT_EQ(data->RecordCount, 0);
      if (inLoad) {
        ASSERT_EQ(data->Fields.size(), 1u);
        EXPECT_EQ(data->Fields[0]->Values(), nullptr);
      } else {
        EXPECT_TRUE(data->Fields.empty());
      }
      // The next read of the data set that fails is a failure again.
      data->SetDataPath((dir / "missing.cdf").string());
      EXPECT_EQ(inLoad ? data->LoadData(h.services, "", -1, -1) : data->ReadColumnNames(h.services, false), 0);
      EXPECT_FALSE(data->StoppedByUser);
    }
  }
}

// 300 records of a time and of a variable that declares 4 Mi floats a record, in blocks of
// 100 records. Stored as written, one value a record stands for the rest (the dimension
// does not vary); as damaged (one byte), the dimension varies, and blocks of a few hundred
// bytes claim 16 MiB records, which they cannot hold: the variable reaches no record. A
// sound float may stand beside it; or the time's index is damaged too, and no record is in
// reach (the shape of the fuzz seed huge_variable.cdf).
enum class HugeRecords { kOneValueStored, kEveryValueClaimed, kEveryValueClaimedBesideASoundOne, kNoIndexSound };

std::vector<uint8_t> HugeRecordFile(HugeRecords damage) {
  constexpr int64_t kRecords = 300;
  constexpr int32_t kDeclared = 1 << 22;
  std::vector<int64_t> times(kRecords);
  std::vector<float> values(kRecords);
  for (int64_t r = 0; r < kRecords; ++r) {
    times[static_cast<size_t>(r)] = cdf::Tt2000FromSeconds1966(1'000'000'000 + r);
    values[static_cast<size_t>(r)] = static_cast<float>(r) + 0.5f;
  }
  cdf::test::WriterVariable time = test::Variable("time", cdf::kTimeTt2000, cdf::test::Pack(times), kRecords);
  cdf::test::WriterVariable huge = test::Variable("v", cdf::kReal4, cdf::test::Pack(values), kRecords, {kDeclared});
  huge.dim_varys = {false};
  for (cdf::test::WriterVariable* variable : {&time, &huge}) {
    variable->compression = cdf::kRle;
    variable->block_records = 100;
  }
  cdf::test::WriterFile file;
  file.variables = {time, huge};
  if (damage == HugeRecords::kEveryValueClaimedBesideASoundOne) {
    file.variables.push_back(test::Variable("w", cdf::kReal4, cdf::test::Pack(values), kRecords));
  }
  std::vector<uint8_t> bytes = cdf::test::WriteCdf(file);
  constexpr int32_t kVxrType = 6, kZvdrType = 8;
  constexpr size_t kFirstDimVary = 348;  // in a version 3 zVDR of one dimension
  if (damage != HugeRecords::kOneValueStored)
    bytes[cdf::test::RecordOffset(bytes, kZvdrType, 1) + kFirstDimVary + 3] = 1;
  if (damage == HugeRecords::kNoIndexSound) {
    const auto descriptor = static_cast<int64_t>(cdf::test::RecordOffset(bytes, kZvdrType));
    cdf::test::PointVxrEntry(bytes, cdf::test::RecordOffset(bytes, kVxrType), 0, descriptor);
  }
  return bytes;
}

// A progress window that notes the most bytes the program holds at its cancel checks: a
// variable's read reports to it while the read holds what it took.
class HeldBytesProgress : public NullProgress {
 public:
  explicit HeldBytesProgress(size_t& most) : most_(most) {}
  bool CheckCancel() override {
    most_ = std::max(most_, HeldBytes());
    return false;
  }

 private:
  size_t& most_;
};

// A file is read at the cost of the records its index reaches and of the values taken: a
// variable declaring millions of values a record costs no table of them, and blocks that
// cannot hold the records they claim reach none, so discovery leaves that variable's fields
// out (they could only be undefined, at the cost of buffers for the records the others
// reach) and says why; with no data field left, or no record in reach, the file is refused.
TEST(CdfReader, AFileCostsWhatItsIndexReachesAndTheValuesTaken) {
  const std::string kBlockTooSmall = "Unable to read huge.cdf\nvariable 'v': CVVR at offset ";
  const std::string kTimeDamaged = "Unable to read huge.cdf\nvariable 'time': VXR entry points to a record of type 8";
  const std::string none;
  struct Case {
    const char* what;
    HugeRecords damage;
    std::vector<std::string> fields;  // the first and the last; none when the file is refused
    size_t fieldCount;
    const std::string& message;  // the start of the only message, "" for none
  };
  const Case cases[] = {
      {"one value stored a record",
       HugeRecords::kOneValueStored,
       {"time", "v4095"},
       1 + kMaxCdfFieldsPerVariable,
       none},
      {"blocks claim 16 MiB records", HugeRecords::kEveryValueClaimed, {}, 0, kBlockTooSmall},
      {"beside a sound variable", HugeRecords::kEveryValueClaimedBesideASoundOne, {"time", "w"}, 2, kBlockTooSmall},
      {"no index sound", HugeRecords::kNoIndexSound, {}, 0, kTimeDamaged},
  };
  constexpr size_t kRecords = 300;
  constexpr size_t kSlack = size_t{4} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    WriteBytes(dir / "huge.cdf", HugeRecordFile(c.damage));
    LoadingHarness h;
    size_t mostHeld = 0;
    h.services.SetProgressFactory([&] { return std::make_unique<HeldBytesProgress>(mostHeld); });
    auto data = h.Open(dir / "huge.cdf");
    ASSERT_EQ(data->ReadColumnNames(h.services, false), c.fields.empty() ? 0 : 1);
    ASSERT_EQ(data->Fields.size(), c.fieldCount);
    ASSERT_EQ(h.prompter.texts().size(), c.message.empty() ? 0u : 1u);
    if (!c.message.empty()) {
      EXPECT_TRUE(h.prompter.texts()[0].starts_with(c.message)) << h.prompter.texts()[0];
    }
    if (c.fields.empty()) continue;
    EXPECT_EQ(data->Fields.front()->Name, c.fields.front());
    EXPECT_EQ(data->Fields.back()->Name, c.fields.back());
    const size_t before = HeldBytes();
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
    EXPECT_GT(mostHeld, before);  // the checks came while the values were read
    EXPECT_LT(mostHeld, before + c.fieldCount * kRecords * sizeof(double) + kSlack);
    ASSERT_EQ(data->RecordCount, static_cast<int64_t>(kRecords));
    for (const auto& field : data->Fields) {
      if (field->Type == 0) continue;
      EXPECT_EQ(field->Values()[kRecords - 1], kRecords - 0.5) << field->Name;
    }
    EXPECT_EQ(h.prompter.texts().size(), c.message.empty() ? 0u : 1u);  // nothing more said
  }
}

}  // namespace
}  // namespace tavlin
