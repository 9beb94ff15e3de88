#pragma once
// Threads kept for a series of rounds. A round runs one function on the workers (the
// calling thread is worker 0) and returns when all of them are done, so that between two
// rounds the caller alone touches what the workers wrote (to move a progress bar, ask
// about Cancel, or look at the results). The threads are made once, not once per round.
//
// The body must share its work out (workers take pieces from a common counter): a round
// ends as soon as the caller's body has returned and every worker that joined the round has
// too. A worker that the system has not woken by then skips the round rather than holding
// it up; on a machine busy with other work a thread may wait milliseconds to be woken, and
// waiting for each of them at every round cost more than the work of the round.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tavlin {

// The processors this process may run on: its affinity mask (which `taskset` and a
// container's cpuset narrow), or the machine's count when the mask cannot be read; while
// an AssumedProcessors lives, the count it assumes. Every split of work among threads
// asks here how many there may be.
size_t UsableProcessors();

// For tests: while it lives, UsableProcessors() reports `count` (at least 1), and the
// shared threads split their work as on a machine of that many processors, so that one
// process can show a result to be the same for any number of them. The threads already
// made are kept: fewer than the count then do the work of more, which changes only how
// long it takes. Set from one thread while no work is shared out; not nested across
// threads.
class AssumedProcessors {
 public:
  explicit AssumedProcessors(size_t count);
  ~AssumedProcessors();
  AssumedProcessors(const AssumedProcessors&) = delete;
  AssumedProcessors& operator=(const AssumedProcessors&) = delete;

 private:
  size_t previous_;
};

// Restricts the calling thread, and the threads it starts, to the first processor it may
// run on, as `taskset -c N` would, while it lives: the loaders then use one worker (for
// comparing a load on one worker with a load on all).
class OnOneProcessor {
 public:
  OnOneProcessor();
  ~OnOneProcessor();
  OnOneProcessor(const OnOneProcessor&) = delete;
  OnOneProcessor& operator=(const OnOneProcessor&) = delete;

 private:
  cpu_set_t saved_;
};

class WorkerRounds {
 public:
  // The work of one worker in a round; it must not throw.
  using Body = std::function<void(size_t worker)>;

  // Up to `workers` workers (at least the caller); threads the system refuses to start are
  // done without. After a round a worker watches for the next one for `watchAfterRound`
  // before it sleeps: rounds that follow each other closely (the strokes of one drawing)
  // then start without waking threads, which costs the caller more than a short round.
  WorkerRounds(size_t workers, Body body, std::chrono::microseconds watchAfterRound = {});
  ~WorkerRounds();
  WorkerRounds(const WorkerRounds&) = delete;
  WorkerRounds& operator=(const WorkerRounds&) = delete;

  size_t Workers() const { return threads_.size() + 1; }
  // Runs the body on the caller and on every worker that joins in time; what the caller
  // set before is seen by them all. The calling thread first runs `first` (when given),
  // while the other workers begin.
  void Run(const std::function<void()>& first = {});
  // Run in two steps, for a caller with other work to do while the workers begin: Start
  // posts the round and returns; Finish runs the body on the caller and waits for the
  // workers. Every Start must be followed by its Finish before the next round.
  void Start();
  void Finish();

 private:
  void Serve(size_t worker);
  // Waits up to watchAfterRound_ without sleeping for a round after round `seen`.
  void WatchForRound(uint32_t seen) const;
  // Waits for the workers in the round's body to leave it.
  void WaitForWorkers();

  Body body_;
  std::chrono::microseconds watchAfterRound_;
  // A round is joined and left without a lock: with eight threads a lock taken by each
  // at every round put most of them to sleep on it, and a sleeping thread wakes late.
  // A worker counts itself in `active_` and then joins only if the round is still open;
  // the caller closes it and then waits for `active_` to fall to 0. Either the worker sees
  // the round closed or the caller sees the worker counted (both sequentially consistent).
  std::atomic<uint32_t> posted_{0};  // the last round posted; waited on by sleeping workers
  std::atomic<bool> open_{false};    // workers may still join the round
  std::atomic<uint32_t> active_{0};  // workers counted in; waited on by the caller
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

// Threads kept for one kind of work of the whole process (reducing a page's lines,
// painting a stroke's bands), made on first use: a run shares numbered tasks out among them
// and the caller. One caller has them at a time; another, drawing at the same moment, is
// told they are busy and does its tasks itself.
class SharedTasks {
 public:
  // Up to `mostThreads` workers, the caller among them, and no more than the processors.
  explicit SharedTasks(size_t mostThreads, std::chrono::microseconds watchAfterRound = {});
  SharedTasks(const SharedTasks&) = delete;
  SharedTasks& operator=(const SharedTasks&) = delete;

  // The workers a run has, for callers that cut their work by it: the threads made, or
  // under AssumedProcessors those of a machine of the count assumed (no more of the
  // threads than that take tasks).
  size_t Workers() const;
  // Runs task(0) .. task(count - 1), each once, on the threads and the caller; false (none
  // run) when another caller has the threads. The task must not throw.
  bool TryRun(size_t count, const std::function<void(size_t)>& task);

  // A run under way on the threads while the caller does other work: Finish (or the
  // destructor) has the caller take the tasks left and waits for the rest. The threads
  // stay the caller's until then; any run asked for meanwhile, by the caller too, is told
  // they are busy. Finished on the thread that started it.
  class Started {
   public:
    ~Started() { Finish(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    void Finish();

   private:
    friend class SharedTasks;
    explicit Started(SharedTasks& tasks) : tasks_(&tasks) {}
    SharedTasks* tasks_;
  };
  // Starts task(0) .. task(count - 1) on the threads and returns at once; null (none
  // started) when another caller has the threads. The task must outlive the run.
  std::unique_ptr<Started> TryStart(size_t count, const std::function<void(size_t)>& task);

 private:
  void Work();
  void Post(size_t count, const std::function<void(size_t)>& task);

  std::atomic<bool> busy_{false};  // a caller has the threads (the one asking, too)
  const std::function<void(size_t)>* task_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t mostThreads_;
  WorkerRounds rounds_;  // last: its threads use the members above
};

// The threads that share out the work of drawing a page: reducing its lines, painting
// the bands of its strokes. One set for both, as they never run at once, and watching
// for the next round a little while, as a drawing runs several in a row.
SharedTasks& DrawingTasks();

}  // namespace tavlin
