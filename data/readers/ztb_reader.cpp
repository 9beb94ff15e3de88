// ZTB files: headerless big-endian records of 48 bytes, one timed field vector with the
// spacecraft position each.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>

#include "core/numfmt/numfmt.h"
#include "data/readers/record_load.h"
#include "data/readers/ztb_format.h"
#include "data/services.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

constexpr int64_t kBlockRecords = 2048;

// Whole records read at `record` into `block`.
int64_t ReadZtbRecords(const OpenedFile& file, int64_t record, int64_t count, unsigned char* block) {
  const size_t got = file.ReadAt(record * kZtbRecordBytes, static_cast<size_t>(count * kZtbRecordBytes), block);
  return static_cast<int64_t>(got) / kZtbRecordBytes;
}

// Value k (buffer order) of a record.
inline double ZtbValue(const unsigned char* record, int k) {
  if (k < 2) return LoadBigEndian<int32_t>(record + 4 * k);
  if (k == 2) return ZtbTimeValue(LoadBigEndian<int32_t>(record + 8), LoadBigEndian<int32_t>(record + 12));
  return LoadBigEndian<float>(record + 16 + 4 * (k - 3));
}

// Decodes `count` records into the eleven buffers from `index` on, one buffer at a time.
void DecodeZtbPlain(const unsigned char* records, int64_t count, double* const* buffers, int64_t index) {
  for (int k = 0; k < static_cast<int>(kZtbFieldNames.size()); ++k) {
    double* out = buffers[k] + index;
    for (int64_t i = 0; i < count; ++i) out[i] = ZtbValue(records + i * kZtbRecordBytes, k);
  }
}

#if defined(__x86_64__)
// The 32-bit big-endian words at `at` in four records after each other, in host order.
__attribute__((target("avx2"))) inline __m128i FourWords(const unsigned char* at) {
  const __m128i words = _mm_setr_epi32(LoadBigEndian<int32_t>(at), LoadBigEndian<int32_t>(at + kZtbRecordBytes),
                                       LoadBigEndian<int32_t>(at + 2 * kZtbRecordBytes),
                                       LoadBigEndian<int32_t>(at + 3 * kZtbRecordBytes));
  return words;
}

// Value k of four records after each other, as ZtbValue gives it.
__attribute__((target("avx2"))) inline __m256d FourValues(const unsigned char* records, int k) {
  if (k < 2) return _mm256_cvtepi32_pd(FourWords(records + 4 * k));
  if (k == 2) {
    const __m256d seconds =
        _mm256_add_pd(_mm256_cvtepi32_pd(FourWords(records + 8)), _mm256_set1_pd(kUnixEpochSeconds1966));
    return _mm256_add_pd(seconds, _mm256_div_pd(_mm256_cvtepi32_pd(FourWords(records + 12)), _mm256_set1_pd(1e9)));
  }
  return _mm256_cvtps_pd(_mm_castsi128_ps(FourWords(records + 16 + 4 * (k - 3))));
}

// DecodeZtbPlain, four records at a time, each buffer written straight to memory past the
// caches: the buffers are far larger than the caches, and a plain store would first read
// each line of fresh memory in. The values before a buffer's first 32-byte boundary are
// stored one by one.
__attribute__((target("avx2"))) void DecodeZtbStreamed(const unsigned char* records, int64_t count,
                                                       double* const* buffers, int64_t index) {
  for (int k = 0; k < static_cast<int>(kZtbFieldNames.size()); ++k) {
    double* out = buffers[k] + index;
    int64_t i = 0;
    for (; i < count && reinterpret_cast<uintptr_t>(out + i) % 32 != 0; ++i) {
      out[i] = ZtbValue(records + i * kZtbRecordBytes, k);
    }
    for (; i + 4 <= count; i += 4) _mm256_stream_pd(out + i, FourValues(records + i * kZtbRecordBytes, k));
    for (; i < count; ++i) out[i] = ZtbValue(records + i * kZtbRecordBytes, k);
  }
  _mm_sfence();  // the streamed values are seen by the thread that waits for this one
}
#endif

void DecodeZtbRecords(const unsigned char* records, int64_t count, double* const* buffers, int64_t index) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return DecodeZtbStreamed(records, count, buffers, index);
#endif
  DecodeZtbPlain(records, count, buffers, index);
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
  // The records are counted and read from the file as it was opened; a change to it before
  // the end of the load keeps nothing (FinishWhole).
  const std::shared_ptr<const OpenedFile> file = OpenedFile::Open(DataPath);
  if (!file) {
    services.Prompts().Warn("Unable to open file: " + GetFileName());
    return 0;
  }
  FileChangeCheck files;
  files.Watch(file);
  const int64_t recordCount = file->Size() / kZtbRecordBytes;
  if (recordCount < 1) {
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
  // A file cut short while it is read ends its reads early: the change check tells.
  std::vector<std::vector<unsigned char>> blocks(ParallelRounds::kMaxWorkers);
  const int64_t read = load.ReadInRounds(0, records, recordCount, [&](int64_t begin, int64_t stop, size_t worker) {
    std::vector<unsigned char>& block = blocks[worker];
    block.resize(static_cast<size_t>(std::min(stop - begin, kBlockRecords) * kZtbRecordBytes));
    for (int64_t at = begin; at < stop;) {
      const int64_t wanted = std::min(stop - at, kBlockRecords);
      const int64_t got = ReadZtbRecords(*file, at, wanted, block.data());
      DecodeZtbRecords(block.data(), got, buffers.data(), at);
      if (got < wanted) return;
      at += got;
    }
  });
  return load.FinishWhole(files.Check(), 0, read);
}

}  // namespace tavlin
