#include "data/value_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavlin {
namespace {

// Buffers large enough to be made present in one round and small ones beside them: each
// holds its own count of values, none shares memory with another.
TEST(NewValueBuffers, EachBufferHoldsItsValuesApart) {
  const std::vector<int64_t> counts = {3'000'000, 7, 1'500'000, 262'140};
  std::vector<std::unique_ptr<double[]>> buffers = NewValueBuffers(counts);
  ASSERT_EQ(buffers.size(), counts.size());
  for (size_t k = 0; k < counts.size(); ++k) {
    ASSERT_TRUE(buffers[k]);
    for (int64_t i = 0; i < counts[k]; ++i) buffers[k][i] = static_cast<double>(k) * 1e7 + static_cast<double>(i);
  }
  for (size_t k = 0; k < counts.size(); ++k) {
    int64_t wrong = 0;
    for (int64_t i = 0; i < counts[k]; ++i)
      wrong += buffers[k][i] != static_cast<double>(k) * 1e7 + static_cast<double>(i);
    EXPECT_EQ(wrong, 0) << "buffer " << k;
  }
}

// One buffer that cannot be made fails them all.
TEST(NewValueBuffers, NoneWhenOneCannotBeMade) {
  for (const std::vector<int64_t>& counts :
       {std::vector<int64_t>{3'000'000, 0}, std::vector<int64_t>{-1, 5}, std::vector<int64_t>{5, int64_t{1} << 62}}) {
    EXPECT_TRUE(NewValueBuffers(counts).empty()) << counts[0] << " " << counts[1];
  }
}

}  // namespace
}  // namespace tavlin
