// ZTB files: headerless big-endian records of 48 bytes, one timed field vector with the
// spacecraft position each.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/numfmt/numfmt.h"
#include "data/record_load.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "data/ztb_format.h"

namespace tavlin {

namespace {

constexpr int64_t kBlockRecords = 16384;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Decodes `count` records into the eleven buffers from `index` on, one buffer at a time
// so that each is written as one stream.
void DecodeZtbRecords(const unsigned char* records, size_t count, double* const* buffers, int64_t index) {
  for (int k = 0; k < 2; ++k) {
    double* out = buffers[k] + index;
    for (size_t i = 0; i < count; ++i) out[i] = LoadBigEndian<int32_t>(records + i * kZtbRecordBytes + 4 * k);
  }
  double* times = buffers[2] + index;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kZtbRecordBytes;
    times[i] = ZtbTimeValue(LoadBigEndian<int32_t>(record + 8), LoadBigEndian<int32_t>(record + 12));
  }
  for (int k = 0; k < 8; ++k) {
    double* out = buffers[3 + k] + index;
    for (size_t i = 0; i < count; ++i) out[i] = LoadBigEndian<float>(records + i * kZtbRecordBytes + 16 + 4 * k);
  }
}

}  // namespace

double ZtbTimeValue(int32_t seconds, int32_t nanoseconds) {
  return static_cast<double>(seconds) + kZtbEpochOffset + static_cast<double>(nanoseconds) / 1e9;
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
  std::unique_ptr<std::FILE, FileCloser> file(isFile ? std::fopen(DataPath.c_str(), "rb") : nullptr);
  if (!file) {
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
  std::vector<unsigned char> block(kBlockRecords * kZtbRecordBytes);
  int64_t n = 0;
  while (n < records) {
    // Up to the next progress check, in one block.
    const int64_t stop = std::min({records, (n / load.Step() + 1) * load.Step(), n + kBlockRecords});
    const auto wanted = static_cast<size_t>(stop - n);
    const size_t got = std::fread(block.data(), kZtbRecordBytes, wanted, file.get());
    DecodeZtbRecords(block.data(), got, buffers.data(), n);
    n += static_cast<int64_t>(got);
    if (got < wanted || (load.AtStep(n) && !load.Advance(n, recordCount))) break;
  }
  load.Finish(n);
  return 1;
}

}  // namespace tavlin
