/*
 * Checks that allocation helpers report a size they cannot serve as a result the caller can test,
 * for vectors, for arrays and for work passed in as a callable. The byte limit stays in force
 * until it is set again, so the tests share it as state.
 */
#include "platform/try_allocate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tavlin {
namespace {

class TryAllocateTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a limit left set never reaches the next test.
  void TearDown() override { SetAllocationLimitForTesting(0); }
};

TEST_F(TryAllocateTest, GivesTheElementsAskedFor) {
  std::vector<double> values{1.0};
  ASSERT_TRUE(TryAllocate(values, 1000));
  EXPECT_EQ(values.size(), 1000u);
  EXPECT_EQ(values[0], 1.0);
}

TEST_F(TryAllocateTest, RefusedSizesLeaveTheVectorEmptyAndReleased) {
  struct Case {
    size_t limitBytes;
    size_t count;
  };
  const Case cases[] = {
      {0, std::numeric_limits<size_t>::max()},      // more than the vector can hold
      {0, std::numeric_limits<size_t>::max() / 8},  // the byte count overflows size_t
      {0, size_t{1} << 60},                         // 2^63 bytes: past what a pointer reaches
      {800, 101},                                   // one element past the test limit
  };
  for (const Case& c : cases) {
    SetAllocationLimitForTesting(c.limitBytes);
    // Ten elements held beforehand show that a refusal drops the old contents and their storage
    // too.
    std::vector<double> values(10, 2.0);
    EXPECT_FALSE(TryAllocate(values, c.count)) << c.count;
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(values.capacity(), 0u);
  }
}

TEST_F(TryAllocateTest, TheTestLimitCountsBytesAndZeroLiftsIt) {
  SetAllocationLimitForTesting(800);
  std::vector<double> doubles;
  // 100 elements of 8 bytes are exactly 800, which still passes; 101 need 808 and are refused.
  EXPECT_TRUE(TryAllocate(doubles, 100));
  std::vector<int64_t> wide;
  EXPECT_FALSE(TryAllocate(wide, 101));
  SetAllocationLimitForTesting(0);
  EXPECT_TRUE(TryAllocate(wide, 101));
}

TEST_F(TryAllocateTest, ArraysObeyTheSameLimits) {
  SetAllocationLimitForTesting(800);
  EXPECT_NE(TryAllocateArray<double>(100), nullptr);
  EXPECT_EQ(TryAllocateArray<double>(101), nullptr);
  SetAllocationLimitForTesting(0);
  // With the limit lifted, about 2^62 doubles would take 2^65 bytes, more than a 64-bit size_t can
  // count.
  EXPECT_EQ(TryAllocateArray<double>(std::numeric_limits<size_t>::max() / 4), nullptr);
}

TEST_F(TryAllocateTest, WorkThatRunsOutOfMemoryReportsFailure) {
  std::vector<int> values;
  EXPECT_TRUE(TryAllocating([&] { values.resize(3); }));
  EXPECT_FALSE(TryAllocating([&] { values.resize(values.max_size() + 1); }));  // length_error
  EXPECT_FALSE(TryAllocating([] { throw std::bad_alloc(); }));
}

}  // namespace
}  // namespace tavlin
