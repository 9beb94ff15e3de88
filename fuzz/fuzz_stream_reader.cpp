// The data-flow stream read from arbitrary bytes: blue print, header and records, every
// column read as a number, as text and for missing, a derived column fed from the first
// one, and the header written again. Nothing read may make the reader allocate beyond its
// caps, read outside its record or lose its place silently.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dataflow/rvn_stream.h"

namespace {

constexpr int kMaxRecords = 64;

// A descriptor reading `size` bytes from memory.
int MemoryInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("stream", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavlin::CRVNStream stream;
  stream.ParseArguments("_DATAIN=" + std::to_string(MemoryInput(data, size)) + " _DATAOUT=-1 _MSGLOG=-1");
  if (!stream.ReadHeader()) return 0;
  if (stream.total_record_length() > tavlin::kMaxRecordBytes) std::abort();
  const size_t read_columns = stream.columns().size();
  if (read_columns > 0) {
    stream.AddColumn(stream.UniqueColumnName("COPY"), "", "", "ALPHANUMERIC", 16, 0);
    stream.AddColumn(stream.UniqueColumnName("NUMBER"), "", "", "DOUBLE", 8, 0);
  }
  if (!stream.WriteHeader()) return 0;
  if (read_columns > 0) {
    stream.SetSource(read_columns, stream.columns()[0].name);
    stream.SetSource(read_columns + 1, stream.columns()[0].name);
  }
  for (int r = 0; r < kMaxRecords; ++r) {
    if (stream.ReadRecord() != tavlin::CRVNStream::ReadResult::kRecord) break;
    for (size_t k = 0; k < stream.columns().size(); ++k) {
      const double value = stream.GetValue(k);
      const std::string text = stream.GetText(k);
      if (stream.IsMissing(k) && value != value) std::abort();  // no NaN counts as missing
      (void)text;
    }
  }
  return 0;
}
