// A field keeps the first values of its array only (a load that stored fewer records than
// it made room for): the values stay where they are, and the memory of a long tail goes
// back to the system.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <numeric>

#include "data/tavlin_data.h"
#include "data/value_buffer.h"

namespace tavlin {
namespace {

// Whether the page holding the address is in memory.
bool Resident(const double* address) {
  const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~(pageSize - 1);
  unsigned char present = 0;
  return mincore(reinterpret_cast<void*>(page), pageSize, &present) == 0 && (present & 1) != 0;
}

TEST(KeepValues, KeepsTheFirstValuesInPlaceAndGivesALongTailBack) {
  constexpr int64_t kCount = int64_t{4} << 20;  // 32 MiB of values
  constexpr int64_t kKept = 1000;
  CTavlinField field;
  std::unique_ptr<double[]> values = NewValueBuffer(kCount);
  ASSERT_NE(values, nullptr);
  std::iota(values.get(), values.get() + kCount, 0.0);
  field.AdoptValues(std::move(values), kCount);
  const CTavlinField& held = field;
  const double* array = held.Values();
  const uint64_t version = held.ValuesVersion();
  ASSERT_TRUE(Resident(array + kCount / 2));

  field.KeepValues(kKept);
  EXPECT_NE(held.ValuesVersion(), version);  // what was made of the values is stale
  EXPECT_EQ(held.ValueCount(), kKept);
  EXPECT_EQ(held.Values(), array);
  for (int64_t i = 0; i < kKept; ++i) ASSERT_EQ(array[i], static_cast<double>(i));
  EXPECT_FALSE(Resident(array + kCount / 2));

  field.KeepValues(kCount);  // never more than it has
  EXPECT_EQ(held.ValueCount(), kKept);
}

}  // namespace
}  // namespace tavlin
