#include "platform/worker_rounds.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace tavlin {

namespace {

// The count an AssumedProcessors sets; 0 when none lives.
std::atomic<size_t> assumedProcessors{0};

}  // namespace

size_t UsableProcessors() {
  if (const size_t assumed = assumedProcessors.load(std::memory_order_relaxed)) return assumed;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<size_t>(CPU_COUNT(&allowed));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

AssumedProcessors::AssumedProcessors(size_t count)
    : previous_(assumedProcessors.exchange(std::max<size_t>(count, 1), std::memory_order_relaxed)) {}

AssumedProcessors::~AssumedProcessors() { assumedProcessors.store(previous_, std::memory_order_relaxed); }

OnOneProcessor::OnOneProcessor() {
  CPU_ZERO(&saved_);
  sched_getaffinity(0, sizeof saved_, &saved_);
  int first = 0;
  while (first < CPU_SETSIZE - 1 && !CPU_ISSET(first, &saved_)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  sched_setaffinity(0, sizeof one, &one);
}

OnOneProcessor::~OnOneProcessor() { sched_setaffinity(0, sizeof saved_, &saved_); }

WorkerRounds::WorkerRounds(size_t workers, Body body, std::chrono::microseconds watchAfterRound)
    : body_(std::move(body)), watchAfterRound_(watchAfterRound) {
  try {
    for (size_t worker = 1; worker < std::max<size_t>(workers, 1); ++worker) {
      threads_.emplace_back([this, worker] { Serve(worker); });
    }
  } catch (const std::system_error&) {
    // A process limit: the rounds still complete on the threads there are.
  }
}

WorkerRounds::~WorkerRounds() {
  stopping_.store(true);
  posted_.fetch_add(1);  // ends any watch at once
  posted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerRounds::Run(const std::function<void()>& first) {
  Start();
  if (first) first();
  Finish();
}

void WorkerRounds::Start() {
  // What the caller set before is published by the opening: a worker reads it only after
  // it has seen the round open.
  open_.store(true);
  posted_.fetch_add(1);
  posted_.notify_all();
}

void WorkerRounds::Finish() {
  body_(0);
  open_.store(false);
  WaitForWorkers();
}

namespace {

// Lets the core's other thread have the pipeline while this one watches a value.
void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void WorkerRounds::WaitForWorkers() {
  // The workers still in the body are finishing their last pieces: a short watch, then
  // sleep (a worker the system has stopped in the body may take long).
  constexpr int kLooks = 1 << 14;
  for (int look = 0; look < kLooks; ++look) {
    if (active_.load() == 0) return;
    Pause();
  }
  for (uint32_t active = active_.load(); active != 0; active = active_.load()) active_.wait(active);
}

void WorkerRounds::WatchForRound(uint32_t seen) const {
  if (watchAfterRound_.count() <= 0) return;
  const auto until = std::chrono::steady_clock::now() + watchAfterRound_;
  for (int look = 1; posted_.load(std::memory_order_acquire) == seen; ++look) {
    // The clock now and then; in between a pause.
    if (look % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
    Pause();
  }
}

void WorkerRounds::Serve(size_t worker) {
  uint32_t seen = 0;
  for (;;) {
    WatchForRound(seen);
    posted_.wait(seen);
    // The round is read before the stop: a worker that checked first could read the
    // destructor's own post as its round, skip it (closed) and then wait for a post that
    // never comes, the destructor waiting on it for ever. Whoever reads that post sees the
    // stop, which was set before it.
    seen = posted_.load();
    if (stopping_.load()) return;
    active_.fetch_add(1);
    // Woken too late, the round is over: skipped.
    if (open_.load()) body_(worker);
    if (active_.fetch_sub(1) == 1) active_.notify_all();
  }
}

SharedTasks::SharedTasks(size_t mostThreads, std::chrono::microseconds watchAfterRound)
    : mostThreads_(std::max<size_t>(mostThreads, 1)),
      rounds_(
          std::min(UsableProcessors(), mostThreads_),
          [this](size_t worker) {
            if (worker < Workers()) Work();
          },
          watchAfterRound) {}

size_t SharedTasks::Workers() const {
  const size_t assumed = assumedProcessors.load(std::memory_order_relaxed);
  return assumed != 0 ? std::min(assumed, mostThreads_) : rounds_.Workers();
}

bool SharedTasks::TryRun(size_t count, const std::function<void(size_t)>& task) {
  const std::unique_ptr<Started> started = TryStart(count, task);
  if (!started) return false;
  started->Finish();
  return true;
}

std::unique_ptr<SharedTasks::Started> SharedTasks::TryStart(size_t count, const std::function<void(size_t)>& task) {
  if (busy_.exchange(true, std::memory_order_acquire)) return nullptr;
  Post(count, task);
  rounds_.Start();
  return std::unique_ptr<Started>(new Started(*this));
}

void SharedTasks::Started::Finish() {
  if (tasks_ == nullptr) return;
  tasks_->rounds_.Finish();
  tasks_->task_ = nullptr;
  tasks_->busy_.store(false, std::memory_order_release);
  tasks_ = nullptr;
}

void SharedTasks::Post(size_t count, const std::function<void(size_t)>& task) {
  task_ = &task;
  count_ = count;
  next_ = 0;
}

// Takes tasks from the common counter until none is left.
void SharedTasks::Work() {
  for (size_t k = next_++; k < count_; k = next_++) (*task_)(k);
}

SharedTasks& DrawingTasks() {
  static constexpr size_t kMostThreads = 8;
  // Longer than it takes to lay out the next stroke of a page, shorter than a repaint
  // of the view is apart from the next.
  static constexpr std::chrono::microseconds kWatch{500};
  static SharedTasks tasks(kMostThreads, kWatch);
  return tasks;
}

}  // namespace tavlin
