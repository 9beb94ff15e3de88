#pragma once
// Files that appear under their name only when complete: a text file written under a
// temporary name beside its target and renamed over it, and a scratch folder beside the
// target for writers that make several files (a flatfile's header and data). A target
// that is a symbolic link stays one: the file it points to is replaced.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/replacing_path.h"

namespace tavlin {

// Dropped before Commit, the temporary file goes and the target stays as it was. The
// target is replaced only when it is still the file that was there when this was made
// (the one the user chose to replace): another instance that wrote it meanwhile keeps its
// file, and Commit fails with kReplaceChangedReason.
class ReplacingTextFile {
 public:
  explicit ReplacingTextFile(const std::string& path);
  ReplacingTextFile(const ReplacingTextFile&) = delete;
  ReplacingTextFile& operator=(const ReplacingTextFile&) = delete;
  ~ReplacingTextFile();

  bool IsOpen() const { return file_ != nullptr; }
  // What is appended here is written out by FlushIfFull and Commit.
  std::string& Buffer() { return buffer_; }
  void FlushIfFull();
  // Writes the rest, closes and renames under the target's ReplaceLock; false (the
  // temporary file removed) when any write, the close or the rename failed, or the target
  // was replaced meanwhile or is being replaced by another program.
  bool Commit();
  // Why the file could not be made or written ("No space left on device"); empty when
  // nothing failed.
  const std::string& ErrorText() const { return error_; }

 private:
  void Flush();
  void Failed(int number);

  std::filesystem::path target_;
  DiskStamp seen_;  // the target when this was made
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  std::string error_;
};

// A folder beside a target; what is left in it goes with it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::filesystem::path& beside);
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }
  // Moves every file of the folder into the target folder.
  bool MoveAllInto(const std::filesystem::path& target) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tavlin
