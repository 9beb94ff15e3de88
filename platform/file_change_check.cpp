/*
 * Notes what a file was when opened and later compares that with what its descriptor and its name
 * lead to now. Open takes the stamp from the descriptor, not the name, so it describes the very
 * file that ReadAt reads. Check sees only what happened before it runs, so it belongs after the
 * last read.
 */
#include "platform/file_change_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavlin {

namespace {

DiskStamp StampOfStatus(const struct stat& status) {
  return {true, static_cast<int64_t>(status.st_size),
          static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
          static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace

// A path that cannot be looked at gets the default stamp, whose exists is false, so it never
// equals that of an opened file.
DiskStamp StampOf(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? StampOfStatus(status) : DiskStamp();
}

DiskStamp StampOfDescriptor(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 ? StampOfStatus(status) : DiskStamp();
}

OpenedFile::OpenedFile(int descriptor, std::filesystem::path path, const DiskStamp& stamp)
    : descriptor_(descriptor), path_(std::move(path)), stamp_(stamp) {}

OpenedFile::~OpenedFile() { ::close(descriptor_); }

std::shared_ptr<const OpenedFile> OpenedFile::Open(const std::filesystem::path& path, int* failure) {
  // A device is not even opened: opening some has effects of its own.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (failure) *failure = kNotRegular;
    return nullptr;
  }
  // Without O_NONBLOCK, a FIFO that took the name after the check above would block here until a
  // writer came.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    if (failure) *failure = errno;
    return nullptr;
  }
  // Looked at again through the descriptor: another file may have taken the name since.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    if (failure) *failure = kNotRegular;
    return nullptr;
  }
  return std::shared_ptr<const OpenedFile>(new OpenedFile(descriptor, path, StampOfStatus(status)));
}

std::string OpenedFile::FailureText(int failure) {
  return failure == kNotRegular ? "not a regular file" : std::strerror(failure);
}

size_t OpenedFile::ReadAt(int64_t at, size_t size, void* into) const {
  auto* bytes = static_cast<char*>(into);
  size_t got = 0;
  // pread may return less than asked, so the loop runs until size is reached or nothing more
  // comes: 100 bytes asked where 60 remain gives 60, then 0, and returns 60.
  while (got < size) {
    const ssize_t part =
        ::pread(descriptor_, bytes + got, size - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) break;
    got += static_cast<size_t>(part);
  }
  return got;
}

std::string OpenedFile::ReadAll() const {
  std::string bytes(static_cast<size_t>(stamp_.size), '\0');
  bytes.resize(ReadAt(0, bytes.size(), bytes.data()));
  return bytes;
}

void FileChangeCheck::Watch(std::shared_ptr<const OpenedFile> file) {
  if (!file) return;
  // Path and stamp are copied first because the push_back moves file away before its later members
  // are set.
  const std::filesystem::path path = file->Path();
  const DiskStamp stamp = file->Stamp();
  files_.push_back({std::move(file), path, stamp});
}

void FileChangeCheck::WatchName(const std::filesystem::path& path, const DiskStamp& stamp) {
  files_.push_back({nullptr, path, stamp});
}

FileChangeCheck::Result FileChangeCheck::Check() const {
  Result result;
  for (const Watched& watched : files_) {
    // A write outranks a replacement found earlier, so it ends the search at once.
    if (watched.file && !watched.file->Unchanged()) return {FileChange::kWritten, watched.path};
    // The first replacement is kept, but the loop goes on in case a later file was written to.
    if (result.change == FileChange::kNone && StampOf(watched.path) != watched.stamp) {
      result = {FileChange::kReplaced, watched.path};
    }
  }
  return result;
}

}  // namespace tavlin
