#pragma once
// Allocations of the size of the data, which may fail: a day of fast data times a few
// working arrays can be more than the machine gives. The command that asks keeps the
// document as it was and tells the user, instead of the program ending on bad_alloc.
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace tavlin {

namespace allocation_detail {
// False when `count` elements of `elementSize` bytes cannot be addressed or pass the
// limit set for tests.
bool MayAllocate(size_t count, size_t elementSize);
}  // namespace allocation_detail

// Resizes `values` to `count` elements; on failure (memory refused, or the test limit below
// passed) leaves it empty and returns false.
template <class T>
[[nodiscard]] bool TryAllocate(std::vector<T>& values, size_t count) {
  if (count <= values.max_size() && allocation_detail::MayAllocate(count, sizeof(T))) {
    try {
      values.resize(count);
      return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  std::vector<T>().swap(values);
  return false;
}

// A fresh array of `count` elements, contents unset; null on failure as TryAllocate.
template <class T>
[[nodiscard]] std::unique_ptr<T[]> TryAllocateArray(size_t count) {
  if (!allocation_detail::MayAllocate(count, sizeof(T))) return {};
  try {
    return std::make_unique_for_overwrite<T[]>(count);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Runs `work`, which allocates memory of the size of the data in code that does not ask
// through the functions above; false when memory ran out (unwinding released what `work`
// had taken).
template <class Work>
[[nodiscard]] bool TryAllocating(Work&& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// Tests only: allocations of more than `bytes` fail as if memory ran out; 0 lifts the limit.
void SetAllocationLimitForTesting(size_t bytes);

}  // namespace tavlin
