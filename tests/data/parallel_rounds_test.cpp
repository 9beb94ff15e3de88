#include "data/parallel_rounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "platform/worker_rounds.h"

namespace tavlin {
namespace {

// The pieces a round hands out depend on its range alone: a job whose result depends on
// where a piece starts (a count of the lines begun before it) then comes out the same on
// a machine of any number of processors. Together they cover the range once.
TEST(ParallelRounds, CutARangeIntoTheSamePiecesForAnyNumberOfProcessors) {
  for (const auto& [begin, end] : {std::pair<int64_t, int64_t>{0, 1}, {5, 70}, {0, 1000003}, {123456, 9876543}}) {
    std::set<std::pair<int64_t, int64_t>> expected;
    for (size_t processors = 1; processors <= 16; ++processors) {
      const AssumedProcessors assumed(processors);
      std::mutex lock;
      std::set<std::pair<int64_t, int64_t>> pieces;
      ParallelRounds rounds(ParallelRounds::WorkersFor(end - begin), [&](int64_t first, int64_t last, size_t) {
        const std::lock_guard hold(lock);
        pieces.emplace(first, last);
      });
      rounds.Run(begin, end);
      int64_t covered = begin;
      for (const auto& [first, last] : pieces) {
        ASSERT_EQ(first, covered) << processors;
        covered = last;
      }
      EXPECT_EQ(covered, end) << processors;
      if (processors == 1) expected = pieces;
      EXPECT_EQ(pieces, expected) << processors << " processors, [" << begin << ", " << end << ")";
    }
  }
}

}  // namespace
}  // namespace tavlin
