#pragma once
// The loading pattern every data-file reader follows: status texts, value buffers, the
// progress step and the cancel question. A reader opens its file, finds its record count
// and then hands records to the load one by one (or in blocks), which keeps the parts
// that must behave alike in every format in one place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/parallel_rounds.h"
#include "data/tavlin_data.h"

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
  // A full load (last == -1) gives every field a buffer of `records` records; on failure
  // "Unable to allocate memory for data." and the record count becomes 0.
  bool AllocateFor(int64_t records, int64_t last);
  // Makes the fresh buffers of `records` records present on several threads, so that the
  // kernel clears their pages on all cores instead of one page at a time during a serial read.
  void PrefaultBuffers(int64_t records);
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
  // The fields' value buffers in list order, for the columns a reader stores into.
  std::vector<double*> Buffers() const;
  // Sets the record count and every field's DataPoints.
  void Finish(int64_t records);

  const std::vector<double>& FlagValues() const { return flags_; }
  double Flagged(double value) const { return FlaggedValue(value, flags_); }
  Prompter& Prompts() const;
  const COptions& Options() const;
  int64_t Step() const { return step_; }

 private:
  // Makes the values [begin, end) of every field's buffer present.
  void PrefaultRange(int64_t begin, int64_t end) const;

  CTavlinData& data_;
  const DataServices& services_;
  Progress& progress_;
  std::string caption_;
  int64_t step_ = 1;
  std::vector<double> flags_;
};

// The flag values of the settings ("-999 9999"): numbers separated by single blanks.
std::vector<double> ParseFlagValues(std::string_view text);

}  // namespace tavlin
