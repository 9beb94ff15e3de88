// The capture fitting: writes the records it reads into the flatfile named by OUTFILE.
// An existing flatfile of that name is replaced only with OVERWRITE=YES. The files are
// written in a fresh folder beside the target and moved into place once complete, so
// that a run cut short never leaves a half-written flatfile under the wanted name.
//
// SPAREFILE names a second flatfile, in another folder, for when the target's folder fails
// while the flatfile is written (full, read-only, gone): the capture then goes on there,
// every record written so far included, and only a failure of both loses it. Each failure
// is logged with the system's reason.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/flatfile/flatfile.h"
#include "core/flatfile/record_file.h"
#include "core/strutil/file_lookup.h"
#include "dataflow/fittings/fitting.h"
#include "platform/replacing_path.h"

namespace {

namespace fs = std::filesystem;
using tavlin::CRVNStream;
using tavlin::RVNColumnType;

char FlatfileType(RVNColumnType type) {
  switch (type) {
    case RVNColumnType::kDouble: return 'D';
    case RVNColumnType::kTime: return 'T';
    case RVNColumnType::kReal: return 'R';
    case RVNColumnType::kInteger: return 'I';
    default: return 'A';
  }
}

bool AddColumns(tavlin::FlatFile* file, const CRVNStream& stream) {
  for (const tavlin::CRVNColumn& column : stream.columns()) {
    const char type = FlatfileType(column.type);
    if (!tavlin::flatfile_add_column(file, column.description, column.name, column.units, type,
                                     type == 'A' ? column.width : 0, column.sort_order)) {
      return false;
    }
  }
  return tavlin::flatfile_write_header(file) && tavlin::flatfile_write_columns(file);
}

void CopyRecord(const CRVNStream& stream, tavlin::FlatFile* file) {
  const auto& columns = stream.columns();
  for (size_t k = 0; k < columns.size(); ++k) {
    if (columns[k].type == RVNColumnType::kAlphanumeric) {
      tavlin::flatfile_set_text(file, k, stream.GetText(k));
    } else {
      tavlin::flatfile_set_value(file, k, stream.GetValue(k));
    }
  }
}

// Moves every file of the scratch folder into the target's folder.
bool MoveIntoPlace(const fs::path& scratch, const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch, error)) {
    fs::rename(entry.path(), folder / entry.path().filename(), error);
    if (error) {
      errno = error.value();
      return false;
    }
  }
  if (error) errno = error.value();
  return !error;
}

// The folders the flatfile is written in, named as our other temporaries are. They go when
// the program ends, whether it returns or the host asks it to end (a Cancel of the run
// sends SIGTERM, which would otherwise leave them behind). A program killed outright
// leaves them; a later run in that folder removes them once a day old, and meanwhile a
// watch thread marks them as in use every hour, so that a capture running for days is
// never taken for a leftover.
class ScratchFolders {
 public:
  // Runs `work`, which makes, rewrites or moves files of the folders, so that an end
  // asked for meanwhile waits for it: the folders' removal then finds every file made in
  // them (a file made while the removal ran would have kept its folder).
  template <typename Work>
  auto Holding(Work&& work) {
    const std::lock_guard lock(moving_);
    return work();
  }

  ScratchFolders() {
    sigemptyset(&watched_);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, kStopWatch}) sigaddset(&watched_, signal_number);
    // Blocked here and in the watch thread, which takes them with sigtimedwait; blocked
    // before any folder is made, so that a Cancel just after cannot end the program with
    // a folder left behind.
    pthread_sigmask(SIG_BLOCK, &watched_, &saved_mask_);
    watch_ = std::thread([this] { Watch(); });
  }
  ~ScratchFolders() {
    pthread_kill(watch_.native_handle(), kStopWatch);
    watch_.join();
    Holding([this] {
      while (!paths_.empty()) RemoveLast();
      return true;
    });
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);  // an end asked for since comes now
  }
  ScratchFolders(const ScratchFolders&) = delete;
  ScratchFolders& operator=(const ScratchFolders&) = delete;

  // A new folder beside `target` (our leftovers older than a day there removed first);
  // empty, with errno set, when it cannot be made.
  fs::path MakeBeside(const fs::path& target) {
    tavlin::RemoveStaleTemporaries(target.parent_path());
    std::string pattern = tavlin::TemporaryPatternBeside(target);
    return Holding([&] {
      if (!::mkdtemp(pattern.data())) return fs::path();
      paths_.emplace_back(pattern);
      return paths_.back();
    });
  }
  // Removes a folder made here, with whatever it holds.
  void Remove(const fs::path& path) {
    Holding([&] {
      const auto found = std::find(paths_.begin(), paths_.end(), path);
      if (found != paths_.end()) std::swap(*found, paths_.back()), RemoveLast();
      return true;
    });
  }

 private:
  static constexpr int kStopWatch = SIGUSR2;

  void RemoveLast() {
    std::error_code error;
    fs::remove_all(paths_.back(), error);
    paths_.pop_back();
  }

  void Watch() {
    const timespec hour{3600, 0};
    for (;;) {
      const int signal_number = sigtimedwait(&watched_, nullptr, &hour);
      if (signal_number == kStopWatch) return;
      const std::lock_guard lock(moving_);
      if (signal_number < 0) {
        if (errno != EAGAIN) continue;
        for (const fs::path& path : paths_) ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
        continue;
      }
      while (!paths_.empty()) RemoveLast();
      EndBy(signal_number);
    }
  }

  // Ends the program by the signal that asked it to end, as it would have without the watch.
  [[noreturn]] static void EndBy(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
  }

  std::vector<fs::path> paths_;
  sigset_t watched_{};
  sigset_t saved_mask_{};
  std::mutex moving_;
  std::thread watch_;
};

