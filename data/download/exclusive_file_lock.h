#pragma once
// An exclusive advisory lock (flock) that programs share on a small file which its writers
// replace by renaming a new file over it, such as a folder's record of downloads. A lock
// on a file that was replaced while waiting for it guards nothing (the next writer opens
// the new file), so once locked the path is checked to still name the locked file, and
// the newer file is locked instead when it does not.
#include <chrono>
#include <string>

namespace tavlin {

class ExclusiveFileLock {
 public:
  ExclusiveFileLock() = default;
  ~ExclusiveFileLock() { Release(); }
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // Locks the file `path` names (made, empty, when there is none), waiting at most
  // `patience` while another program holds it. False with the reason when the file
  // cannot be opened or stays locked.
  bool Acquire(const std::string& path, std::chrono::milliseconds patience, std::string& reason);
  void Release();
  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

}  // namespace tavlin
