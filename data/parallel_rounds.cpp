#include "data/parallel_rounds.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr int64_t kRecordsPerWorker = 1 << 16;

}  // namespace

ParallelRounds::ParallelRounds(size_t workers, Job job)
    : job_(std::move(job)), rounds_(workers, [this](size_t worker) { RunSlice(worker); }) {}

size_t ParallelRounds::WorkersFor(int64_t records) {
  const auto cores = static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency()));
  const auto wanted = static_cast<size_t>(std::max<int64_t>(records / kRecordsPerWorker, 1));
  return std::min({cores, kMaxWorkers, wanted});
}

void ParallelRounds::RunSlice(size_t worker) {
  const int64_t count = end_ - begin_;
  const auto workers = static_cast<int64_t>(Workers());
  const int64_t first = begin_ + count * static_cast<int64_t>(worker) / workers;
  const int64_t last = begin_ + count * (static_cast<int64_t>(worker) + 1) / workers;
  if (last > first) job_(first, last, worker);
}

void ParallelRounds::Run(int64_t begin, int64_t end) {
  begin_ = begin;
  end_ = end;
  rounds_.Run();
}

}  // namespace tavlin
