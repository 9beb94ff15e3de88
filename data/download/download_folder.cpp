/*
 * Hands out file names for downloads and keeps a text record, one line per file, of the address
 * each came from. Claiming reads that record, then tries numbered names until one belongs to the
 * same URL or can be created as an empty placeholder. The batch holds the placeholder until the
 * caller reports the outcome for the path it was given: remembering keeps the file and tries to
 * add its line, abandoning removes the empty file. Destroying the batch removes placeholders still
 * held.
 */
#include "data/download/download_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/download/url_download.h"
#include "platform/replacing_path.h"

namespace tavlin {

namespace {

constexpr int kMaxNumberedNames = 100000;
// Another writer holds the record's lock only while it rewrites a few lines.
constexpr std::chrono::milliseconds kRecordPatience{5000};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Tab and line end separate the record's parts. Without the cast, bytes from 0x80 up would count
// as control characters where char is signed.
bool HasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::map<std::string, std::string> ReadRecord(const std::filesystem::path& path) {
  std::map<std::string, std::string> origins;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first tab and drops lines without a tab or a name. A later line for the same
    // name wins, and a record that cannot be opened reads as empty.
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && tab > 0) origins[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return origins;
}

std::string FormatRecord(const std::map<std::string, std::string>& origins) {
  std::string record;
  for (const auto& [name, url] : origins) record.append(name).append(1, '\t').append(url).append(1, '\n');
  return record;
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

bool IsReservedDownloadName(std::string_view name) {
  static const std::string lock = ReplaceLockPath(std::string(kDownloadOriginsFile)).filename().string();
  const auto named = [name](std::string_view reserved) {
    return name.size() == reserved.size() && std::equal(name.begin(), name.end(), reserved.begin(),
                                                        [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
  };
  return named(kDownloadOriginsFile) || named(lock);
}

std::string NumberedFileName(const std::string& name, int number) {
  if (number <= 1) return name;
  const size_t dot = name.find_last_of('.');
  const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stem) + "_" + std::to_string(number) + name.substr(stem);
}

Placeholder::Placeholder(Placeholder&& other) noexcept
    : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
  // The moved-from object must hold nothing, or its destructor could remove the file now held
  // here. A moved-from string is not sure to be empty by itself.
  other.path_.clear();
}

Placeholder& Placeholder::operator=(Placeholder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
    other.path_.clear();
  }
  return *this;
}

Placeholder::Outcome Placeholder::Make(const std::string& path, std::string& reason) {
  Remove();
  // O_EXCL makes testing for the name and creating it one step, so of two programs trying the same
  // name just one gets it.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST) return Outcome::Exists;
    reason = std::strerror(errno);
    return Outcome::Failed;
  }
  struct stat made {};
  ::fstat(descriptor, &made);
  ::close(descriptor);
  path_ = path;
  device_ = static_cast<uint64_t>(made.st_dev);
  inode_ = static_cast<uint64_t>(made.st_ino);
  return Outcome::Made;
}

void Placeholder::Remove() {
  if (path_.empty()) return;
  // Only the empty file made here: a finished download or someone else's file stays.
  struct stat now {};
  // A transfer renamed over the name has another inode, and bytes written into the file give it a
  // size, so neither matches. lstat looks at a link itself, not at its target.
  if (::lstat(path_.c_str(), &now) == 0 && static_cast<uint64_t>(now.st_dev) == device_ &&
      static_cast<uint64_t>(now.st_ino) == inode_ && now.st_size == 0) {
    ::unlink(path_.c_str());
  }
  path_.clear();
}

ClaimedName ClaimNumberedName(const std::string& folder, const std::string& name,
                              const std::function<NameUse(const std::string& name)>& use, Placeholder& placeholder) {
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int number = 1; number <= kMaxNumberedNames; ++number) {
    const std::string candidate = NumberedFileName(name, number);
    if (IsReservedDownloadName(candidate)) continue;
    const NameUse verdict = use(candidate);
    if (verdict == NameUse::Skip) continue;
    if (verdict == NameUse::Reuse) return {prefix + candidate, false, {}};
    std::string reason;
    // An existing file leads on to the next number; another failure, such as a missing folder,
    // ends the search, as a new number would not help.
    switch (placeholder.Make(prefix + candidate, reason)) {
      case Placeholder::Outcome::Made: return {prefix + candidate, true, {}};
      case Placeholder::Outcome::Exists: continue;
      case Placeholder::Outcome::Failed: return {{}, false, "cannot create " + prefix + candidate + ": " + reason};
    }
  }
  return {{}, false, "no free name for " + name + " in " + folder};
}

DownloadFolder::DownloadFolder(std::string folder) : folder_(std::move(folder)) {}

std::string DownloadFolder::RecordPath() const { return folder_ + "/" + std::string(kDownloadOriginsFile); }

ClaimedName DownloadFolder::Claim(const std::string& url) {
  // What other downloads into the folder finished since: the record is only ever replaced
  // whole, so it reads complete without its lock.
  origins_ = ReadRecord(RecordPath());
  Placeholder placeholder;
  const ClaimedName claimed = ClaimNumberedName(
      folder_, LocalFileNameOfUrl(url),
      [&](const std::string& name) {
        // Asked before the origin, so a second claim of the same URL in one batch gets a name of
        // its own.
        if (taken_.count(name) != 0) return NameUse::Skip;
        const auto origin = origins_.find(name);
        if (origin == origins_.end()) return NameUse::Claim;
        return origin->second == url ? NameUse::Reuse : NameUse::Skip;
      },
      placeholder);
  if (claimed.path.empty()) return claimed;
  const std::string name = FileNameOf(claimed.path);
  taken_.insert(name);
  // Moved into the map to outlive this call; left in the local variable, it would remove the file
  // on return.
  if (placeholder.held()) placeholders_[name] = std::move(placeholder);
  return claimed;
}

void DownloadFolder::Remember(const std::string& path, const std::string& url) {
  const std::string name = FileNameOf(path);
  if (const auto held = placeholders_.find(name); held != placeholders_.end()) {
    held->second.Keep();
    placeholders_.erase(held);
  }
  if (HasControlCharacters(url)) return;  // the record could not hold it: next time it is a stranger
  // Read again under the record's lock, the one every writer of this program that replaces
  // a file takes: other downloads into the folder may have added lines since. The record is
  // written only while it is still the file read. A record that cannot be updated only makes
  // the next batch number its names.
  const std::filesystem::path record = ReplacedFile(RecordPath());
  ReplaceLock lock;
  if (lock.TakeWithin(record, kRecordPatience) == ReplaceLock::State::Busy) return;
  // The stamp has to come before the read: taken after it, a change between the two would go
  // unnoticed.
  const DiskStamp seen = StampOf(record);
  origins_ = ReadRecord(record);
  origins_[name] = url;
  ReplaceFileIfUnchanged(record, FormatRecord(origins_), seen);
}

// Erasing runs the placeholder's destructor, which removes the file if it is still the empty one.
// A reused copy has no entry here and stays, and the name remains taken for the batch.
void DownloadFolder::Abandon(const std::string& path) { placeholders_.erase(FileNameOf(path)); }

}  // namespace tavlin
