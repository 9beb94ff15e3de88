#include "platform/worker_rounds.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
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

// Workers that share out a round's items: when Run returns, every item of the round was
// done exactly once, whichever workers joined in, and the caller's first step ran too;
// the same with workers that watch for the next round before they sleep (and that are
// still watching when the rounds are destroyed).
TEST(WorkerRounds, EveryItemOfARoundIsDoneOnceBeforeTheRoundEnds) {
  for (const std::chrono::microseconds watch : {std::chrono::microseconds{0}, std::chrono::microseconds{500}}) {
    constexpr int kItems = 500;
    std::vector<std::atomic<int>> done(kItems);
    std::atomic<int> next{0};
    WorkerRounds rounds(
        4,
        [&](size_t) {
          for (int item = next.fetch_add(1); item < kItems; item = next.fetch_add(1)) done[item].fetch_add(1);
        },
        watch);
    for (int round = 1; round <= 200; ++round) {
      next = 0;
      bool firstRan = false;
      rounds.Run([&] { firstRan = true; });
      EXPECT_TRUE(firstRan);
      int wrong = 0;
      for (const auto& item : done) wrong += item.load() != round;
      ASSERT_EQ(wrong, 0) << "round " << round << ", watching " << watch.count() << " us";
    }
  }
}

// A run started while the caller does other work: every task done once when it is
// finished, and meanwhile another caller is told the threads are busy.
TEST(SharedTasks, AStartedRunHoldsTheThreadsUntilItIsFinished) {
  SharedTasks tasks(4, std::chrono::microseconds{200});
  constexpr size_t kTasks = 300;
  for (int run = 0; run < 50; ++run) {
    std::vector<std::atomic<int>> done(kTasks);
    const std::function<void(size_t)> task = [&](size_t k) { done[k].fetch_add(1); };
    std::unique_ptr<SharedTasks::Started> started = tasks.TryStart(kTasks, task);
    ASSERT_NE(started, nullptr);
    bool otherRan = true;
    std::thread other([&] { otherRan = tasks.TryRun(1, [](size_t) {}); });
    other.join();
    EXPECT_FALSE(otherRan);
    EXPECT_FALSE(tasks.TryRun(1, [](size_t) {}));  // the caller's own, too
    started->Finish();
    int wrong = 0;
    for (const auto& count : done) wrong += count.load() != 1;
    ASSERT_EQ(wrong, 0) << "run " << run;
    EXPECT_TRUE(tasks.TryRun(1, [](size_t) {}));
  }
  // Dropped without Finish: the destructor finishes it.
  std::atomic<int> done{0};
  const std::function<void(size_t)> count = [&](size_t) { done.fetch_add(1); };
  tasks.TryStart(40, count).reset();
  EXPECT_EQ(done.load(), 40);
}

// Assumed processors stand for the machine's while they live: the count every split of
// work asks for, the workers the shared threads cut their work by (no more than their
// most), and no more threads taking a run's tasks than that, whatever the threads made.
TEST(AssumedProcessors, StandForTheMachinesWhileTheyLive) {
  const size_t machine = UsableProcessors();
  SharedTasks tasks(8, std::chrono::microseconds{200});
  for (size_t count = 1; count <= 16; ++count) {
    const AssumedProcessors assumed(count);
    EXPECT_EQ(UsableProcessors(), count);
    EXPECT_EQ(tasks.Workers(), std::min<size_t>(count, 8));
    std::mutex lock;
    std::set<std::thread::id> takers;
    ASSERT_TRUE(tasks.TryRun(64, [&](size_t) {
      std::this_thread::sleep_for(std::chrono::microseconds{100});
      const std::lock_guard hold(lock);
      takers.insert(std::this_thread::get_id());
    }));
    EXPECT_LE(takers.size(), tasks.Workers()) << count;
  }
  EXPECT_EQ(UsableProcessors(), machine);
}

}  // namespace
}  // namespace tavlin