// What went wrong, with the system's words for it when it set errno.
std::string WithReason(const std::string& what, int error) {
  return error == 0 ? what : what + ": " + std::strerror(error);
}

// One flatfile being written: in a scratch folder beside its target, moved into place
// when complete. The first failure is kept, with the system's reason.
class FlatfileAttempt {
 public:
  FlatfileAttempt(ScratchFolders& folders, std::string name) : folders_(folders), name_(std::move(name)) {}

  // Makes the scratch folder and the flatfile, and writes its header.
  bool Open(const CRVNStream& stream) {
    const fs::path target = fs::absolute(name_);
    errno = 0;
    scratch_ = folders_.MakeBeside(target);
    if (scratch_.empty()) return Fail("cannot make a scratch folder beside " + name_);
    base_ = (scratch_ / target.filename()).string();
    const bool opened = folders_.Holding([&] {
      file_ = tavlin::flatfile_open_any(base_, "w");
      return file_ && AddColumns(file_.get(), stream);
    });
    return opened || Fail("cannot write the flatfile " + name_);
  }
  tavlin::FlatFile* file() const { return file_.get(); }
  bool WriteRecord() {
    errno = 0;
    return tavlin::flatfile_write_record(file_.get()) || Fail("cannot write the flatfile " + name_);
  }
  // Closes the flatfile and moves it into place, replacing one of the same name.
  bool Finish() {
    errno = 0;
    const bool closed = folders_.Holding([&] { return tavlin::flatfile_close(file_, tavlin::kFlatFileAll); });
    if (!closed) return Fail("cannot write the flatfile " + name_);
    if (tavlin::flatfile_exists(name_)) tavlin::flatfile_delete(name_);
    errno = 0;
    const bool moved = folders_.Holding([&] { return MoveIntoPlace(scratch_, fs::absolute(name_).parent_path()); });
    return moved || Fail("cannot move the flatfile into place as " + name_);
  }
  // Closes what is still open, whether or not its last writes can be made.
  void Close() {
    if (file_) folders_.Holding([&] { return tavlin::flatfile_close(file_, tavlin::kFlatFileAll); });
  }
  // Closes it and drops the scratch folder with whatever it holds.
  void Abandon() {
    Close();
    if (!scratch_.empty()) folders_.Remove(std::exchange(scratch_, fs::path()));
  }
  // Reads the complete records it holds on disk back (once closed), one at a time into
  // `record`, each handed to `take` (which says whether to go on); their number.
  template <typename Take>
  int64_t ReadBackRecords(std::span<unsigned char> record, Take&& take) const {
    const std::optional<fs::path> data = base_.empty() ? std::nullopt : tavlin::FindFileAnyCase(base_, ".DAT");
    tavlin::RecordFile in;
    if (record.empty() || !data || !in.Open(*data, tavlin::RecordFile::Mode::kRead)) return 0;
    int64_t count = 0;
    while (in.Read(record.data(), record.size()) && take()) ++count;
    return count;
  }
  const std::string& name() const { return name_; }
  const std::string& failure() const { return failure_; }

 private:
  bool Fail(const std::string& what) {
    if (failure_.empty()) failure_ = WithReason(what, errno);
    return false;
  }

  ScratchFolders& folders_;
  const std::string name_;
  fs::path scratch_;
  std::string base_;
  tavlin::FlatFilePtr file_;
  std::string failure_;
};

// The last records written, as many as the flatfile's write buffer holds and two more:
// when a write fails, those are all the records that may not be on disk.
class RecentRecords {
 public:
  void Add(std::span<const unsigned char> record) {
    if (added_ == 0) {
      size_ = record.size();
      capacity_ = tavlin::RecordFile::kBlockSize / std::max<size_t>(size_, 1) + 2;
      bytes_.resize(capacity_ * size_);
    }
    std::copy(record.begin(), record.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(Slot(added_) * size_));
    ++added_;
  }
  int64_t added() const { return added_; }
  // The index of the oldest record still held.
  int64_t oldest() const { return std::max<int64_t>(0, added_ - static_cast<int64_t>(capacity_)); }
  std::span<const unsigned char> Get(int64_t index) const {
    return std::span<const unsigned char>(bytes_).subspan(Slot(index) * size_, size_);
  }

