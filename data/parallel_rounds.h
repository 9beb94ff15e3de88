#pragma once
// A few worker threads that split a range of records among themselves, one round at a
// time: the caller runs a round, gets control back when every slice is done (to move the
// progress bar and ask about Cancel) and runs the next. Binary readers decode their
// records this way; the page faults of fresh value buffers, which cost more than the
// decoding, are then taken on all cores at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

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
  // it takes pieces: other work that overlaps the round. The pieces depend on the range
  // alone, never on the workers: a job whose result depends on where a piece starts (a
  // count of lines that begin before it) gives the same on any machine.
  void Run(int64_t begin, int64_t end, const std::function<void()>& first = {});

  // Workers worth using for `records` records: one for small files, else one per
  // processor the process may run on, up to 8.
  static size_t WorkersFor(int64_t records);

  // Pieces of a round: several for each of the most workers, enough that the round ends
  // evenly when some worker is held up, few enough that each piece is long.
  static constexpr int64_t kPieces = static_cast<int64_t>(kMaxWorkers) * 8;

 private:
  void RunPieces(size_t worker);

  Job job_;
  int64_t begin_ = 0, end_ = 0;
  // The next piece of the round to hand out, on a cache line of its own: every worker
  // takes pieces from it, while the fields above are only read during a round.
  alignas(64) std::atomic<int64_t> next_{0};
  WorkerRounds rounds_;
};

// Pieces of work that go through three steps: each piece is read by any worker, in any
// order; then taken by the calling thread, strictly in order (what must happen in order:
// numbering, progress, messages); then finished by the worker that read it. Each worker
// has `slotsPerWorker` slots of its own, and a piece it reads stays in one of them until
// it has finished it: what a worker writes while reading a piece is written again and
// read back by that worker alone, never handed between cores. No worker waits for the
// others at every piece: the reading runs ahead of the taking by up to the window (all
// slots), and the calling thread reads and finishes pieces too while its next piece to
// take is not read yet. See docs/text-reader.md.
class OrderedPieces {
 public:
  struct Steps {
    std::function<void(int64_t piece, size_t slot, size_t worker)> read;
    // False: no piece after this one is taken (this one is still finished).
    std::function<bool(int64_t piece, size_t slot)> take;
    std::function<void(int64_t piece, size_t slot, size_t worker)> finish;
  };

  OrderedPieces(size_t workers, size_t slotsPerWorker);
  ~OrderedPieces();
  OrderedPieces(const OrderedPieces&) = delete;
  OrderedPieces& operator=(const OrderedPieces&) = delete;

  size_t Workers() const { return rounds_.Workers(); }
  // All slots; worker w owns [w * slotsPerWorker, (w + 1) * slotsPerWorker).
  size_t Slots() const { return ring_.size(); }
  // Runs the pieces [0, pieces) through the steps; returns when every piece taken is
  // finished and no read is under way. Pieces read after a take said stop are dropped.
  void Run(int64_t pieces, const Steps& steps);

 private:
  enum class State : uint8_t { kFree, kReading, kRead, kFinishing };
  // A piece in flight: piece p is at entry p % Slots() of the ring.
  struct Flight {
    int64_t piece = -1;
    State state = State::kFree;
    size_t slot = 0;
    size_t reader = 0;
  };

  void Work(size_t worker);
  void TakeInOrder();
  // Does one piece of read or finish work if there is any; false when there is none.
  // Called with the lock held, which it releases while it works.
  bool DoSomeWork(std::unique_lock<std::mutex>& lock, size_t worker);
  bool Finish(std::unique_lock<std::mutex>& lock, size_t worker);
  bool Read(std::unique_lock<std::mutex>& lock, size_t worker);
  void WakeAll();

  const size_t slotsPerWorker_;
  const Steps* steps_ = nullptr;
  int64_t pieces_ = 0;
  int64_t nextRead_ = 0;  // the next piece to read
  int64_t nextTake_ = 0;  // the next piece to take
  bool stopReading_ = false;
  bool over_ = false;  // the run is over: workers leave
  size_t busy_ = 0;    // reads and finishes under way
  std::vector<Flight> ring_;
  std::vector<std::vector<size_t>> freeSlots_;  // per worker
  std::vector<std::deque<int64_t>> toFinish_;   // per worker: the pieces it read, taken
  std::mutex mutex_;
  std::vector<std::condition_variable> wake_;  // per worker; 0 is the calling thread
  WorkerRounds rounds_;
};

}  // namespace tavlin
