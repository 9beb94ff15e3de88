#include "analysis/analysis_tasks.h"

namespace tavlin {

SharedTasks& AnalysisTasks() {
  static SharedTasks tasks(8);  // no more than the processors
  return tasks;
}

}  // namespace tavlin
