#include "data/parallel_rounds.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr int64_t kRecordsPerWorker = 1 << 16;

}  // namespace

ParallelRounds::ParallelRounds(size_t workers, Job job) : job_(std::move(job)) {
  for (size_t worker = 1; worker < std::max<size_t>(workers, 1); ++worker) {
    threads_.emplace_back([this, worker] { Work(worker); });
  }
}

ParallelRounds::~ParallelRounds() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

size_t ParallelRounds::WorkersFor(int64_t records) {
  const auto cores = static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency()));
  const auto wanted = static_cast<size_t>(std::max<int64_t>(records / kRecordsPerWorker, 1));
  return std::min({cores, kMaxWorkers, wanted});
}

void ParallelRounds::RunSlice(size_t worker) {
  // The range goes out in several pieces per worker, each taken by whichever worker is
  // free: on a busy machine a worker that is not scheduled for a while holds up the round
  // by one small piece, not by a whole share.
  const int64_t count = end_ - begin_;
  const auto pieces = static_cast<int64_t>(Workers() * kPiecesPerWorker);
  for (int64_t piece = next_.fetch_add(1); piece < pieces; piece = next_.fetch_add(1)) {
    const int64_t first = begin_ + count * piece / pieces;
    const int64_t last = begin_ + count * (piece + 1) / pieces;
    if (last > first) job_(first, last, worker);
  }
}

void ParallelRounds::Run(int64_t begin, int64_t end) {
  {
    std::lock_guard lock(mutex_);
    begin_ = begin;
    end_ = end;
    next_ = 0;
    pending_ = threads_.size();
    ++generation_;
  }
  start_.notify_all();
  RunSlice(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
}

void ParallelRounds::Work(size_t worker) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    RunSlice(worker);
    {
      std::lock_guard lock(mutex_);
      --pending_;
    }
    done_.notify_one();
  }
}

}  // namespace tavlin
