#pragma once
// Where the bytes of a CDF come from: the file itself, read on demand with pread, or an
// image in memory (a whole-file-compressed CDF after inflation, or bytes handed in).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tavlin::cdf {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() const = 0;
  // Copies [offset, offset + count) to destination; throws CdfError when the range leaves
  // the source or the read fails.
  virtual void Read(int64_t offset, size_t count, uint8_t* destination) const = 0;

  std::vector<uint8_t> ReadVector(int64_t offset, size_t count) const;

 protected:
  void CheckRange(int64_t offset, size_t count) const;
};

// Throws CdfError when the file cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path);
std::unique_ptr<ByteSource> MemorySource(std::vector<uint8_t> bytes);

}  // namespace tavlin::cdf
