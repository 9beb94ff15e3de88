/*
 * Collects text in memory, writes it to a temporary file beside the target and, on Commit, renames
 * that file over the target. The first failure is kept as text and later ones do not replace it,
 * so a writer may go on appending and look at the outcome once, at Commit. The scratch folder
 * serves writers of several files, which fill it and then move its entries into the target folder.
 */
#include "app/document/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/replacing_path.h"

namespace tavlin {

namespace fs = std::filesystem;

namespace {

constexpr size_t kFlushBytes = 1 << 20;

}  // namespace

ReplacingTextFile::ReplacingTextFile(const std::string& path) : target_(ReplacedFile(path)), seen_(StampOf(target_)) {
  file_ = OpenTemporaryBeside(target_, PermissionsForReplacing(target_), temporary_);
  if (!file_) Failed(errno);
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
  // The bytes must reach the disk before the rename, or a crash could leave the target's name on
  // an incomplete file.
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) Failed(errno);
  if (std::fclose(file_) != 0) Failed(errno);
  // The destructor does nothing from here on, so the failure branch below removes the temporary
  // file itself.
  file_ = nullptr;
  ReplaceLock lock;
  if (error_.empty() && lock.TakeWithin(target_, kReplaceLockWait) == ReplaceLock::State::Busy) {
    error_ = kReplaceBusyReason;
  }
  if (!error_.empty()) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
    return false;
  }
  const ReplaceResult result = RenameOverIfUnchanged(temporary_, target_, seen_);
  if (result.outcome == ReplaceResult::Outcome::Changed) error_ = kReplaceChangedReason;
  if (result.outcome == ReplaceResult::Outcome::Failed) error_ = result.reason;
  return error_.empty();
}

void ReplacingTextFile::Flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) Failed(errno);
  buffer_.clear();
}

void ReplacingTextFile::Failed(int number) {
  // An errno of 0 becomes EIO, because strerror(0) would describe a success.
  if (error_.empty()) error_ = std::strerror(number != 0 ? number : EIO);
}

ScratchFolder::ScratchFolder(const fs::path& beside) {
  RemoveStaleTemporaries(beside);
  std::string pattern = TemporaryPatternBeside(beside / "export");
  // mkdtemp writes the chosen name into the pattern itself; on failure path_ stays empty.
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
