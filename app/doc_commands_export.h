#pragma once
// Writing fields of a data set as ASCII or Tecplot text: one line of names (or the Tecplot
// VARIABLES and ZONE lines), then one line per record. Numbers keep every digit (the
// shortest text that reads back to the same double); time fields use a time format.
#include <string>
#include <vector>

namespace tavlin {

class CTavlinField;
class Prompter;

struct TextExportOptions {
  bool tecplot = false;
  std::string separator = ", ";
  int timeFormat = 12;   // RVN_STYLE
  std::string flagText;  // written for missing and undefined values
};

// Writes the file under a temporary name in its folder, renamed over the path when
// complete; false after "Unable to open output file:\n\t" and the path when it cannot.
bool ExportFieldsAsText(const std::vector<const CTavlinField*>& fields, const TextExportOptions& options,
                        const std::string& path, Prompter& prompter);

}  // namespace tavlin
