#pragma once
// The loading pattern every data-file reader follows: status texts, value buffers, the
// progress step and the cancel question. A reader opens its file, finds its record count
// and then hands records to the load one by one (or in blocks), which keeps the parts
// that must behave alike in every format in one place.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/load_follower.h"
#include "data/parallel_rounds.h"
#include "data/tavlin_data.h"
#include "platform/file_change_check.h"

namespace tavlin {

// The value itself, or the undefined value when it equals one of the flag values.
inline double FlaggedValue(double value, const std::vector<double>& flags) {
  for (const double flag : flags) {
    if (value == flag) return kUndefinedValue;
  }
  return value;
}

class RecordLoad {
 public:
  RecordLoad(CTavlinData& data, const DataServices& services, Progress& progress, std::string_view caption);

  // Range 0..100 (or `lower`..100), position `lower`, status "<caption>\nInitializing...".
  void Initialize(int lower = 0);
  // A full load (last == -1) makes every field a fresh buffer of `records` records, which
  // the fields take over only in Finish: a load that fails or stops before it leaves the
  // data set as it was. Buffers beyond what the machine can give are refused with a
  // message that says how much memory they would take; a failed allocation says "Unable
  // to allocate memory for data.".
  bool AllocateFor(int64_t records, int64_t last);
  // AllocateFor in two steps, for a reader that makes the buffers on a thread of its own
  // along with other work: the buffers of a full load of `records` records, or the message
  // that refuses them (on any thread); then taking them, or telling the user why not.
  struct FreshBuffers {
    std::string refusal;
    std::vector<std::unique_ptr<double[]>> values;
    std::vector<int64_t> counts;
  };
  FreshBuffers MakeFreshBuffers(int64_t records) const;
  bool TakeFreshBuffers(FreshBuffers fresh);
  // Runs `work` on a thread of its own and returns what it returns, while this thread keeps
  // the progress window painted and answering. For the work before the records (counting
  // them, making their buffers present), which takes a while on the worker threads: the
  // window's first paint, slow on some displays, then no longer holds up the reading.
  template <typename Work>
  auto WhileResponsive(Work&& work) {
    auto result = std::async(std::launch::async, std::forward<Work>(work));
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) progress_.KeepResponsive();
    return result.get();
  }
  // Records to read (the smaller of the count and last), the step and "Reading %d records...".
  int64_t Begin(int64_t recordCount, int64_t last);
  // True at the records where the bar moves.
  bool AtStep(int64_t n) const { return n != 0 && n % step_ == 0; }
  // Moves the bar, shows "Reading record n of total..." and asks "Cancel data read?" after
  // a press of Cancel; false when the user confirmed it.
  bool Advance(int64_t n, int64_t total);
  // Reads the records [first, records) with `decode` on worker threads, one progress
  // step per round, moving the bar between rounds; returns the records read (fewer after a
  // confirmed cancel).
  int64_t ReadInRounds(int64_t first, int64_t records, int64_t total, const ParallelRounds::Job& decode);
  // Records [a, b) of the buffers are written: worker threads of a reader that does not
  // read in rounds tell it here (each record once).
  void Written(int64_t a, int64_t b) const {
    if (follower_) follower_->Written(a, b);
  }
  // The value buffers the load writes, in field order: the fresh ones of a full load, else
  // the fields' own; null for a field without one.
  std::vector<double*> Buffers() const;
  // The same buffers with their lengths in values.
  std::vector<std::span<double>> BufferSpans() const;
  // A full load's fresh buffers become the fields'; sets the record count and every
  // field's DataPoints, keeps no value past them (each field holds records x elements
  // values), then tells what follows the load.
  void Finish(int64_t records);
  // Ends a load whose records [first, records) were all read from files whose change check
  // at the end of the load gave `seen`, when they are kept whole or not at all: 1 after
  // Finish when each file is as it was opened (one replaced under its name meanwhile is told: the records are those
  // it held when the load began). When one was written to, what was read may mix two
  // versions of it: that is told, nothing is kept and the result is 0. A full load then
  // leaves the data set as it was; a reload, which wrote into the fields' own buffers,
  // keeps only the records before `first`.
  int FinishWhole(const FileChangeCheck::Result& seen, int64_t first, int64_t records);

  const std::vector<double>& FlagValues() const { return flags_; }
  double Flagged(double value) const { return FlaggedValue(value, flags_); }
  Prompter& Prompts() const;
  const COptions& Options() const;
  int64_t Step() const { return step_; }

 private:
  // A fresh buffer of a full load, held until Finish.
  struct Staged {
    std::unique_ptr<double[]> values;
    int64_t count = 0;
    int64_t elements = 1;
  };

  CTavlinData& data_;
  std::vector<Staged> staged_;              // one per field during a full load, else empty
  std::unique_ptr<LoadFollower> follower_;  // of a full load's buffers of one value per record
  const DataServices& services_;
  Progress& progress_;
  std::string caption_;
  int64_t step_ = 1;
  std::vector<double> flags_;
};

// Bytes of memory the program can still ask for: the physical memory less a margin for the
// system and the program itself, and never beyond the address-space limit.
int64_t MemoryCeiling();

// The message that refuses buffers of `bytes` bytes, "" when they fit under the ceiling.
std::string MemoryRefusal(double bytes, int64_t ceiling);

// Tells that a file changed while it was being read, and what was kept of it: nothing
// (kept 0), only the records read before the change (cut), or all of them as the file
// held them when the load began. Never a mix of old and new records.
void ReportChangedFile(Prompter& prompter, const std::string& fileName, int64_t kept, bool cut);

// Whether the files `files` watches are each as they were opened and still under their
// names, before the records are read: the record count and the layout come from them.
// Otherwise tells that nothing was loaded (false).
bool StillAsOpened(const FileChangeCheck& files, Prompter& prompter);

// One message for the fields (by index) whose names a newer version of the file no longer
// has: they load as undefined. Calculated and internal fields are not from the file.
void ReportFieldsGone(Prompter& prompter, const std::vector<std::unique_ptr<CTavlinField>>& fields,
                      const std::vector<size_t>& gone, const std::string& fileName);

// The flag values of the settings ("-999 9999"): numbers separated by single blanks.
std::vector<double> ParseFlagValues(std::string_view text);

}  // namespace tavlin
