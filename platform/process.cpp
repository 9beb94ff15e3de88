#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string_view>
#include <thread>

extern char** environ;

namespace tavlin {
namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(10);

ExitStatus StatusFromWait(int wait_status) {
  if (WIFSIGNALED(wait_status)) return {ExitKind::kSignalled, WTERMSIG(wait_status)};
  return {ExitKind::kExited, WEXITSTATUS(wait_status)};
}

// posix_spawn's file actions and attributes, freed on every path.
struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  posix_spawn_file_actions_t actions;
};

struct SpawnAttributes {
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  posix_spawnattr_t attributes;
};

bool IsAllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A file of /proc read whole (up to `limit` bytes); empty when it cannot be read.
std::string ReadProcFile(const std::string& path, size_t limit) {
  std::string text;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return text;
  char block[4096];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<size_t>(n));
  }
  return text;
}

// One process as /proc/<pid>/stat gives it: "pid (name) S ppid pgrp ...". The name may
// hold blanks and parentheses, so the fields are counted from the last ')'.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = 0;
  bool zombie() const { return state == 'Z' || state == 'X'; }
};

std::optional<ProcessEntry> ReadProcessEntry(pid_t pid) {
  const std::string line = ReadProcFile("/proc/" + std::to_string(pid) + "/stat", 1024);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  char state = 0;
  long parent = 0, group = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &group) != 3) return std::nullopt;
  return ProcessEntry{pid, static_cast<pid_t>(parent), static_cast<pid_t>(group), state};
}

// Calls `visit` with every process of the system.
void ForEachProcess(const std::function<void(const ProcessEntry&)>& visit) {
  DIR* folder = ::opendir("/proc");
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsAllDigits(entry->d_name)) continue;
    if (const std::optional<ProcessEntry> process = ReadProcessEntry(std::atoi(entry->d_name))) visit(*process);
  }
  ::closedir(folder);
}

// The environment variable that marks a child and everything it starts:
// "<program's pid>-<program's random tag>.<child's serial>".
constexpr std::string_view kMarkVariable = "TAVLIN_PROCESS_MARK";

// The mark in a process's environment as it was started ("" when it has none, or cannot
// be read: a zombie has no environment any more).
std::string ProcessMark(pid_t pid) {
  const std::string environment = ReadProcFile("/proc/" + std::to_string(pid) + "/environ", size_t{1} << 20);
  const std::string key = std::string(kMarkVariable) + "=";
  for (size_t begin = 0; begin < environment.size();) {
    const size_t end = std::min(environment.find('\0', begin), environment.size());
    const std::string_view entry = std::string_view(environment).substr(begin, end - begin);
    if (entry.starts_with(key)) return std::string(entry.substr(key.size()));
    begin = end + 1;
  }
  return std::string();
}

// The children whose owners (a ChildProcess each) will reap them, and the marks of the
// families still watched. While a family is watched the program is the subreaper of its
// descendants. Every child of the program is started by a ChildProcess or started
// detached (whatever Qt starts: a help browser, the update program), so a zombie child
// that no owner claims is one the program adopted, and the program reaps it. What the
// program starts other than through a ChildProcess carries the program's own mark, from
// its environment: adopted, it is one of those, not something a fitting left behind.
class Children {
 public:
  static Children& Get() {
    static Children children;
    return children;
  }

