#pragma once
// "Print multiple files": each chosen document is opened unseen, printed through its
// first view and closed, under the progress window; Cancel there asks before stopping.
#include <string>
#include <vector>

namespace tavlin {

class DocumentManager;
class Progress;
class Prompter;

// Prints one document file; the printer settings chosen for the first file carry over
// to the next ones inside the implementation. False when the file did not open (it is
// then skipped).
class BatchPrintTarget {
 public:
  virtual ~BatchPrintTarget() = default;
  virtual bool PrintFile(const std::string& path) = 0;
};

// Prints the files in order; returns how many were printed.
int PrintMultipleFiles(const std::vector<std::string>& paths, const DocumentManager& documents, Progress& progress,
                       Prompter& prompter, BatchPrintTarget& target);

}  // namespace tavlin
