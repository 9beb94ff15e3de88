/*
 * Decides, before memory is requested, whether a byte count fits ptrdiff_t and an optional
 * process-wide limit.
 */
#include "platform/try_allocate.h"

#include <atomic>
#include <limits>

namespace tavlin {

namespace {
std::atomic<size_t> allocationLimit{0};
}  // namespace

namespace allocation_detail {

bool MayAllocate(size_t count, size_t elementSize) {
  // Dividing avoids a wrapped product, so the multiplication below is exact; size zero would
  // divide by zero.
  if (elementSize != 0 && count > std::numeric_limits<ptrdiff_t>::max() / elementSize) return false;
  const size_t limit = allocationLimit.load(std::memory_order_relaxed);
  return limit == 0 || count * elementSize <= limit;
}

}  // namespace allocation_detail

void SetAllocationLimitForTesting(size_t bytes) { allocationLimit.store(bytes, std::memory_order_relaxed); }

}  // namespace tavlin
