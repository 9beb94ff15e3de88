#include "data/parallel_rounds.h"

#include <algorithm>
#include <mutex>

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

OrderedPieces::OrderedPieces(size_t workers, size_t slots)
    : slots_(std::max<size_t>(slots, 1)), rounds_(workers, [this](size_t worker) { Work(worker); }) {}

OrderedPieces::~OrderedPieces() = default;

void OrderedPieces::Run(int64_t pieces, const Steps& steps) {
  steps_ = &steps;
  pieces_ = pieces;
  nextRead_ = nextTake_ = 0;
  stopReading_ = over_ = false;
  busy_ = 0;
  toFinish_.clear();
  for (Slot& slot : slots_) slot = Slot();
  rounds_.Run();
  steps_ = nullptr;
}

void OrderedPieces::Work(size_t worker) {
  if (worker == 0) {
    TakeInOrder();
    return;
  }
  std::unique_lock lock(mutex_);
  while (!over_) {
    if (!DoSomeWork(lock, worker)) workers_.wait(lock);
  }
}

bool OrderedPieces::DoSomeWork(std::unique_lock<std::mutex>& lock, size_t worker) {
  // Finishing first: it frees a slot for the next read.
  if (!toFinish_.empty()) {
    const int64_t piece = toFinish_.front();
    toFinish_.pop_front();
    Slot& slot = slots_[static_cast<size_t>(piece) % slots_.size()];
    slot.state = State::kFinishing;
    ++busy_;
    lock.unlock();
    steps_->finish(piece, static_cast<size_t>(piece) % slots_.size(), worker);
    lock.lock();
    slot = Slot();
    --busy_;
    caller_.notify_one();
    if (!stopReading_ && nextRead_ < pieces_) workers_.notify_one();
    return true;
  }
  if (stopReading_ || nextRead_ >= pieces_) return false;
  const size_t index = static_cast<size_t>(nextRead_) % slots_.size();
  Slot& slot = slots_[index];
  if (slot.state != State::kFree) return false;
  const int64_t piece = nextRead_++;
  slot = {piece, State::kReading};
  ++busy_;
  lock.unlock();
  steps_->read(piece, index, worker);
  lock.lock();
  slot.state = State::kRead;
  --busy_;
  caller_.notify_one();
  return true;
}

void OrderedPieces::TakeInOrder() {
  std::unique_lock lock(mutex_);
  while (nextTake_ < pieces_ && !stopReading_) {
    const size_t index = static_cast<size_t>(nextTake_) % slots_.size();
    Slot& slot = slots_[index];
    if (slot.piece == nextTake_ && slot.state == State::kRead) {
      const int64_t piece = nextTake_++;
      lock.unlock();
      const bool more = steps_->take(piece, index);
      lock.lock();
      if (!more) stopReading_ = true;
      toFinish_.push_back(piece);
      workers_.notify_one();
    } else if (!DoSomeWork(lock, 0)) {
      caller_.wait(lock);
    }
  }
  stopReading_ = true;
  // Drain: finish what was taken, and wait for reads under way (their pieces are dropped).
  while (!toFinish_.empty() || busy_ > 0) {
    if (!DoSomeWork(lock, 0)) caller_.wait(lock);
  }
  over_ = true;
  workers_.notify_all();
}

}  // namespace tavlin
