#include "data/value_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <new>

#include "data/parallel_rounds.h"

namespace tavlin {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr uintptr_t kPage = 4096;
// Below this a buffer is left to fault in as it is written.
constexpr size_t kPopulatedBytes = size_t{8} << 20;
// Where the C library's allocator puts a large block in the mapping it makes for it.
constexpr uintptr_t kBlockOffset = 16;
// The bytes short of whole huge pages to ask for: the allocator's header and rounding
// then fill the mapping to whole huge pages.
constexpr size_t kBlockShortfall = 32;
// A buffer's last huge page is made a huge page when the buffer leaves no more of it unused
// than this part of the buffer's own bytes.
constexpr size_t kMostUnusedPart = 32;

// Doubles to ask for so that a large block fills a mapping of whole huge pages: the kernel
// then places the mapping on a huge-page boundary, and the buffer's last huge page lies
// within it. Only its first stays in 4 KiB pages (the allocator writes its header there
// before the buffer can be advised), where an unaligned buffer has up to 4 MiB of them: on
// a virtual machine each costs some microseconds at its first write, and those 4 MiB cost
// as much as hundreds of megabytes in huge pages.
size_t AllocatedCount(size_t count) {
  constexpr size_t kPerHugePage = kHugePage / sizeof(double);
  constexpr size_t kShortfallDoubles = kBlockShortfall / sizeof(double);
  const size_t pages = (count + kShortfallDoubles + kPerHugePage - 1) / kPerHugePage;
  return std::max(count, pages * kPerHugePage - kShortfallDoubles);
}

// The huge pages [first, first + pages * 2 MiB) that hold a buffer's bytes [start, last).
struct HugePages {
  uintptr_t start = 0, last = 0, first = 0;
  int64_t pages = 0;
};

// Asks for transparent huge pages over a large buffer (one fault then brings 2 MiB instead
// of 4 KiB) and returns the huge pages its bytes lie in.
HugePages AdviseHugePages(void* buffer, size_t bytes) {
  HugePages span;
  span.start = reinterpret_cast<uintptr_t>(buffer);
  span.last = span.start + bytes;
  span.first = span.start & ~(kHugePage - 1);
  span.pages = static_cast<int64_t>((span.last - span.first + kHugePage - 1) / kHugePage);
  // A buffer at the start of a mapping of whole huge pages (AllocatedCount) may use the
  // huge pages its first and last bytes lie in; any other only those wholly its own. The
  // last one is taken whole only when what the buffer leaves of it is a small part of the
  // buffer: a huge page is made present whole, and the memory a load takes should stay
  // that of its values.
  const bool mappedWhole = span.start - span.first == kBlockOffset;
  const uintptr_t wholeEnd = span.first + static_cast<uintptr_t>(span.pages) * kHugePage;
  const bool lastWorthIt = wholeEnd - span.last <= bytes / kMostUnusedPart;
  const uintptr_t begin = mappedWhole ? span.first : (span.start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = mappedWhole && lastWorthIt ? wholeEnd : span.last & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  return span;
}

// Makes the pages of large buffers present on several threads, each over whole 2 MiB
// pages of its own: the kernel clears fresh pages on all cores at once, and no two threads
// fault on one huge page (each would clear a page of its own and all but one would be
// thrown away). All buffers go in one round, so that no thread waits for the others at the
// end of each buffer.
void MakePresent(const std::vector<HugePages>& spans) {
  std::vector<int64_t> ends;  // the huge page index after each buffer's, counted over all
  int64_t pages = 0;
  for (const HugePages& span : spans) ends.push_back(pages += span.pages);
  if (pages == 0) return;
  auto populate = [&](int64_t from, int64_t to, size_t) {
    for (size_t k = 0; k < spans.size() && from < to; ++k) {
      const int64_t before = ends[k] - spans[k].pages;
      if (from >= ends[k]) continue;
      // The buffer's own bytes of its huge pages [from, to), rounded in to whole 4 KiB pages.
      const HugePages& span = spans[k];
      const int64_t stop = std::min(to, ends[k]);
      const uintptr_t a = std::max(span.first + static_cast<uintptr_t>(from - before) * kHugePage,
                                   (span.start + kPage - 1) & ~(kPage - 1));
      const uintptr_t b =
          std::min(span.first + static_cast<uintptr_t>(stop - before) * kHugePage, span.last & ~(kPage - 1));
      if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
      from = stop;
    }
  };
  ParallelRounds rounds(std::min<size_t>(UsableProcessors(), static_cast<size_t>(pages)), populate);
  rounds.Run(0, pages);
}

// A buffer for `count` doubles, contents unset and pages not made present; null when
// count is not positive, too large to address or memory is short. Large buffers have
// their huge pages advised, added to `large`.
std::unique_ptr<double[]> Allocate(int64_t count, std::vector<HugePages>& large) {
  if (count <= 0 || static_cast<uint64_t>(count) > std::numeric_limits<size_t>::max() / sizeof(double)) return {};
  try {
    const size_t bytes = static_cast<size_t>(count) * sizeof(double);
    if (bytes < kPopulatedBytes) return std::make_unique_for_overwrite<double[]>(static_cast<size_t>(count));
    auto values = std::make_unique_for_overwrite<double[]>(AllocatedCount(static_cast<size_t>(count)));
    large.push_back(AdviseHugePages(values.get(), bytes));
    return values;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace

std::unique_ptr<double[]> NewValueBuffer(int64_t count) {
  std::vector<HugePages> large;
  std::unique_ptr<double[]> values = Allocate(count, large);
  MakePresent(large);
  return values;
}

std::vector<std::unique_ptr<double[]>> NewValueBuffers(std::span<const int64_t> counts) {
  std::vector<HugePages> large;
  std::vector<std::unique_ptr<double[]>> buffers;
  buffers.reserve(counts.size());
  for (const int64_t count : counts) {
    buffers.push_back(Allocate(count, large));
    if (!buffers.back()) return {};
  }
  MakePresent(large);
  return buffers;
}

void ReleaseUnusedValues(double* values, int64_t kept, int64_t count) {
  // A small tail is not worth a call; a large one may be most of the buffer (a load
  // cancelled early), which would otherwise stay resident for as long as the field.
  constexpr int64_t kSmallestReleased = int64_t{1} << 17;  // values: 1 MiB
  if (values == nullptr || kept < 0 || count - kept < kSmallestReleased) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(values + kept) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(values + count) & ~(kPage - 1);
  // The pages lie wholly inside the buffer: the allocator's own bytes around it stay.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace tavlin
