// The capture fitting: writes the records it reads into the flatfile named by OUTFILE.
// An existing flatfile of that name is replaced only with OVERWRITE=YES. The files are
// written in a fresh folder beside the target and moved into place once complete, so
// that a run cut short never leaves a half-written flatfile under the wanted name.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/flatfile/flatfile.h"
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
    if (error) return false;
  }
  return !error;
}

// The folder the flatfile is written in, named as our other temporaries are. It goes when
// the program ends, whether it returns or the host asks it to end (a Cancel of the run
// sends SIGTERM, which would otherwise leave it behind). A program killed outright leaves
// it; a later run in that folder removes it once it is a day old, and meanwhile a watch
// thread marks it as in use every hour, so that a capture running for days is never taken
// for a leftover.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& target) {
    tavlin::RemoveStaleTemporaries(target.parent_path());
    std::string pattern = tavlin::TemporaryPatternBeside(target);
    sigemptyset(&watched_);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, kStopWatch}) sigaddset(&watched_, signal_number);
    // Blocked here and in the watch thread, which takes them with sigtimedwait; blocked
    // before the folder is made, so that a Cancel just after cannot end the program with
    // the folder left behind.
    pthread_sigmask(SIG_BLOCK, &watched_, &saved_mask_);
    if (!::mkdtemp(pattern.data())) {
      pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
      return;
    }
    path_ = pattern;
    watch_ = std::thread([this] { Watch(); });
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    pthread_kill(watch_.native_handle(), kStopWatch);
    watch_.join();
    std::error_code error;
    fs::remove_all(path_, error);
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);  // an end asked for since comes now
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Runs `work`, which makes, rewrites or moves files of the folder, so that an end asked
  // for meanwhile waits for it: the folder's removal then finds every file made in it
  // (a file made while the removal ran would have kept the folder).
  template <typename Work>
  auto Holding(Work&& work) {
    const std::lock_guard lock(moving_);
    return work();
  }
  // Moves every file of the folder into `folder`; an end asked for meanwhile waits for it.
  bool MoveInto(const fs::path& folder) {
    return Holding([&] { return MoveIntoPlace(path_, folder); });
  }

 private:
  static constexpr int kStopWatch = SIGUSR2;

  void Watch() {
    const timespec hour{3600, 0};
    for (;;) {
      const int signal_number = sigtimedwait(&watched_, nullptr, &hour);
      if (signal_number == kStopWatch) return;
      if (signal_number < 0) {
        if (errno == EAGAIN) ::utimensat(AT_FDCWD, path_.c_str(), nullptr, 0);
        continue;
      }
      const std::lock_guard lock(moving_);
      std::error_code error;
      fs::remove_all(path_, error);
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

  fs::path path_;
  sigset_t watched_{};
  sigset_t saved_mask_{};
  std::mutex moving_;
  std::thread watch_;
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
  const fs::path target = fs::absolute(outfile);
  ScratchFolder scratch(target);
  if (scratch.path().empty()) {
    fitting.Log("cannot make a scratch folder beside " + outfile);
    return 1;
  }
  tavlin::FlatFilePtr file;
  const bool opened = scratch.Holding([&] {
    file = tavlin::flatfile_open_any((scratch.path() / target.filename()).string(), "w");
    return file && AddColumns(file.get(), stream);
  });
  if (!opened) {
    fitting.Log("cannot write the flatfile " + outfile);
    return 1;
  }
  bool written = true;
  const bool read = fitting.PassRecords([&](CRVNStream& s) {
    CopyRecord(s, file.get());
    written = tavlin::flatfile_write_record(file.get()) && written;
  });
  const bool closed = scratch.Holding([&] { return tavlin::flatfile_close(file, tavlin::kFlatFileAll); });
  if (!closed || !read || !written) {
    fitting.Log("the flatfile " + outfile + " was not completed");
    return 1;
  }
  if (tavlin::flatfile_exists(outfile)) tavlin::flatfile_delete(outfile);
  if (!scratch.MoveInto(target.parent_path())) {
    fitting.Log("cannot move the flatfile into place as " + outfile);
    return 1;
  }
  return stream.EndData() ? 0 : 1;
}
