#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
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

// The state and process group of /proc/<pid>/stat: "pid (name) S ppid pgrp ...". The
// name may hold blanks and parentheses, so the fields are counted from the last ')'.
bool ReadsAsLiveMemberOf(const std::string& stat_path, pid_t group) {
  std::ifstream in(stat_path);
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  long parent = 0, process_group = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &process_group) != 3) return false;
  return process_group == group && state != 'Z' && state != 'X';
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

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
  DIR* folder = ::opendir("/proc");
  if (!folder) return true;
  bool running = false;
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsAllDigits(entry->d_name)) continue;
    if (ReadsAsLiveMemberOf(std::string("/proc/") + entry->d_name + "/stat", group)) {
      running = true;
      break;
    }
  }
  ::closedir(folder);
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
      status_(other.status_),
      stop_deadline_(other.stop_deadline_),
      killed_(other.killed_),
      group_gone_(other.group_gone_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    HandToReaper();
    pid_ = other.pid_;
    status_ = other.status_;
    stop_deadline_ = other.stop_deadline_;
    killed_ = other.killed_;
    group_gone_ = other.group_gone_;
    other.pid_ = -1;
  }
  return *this;
}

void ChildProcess::HandToReaper() {
  if (pid_ <= 0) return;
  SignalGroup(SIGKILL);  // nothing the child started outlives it
  if (status_.kind != ExitKind::kRunning) {
    pid_ = -1;
    return;
  }
  if (Poll().kind == ExitKind::kRunning) {
    const pid_t pid = pid_;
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
  SpawnAttributes spawn;
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&spawn.attributes, 0);  // a group of its own, led by the child
  pid_t pid = -1;
  const int result = ::posix_spawn(&pid, path.c_str(), &file.actions, &spawn.attributes, argv.data(), environ);
  if (result != 0) return result;
  HandToReaper();  // a child this object held before
  pid_ = pid;
  status_ = ExitStatus{};
  stop_deadline_.reset();
  killed_ = false;
  group_gone_ = false;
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

bool ChildProcess::SignalGroup(int signal_number) {
  if (pid_ <= 0 || group_gone_) return false;
  // Once the child is reaped its number names the group only while members remain.
  if (status_.kind != ExitKind::kRunning && !ProcessGroupRunning(pid_)) return false;
  return ::kill(-pid_, signal_number) == 0;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  killed_ = stop_deadline_.has_value();  // asked again: killed at once
  SignalGroup(killed_ ? SIGKILL : SIGTERM);
  stop_deadline_ = std::chrono::steady_clock::now() + kStopGrace;
}

bool ChildProcess::Settled() {
  if (pid_ <= 0) return true;
  const bool ended = Poll().kind != ExitKind::kRunning;
  if (ended && !ProcessGroupRunning(pid_)) {
    group_gone_ = true;  // its number may name a stranger's group from now on
    return true;
  }
  if (!stop_deadline_) {
    if (ended) Stop();  // what it started goes with it
    return false;
  }
  if (std::chrono::steady_clock::now() < *stop_deadline_) return false;
  if (killed_) return true;  // killed a grace period ago: nothing more to wait for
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
