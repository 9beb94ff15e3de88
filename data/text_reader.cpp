// Delimited text and Tecplot text: the records (ReadAsciiData) and the line splitter.
#include <algorithm>
#include <cstdio>
#include <deque>

#include "data/parallel_rounds.h"
#include "data/record_load.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "data/text_source.h"

namespace tavlin {

namespace {

// The format must hold exactly one %lld, which the cast to long long matches on every platform.
// Text beyond 79 characters is cut off.
std::string LineMessage(const char* format, int64_t line) {
  char text[80];
  std::snprintf(text, sizeof text, format, static_cast<long long>(line));
  return text;
}

// Counts bad records and says what the user is told about them.
class BadRecordReport {
 public:
  BadRecordReport(const COptions& options, Prompter& prompter)
      : maxWarnings_(options.MaxWarnings), maxErrors_(options.MaxErrors), prompter_(prompter) {}
  // False when the read must stop.
  bool Count(int64_t line) {
    ++count_;
    // With 3 warnings and 5 errors allowed, bad records 1 to 3 are named, the third also announces
    // the silence, the fourth passes unmentioned and the fifth stops the read.
    if (count_ <= maxWarnings_) {
      prompter_.Warn(LineMessage("Bad record at line: %lld", line));
      if (count_ == maxWarnings_) {
        prompter_.Warn("Maximum number of warning messages has been reached.\nNo more will be given");
      }
    }
    if (count_ >= maxErrors_) {
      prompter_.Warn("Maximum number of errors has been reached. Aborting.");
      return false;
    }
    return true;
  }

 private:
  int64_t count_ = 0;
  int64_t maxWarnings_, maxErrors_;
  Prompter& prompter_;
};

// Good records whose values are still to be read: views of their lines (copies of the few
// that straddled two blocks), converted on several threads once a block is done. The
// reading loop itself stays serial, so bad-record messages, the progress checks and
// Cancel behave exactly as in a line-by-line read.
class PendingRecords {
 public:
  // The arguments are kept as references and must outlive this object. Items and scratch text get
  // one slot per possible worker, so threads share no working storage.
  PendingRecords(const TextRecordLayout& layout, const DelimiterSet& delimiters, const std::vector<double*>& buffers,
                 const std::vector<double>& flags, int64_t expectedRecords)
      : layout_(layout),
        delimiters_(delimiters),
        buffers_(buffers),
        flags_(flags),
        items_(ParallelRounds::kMaxWorkers),
        scratch_(ParallelRounds::kMaxWorkers),
        rounds_(ParallelRounds::WorkersFor(expectedRecords),
                [this](int64_t begin, int64_t end, size_t worker) { ConvertSlice(begin, end, worker); }) {}

  void Add(int64_t index, std::string_view line, bool straddled) {
    if (straddled) line = copies_.emplace_back(line);
    pending_.push_back({index, line});
  }

  void Convert() {
    // The slices read pending_ and the copied lines, so both are cleared only after the run.
    rounds_.Run(0, static_cast<int64_t>(pending_.size()));
    pending_.clear();
    copies_.clear();
  }

 private:
  struct Pending {
    int64_t index;
    std::string_view line;
  };

  void ConvertSlice(int64_t begin, int64_t end, size_t worker) {
    for (int64_t i = begin; i < end; ++i) {
      const Pending& record = pending_[static_cast<size_t>(i)];
      SplitItems(record.line, delimiters_, items_[worker]);
      // Record indexes differ between pending entries, so workers write to different places in the
      // shared buffers and need no lock.
      layout_.Store(items_[worker], buffers_, record.index, flags_, scratch_[worker]);
    }
  }

