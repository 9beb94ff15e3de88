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

// Writes the fields as a flatfile (format 1 a column table ".des", 2 a card header ".ffh")
// whose base name is the path without its extension; time fields become time columns. The
// files are written in a temporary folder beside them and moved in when complete; false
// after "Unable to open flatfile:\n\t" and the path when they cannot be.
bool ExportFieldsAsFlatfile(const std::vector<const CTavlinField*>& fields, int format, const std::string& path,
                            Prompter& prompter);

enum class ExportForm { None, Flatfile, Tecplot, Ascii };

// What the save-data dialog asks for.
struct DataExportRequest {
  ExportForm form = ExportForm::Flatfile;
  int flatfileFormat = 1;  // 1 ".des", 2 ".ffh"
  TextExportOptions text;
};

// The checks before the file chooser: false after "No fields have been selected for
// output." or the message about a field with several values per record.
bool CheckExportFields(const std::vector<const CTavlinField*>& fields, Prompter& prompter);
// The export in the requested form to the chosen path.
bool ExportFields(const std::vector<const CTavlinField*>& fields, const DataExportRequest& request,
                  const std::string& path, Prompter& prompter);

}  // namespace tavlin
