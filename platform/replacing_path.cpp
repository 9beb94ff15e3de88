#include "platform/replacing_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMark = ".~tvl";
constexpr std::string_view kLockSuffix = ".~tvllock";
// Between two tries for a lock that another writer holds.
constexpr std::chrono::milliseconds kLockRetry{25};
// Lock files that vanish under a writer (their holder removed them) before it gives up.
constexpr int kMostVanishedLockFiles = 8;
constexpr size_t kRandomLetters = 6;  // mkstemp's XXXXXX
// The scratch folders of flatfile exports and captures before their names took the mark.
constexpr std::string_view kOldScratchPrefixes[] = {".tavlin-export-", ".write_flatfile-"};
// Symbolic links followed at most, as the kernel does.
constexpr int kMostLinks = 40;

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

size_t LongestNameIn(const fs::path& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

bool EndsInRandomLetters(std::string_view name, size_t from) {
  if (name.size() != from + kRandomLetters) return false;
  for (size_t k = from; k < name.size(); ++k) {
    const char c = name[k];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// FNV-1a: a short stable name for the lock of a target whose own name is too long.
std::string HashText(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

// A write lock on the whole file: 0, or the error. A lock of the open file description,
// so that two documents of one process take turns as two processes do; the older
// per-process lock where the kernel has no such locks.
int LockWholeFile(int descriptor) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(descriptor, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno != EINVAL) return errno;
  return ::fcntl(descriptor, F_SETLK, &lock) == 0 ? 0 : errno;
}

// Whether the open file is still the one under `path` (its holder may have removed it).
bool IsStillNamed(int descriptor, const fs::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(descriptor, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Opens the lock file, making it when it is not there; `made` says which.
int OpenLockFile(const fs::path& path, bool& made) {
  for (;;) {
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    made = descriptor >= 0;
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
    descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;  // gone meanwhile: make it
  }
}

// Writes all of `bytes`, syncs and closes: 0, or the error.
int WriteAllAndClose(int descriptor, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int number = written < 0 ? errno : ENOSPC;
      ::close(descriptor);
      return number;
    }
    done += static_cast<size_t>(written);
  }
  if (::fsync(descriptor) != 0) {
    const int number = errno;
    ::close(descriptor);
    return number;
  }
  return ::close(descriptor) == 0 ? 0 : errno;
}

ReplaceResult Failure(int number) {
  ReplaceResult result;
  result.reason = std::strerror(number);
  return result;
}

}  // namespace

const char* const kReplaceBusyReason = "Another program is writing it";
const char* const kReplaceChangedReason = "Another program replaced it meanwhile";

fs::path ReplacedFile(const fs::path& path) {
  fs::path at = path;
  std::error_code error;
  for (int k = 0; k < kMostLinks && fs::is_symlink(at, error); ++k) {
    const fs::path next = fs::read_symlink(at, error);
    if (error) return path;
    at = next.is_absolute() ? next : FolderOf(at) / next;
  }
  return fs::is_symlink(at, error) ? path : at;
}

std::string TemporaryPatternBeside(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  const std::string suffix = std::string(kMark) + std::string(kRandomLetters, 'X');
  const std::string name = "." + target.filename().string() + suffix;
  return (folder / (name.size() <= LongestNameIn(folder) ? name : suffix)).string();
}

int CreateTemporaryBeside(const fs::path& target, unsigned mode, std::string& temporary) {
  RemoveStaleTemporaries(FolderOf(target));
  temporary = TemporaryPatternBeside(target);
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return -1;
  // As an ordinary file of its kind, not with mkstemp's owner-only mode.
  ::fchmod(descriptor, static_cast<mode_t>(mode));
  return descriptor;
}

std::FILE* OpenTemporaryBeside(const fs::path& target, unsigned mode, std::string& temporary) {
  const int descriptor = CreateTemporaryBeside(target, mode, temporary);
  if (descriptor < 0) return nullptr;
  if (std::FILE* file = ::fdopen(descriptor, "wb")) return file;
  const int number = errno;
  ::close(descriptor);
  ::unlink(temporary.c_str());
  errno = number;
  return nullptr;
}

bool ReplaceFileContents(const fs::path& path, std::string_view bytes, std::string& reason) {
  const fs::path target = ReplacedFile(path);
  const DiskStamp seen = StampOf(target);
  ReplaceLock lock;
  if (lock.TakeWithin(target, kReplaceLockWait) == ReplaceLock::State::Busy) {
    reason = kReplaceBusyReason;
    return false;
  }
  const ReplaceResult result = ReplaceFileIfUnchanged(target, bytes, seen);
  reason = result.outcome == ReplaceResult::Outcome::Changed ? kReplaceChangedReason : result.reason;
  return result.outcome == ReplaceResult::Outcome::Replaced;
}

bool IsOurTemporaryName(std::string_view name) {
  for (const std::string_view prefix : kOldScratchPrefixes) {
    if (name.starts_with(prefix)) return EndsInRandomLetters(name, prefix.size());
  }
  const size_t mark = name.rfind(kMark);
  return name.starts_with('.') && mark != std::string_view::npos && EndsInRandomLetters(name, mark + kMark.size());
}

int RemoveStaleTemporaries(const fs::path& folder, std::chrono::seconds age) {
  const auto oldest = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
  int removed = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    struct stat status {};
    if (!IsOurTemporaryName(name) || ::lstat(entry.path().c_str(), &status) != 0) continue;
    // Only what this user made, and only what nobody touched for a while: another
    // instance may be writing a younger one right now.
    if (status.st_uid != ::getuid() || status.st_mtim.tv_sec >= oldest) continue;
    std::error_code ignored;
    if (fs::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}

unsigned PermissionsForReplacing(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool IsReadOnlyFile(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0;
}

bool ChangedSince(const DiskStamp& seen, const DiskStamp& now) { return now.exists && now != seen; }

fs::path ReplaceLockPath(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  const std::string name = "." + target.filename().string() + std::string(kLockSuffix);
  if (name.size() <= LongestNameIn(folder)) return folder / name;
  return folder / (std::string(kLockSuffix) + "-" + HashText(target.filename().string()));
}

ReplaceLock::State ReplaceLock::TryTake(const fs::path& target) {
  Release();
  const fs::path path = ReplaceLockPath(target);
  for (int vanished = 0; vanished < kMostVanishedLockFiles; ++vanished) {
    bool made = false;
    const int descriptor = OpenLockFile(path, made);
    if (descriptor < 0) return State::Unavailable;
    const int error = LockWholeFile(descriptor);
    if (error == 0 && IsStillNamed(descriptor, path)) {
      descriptor_ = descriptor;
      path_ = path;
      return State::Held;
    }
    // Nobody can lock a file made where locks are not kept: it would only be left behind.
    const bool unavailable = error != 0 && error != EAGAIN && error != EACCES && error != EINTR;
    if (unavailable && made) ::unlink(path.c_str());
    ::close(descriptor);
    if (error != 0) return unavailable ? State::Unavailable : State::Busy;
  }
  return State::Busy;
}

ReplaceLock::State ReplaceLock::Take(const fs::path& target, const std::function<bool()>& keepWaiting) {
  for (;;) {
    const State state = TryTake(target);
    if (state != State::Busy || !keepWaiting()) return state;
    std::this_thread::sleep_for(kLockRetry);
  }
}

ReplaceLock::State ReplaceLock::TakeWithin(const fs::path& target, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  return Take(target, [deadline] { return std::chrono::steady_clock::now() < deadline; });
}

void ReplaceLock::Release() {
  if (descriptor_ < 0) return;
  // Removed while still held: a writer waiting on this file finds it gone when it gets the
  // lock, and takes a new one instead.
  ::unlink(path_.c_str());
  ::close(descriptor_);
  descriptor_ = -1;
}

ReplaceResult ReplaceFileIfUnchanged(const fs::path& target, std::string_view bytes, const DiskStamp& seen) {
  ReplaceResult result;
  result.found = StampOf(target);
  if (ChangedSince(seen, result.found)) {
    result.outcome = ReplaceResult::Outcome::Changed;
    return result;
  }
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(target, PermissionsForReplacing(target), temporary);
  if (descriptor < 0) return Failure(errno);
  if (const int number = WriteAllAndClose(descriptor, bytes); number != 0) {
    ::unlink(temporary.c_str());
    return Failure(number);
  }
  return RenameOverIfUnchanged(temporary, target, seen);
}

ReplaceResult RenameOverIfUnchanged(const std::string& temporary, const fs::path& target, const DiskStamp& seen) {
  ReplaceResult result;
  result.found = StampOf(target);
  if (ChangedSince(seen, result.found)) {
    ::unlink(temporary.c_str());
    result.outcome = ReplaceResult::Outcome::Changed;
    return result;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    return Failure(number);
  }
  result.found = StampOf(target);
  result.outcome = ReplaceResult::Outcome::Replaced;
  return result;
}

}  // namespace tavlin
