/*
 * Serves ranges of bytes from an open file or from a buffer in memory through the one ByteSource
 * interface. Both kinds run CheckRange before they copy, so a range outside the source throws
 * CdfError and leaves the destination untouched. Opening by path ends in the overload that takes
 * an open file, and the source then shares ownership of that file.
 */
#include "platform/cdf/cdf_source.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

std::vector<uint8_t> ByteSource::ReadVector(int64_t offset, size_t count) const {
  CheckRange(offset, count);  // before allocating, so that a bad size never allocates
  std::vector<uint8_t> bytes(count);
  Read(offset, count, bytes.data());
  return bytes;
}

void ByteSource::CheckRange(int64_t offset, size_t count) const {
  // The order matters: once offset is known to be within 0 to Size(), the difference cannot be
  // negative and the cast cannot wrap. In a source of 100 bytes, offset 100 with count 0 passes
  // and with count 1 throws.
  if (offset < 0 || offset > Size() || count > static_cast<uint64_t>(Size() - offset)) {
    throw CdfError("offset " + std::to_string(offset) + " + " + std::to_string(count) +
                   " bytes lies past the end of the file (" + std::to_string(Size()) + " bytes)");
  }
}

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::shared_ptr<const OpenedFile> file) : file_(std::move(file)) {}

  int64_t Size() const override { return file_->Size(); }

  void Read(int64_t offset, size_t count, uint8_t* destination) const override {
    CheckRange(offset, count);
    // Cleared so that a short read that sets no error is reported as a shrunken file and not with
    // a leftover errno.
    errno = 0;
    if (file_->ReadAt(offset, count, destination) < count) {
      throw CdfError(std::string("read error: ") + (errno != 0 ? std::strerror(errno) : "file shrank"));
    }
  }

 private:
  std::shared_ptr<const OpenedFile> file_;
};

// A template, so that either kind of vector is moved in without copying its bytes.
template <class Bytes>
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void Read(int64_t offset, size_t count, uint8_t* destination) const override {
    CheckRange(offset, count);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) std::memcpy(destination, bytes_.data() + offset, count);
  }

 private:
  Bytes bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path) {
  int failure = 0;
  std::shared_ptr<const OpenedFile> file = OpenedFile::Open(path, &failure);
  if (!file) throw CdfError(OpenFailureMessage(path, failure));
  return OpenFileSource(std::move(file));
}

std::unique_ptr<ByteSource> OpenFileSource(std::shared_ptr<const OpenedFile> file) {
  return std::make_unique<FileSource>(std::move(file));
}

std::string OpenFailureMessage(const std::filesystem::path& path, int failure) {
  if (failure == OpenedFile::kNotRegular) return "not a regular file: " + path.string();
  return "cannot open " + path.string() + ": " + OpenedFile::FailureText(failure);
}

std::unique_ptr<ByteSource> MemorySource(std::vector<uint8_t> bytes) {
  return std::make_unique<MemoryBytes<std::vector<uint8_t>>>(std::move(bytes));
}

std::unique_ptr<ByteSource> MemorySource(UnclearedBytes bytes) {
  return std::make_unique<MemoryBytes<UnclearedBytes>>(std::move(bytes));
}

}  // namespace tavlin::cdf
