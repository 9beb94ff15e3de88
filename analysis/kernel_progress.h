#pragma once
// How a long kernel reports to a progress window and shares its blocks out among the
// analysis threads: the filters and the sliding correlation.
#include <cstdint>
#include <functional>
#include <string>

namespace tavlin {

class Progress;

// The progress window a kernel runs under and the status text it shows there; without a
// window the kernel reports nothing. A kernel stopped by Cancel sets `cancelled` and returns
// no values.
struct KernelProgress {
  Progress* window = nullptr;
  std::string status;
  bool cancelled = false;
};

// A kernel's report to its progress window: the status text, the range 0 .. 100 at
// position 0, one step every max(1, count / 100) items done, and a Cancel check whenever
// asked.
class ProgressReport {
 public:
  ProgressReport(KernelProgress* progress, int64_t count);
  bool Shown() const { return progress_ != nullptr; }
  // The items before `done` are finished; moves the bar when `advance`. False, and the
  // kernel marked cancelled, once Cancel has been pressed.
  bool Reached(int64_t done, bool advance);

 private:
  KernelProgress* progress_;
  int64_t itemsPerStep_;
  int64_t steps_ = 0;
};

// Runs block(first, last) over the items 0 .. count-1 cut into blocks of `blockSize`; with
// `shared` the blocks are shared among the analysis threads, otherwise the caller does them
// one after the other (each may use the threads itself). The cut depends on the caller's
// sizes alone, so an item comes out the same however many threads there are. With a
// progress window the blocks go in rounds, between which the calling thread reports; false
// when Cancel stopped the run.
bool RunInBlocks(int64_t count, int64_t blockSize, ProgressReport& report, bool advance,
                 const std::function<void(int64_t first, int64_t last)>& block, bool shared = true);

}  // namespace tavlin
