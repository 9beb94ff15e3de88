#include "data/value_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <new>

#include "data/parallel_rounds.h"

namespace tavlin {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Below this a buffer is left to fault in as it is written.
constexpr size_t kPopulatedBytes = size_t{8} << 20;

// Asks for transparent huge pages over a large buffer (one fault then brings 2 MiB instead
// of 4 KiB) and makes its pages present on several threads, each over whole 2 MiB pages of
// its own: the kernel clears fresh pages on all cores at once, and no two threads fault on
// one huge page (each would clear a page of its own and all but one would be thrown away).
void PrepareLargeBuffer(void* buffer, size_t bytes) {
  const auto first = reinterpret_cast<uintptr_t>(buffer) & ~(kHugePage - 1);
  const auto last = reinterpret_cast<uintptr_t>(buffer) + bytes;
  const auto begin = (reinterpret_cast<uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = last & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  const auto pages = static_cast<int64_t>((last - first + kHugePage - 1) / kHugePage);
  // The buffer's own bytes of huge pages [from, to), rounded in to whole 4 KiB pages.
  ParallelRounds rounds(
      std::min<size_t>(UsableProcessors(), static_cast<size_t>(pages)), [&](int64_t from, int64_t to, size_t) {
        constexpr uintptr_t kPage = 4096;
        const uintptr_t a = std::max(first + static_cast<uintptr_t>(from) * kHugePage,
                                     (reinterpret_cast<uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1));
        const uintptr_t b = std::min(first + static_cast<uintptr_t>(to) * kHugePage, last & ~(kPage - 1));
        if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
      });
  rounds.Run(0, pages);
}

}  // namespace

std::unique_ptr<double[]> NewValueBuffer(int64_t count) {
  if (count <= 0 || static_cast<uint64_t>(count) > std::numeric_limits<size_t>::max() / sizeof(double)) return {};
  try {
    auto values = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(count));
    const size_t bytes = static_cast<size_t>(count) * sizeof(double);
    if (bytes >= kPopulatedBytes) PrepareLargeBuffer(values.get(), bytes);
    return values;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tavlin
