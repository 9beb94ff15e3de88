#pragma once
// Child processes connected by pipes (POSIX).
//
// Every descriptor the program makes here is close-on-exec; a child receives exactly the
// descriptors it is handed, renumbered 3, 4, ... in the order given (standard input is
// /dev/null, standard output and error are the program's own). SIGPIPE is ignored, so a
// write into a pipe whose reader has gone fails with EPIPE instead of killing the
// program. A started child is reaped by Poll or Wait; one still running when its
// ChildProcess dies is handed to a reaper thread, so no child is ever left a zombie.
//
// Whatever a child starts in turn is its family, and the family goes with the child: Stop
// asks the whole family to end and kills it after a grace period, a child that ends by
// itself takes its family with it, and a ChildProcess that dies kills what is left of its
// family at once, so nothing it started outlives it. The family is found in /proc: every
// child leads a process group of its own, and carries a mark in its environment
// (TAVLIN_PROCESS_MARK) that everything it starts inherits, also a process that leaves the
// group (setsid) or whose parent has gone. While a child is watched the program is the
// subreaper of its descendants (PR_SET_CHILD_SUBREAPER): a process whose parent has gone is
// adopted by the program, not by init, and the program reaps it, so no zombie is left.
// Every child of the program is to be started here or detached: a zombie child that no
// ChildProcess claims is taken for one the program adopted, and reaped.
//
// When the last watched family has gone (the end of a run), whatever the families left
// behind is asked to end and killed after a short grace: every process that carries the
// mark of a family, and every process the program adopted that does not carry the
// program's own mark, with what it started. The program's own mark is in its environment,
// so that whatever it starts other than here (a help browser, the update program) carries
// it and is kept, also when adopted. What the program adopted and keeps is reaped
// whenever it ends, also after the last run.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavlin {

// A descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};

// A pipe with both ends close-on-exec; nullopt with the reason in *error on failure.
std::optional<PipeEnds> CreatePipe(std::string* error);

// Puts the program's own mark into its environment, for whatever it starts from then on;
// to be called first thing in main, before any thread runs (setenv is not safe with
// threads reading the environment). The first ChildProcess does it otherwise.
void MarkProgramEnvironment();

// Ignores SIGPIPE for the whole program (idempotent).
void IgnoreBrokenPipeSignal();

// Makes writes into (and reads from) the descriptor return EAGAIN instead of blocking.
bool SetNonBlocking(int fd);

// A flag that threads waiting in poll() can watch: Raise makes its descriptor readable
// for good. Lets one thread end another's wait on a pipe that nobody will ever serve.
class CancelSignal {
 public:
  CancelSignal();
  void Raise();
  bool raised() const;
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT) or `cancel` is raised; false
// when cancelled. A negative `cancel` waits for the descriptor alone.
bool WaitForDescriptor(int fd, short events, int cancel);

// Whether some process of the group is still alive (zombies waiting for their parent do
// not count).
bool ProcessGroupRunning(pid_t group);

// The number a child sees for the index-th descriptor handed to it.
inline int ChildDescriptorNumber(size_t index) { return 3 + static_cast<int>(index); }

enum class ExitKind { kRunning, kExited, kSignalled };

struct ExitStatus {
  ExitKind kind = ExitKind::kRunning;
  int code = 0;  // exit code, or the signal number
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `path` with argv[0] = path and `arguments` after it, handing it `descriptors`
  // as 3, 4, ... and `standard_error` as its standard error (when given). Returns 0 or
  // the errno of the failure (ENOENT for a missing file).
  int Start(const std::string& path, const std::vector<std::string>& arguments, const std::vector<int>& descriptors,
            int standard_error = -1);

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // Reaps the child when it has ended; kRunning while it runs.
  ExitStatus Poll();
  // Waits up to `timeout` (checking `cancelled` between short sleeps, when given) and
  // reaps the child when it ends. kRunning when it still runs.
  ExitStatus Wait(std::chrono::milliseconds timeout, const std::function<bool()>& cancelled = {});
  // Sends the signal (SIGTERM by default) to a child not yet reaped.
  bool Terminate(int signal_number = 15);
  const ExitStatus& status() const { return status_; }

  // How long a family asked to end may take before it is killed.
  static constexpr std::chrono::milliseconds kStopGrace{2000};
  // Asks the child's whole family to end (SIGTERM); Settled kills it once the grace period
  // has passed. Asked again, it kills the family at once.
  void Stop();
  // Reaps the child and, once it has ended, stops whatever its family still runs. True when
  // the child is reaped and nothing of its family runs any more, or when a family that was
  // killed has had its grace period too.
  bool Settled();
  // Calls Settled until it holds or `timeout` passes.
  bool WaitSettled(std::chrono::milliseconds timeout);

 private:
  bool SignalFamily(int signal_number);
  // Whether a process of the family other than the child itself is alive.
  bool FamilyRunning();
  // The family is no longer watched: its mark is given up (once).
  void ReleaseFamily();
  void HandToReaper();
  pid_t pid_ = -1;
  std::string mark_;
  ExitStatus status_;
  std::optional<std::chrono::steady_clock::time_point> stop_deadline_;
  bool killed_ = false;
  bool family_gone_ = false;  // seen empty once: never signalled again
};

// Reads a descriptor on a thread of its own until its end, keeping only the last `limit`
// bytes: what a child writes to its standard error, say, without ever making it wait and
// without holding all of it.
class OutputTail {
 public:
  OutputTail(UniqueFd input, size_t limit);
  ~OutputTail();
  OutputTail(const OutputTail&) = delete;
  OutputTail& operator=(const OutputTail&) = delete;

  // Waits up to `timeout` for the end of the input, then stops reading; the bytes kept.
  std::string Finish(std::chrono::milliseconds timeout);

 private:
  void Read(int fd);

  const size_t limit_;
  CancelSignal stop_;
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  std::string kept_;
  bool ended_ = false;
  std::thread thread_;
};

// Number of open descriptors of this process (entries of /proc/self/fd, less the one the
// count itself opens).
int CountOpenDescriptors();

}  // namespace tavlin
