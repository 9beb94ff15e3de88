#include "analysis/analysis_tasks.h"

#include <algorithm>

namespace tavlin {

SharedTasks& AnalysisTasks() {
  static SharedTasks tasks(std::min<size_t>(UsableProcessors(), 8));
  return tasks;
}

}  // namespace tavlin
