#pragma once
// What every writer that replaces a file shares: where the bytes really go (the file a
// symbolic link points to), a temporary name beside it that the file system accepts, the
// removal of temporaries that a killed program left behind, and what can be said about the
// file before it is replaced (read-only, changed since it was read).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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
// renames it over that file once all of it is on disk. False with the system's reason
// ("No space left on device") when any step fails; the old file then stays as it was.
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

// The size, time of last change and identity of a file, to tell whether someone else
// replaced it since (a save by rename makes a new file even within one clock tick).
struct DiskStamp {
  bool exists = false;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  uint64_t device = 0, inode = 0;
  bool operator==(const DiskStamp&) const = default;
};
DiskStamp StampOf(const std::filesystem::path& path);

}  // namespace tavlin
