#include "app/document/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

constexpr size_t kFlushBytes = 1 << 20;

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

ReplacingTextFile::ReplacingTextFile(const std::string& path) : target_(path) {
  temporary_ = (FolderOf(target_) / ("." + target_.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkstemp(temporary_.data());
  if (descriptor < 0) return;
  // As an ordinary new file, not with mkstemp's owner-only mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  file_ = ::fdopen(descriptor, "wb");
  if (!file_) ::close(descriptor);
}

ReplacingTextFile::~ReplacingTextFile() {
  if (!file_) return;
  std::fclose(file_);
  std::error_code error;
  fs::remove(temporary_, error);
}

void ReplacingTextFile::FlushIfFull() {
  if (buffer_.size() >= kFlushBytes) Flush();
}

bool ReplacingTextFile::Commit() {
  if (!file_) return false;
  Flush();
  const bool written = ok_ && std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code error;
  if (written) fs::rename(temporary_, target_, error);
  if (!written || error) fs::remove(temporary_, error);
  return written && !error;
}

void ReplacingTextFile::Flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) ok_ = false;
  buffer_.clear();
}

ScratchFolder::ScratchFolder(const fs::path& beside) {
  std::string pattern = (beside / ".tavlin-export-XXXXXX").string();
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

bool ScratchFolder::MoveAllInto(const fs::path& target) const {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path_, error)) {
    fs::rename(entry.path(), target / entry.path().filename(), error);
    if (error) return false;
  }
  return !error;
}

}  // namespace tavlin
