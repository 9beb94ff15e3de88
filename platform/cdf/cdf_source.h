#pragma once
// Where the bytes of a CDF come from: the file itself, read on demand with pread, or an
// image in memory (a whole-file-compressed CDF after inflation, or bytes handed in).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_change_check.h"

namespace tavlin::cdf {

// An allocator whose resize leaves new elements as they come: a buffer that is written
// whole right after (a decoder's output, a block read from the file) is not cleared first.
// Clearing the image of an inflated file wrote its hundreds of megabytes once more and
// took its fresh pages before the inflater did.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using UnclearedBytes = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;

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
// The bytes of a file already open, read through its one descriptor (whose reads a change
// check can vouch for).
std::unique_ptr<ByteSource> OpenFileSource(std::shared_ptr<const OpenedFile> file);
// Why a file did not open (an OpenedFile failure), in the words of an open of `path`.
std::string OpenFailureMessage(const std::filesystem::path& path, int failure);
std::unique_ptr<ByteSource> MemorySource(std::vector<uint8_t> bytes);
std::unique_ptr<ByteSource> MemorySource(UnclearedBytes bytes);

}  // namespace tavlin::cdf
