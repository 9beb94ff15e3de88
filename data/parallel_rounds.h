#pragma once
// A few worker threads that split a range of records among themselves, one round at a
// time: the caller runs a round, gets control back when every slice is done (to move the
// progress bar and ask about Cancel) and runs the next. Binary readers decode their
// records this way; the page faults of fresh value buffers, which cost more than the
// decoding, are then taken on all cores at once.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/worker_rounds.h"

namespace tavlin {

class ParallelRounds {
 public:
  // The job decodes the records [begin, end) as worker `worker` (0 is the calling thread);
  // a worker may be given several such ranges in one round, one after the other.
  using Job = std::function<void(int64_t begin, int64_t end, size_t worker)>;
  static constexpr size_t kMaxWorkers = 8;

  ParallelRounds(size_t workers, Job job);

  size_t Workers() const { return rounds_.Workers(); }
  // Runs the job over [begin, end), split into pieces that the workers take as they come
  // free; returns when all are done. The calling thread runs `first` (when given) before
  // it takes pieces: other work that overlaps the round.
  void Run(int64_t begin, int64_t end, const std::function<void()>& first = {});

  // Workers worth using for `records` records: one for small files, else one per
  // processor the process may run on, up to 8.
  static size_t WorkersFor(int64_t records);

 private:
  // Pieces of a round per worker: enough that the round ends evenly when some worker is
  // held up, few enough that each piece is long.
  static constexpr size_t kPiecesPerWorker = 8;

  void RunPieces(size_t worker);

  Job job_;
  int64_t begin_ = 0, end_ = 0;
  // The next piece of the round to hand out, on a cache line of its own: every worker
  // takes pieces from it, while the fields above are only read during a round.
  alignas(64) std::atomic<int64_t> next_{0};
  WorkerRounds rounds_;
};

}  // namespace tavlin