  const TextRecordLayout& layout_;
  const DelimiterSet& delimiters_;
  const std::vector<double*>& buffers_;
  const std::vector<double>& flags_;
  std::vector<Pending> pending_;
  // A deque leaves its strings in place as it grows. In a vector they could move, and the views of
  // short strings held in pending_ would dangle.
  std::deque<std::string> copies_;
  std::vector<std::vector<TextItem>> items_;
  std::vector<std::string> scratch_;
  // Declared last, so it is built after the storage its callback uses and destroyed before it.
  ParallelRounds rounds_;
};

void SetUndefined(const std::vector<double*>& buffers, int64_t index) {
  for (double* buffer : buffers) {
    if (buffer) buffer[index] = kUndefinedValue;
  }
}

}  // namespace

int CTavlinData::SplitLine(std::string_view line, std::vector<std::string>& items, std::string_view delimiters) {
  std::vector<TextItem> pieces;
  SplitItems(line, DelimiterSet(delimiters), pieces);
  items.clear();
  for (const TextItem& piece : pieces) items.push_back(piece.Text());
  return static_cast<int>(items.size());
}

// Reads records into the load's buffers and returns 1 if any were counted, else 0. Lines are
// checked one at a time here; the good ones wait in PendingRecords and are converted in batches. A
// last of -1 asks for the whole file.
int CTavlinData::ReadAsciiData(const DataServices& services, Progress& progress, std::string_view caption,
                               int64_t first, int64_t last) {
  RecordLoad load(*this, services, progress, caption);
  load.Initialize();
  const int64_t lineCount = CountTextLines(DataPath);
  TextFileBuffer file(DataPath);
  if (lineCount < 0 || !file.IsOpen()) {
    services.Prompts().Warn("Unable to open file: " + GetFileName());
    return 0;
  }
  const int64_t headerLines = std::max(AsciiHeaderLines, 0);
  // An upper bound, since blank, comment and bad lines are included. A file of 100 lines with 2
  // header lines gives 98; if 5 of those are blank, r ends at 93, and that is what Finish
  // receives.
  const int64_t estimate = std::max<int64_t>(lineCount - headerLines, 0);
  if (last == -1) {
    // An estimate of 0 skips the allocation and goes on, so the user gets the message about
    // missing records at the end.
    if (estimate > 0 && !load.AllocateFor(estimate, -1)) return 0;
    load.PrefaultBuffers(estimate);
    last = estimate;
  }
  if (first < 0) first = 0;
  const int64_t records = load.Begin(estimate, last);
  const TextRecordLayout layout(Fields);
  const DelimiterSet delimiters(AsciiFieldDelim);
  const std::vector<double*> buffers = load.Buffers();
  const bool omitBad = services.Options().OmitBadRecords != 0;
  BadRecordReport badRecords(services.Options(), services.Prompts());
  PendingRecords pending(layout, delimiters, buffers, load.FlagValues(), records);
  // The pending lines are views into the block: read their values before it is refilled.
  file.BeforeRefill([&pending] { pending.Convert(); });
  std::string_view line;
  int64_t lineNumber = 0, r = 0;
  while (file.NextLine(line)) {
    ++lineNumber;
    if (load.AtStep(lineNumber) && !load.Advance(lineNumber, estimate)) break;
    if (lineNumber <= headerLines) continue;
    // Without a comment mark find gives npos and the whole line stays. A line that starts with the
    // mark becomes empty and is skipped below, not counted as bad.
    if (!AsciiComment.empty()) line = line.substr(0, line.find(AsciiComment));
    if (line.empty()) continue;
    // Only the number of items is checked here; splitting and conversion are left to the workers.
    const bool good = CountItems(line, delimiters) == layout.ExpectedItems();
    if (!good && !badRecords.Count(lineNumber)) return 0;
    // An omitted record does not advance r, so the next good one takes its place. If bad records
    // are kept, theirs is filled with undefined values.
    if (!good && omitBad) continue;
    if (r >= records) break;
    // Records before first are counted but not stored. Buffers are indexed by the record's number
    // in the file, not by its distance from first.
    if (r >= first) {
      if (good) {
        pending.Add(r, line, file.Straddled());
      } else {
        SetUndefined(buffers, r);
      }
    }
    ++r;
  }
  // Lines still waiting when the loop ends, also by an early break, are converted here, before
  // Finish closes the load.
  pending.Convert();
  load.Finish(r);
  if (r > 0) return 1;
  services.Prompts().Warn("File contains no data records.");
  return 0;
}

}  // namespace tavlin
