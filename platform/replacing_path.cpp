#include "platform/replacing_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMark = ".~tvl";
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

int64_t ModifiedNs(const struct stat& status) {
  return static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace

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
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(target, PermissionsForReplacing(target), temporary);
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return false;
  }
  const auto fail = [&](int number) {
    reason = std::strerror(number);
    ::unlink(temporary.c_str());
    return false;
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int number = written < 0 ? errno : ENOSPC;
      ::close(descriptor);
      return fail(number);
    }
    done += static_cast<size_t>(written);
  }
  if (::fsync(descriptor) != 0) {
    const int number = errno;
    ::close(descriptor);
    return fail(number);
  }
  if (::close(descriptor) != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  return true;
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

DiskStamp StampOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {true, static_cast<int64_t>(status.st_size), ModifiedNs(status), static_cast<uint64_t>(status.st_dev),
          static_cast<uint64_t>(status.st_ino)};
}

}  // namespace tavlin
