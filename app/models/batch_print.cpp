/*
 * Runs a list of files through the print target one after another and counts the successes. It
 * needs a registered ".tvl" template before it starts, and without one it informs the user and
 * prints nothing.
 */
#include "app/models/batch_print.h"

#include "app/document/document_manager.h"
#include "core/strutil/strutil.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {

int PrintMultipleFiles(const std::vector<std::string>& paths, const DocumentManager& documents, Progress& progress,
                       Prompter& prompter, BatchPrintTarget& target) {
  if (paths.empty()) return 0;
  const int count = static_cast<int>(paths.size());
  progress.SetStatus("Initializing...");
  progress.SetRange(0, count);
  if (!documents.FindTemplateForExtension(".tvl")) {
    prompter.Inform("No match for document template");
    return 0;
  }
  progress.StepIt();
  int printed = 0;
  for (int index = 0; index < count; ++index) {
    progress.SetStatus(format_text("Printing document %d of %d...", index + 1, count));
    // Asked before a file is started, so one already printing is finished first. A single file
    // cannot be cancelled here, and answering no to the question carries on with the next file.
    if (count > 1 && progress.CheckCancel() && prompter.AskYesNo("Cancel printing?")) break;
    if (target.PrintFile(paths[static_cast<size_t>(index)])) ++printed;
  }
  return printed;
}

}  // namespace tavlin
