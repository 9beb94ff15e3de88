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
  for (int64_t piece = next_.fetch_add(1); piece < kPieces; piece = next_.fetch_add(1)) {
    const int64_t first = begin_ + count * piece / kPieces;
    const int64_t last = begin_ + count * (piece + 1) / kPieces;
    if (last > first) job_(first, last, worker);
  }
}

void ParallelRounds::Run(int64_t begin, int64_t end, const std::function<void()>& first) {
  begin_ = begin;
  end_ = end;
  next_ = 0;
  rounds_.Run(first);
}

OrderedPieces::OrderedPieces(size_t workers, size_t slotsPerWorker)
    : slotsPerWorker_(std::max<size_t>(slotsPerWorker, 1)),
      wake_(std::max<size_t>(workers, 1)),
      rounds_(workers, [this](size_t worker) { Work(worker); }) {
  ring_.resize(Workers() * slotsPerWorker_);
  freeSlots_.resize(Workers());
  toFinish_.resize(Workers());
}

OrderedPieces::~OrderedPieces() = default;

void OrderedPieces::Run(int64_t pieces, const Steps& steps) {
  steps_ = &steps;
  pieces_ = pieces;
  nextRead_ = nextTake_ = 0;
  stopReading_ = over_ = false;
  busy_ = 0;
  for (Flight& flight : ring_) flight = Flight();
  for (size_t worker = 0; worker < Workers(); ++worker) {
    toFinish_[worker].clear();
    freeSlots_[worker].clear();
    for (size_t k = slotsPerWorker_; k-- > 0;) freeSlots_[worker].push_back(worker * slotsPerWorker_ + k);
  }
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
    if (!DoSomeWork(lock, worker)) wake_[worker].wait(lock);
  }
}

void OrderedPieces::WakeAll() {
  for (std::condition_variable& wake : wake_) wake.notify_one();
}

bool OrderedPieces::DoSomeWork(std::unique_lock<std::mutex>& lock, size_t worker) {
  // Finishing first: it frees a slot for the next read.
  return Finish(lock, worker) || Read(lock, worker);
}

bool OrderedPieces::Finish(std::unique_lock<std::mutex>& lock, size_t worker) {
  std::deque<int64_t>& mine = toFinish_[worker];
  if (mine.empty()) return false;
  const int64_t piece = mine.front();
  mine.pop_front();
  Flight& flight = ring_[static_cast<size_t>(piece) % ring_.size()];
  flight.state = State::kFinishing;
  const size_t slot = flight.slot;
  ++busy_;
  lock.unlock();
  steps_->finish(piece, slot, worker);
  lock.lock();
  flight = Flight();
  freeSlots_[worker].push_back(slot);
  --busy_;
  wake_[0].notify_one();
  return true;
}

bool OrderedPieces::Read(std::unique_lock<std::mutex>& lock, size_t worker) {
  if (stopReading_ || nextRead_ >= pieces_ || freeSlots_[worker].empty()) return false;
  Flight& flight = ring_[static_cast<size_t>(nextRead_) % ring_.size()];
  if (flight.state != State::kFree) return false;
  const int64_t piece = nextRead_++;
  const size_t slot = freeSlots_[worker].back();
  freeSlots_[worker].pop_back();
  flight = {piece, State::kReading, slot, worker};
  ++busy_;
  // The next piece may be free to read too, by a worker with a free slot that sleeps.
  if (nextRead_ < pieces_ && ring_[static_cast<size_t>(nextRead_) % ring_.size()].state == State::kFree) WakeAll();
  lock.unlock();
  steps_->read(piece, slot, worker);
  lock.lock();
  flight.state = State::kRead;
  --busy_;
  wake_[0].notify_one();
  return true;
}

void OrderedPieces::TakeInOrder() {
  std::unique_lock lock(mutex_);
  while (nextTake_ < pieces_ && !stopReading_) {
    Flight& flight = ring_[static_cast<size_t>(nextTake_) % ring_.size()];
    if (flight.piece == nextTake_ && flight.state == State::kRead) {
      const int64_t piece = nextTake_++;
      lock.unlock();
      const bool more = steps_->take(piece, flight.slot);
      lock.lock();
      if (!more) stopReading_ = true;
      toFinish_[flight.reader].push_back(piece);
      if (flight.reader != 0) wake_[flight.reader].notify_one();
    } else if (!DoSomeWork(lock, 0)) {
      wake_[0].wait(lock);
    }
  }
  stopReading_ = true;
  // Drain: each worker finishes what it read and was taken; reads under way end, and
  // their pieces are dropped.
  while (busy_ > 0 || std::any_of(toFinish_.begin(), toFinish_.end(), [](const auto& q) { return !q.empty(); })) {
    if (!DoSomeWork(lock, 0)) wake_[0].wait(lock);
  }
  over_ = true;
  WakeAll();
}

}  // namespace tavlin
