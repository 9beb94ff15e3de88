#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace tavlin {
namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(10);

ExitStatus StatusFromWait(int wait_status) {
  if (WIFSIGNALED(wait_status)) return {ExitKind::kSignalled, WTERMSIG(wait_status)};
  return {ExitKind::kExited, WEXITSTATUS(wait_status)};
}

// posix_spawn's file actions, freed on every path.
struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  posix_spawn_file_actions_t actions;
};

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

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    HandToReaper();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

void ChildProcess::HandToReaper() {
  if (pid_ <= 0 || status_.kind != ExitKind::kRunning) return;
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
                        const std::vector<int>& descriptors) {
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
  FileActions file;
  posix_spawn_file_actions_addopen(&file.actions, 0, "/dev/null", O_RDONLY, 0);
  for (size_t k = 0; k < copies.size(); ++k) {
    posix_spawn_file_actions_adddup2(&file.actions, copies[k].get(), ChildDescriptorNumber(k));
  }
  posix_spawn_file_actions_addclosefrom_np(&file.actions, first_free);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int result = ::posix_spawn(&pid, path.c_str(), &file.actions, nullptr, argv.data(), environ);
  if (result != 0) return result;
  pid_ = pid;
  status_ = ExitStatus{};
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
