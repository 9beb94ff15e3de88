/*
 * Computes the percentage of a progress bar and tracks positions for progress without a window.
 */
#include "platform/progress.h"

#include <utility>

namespace tavlin {

int ProgressPercent(int position, int lower, int upper) {
  if (upper == lower) return 0;
  // Widened to 64 bits because the product can overflow an int. Position 250 in 0 to 200 gives
  // 125, shown as 25.
  const int64_t percent = (static_cast<int64_t>(position) - lower) * 100 / (static_cast<int64_t>(upper) - lower);
  return static_cast<int>(percent == 100 ? 100 : percent % 100);
}

int NullProgress::SetPos(int position) { return std::exchange(position_, position); }

int NullProgress::StepIt() { return SetPos(position_ + 1); }

int HeadlessProgress::SetPos(int position) { return std::exchange(position_, position); }

int HeadlessProgress::StepIt() { return SetPos(position_ + step_); }

bool HeadlessProgress::CheckCancel() {
  ++checks_;
  return checks_ == cancelAt_;
}

}  // namespace tavlin