 private:
  size_t Slot(int64_t index) const { return static_cast<size_t>(index) % capacity_; }
  size_t size_ = 0;
  size_t capacity_ = 1;
  std::vector<unsigned char> bytes_;
  int64_t added_ = 0;
};

// The capture: the flatfile named by OUTFILE, which moves to the spare when its own
// folder fails, the records written so far with it.
class Capture {
 public:
  Capture(ScratchFolders& folders, const CRVNStream& stream, const std::string& outfile,
          const std::optional<std::string>& spare)
      : folders_(folders), stream_(stream), spare_(spare) {
    current_ = std::make_unique<FlatfileAttempt>(folders_, outfile);
  }

  bool Start() { return current_->Open(stream_) || TakeOver(); }
  // Writes the stream's current record.
  bool Write() {
    if (!WriteCurrentRecord() && (!TakeOver() || !WriteCurrentRecord())) return false;
    // Kept only for a move to the spare, which can happen once.
    if (spare_) recent_.Add(current_->file()->record);
    return true;
  }
  bool Finish() {
    while (current_ && !current_->Finish()) {
      if (!TakeOver()) return false;
    }
    return current_ != nullptr;
  }
  // What went wrong, a line per flatfile that failed.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  bool WriteCurrentRecord() {
    if (!current_) return false;
    CopyRecord(stream_, current_->file());
    return current_->WriteRecord();
  }

  // Moves to the spare flatfile with every record written so far. False when there is no
  // spare or it fails too.
  bool TakeOver() {
    if (!current_) return false;
    const std::unique_ptr<FlatfileAttempt> failed = std::move(current_);
    failures_.push_back(failed->failure());
    std::unique_ptr<FlatfileAttempt> spare;
    if (spare_) spare = std::make_unique<FlatfileAttempt>(folders_, *std::exchange(spare_, std::nullopt));
    const bool moved = spare && spare->Open(stream_) && CopyWrittenRecords(*failed, *spare);
    failed->Abandon();
    if (!moved && spare) {
      failures_.push_back(spare->failure().empty() ? "cannot move the records to " + spare->name() : spare->failure());
      spare->Abandon();
    }
    if (moved) current_ = std::move(spare);
    return moved;
  }

  // Writes every record written so far into `to`: those on the disk of `from`, read back,
  // and the rest (still in its write buffer when its write failed) from the records kept.
  bool CopyWrittenRecords(FlatfileAttempt& from, FlatfileAttempt& to) {
    tavlin::FlatFile* file = to.file();
    from.Close();
    const int64_t on_disk = from.ReadBackRecords(file->record, [&] { return to.WriteRecord(); });
    if (on_disk < recent_.oldest()) return false;  // a write of `to` failed: the buffer holds no more
    for (int64_t k = on_disk; k < recent_.added(); ++k) {
      std::copy_n(recent_.Get(k).begin(), file->record.size(), file->record.begin());
      if (!to.WriteRecord()) return false;
    }
    return true;
  }

  ScratchFolders& folders_;
  const CRVNStream& stream_;
  std::optional<std::string> spare_;
  std::unique_ptr<FlatfileAttempt> current_;
  RecentRecords recent_;
  std::vector<std::string> failures_;
};

}  // namespace

int main(int argc, char** argv) {
  tavlin::fitting::Fitting fitting("write_flatfile", argc, argv);
  if (!fitting.ReadHeader() || !fitting.WriteHeader()) return 1;
  CRVNStream& stream = fitting.stream();
  if (stream.run_mode() != tavlin::kRunActive) return stream.EndData() ? 0 : 1;

  const std::string outfile = fitting.Argument("OUTFILE").value_or("");
  const bool overwrite = tavlin::EqualIgnoringCase(fitting.Argument("OVERWRITE").value_or("NO"), "YES");
  if (outfile.empty()) {
    fitting.Log("no OUTFILE given");
    return 1;
  }
  if (tavlin::flatfile_exists(outfile) && !overwrite) {
    fitting.Log(outfile + " exists; OVERWRITE=YES replaces it");
    return 1;
  }
  std::optional<std::string> spare = fitting.Argument("SPAREFILE");
  if (spare && (spare->empty() || (tavlin::flatfile_exists(*spare) && !overwrite))) spare.reset();

  ScratchFolders folders;
  Capture capture(folders, stream, outfile, spare);
  const auto log_failures = [&] {
    for (const std::string& line : capture.failures()) fitting.Log(line);
  };
  if (!capture.Start()) {
    log_failures();
    return 1;
  }
  // A failed write does not stop the reading: the fittings before see their output taken.
  bool written = true;
  const bool read = fitting.PassRecords([&](CRVNStream&) { written = written && capture.Write(); });
  const bool completed = written && read && capture.Finish();
  log_failures();
  if (!completed) {
    fitting.Log("the flatfile " + outfile + " was not completed");
    return 1;
  }
  return stream.EndData() ? 0 : 1;
}