  // A new mark, watched from now on.
  std::string Watch() {
    std::lock_guard lock(mutex_);
    if (watched_.empty()) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::string mark = prefix_ + std::to_string(++serial_);
    watched_.insert(mark);
    return mark;
  }
  // Gives a mark up; true when no family is watched any more.
  bool Release(const std::string& mark) {
    std::lock_guard lock(mutex_);
    watched_.erase(mark);
    return watched_.empty();
  }
  // Once the last family has gone: new orphans go to init again.
  void StopAdoptingWhenIdle() {
    std::lock_guard lock(mutex_);
    if (watched_.empty()) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  // Spawns under the lock, so that no sweep takes the new child for an adopted one before
  // its owner is known.
  int Spawn(const std::function<int(pid_t*)>& spawn, pid_t* pid) {
    std::lock_guard lock(mutex_);
    const int result = spawn(pid);
    if (result == 0) owned_.insert(*pid);
    return result;
  }
  // The owner has reaped the child, or leaves it to whoever reaps it first.
  void Disown(pid_t pid) {
    std::lock_guard lock(mutex_);
    owned_.erase(pid);
  }
  // A zombie child of the program that no owner claims: one the program adopted.
  bool Adopted(const ProcessEntry& entry) {
    std::lock_guard lock(mutex_);
    return entry.zombie() && entry.parent == ::getpid() && !owned_.contains(entry.pid);
  }
  // A mark this program gave and no longer watches.
  bool Abandoned(const std::string& mark) {
    std::lock_guard lock(mutex_);
    return mark.starts_with(prefix_) && !watched_.contains(mark);
  }
  // A live child of the program that no owner claims: adopted, or started detached.
  bool Unclaimed(const ProcessEntry& entry) {
    std::lock_guard lock(mutex_);
    return !entry.zombie() && entry.parent == ::getpid() && !owned_.contains(entry.pid);
  }
  const std::string& program_mark() const { return program_mark_; }
  // Reaps the adopted process once it ends, on a thread of its own (one per process; the
  // list of those outlives this object, for a thread still waiting when the program ends).
  void ReapWhenEnded(pid_t pid) {
    if (!reaping_->Add(pid)) return;
    std::thread([reaping = reaping_, pid] {
      int wait_status = 0;
      while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
      reaping->Remove(pid);
    }).detach();
  }

 private:
  Children() {
    // The program's pid and a random tag: a mark of an earlier program of the same pid
    // never matches.
    std::random_device random;
    program_mark_ = std::to_string(::getpid()) + "-" + std::to_string(random());
    prefix_ = program_mark_ + ".";
    // Whatever the program starts from now on carries its own mark (a child started
    // here gets a mark of its own instead).
    ::setenv(std::string(kMarkVariable).c_str(), program_mark_.c_str(), 1);
  }

  std::mutex mutex_;
  std::string program_mark_;
  std::string prefix_;
  uint64_t serial_ = 0;
  std::set<std::string> watched_;
  std::set<pid_t> owned_;
  struct Reaping {
    bool Add(pid_t pid) {
      std::lock_guard lock(mutex);
      return pids.insert(pid).second;
    }
    void Remove(pid_t pid) {
      std::lock_guard lock(mutex);
      pids.erase(pid);
    }
    std::mutex mutex;
    std::set<pid_t> pids;
  };
  std::shared_ptr<Reaping> reaping_ = std::make_shared<Reaping>();
};

// Reaps the process when it is a zombie the program adopted; true when it did.
bool ReapIfAdopted(const ProcessEntry& entry) {
  if (!Children::Get().Adopted(entry)) return false;
  int wait_status = 0;
  return ::waitpid(entry.pid, &wait_status, WNOHANG) == entry.pid;
}

// How long the last sweep gives what it asks to end before killing it, and how long it
// waits for the processes it kills.
constexpr auto kSweepGrace = std::chrono::milliseconds(500);
// How long a child killed when its owner lets it go may take to end (one in uninterruptible
// sleep, on a hung network disk, is left to a reaper thread after that).
constexpr auto kKilledChildEnds = std::chrono::milliseconds(2000);
constexpr auto kSweepBound = std::chrono::milliseconds(2000);

// What the families of the program left behind: every live process that carries a mark
// of a family no longer watched, every live child of the program that no owner claims
// and that does not carry the program's own mark (a process a fitting started that left
// its group and cleared its environment, adopted once its parent went), and whatever
// those started in turn. Zombies the program adopted are reaped as the scan passes.
std::vector<pid_t> LeftBehind() {
  Children& children = Children::Get();
  std::vector<ProcessEntry> alive;
  ForEachProcess([&](const ProcessEntry& entry) {
    if (!ReapIfAdopted(entry) && !entry.zombie()) alive.push_back(entry);
  });
  std::set<pid_t> left;
  for (const ProcessEntry& entry : alive) {
    const std::string mark = ProcessMark(entry.pid);
    const bool adopted = children.Unclaimed(entry) && mark != children.program_mark();
    if (adopted || children.Abandoned(mark)) left.insert(entry.pid);
  }
  // Their descendants, parent by parent (what the program itself started is kept).
  for (bool grown = true; grown;) {
    grown = false;
    for (const ProcessEntry& entry : alive) {
      if (left.contains(entry.parent) && !left.contains(entry.pid) &&
          ProcessMark(entry.pid) != children.program_mark()) {
        grown = left.insert(entry.pid).second;
      }
    }
  }
  return std::vector<pid_t>(left.begin(), left.end());
}

// Reaps the adopted zombies (a process killed by the last round of a sweep that ran out
// of time ends after it looked) and hands every live child that no owner claims to a
// thread that reaps it when it ends: what the program adopted and keeps (started for its
// own reasons), or could not end.
void ReapUnclaimedWhenEnded() {
  ForEachProcess([](const ProcessEntry& entry) {
    if (!ReapIfAdopted(entry) && Children::Get().Unclaimed(entry)) Children::Get().ReapWhenEnded(entry.pid);
  });
}

// Once no family is watched: asks what the families left behind to end, kills it after
// kSweepGrace, and reaps the zombies the program adopted, until nothing is left or
// kSweepBound has passed. Then orphans go to init again, and what the program adopted and
// still runs is reaped whenever it ends, so that it never stays a zombie.
void SweepAdopted() {
  const auto start = std::chrono::steady_clock::now();
  std::set<pid_t> asked;
  for (;;) {
    const bool killing = std::chrono::steady_clock::now() >= start + kSweepGrace;
    bool waiting = false;
    for (const pid_t pid : LeftBehind()) {
      if (!killing && !asked.insert(pid).second) {
        waiting = true;  // asked once: its grace runs
      } else if (::kill(pid, killing ? SIGKILL : SIGTERM) == 0) {
        waiting = true;
      }
    }
    if (!waiting || std::chrono::steady_clock::now() >= start + kSweepBound) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Children::Get().StopAdoptingWhenIdle();
  ReapUnclaimedWhenEnded();  // also what was adopted just before adopting stopped
}

// The environment of a child: the program's own, with the child's mark.
std::vector<std::string> ChildEnvironment(const std::string& mark) {
  const std::string prefix = std::string(kMarkVariable) + "=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + mark);
  return environment;
}

}  // namespace

void MarkProgramEnvironment() { Children::Get(); }

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::optional<PipeEnds> CreatePipe(std::string* error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  return PipeEnds{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

CancelSignal::CancelSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CancelSignal::Raise() {
  const uint64_t one = 1;
  if (fd_.valid()) (void)!::write(fd_.get(), &one, sizeof one);
}

bool CancelSignal::raised() const {
  pollfd watched{fd_.get(), POLLIN, 0};
  return fd_.valid() && ::poll(&watched, 1, 0) > 0;
}

bool WaitForDescriptor(int fd, short events, int cancel) {
  pollfd watched[2] = {{fd, events, 0}, {cancel, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(watched, cancel >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;  // let the read or write itself report the fault
    if (cancel >= 0 && watched[1].revents != 0) return false;
    return true;
  }
}

bool ProcessGroupRunning(pid_t group) {
  if (group <= 0 || (::kill(-group, 0) != 0 && errno == ESRCH)) return false;
  bool running = false;
  ForEachProcess([&](const ProcessEntry& entry) { running = running || (entry.group == group && !entry.zombie()); });
  return running;
}

void IgnoreBrokenPipeSignal() {
  static const bool ignored = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGPIPE, &action, nullptr) == 0;
  }();
  (void)ignored;
}

ChildProcess::~ChildProcess() { HandToReaper(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      mark_(std::move(other.mark_)),
      status_(other.status_),
      stop_deadline_(other.stop_deadline_),
      killed_(other.killed_),
      family_gone_(other.family_gone_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    HandToReaper();
    pid_ = other.pid_;
    mark_ = std::move(other.mark_);
    status_ = other.status_;
    stop_deadline_ = other.stop_deadline_;
    killed_ = other.killed_;
    family_gone_ = other.family_gone_;
    other.pid_ = -1;
  }
  return *this;
}

void ChildProcess::HandToReaper() {
  if (pid_ <= 0) return;
  SignalFamily(SIGKILL);  // nothing the child started outlives it
  // Killed, it ends at once, and what it started and left behind is then the program's
  // adopted child, where the sweep finds it: swept before, such a process still had the
  // child for its parent, and went to init once the sweep had looked.
  const auto deadline = std::chrono::steady_clock::now() + kKilledChildEnds;
  while (Poll().kind == ExitKind::kRunning && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ReleaseFamily();
  if (status_.kind == ExitKind::kRunning && Poll().kind == ExitKind::kRunning) {
    // Killed, it ends at once: a thread waits for it, unless a sweep reaps it first.
    const pid_t pid = pid_;
    Children::Get().Disown(pid);
    std::thread([pid] {
      int wait_status = 0;
      while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  pid_ = -1;
}

int ChildProcess::Start(const std::string& path, const std::vector<std::string>& arguments,
                        const std::vector<int>& descriptors, int standard_error) {
  IgnoreBrokenPipeSignal();
  const int first_free = ChildDescriptorNumber(descriptors.size());
  // Copies above the child's range, so that handing descriptor k to its number never
  // overwrites one that is still to be handed.
  std::vector<UniqueFd> copies;
  for (int fd : descriptors) {
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, first_free));
    if (!copy.valid()) return errno;
    copies.push_back(std::move(copy));
  }
  UniqueFd error_copy;
  if (standard_error >= 0) {
    error_copy.Reset(::fcntl(standard_error, F_DUPFD_CLOEXEC, first_free));
    if (!error_copy.valid()) return errno;
  }
  FileActions file;
  posix_spawn_file_actions_addopen(&file.actions, 0, "/dev/null", O_RDONLY, 0);
  for (size_t k = 0; k < copies.size(); ++k) {
    posix_spawn_file_actions_adddup2(&file.actions, copies[k].get(), ChildDescriptorNumber(k));
  }
  if (error_copy.valid()) posix_spawn_file_actions_adddup2(&file.actions, error_copy.get(), 2);
  posix_spawn_file_actions_addclosefrom_np(&file.actions, first_free);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Watched (and adopted) from before the spawn, so that nothing it starts escapes.
  std::string mark = Children::Get().Watch();
  std::vector<std::string> environment = ChildEnvironment(mark);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  SpawnAttributes spawn;
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&spawn.attributes, 0);  // a group of its own, led by the child
  pid_t pid = -1;
  const int result = Children::Get().Spawn(
      [&](pid_t* spawned) {
        return ::posix_spawn(spawned, path.c_str(), &file.actions, &spawn.attributes, argv.data(), envp.data());
      },
      &pid);
  if (result != 0) {
    if (Children::Get().Release(mark)) SweepAdopted();
    return result;
  }
  HandToReaper();  // a child this object held before
  pid_ = pid;
  mark_ = std::move(mark);
  status_ = ExitStatus{};
  stop_deadline_.reset();
  killed_ = false;
  family_gone_ = false;
  return 0;
}

ExitStatus ChildProcess::Poll() {
  if (pid_ <= 0 || status_.kind != ExitKind::kRunning) return status_;
  int wait_status = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(pid_, &wait_status, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == pid_) {
    status_ = StatusFromWait(wait_status);
  } else if (reaped < 0) {
    status_ = {ExitKind::kExited, -1};  // not ours to wait for any more
  }
  if (status_.kind != ExitKind::kRunning) Children::Get().Disown(pid_);
  return status_;
}

ExitStatus ChildProcess::Wait(std::chrono::milliseconds timeout, const std::function<bool()>& cancelled) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Poll().kind == ExitKind::kRunning) {
    if (std::chrono::steady_clock::now() >= deadline || (cancelled && cancelled())) break;
    std::this_thread::sleep_for(kWaitStep);
  }
  return status_;
}

bool ChildProcess::Terminate(int signal_number) {
  if (pid_ <= 0 || status_.kind != ExitKind::kRunning) return false;
  return ::kill(pid_, signal_number) == 0;
}

bool ChildProcess::SignalFamily(int signal_number) {
  if (pid_ <= 0 || family_gone_) return false;
  // Once the child is reaped its number names the group only while members remain.
  bool group_alive = status_.kind == ExitKind::kRunning;
  bool signalled = false;
  ForEachProcess([&](const ProcessEntry& entry) {
    if (ReapIfAdopted(entry) || entry.zombie()) return;
    if (entry.group == pid_) {
      group_alive = true;
    } else if (ProcessMark(entry.pid) == mark_) {
      signalled = ::kill(entry.pid, signal_number) == 0 || signalled;  // it left the group
    }
  });
  if (group_alive) signalled = ::kill(-pid_, signal_number) == 0 || signalled;
  return signalled;
}

bool ChildProcess::FamilyRunning() {
  bool running = false;
  ForEachProcess([&](const ProcessEntry& entry) {
    if (ReapIfAdopted(entry) || entry.zombie() || entry.pid == pid_ || running) return;
    running = entry.group == pid_ || ProcessMark(entry.pid) == mark_;
  });
  return running;
}

void ChildProcess::ReleaseFamily() {
  if (family_gone_ || mark_.empty()) return;
  family_gone_ = true;  // its group's number may name a stranger's group from now on
  if (Children::Get().Release(mark_)) SweepAdopted();
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  killed_ = stop_deadline_.has_value();  // asked again: killed at once
  SignalFamily(killed_ ? SIGKILL : SIGTERM);
  stop_deadline_ = std::chrono::steady_clock::now() + kStopGrace;
}

bool ChildProcess::Settled() {
  if (pid_ <= 0) return true;
  const bool ended = Poll().kind != ExitKind::kRunning;
  if (family_gone_) return ended;
  if (ended && !FamilyRunning()) {
    ReleaseFamily();
    return true;
  }
  if (!stop_deadline_) {
    if (ended) Stop();  // what it started goes with it
    return false;
  }
  if (killed_) SignalFamily(SIGKILL);  // also what was started since the kill
  if (std::chrono::steady_clock::now() < *stop_deadline_) return false;
  if (killed_) {
    ReleaseFamily();  // killed a grace period ago: nothing more to wait for
    return true;
  }
  Stop();
  return false;
}

bool ChildProcess::WaitSettled(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Settled()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kWaitStep);
  }
  return true;
}

OutputTail::OutputTail(UniqueFd input, size_t limit) : limit_(limit) {
  thread_ = std::thread([this, fd = std::move(input)] { Read(fd.get()); });
}

OutputTail::~OutputTail() { Finish(std::chrono::milliseconds(0)); }

void OutputTail::Read(int fd) {
  char block[4096];
  while (WaitForDescriptor(fd, POLLIN, stop_.fd())) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    kept_.append(block, static_cast<size_t>(n));
    if (kept_.size() > 2 * limit_) kept_.erase(0, kept_.size() - limit_);
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  ended_signal_.notify_all();
}

std::string OutputTail::Finish(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    ended_signal_.wait_for(lock, timeout, [this] { return ended_; });
  }
  stop_.Raise();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return kept_.size() > limit_ ? kept_.substr(kept_.size() - limit_) : kept_;
}

int CountOpenDescriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(folder);
  return count - 1;
}

}  // namespace tavlin
