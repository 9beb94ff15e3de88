#include "platform/cdf/cdf_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (offset < 0 || offset > Size() || count > static_cast<uint64_t>(Size() - offset)) {
    throw CdfError("offset " + std::to_string(offset) + " + " + std::to_string(count) +
                   " bytes lies past the end of the file (" + std::to_string(Size()) + " bytes)");
  }
}

namespace {

class FileSource : public ByteSource {
 public:
  FileSource(int descriptor, int64_t size) : descriptor_(descriptor), size_(size) {}
  ~FileSource() override { ::close(descriptor_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  int64_t Size() const override { return size_; }

  void Read(int64_t offset, size_t count, uint8_t* destination) const override {
    CheckRange(offset, count);
    while (count > 0) {
      const ssize_t got = ::pread(descriptor_, destination, count, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw CdfError(std::string("read error: ") + (got < 0 ? std::strerror(errno) : "file shrank"));
      destination += got;
      offset += got;
      count -= static_cast<size_t>(got);
    }
  }

 private:
  int descriptor_;
  int64_t size_;
};

template <class Bytes>
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void Read(int64_t offset, size_t count, uint8_t* destination) const override {
    CheckRange(offset, count);
    if (count > 0) std::memcpy(destination, bytes_.data() + offset, count);
  }

 private:
  Bytes bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path) {
  // Not blocking: opening a FIFO for reading would wait for a writer that may never come;
  // it is refused below like any file that is not regular.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) throw CdfError("cannot open " + path.string() + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    throw CdfError("not a regular file: " + path.string());
  }
  return std::make_unique<FileSource>(descriptor, static_cast<int64_t>(status.st_size));
}

std::unique_ptr<ByteSource> MemorySource(std::vector<uint8_t> bytes) {
  return std::make_unique<MemoryBytes<std::vector<uint8_t>>>(std::move(bytes));
}

std::unique_ptr<ByteSource> MemorySource(UnclearedBytes bytes) {
  return std::make_unique<MemoryBytes<UnclearedBytes>>(std::move(bytes));
}

}  // namespace tavlin::cdf
