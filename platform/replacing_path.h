#pragma once
// What every writer that replaces a file shares: where the bytes really go (the file a
// symbolic link points to), a temporary name beside it that the file system accepts, the
// removal of temporaries that a killed program left behind, what can be said about the
// file before it is replaced (read-only, changed since it was read), and the lock that
// makes two writers of this program take turns on one file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_change_check.h"

namespace tavlin {

// The file a save of `path` replaces: the end of its chain of symbolic links, so that a
// link stays a link; `path` itself when it is no link or the chain cannot be followed.
std::filesystem::path ReplacedFile(const std::filesystem::path& path);

// A `mkstemp`/`mkdtemp` pattern for a temporary beside `target`: "." + its name +
// ".~tvlXXXXXX", or ".~tvlXXXXXX" alone when that name would be longer than the folder
// allows.
std::string TemporaryPatternBeside(const std::filesystem::path& target);

// Creates a temporary file beside `target` with the permissions `mode`; its descriptor,
// or -1 with errno set. `temporary` receives its path. Our temporaries older than a day in
// that folder go first.
int CreateTemporaryBeside(const std::filesystem::path& target, unsigned mode, std::string& temporary);

// CreateTemporaryBeside as a stream open for writing; null with errno set (and nothing
// left behind) when the file could not be made or opened.
std::FILE* OpenTemporaryBeside(const std::filesystem::path& target, unsigned mode, std::string& temporary);

// Writes `bytes` to a temporary file beside the file `path` names (through its links) and
// renames it over that file once all of it is on disk, holding the file's ReplaceLock
// meanwhile. False with the system's reason ("No space left on device") when any step
// fails, and also when another program held the lock for longer than kReplaceLockWait or
// replaced the file while this one was written; the other file then stays as it is.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes, std::string& reason);

// Whether a file name is one of the temporaries our writers make.
bool IsOurTemporaryName(std::string_view name);

// Removes our temporary files and folders in `folder` whose last change is older than
// `age` (those of a save or export that was killed); returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds age = std::chrono::hours(24));

// The permissions a replacement of `path` gets: those of the file it replaces, else those
// of a new file.
unsigned PermissionsForReplacing(const std::filesystem::path& path);

// Whether `path` is an existing file that nobody may write (no write permission bit):
// replacing it needs the user's consent, even for a user who could.
bool IsReadOnlyFile(const std::filesystem::path& path);

// DiskStamp and StampOf, the stamp that tells one version of a file from another, are
// in file_change_check.h.

// Whether the file is no longer the one `seen` describes: another file is there now (also
// where there was none). A file that is gone is no change: replacing it loses nothing.
bool ChangedSince(const DiskStamp& seen, const DiskStamp& now);

// The advisory lock a writer of this program holds on a file from its last look at the file
// to the rename that replaces it, so that two instances replacing one file take turns and
// the second sees what the first wrote. It is an open-file-description lock (fcntl) on a
// lock file beside the target, never the target itself: the rename puts a new file under
// the name, and a lock on the old one would not stop a writer that opened the new one. The
// holder removes the lock file while it still holds it; a writer that was waiting on that
// file finds it gone and takes a new one. Such locks also hold over NFS.
class ReplaceLock {
 public:
  // Busy: another writer holds it. Unavailable: no lock file can be made there (a folder
  // that takes no new files, which takes no temporary either) or the file system has no
  // locks; the writer goes on without, guarded by the comparison of stamps alone.
  enum class State { Held, Busy, Unavailable };

  ReplaceLock() = default;
  ReplaceLock(const ReplaceLock&) = delete;
  ReplaceLock& operator=(const ReplaceLock&) = delete;
  ~ReplaceLock() { Release(); }

  // One try for the lock of `target` (the file itself, after its links).
  State TryTake(const std::filesystem::path& target);
  // Tries again every few tens of milliseconds while another writer holds it, as long as
  // `keepWaiting` (asked between tries) says so.
  State Take(const std::filesystem::path& target, const std::function<bool()>& keepWaiting);
  // Take, giving up after `wait`.
  State TakeWithin(const std::filesystem::path& target, std::chrono::milliseconds wait);
  bool IsHeld() const { return descriptor_ >= 0; }
  void Release();

 private:
  int descriptor_ = -1;
  std::filesystem::path path_;
};

// How long a writer waits for another that holds the lock: far longer than a save takes.
constexpr std::chrono::milliseconds kReplaceLockWait{3000};

// The lock file of `target`: "." + its name + ".~tvllock" beside it, or a name of its own
// made from the name's hash when that would be longer than the folder allows.
std::filesystem::path ReplaceLockPath(const std::filesystem::path& target);

// What a replacement that looks at the file first came to: after Replaced, `found` is the
// new file; after Changed, the file someone else put there (left as it is); after Failed,
// `reason` says why (the old file stays).
struct ReplaceResult {
  enum class Outcome { Replaced, Changed, Failed } outcome = Outcome::Failed;
  DiskStamp found;
  std::string reason;
};

// ReplaceFileContents for a writer that holds the ReplaceLock of `target` (the file itself,
// after its links): the file is replaced only while it is still the one `seen` describes,
// looked at before the temporary is made and again just before the rename.
ReplaceResult ReplaceFileIfUnchanged(const std::filesystem::path& target, std::string_view bytes,
                                     const DiskStamp& seen);
// The end of that: renames the complete `temporary` over `target` when `target` is still
// the one `seen` describes; the temporary goes when it is not renamed.
ReplaceResult RenameOverIfUnchanged(const std::string& temporary, const std::filesystem::path& target,
                                    const DiskStamp& seen);

// The reasons ReplaceFileContents and the writers over it give when another program was
// in the way.
extern const char* const kReplaceBusyReason;
extern const char* const kReplaceChangedReason;

}  // namespace tavlin
