#pragma once
// Whether a file changed while it was read. A reader opens each file it reads once
// (OpenedFile) and reads all of it through that one descriptor, which notes the file's
// stamp when it opens; at the end of the load FileChangeCheck looks at each descriptor
// and each name again. A file written in place (cut short, rewritten, appended to) moves
// its size or time; one saved under another name and renamed over it leaves what the
// descriptor reads as it was, and only its name points elsewhere.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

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
// The stamp of the file an open descriptor reads (whatever name it has now).
DiskStamp StampOfDescriptor(int descriptor);

// A regular file open for reading through one descriptor, shared by every reader of it
// (the threads of a load among them) and closed with the last. Reads go by offset
// (pread), so that the readers never move a position another one relies on.
class OpenedFile {
 public:
  // Why Open failed: the system's error number, or this for anything but a regular file
  // (a folder opens on Linux but reads nothing; a device or a pipe may never end).
  static constexpr int kNotRegular = -1;

  // The file at `path`, or null with `failure` (when given) set. Opening does not wait
  // for a writer of a FIFO: it is refused like anything that is not a regular file.
  static std::shared_ptr<const OpenedFile> Open(const std::filesystem::path& path, int* failure = nullptr);
  // The system's text for a failure of Open ("No such file or directory"), or "not a
  // regular file".
  static std::string FailureText(int failure);

  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  int Descriptor() const { return descriptor_; }
  const std::filesystem::path& Path() const { return path_; }
  // The file as it was opened.
  const DiskStamp& Stamp() const { return stamp_; }
  int64_t Size() const { return stamp_.size; }
  // Reads bytes [at, at + size) into `into`; returns the bytes read, fewer at the end of
  // the file or after an error.
  size_t ReadAt(int64_t at, size_t size, void* into) const;
  // All of the bytes it had when opened (for small files: headers, lists); fewer when it
  // has fewer now.
  std::string ReadAll() const;
  // Whether it was not written to since it was opened (its size and time as they were).
  bool Unchanged() const { return StampOfDescriptor(descriptor_) == stamp_; }

 private:
  OpenedFile(int descriptor, std::filesystem::path path, const DiskStamp& stamp);

  int descriptor_;
  std::filesystem::path path_;
  DiskStamp stamp_;
};

// What became of the files a load read, since each was opened.
enum class FileChange {
  kNone,      // each is as it was opened, and still under its name
  kReplaced,  // each is as it was opened, but another file took the name of one (or it
              // went): what was read is the file as it was
  kWritten,   // one was written to: what was read of it may mix its old and new bytes
};

// The change check of a load: the files it reads, each as it was when opened.
class FileChangeCheck {
 public:
  // A file the load reads through its descriptor, to the end of the load.
  void Watch(std::shared_ptr<const OpenedFile> file);
  // A file whose bytes the load holds in memory as they were with `stamp` (read whole
  // earlier): only the file under its name is looked at.
  void WatchName(const std::filesystem::path& path, const DiskStamp& stamp);

  struct Result {
    FileChange change = FileChange::kNone;
    std::filesystem::path path;  // the file written to, else the one replaced; empty for none
  };
  Result Check() const;

 private:
  struct Watched {
    std::shared_ptr<const OpenedFile> file;  // null for a file held in memory
    std::filesystem::path path;
    DiskStamp stamp;
  };
  std::vector<Watched> files_;
};

}  // namespace tavlin
