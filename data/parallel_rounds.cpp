#include "data/parallel_rounds.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr int64_t kRecordsPerWorker = 1 << 16;

}  // namespace

ParallelRounds::ParallelRounds(size_t workers, Job job)
    : job_(std::move(job)), rounds_(workers, [this](size_t worker) { RunPieces(worker); }) {}

size_t ParallelRounds::WorkersFor(int64_t records) {
  const size_t cores = UsableProcessors();
  const auto wanted = static_cast<size_t>(std::max<int64_t>(records / kRecordsPerWorker, 1));
  return std::min({cores, kMaxWorkers, wanted});
}

void ParallelRounds::RunPieces(size_t worker) {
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

void ParallelRounds::Run(int64_t begin, int64_t end, const std::function<void()>& first) {
  begin_ = begin;
  end_ = end;
  next_ = 0;
  rounds_.Run(first);
}

}  // namespace tavlin
