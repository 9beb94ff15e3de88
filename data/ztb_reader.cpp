// ZTB files: headerless big-endian records of 48 bytes, one timed field vector with the
// spacecraft position each.
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <filesystem>

#include "core/numfmt/numfmt.h"
#include "data/record_load.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "data/ztb_format.h"

namespace tavlin {

namespace {

constexpr int64_t kBlockRecords = 2048;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  // Whole records read at `record` into `block`.
  int64_t ReadRecords(int64_t record, int64_t count, unsigned char* block) const {
    int64_t done = 0;
    const int64_t wanted = count * kZtbRecordBytes;
    while (done < wanted) {
      const ssize_t got = ::pread(fd_, block + done, static_cast<size_t>(wanted - done),
                                  static_cast<off_t>(record * kZtbRecordBytes + done));
      if (got <= 0) break;
      done += got;
    }
    return done / kZtbRecordBytes;
  }

 private:
  int fd_;
};

// Stores a value straight to memory, past the caches: the buffers are far larger than the
// caches, and a plain store would first read each line of fresh memory in.
inline void StreamValue(double* at, double value) {
#if defined(__x86_64__)
  _mm_stream_si64(reinterpret_cast<long long*>(at), std::bit_cast<long long>(value));
#else
  *at = value;
#endif
}

// Decodes `count` records into the eleven buffers from `index` on, one buffer at a time
// so that each is written as one stream.
void DecodeZtbRecords(const unsigned char* records, int64_t count, double* const* buffers, int64_t index) {
  for (int k = 0; k < 2; ++k) {
    double* out = buffers[k] + index;
    for (int64_t i = 0; i < count; ++i)
      StreamValue(out + i, LoadBigEndian<int32_t>(records + i * kZtbRecordBytes + 4 * k));
  }
  double* times = buffers[2] + index;
  for (int64_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kZtbRecordBytes;
    StreamValue(times + i, ZtbTimeValue(LoadBigEndian<int32_t>(record + 8), LoadBigEndian<int32_t>(record + 12)));
  }
  for (int k = 0; k < 8; ++k) {
    double* out = buffers[3 + k] + index;
    for (int64_t i = 0; i < count; ++i)
      StreamValue(out + i, LoadBigEndian<float>(records + i * kZtbRecordBytes + 16 + 4 * k));
  }
#if defined(__x86_64__)
  _mm_sfence();  // the streamed values are seen by the thread that waits for this one
#endif
}

}  // namespace

double ZtbTimeValue(int32_t seconds, int32_t nanoseconds) {
  return static_cast<double>(seconds) + kUnixEpochSeconds1966 + static_cast<double>(nanoseconds) / 1e9;
}

int CTavlinData::ReadZtbData(const DataServices& services, Progress& progress, std::string_view caption,
                             int64_t /*first: always from record 0*/, int64_t last) {
  if (GetBasePath().empty()) return 0;
  RecordLoad load(*this, services, progress, caption);
  load.Initialize();
  if (Fields.size() < kZtbFieldNames.size()) {
    services.Prompts().Warn("Invalid number of fields in data.");
    return 0;
  }
  std::error_code error;
  const bool isFile = std::filesystem::is_regular_file(DataPath, error);
  const ReadOnlyFile file(isFile ? DataPath : std::string());
  if (!file.IsOpen()) {
    services.Prompts().Warn("Unable to open file: " + GetFileName());
    return 0;
  }
  const int64_t recordCount = static_cast<int64_t>(std::filesystem::file_size(DataPath, error)) / kZtbRecordBytes;
  if (error || recordCount < 1) {
    services.Prompts().Warn("File contains no data records.");
    return 0;
  }
  if (!load.AllocateFor(recordCount, last)) return 0;
  const int64_t records = load.Begin(recordCount, last);
  const std::vector<double*> buffers = load.Buffers();
  if (std::any_of(buffers.begin(), buffers.begin() + kZtbFieldNames.size(), [](double* b) { return !b; })) {
    services.Prompts().Warn("Unable to allocate memory for data.");
    return 0;
  }
  // A file that shrinks while it is read ends the records at its new end.
  std::atomic<int64_t> end{records};
  std::vector<std::vector<unsigned char>> blocks(ParallelRounds::kMaxWorkers);
  const int64_t read = load.ReadInRounds(0, records, recordCount, [&](int64_t begin, int64_t stop, size_t worker) {
    std::vector<unsigned char>& block = blocks[worker];
    block.resize(static_cast<size_t>(std::min(stop - begin, kBlockRecords) * kZtbRecordBytes));
    for (int64_t at = begin; at < stop;) {
      const int64_t wanted = std::min(stop - at, kBlockRecords);
      const int64_t got = file.ReadRecords(at, wanted, block.data());
      DecodeZtbRecords(block.data(), got, buffers.data(), at);
      if (got < wanted) {
        int64_t known = end.load();
        while (at + got < known && !end.compare_exchange_weak(known, at + got)) {
        }
        return;
      }
      at += got;
    }
  });
  load.Finish(std::min(read, end.load()));
  return 1;
}

}  // namespace tavlin
