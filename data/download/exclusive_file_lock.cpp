#include "data/download/exclusive_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace tavlin {

namespace {

// How often a held lock is tried again.
constexpr std::chrono::milliseconds kRetryInterval{2};

bool SameFile(int descriptor, const std::string& path) {
  struct stat locked {
  }, named{};
  return ::fstat(descriptor, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
         locked.st_ino == named.st_ino;
}

}  // namespace

bool ExclusiveFileLock::Acquire(const std::string& path, std::chrono::milliseconds patience, std::string& reason) {
  Release();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      reason = std::strerror(errno);
      return false;
    }
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int number = errno;
      if (number == EINTR) continue;
      if (number != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
        reason = number == EWOULDBLOCK ? "another program keeps " + path + " locked" : std::strerror(number);
        ::close(descriptor);
        return false;
      }
      std::this_thread::sleep_for(kRetryInterval);
    }
    if (SameFile(descriptor, path)) {
      descriptor_ = descriptor;
      return true;
    }
    // Replaced (or removed) while we waited: the file the path names now is the one to lock.
    ::close(descriptor);
  }
}

void ExclusiveFileLock::Release() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);  // closing the only descriptor of the open file releases the lock
  descriptor_ = -1;
}

}  // namespace tavlin
