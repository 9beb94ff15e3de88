/*
 * Splits a kernel's work into blocks and, when a window is shown, reports and checks for Cancel
 * between rounds of blocks. RunInBlocks hands a round to the shared tasks or runs it on the
 * calling thread, then ProgressReport updates the window from the calling thread.
 */
#include "analysis/kernel_progress.h"

#include <algorithm>

#include "analysis/analysis_tasks.h"
#include "platform/progress.h"

namespace tavlin {

// Without a window progress_ stays null, and Reached then just returns true.
ProgressReport::ProgressReport(KernelProgress* progress, int64_t count)
    : progress_(progress != nullptr && progress->window != nullptr ? progress : nullptr),
      itemsPerStep_(std::max<int64_t>(1, count / 100)) {
  if (progress_ == nullptr) return;
  Progress& window = *progress_->window;
  window.SetStatus(progress_->status);
  window.SetRange(0, 100);
  window.SetStep(1);
  window.SetPos(0);
}

bool ProgressReport::Reached(int64_t done, bool advance) {
  if (progress_ == nullptr) return true;
  Progress& window = *progress_->window;
  // Catches up on all steps passed since the last call, as a round can span several.
  for (; advance && steps_ < done / itemsPerStep_; ++steps_) window.StepIt();
  if (!window.CheckCancel()) return true;
  progress_->cancelled = true;
  return false;
}

bool RunInBlocks(int64_t count, int64_t blockSize, ProgressReport& report, bool advance,
                 const std::function<void(int64_t first, int64_t last)>& block, bool shared) {
  // Rounded up: 10 items in blocks of 4 make 3 blocks, the last covering 8 and 9.
  const int64_t blocks = (count + blockSize - 1) / blockSize;
  const auto run = [&](int64_t firstBlock, int64_t lastBlock) {
    const auto task = [&](size_t k) {
      const int64_t first = (firstBlock + static_cast<int64_t>(k)) * blockSize;
      block(first, std::min(count, first + blockSize));
    };
    const auto tasks = static_cast<size_t>(lastBlock - firstBlock);
    // If TryRun returns false, the loop below runs the tasks in order on this thread.
    if (shared && tasks > 1 && AnalysisTasks().TryRun(tasks, task)) return;
    for (size_t k = 0; k < tasks; ++k) task(k);
  };
  if (!report.Shown()) {
    run(0, blocks);
    return true;
  }
  // A round of one block per thread: the window, which repaints at most so often, then
  // shows the bar at most a round behind.
  const auto blocksPerRound = shared ? static_cast<int64_t>(AnalysisTasks().Workers()) : 1;
  for (int64_t first = 0; first < blocks; first += blocksPerRound) {
    const int64_t last = std::min(blocks, first + blocksPerRound);
    run(first, last);
    if (!report.Reached(std::min(count, last * blockSize), advance)) return false;
  }
  return true;
}

}  // namespace tavlin
