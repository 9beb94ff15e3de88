#include "platform/worker_rounds.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace tavlin {

size_t UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<size_t>(CPU_COUNT(&allowed));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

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
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    posted_.store(generation_ + 1, std::memory_order_release);  // ends any watch at once
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerRounds::Run(const std::function<void()>& first) {
  Start();
  if (first) first();
  Finish();
}

void WorkerRounds::Start() {
  {
    const std::lock_guard lock(mutex_);
    ++generation_;
    open_ = true;
    posted_.store(generation_, std::memory_order_release);
  }
  start_.notify_all();
}

void WorkerRounds::Finish() {
  body_(0);
  std::unique_lock lock(mutex_);
  open_ = false;
  done_.wait(lock, [this] { return active_ == 0; });
}

void WorkerRounds::WatchForRound(uint64_t seen) const {
  if (watchAfterRound_.count() <= 0) return;
  const auto until = std::chrono::steady_clock::now() + watchAfterRound_;
  for (int look = 1; posted_.load(std::memory_order_acquire) == seen; ++look) {
    // The clock now and then; in between a pause, which leaves the core's other
    // thread the pipeline.
    if (look % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

void WorkerRounds::Serve(size_t worker) {
  uint64_t seen = 0;
  for (;;) {
    WatchForRound(seen);
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (!open_) continue;  // woken too late: the round is over
      ++active_;
    }
    body_(worker);
    bool last = false;
    {
      const std::lock_guard lock(mutex_);
      last = --active_ == 0 && !open_;
    }
    if (last) done_.notify_one();
  }
}

SharedTasks::SharedTasks(size_t mostThreads, std::chrono::microseconds watchAfterRound)
    : rounds_(
          std::min(UsableProcessors(), mostThreads), [this](size_t) { Work(); }, watchAfterRound) {}

bool SharedTasks::TryRun(size_t count, const std::function<void(size_t)>& task) {
  if (busy_.exchange(true, std::memory_order_acquire)) return false;
  Post(count, task);
  rounds_.Run();
  task_ = nullptr;
  busy_.store(false, std::memory_order_release);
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
