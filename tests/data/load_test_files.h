#pragma once
// Files for the tests of what a load keeps: delimited text with lines that hold no record,
// and files that change under a load (cut short, written anew in place, replaced by another
// under its name) through a progress window that changes the file at a chosen moment of
// the load (the n-th progress check, or a status text).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/forwarding_progress.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

// How RecordsCsv writes its records.
struct CsvShape {
  double offset = 0;     // record i holds T = i and V = offset + i / 4
  size_t lineBytes = 0;  // each record's line padded to this size by a comment
  int noteEvery = 0;     // a comment line after every n-th record (0: none)
  int badEvery = 0;      // a bad line (three items) after every n-th record (0: none)
};

// "T,V" and `records` records shaped as said.
inline std::string RecordsCsv(int records, const CsvShape& shape = {}) {
  std::string text = "T,V\n";
  for (int i = 0; i < records; ++i) {
    std::string line = std::to_string(i) + "," + std::to_string(shape.offset + i / 4.0);
    if (line.size() + 5 < shape.lineBytes) line += " /* " + std::string(shape.lineBytes - line.size() - 5, '.');
    text += line + "\n";
    if (shape.noteEvery > 0 && i % shape.noteEvery == 0) text += "/* a note, not a record\n";
    if (shape.badEvery > 0 && i % shape.badEvery == 0) text += "1,2,3\n";
  }
  return text;
}

enum class FileChange { kShrunk, kRewritten, kReplaced };

inline const char* NameOf(FileChange change) {
  switch (change) {
    case FileChange::kShrunk: return "shrunk";
    case FileChange::kRewritten: return "rewritten";
    case FileChange::kReplaced: return "replaced";
  }
  return "";
}

// Writes a data file dated a day in 2001: a change made right after it is then never
// hidden by a clock that has not moved since it was written.
inline void WriteDatedFile(const std::filesystem::path& path, const std::string& text) {
  WriteFileBytes(path, text);
  const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Changes the file: cut to half its bytes in place; written anew in place with `text`; or
// `text` written to a new file that is renamed over it.
inline void ChangeFile(const std::filesystem::path& path, FileChange change, const std::string& text) {
  switch (change) {
    case FileChange::kShrunk: std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); break;
    case FileChange::kRewritten: WriteFileBytes(path, text); break;
    case FileChange::kReplaced: {
      const std::filesystem::path fresh = path.string() + ".new";
      WriteFileBytes(fresh, text);
      std::filesystem::rename(fresh, path);
      break;
    }
  }
}

// Goes on to the test's HeadlessProgress, and runs `change` once: at the n-th progress
// check (a step of the bar), or when the status is set to the given text.
class ChangingProgress : public ForwardingProgress {
 public:
  ChangingProgress(HeadlessProgress& target, std::function<void()> change)
      : ForwardingProgress(target), change_(std::move(change)) {}
  void AtCheck(int64_t check) { atCheck_ = check; }
  void AtStatus(std::string status) { atStatus_ = std::move(status); }

  int StepIt() override {
    if (++checks_ == atCheck_) Fire();
    return ForwardingProgress::StepIt();
  }
  void SetStatus(std::string_view text) override {
    if (!atStatus_.empty() && text == atStatus_) Fire();
    ForwardingProgress::SetStatus(text);
  }

 private:
  void Fire() {
    if (change_) std::exchange(change_, nullptr)();
  }
  std::function<void()> change_;
  int64_t atCheck_ = -1;
  int64_t checks_ = 0;
  std::string atStatus_;
};

}  // namespace tavlin::test
