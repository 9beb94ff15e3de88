#pragma once
// Bytes in memory that count the reads made of them: what a call costs in reads of the
// file, measured without a clock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cdf/cdf_source.h"

namespace tavlin::cdf::test {

class CountingSource : public ByteSource {
 public:
  // `reads` must outlive the source (and the file that owns it).
  CountingSource(std::vector<uint8_t> bytes, std::atomic<int64_t>& reads)
      : bytes_(MemorySource(std::move(bytes))), reads_(reads) {}
  int64_t Size() const override { return bytes_->Size(); }
  void Read(int64_t offset, size_t count, uint8_t* destination) const override {
    ++reads_;
    bytes_->Read(offset, count, destination);
  }

 private:
  std::unique_ptr<ByteSource> bytes_;
  std::atomic<int64_t>& reads_;
};

}  // namespace tavlin::cdf::test
