#include "platform/worker_rounds.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <vector>

namespace tavlin {
namespace {

// Restores the calling thread's processor mask when a test ends.
class AffinityGuard {
 public:
  AffinityGuard() {
    CPU_ZERO(&saved_);
    sched_getaffinity(0, sizeof saved_, &saved_);
  }
  ~AffinityGuard() { sched_setaffinity(0, sizeof saved_, &saved_); }
  const cpu_set_t& Saved() const { return saved_; }

 private:
  cpu_set_t saved_;
};

TEST(UsableProcessors, FollowsTheAffinityMaskNotTheMachine) {
  const AffinityGuard guard;
  EXPECT_EQ(UsableProcessors(), static_cast<size_t>(CPU_COUNT(&guard.Saved())));
  // Narrowed to one processor, as `taskset -c N` does.
  int first = 0;
  while (!CPU_ISSET(first, &guard.Saved())) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessors(), 1u);
}

TEST(WorkerRounds, EveryWorkerRunsOncePerRoundAndTheRoundWaitsForAll) {
  std::vector<std::atomic<int>> runs(4);
  WorkerRounds rounds(4, [&](size_t worker) { runs[worker].fetch_add(1); });
  ASSERT_GE(rounds.Workers(), 1u);
  for (int round = 1; round <= 50; ++round) {
    rounds.Run();
    for (size_t worker = 0; worker < rounds.Workers(); ++worker) ASSERT_EQ(runs[worker].load(), round) << worker;
  }
}

}  // namespace
}  // namespace tavlin
