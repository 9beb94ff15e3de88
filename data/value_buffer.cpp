#include "data/value_buffer.h"

#include <sys/mman.h>

#include <limits>
#include <new>

namespace tavlin {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Asks for transparent huge pages over the whole 2 MiB pages inside a large buffer: one
// fault then brings 512 pages at once.
void AdviseHugePages(void* buffer, size_t bytes) {
  const auto begin = (reinterpret_cast<uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

std::unique_ptr<double[]> NewValueBuffer(int64_t count) {
  if (count <= 0 || static_cast<uint64_t>(count) > std::numeric_limits<size_t>::max() / sizeof(double)) return {};
  try {
    auto values = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(count));
    AdviseHugePages(values.get(), static_cast<size_t>(count) * sizeof(double));
    return values;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tavlin
