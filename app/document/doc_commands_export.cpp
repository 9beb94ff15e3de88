/*
 * Writes chosen fields to disk as delimited text, Tecplot text or a flatfile, one row per record.
 * ExportFields picks the writer from the request, and CheckExportFields is the test to run before
 * it. Both writers take the row count from the longest field and fill the gaps of shorter ones,
 * with the flag text or a missing mark. Output is built apart from its destination and put in
 * place at the end, by Commit for text and by MoveAllInto for a flatfile. A failed write is
 * reported through the prompter and returned as false.
 */
#include "app/document/doc_commands_export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "app/document/replacing_file.h"
#include "core/flatfile/flatfile.h"
#include "core/time/time_lib.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"

namespace tavlin {

namespace {

namespace fs = std::filesystem;

// The shortest text that reads back to the same double, or to the same float for a
// value of a field of floats.
template <typename T>
void AppendNumber(std::string& out, T value) {
  const size_t start = out.size();
  // The string is widened so that to_chars can write straight into it, then cut back to what was
  // written. The shortest form of a double takes at most 24 characters, so 32 are enough: "6.7"
  // appended at length 10 goes to 42 and back to 13.
  out.resize(start + 32);
  const auto result = std::to_chars(out.data() + start, out.data() + out.size(), value);
  out.resize(static_cast<size_t>(result.ptr - out.data()));
}

// The line that says why a write failed ("No space left on device"); none when nothing
// said so.
std::string WhyItFailed(int number) { return number != 0 ? "\n" + std::string(std::strerror(number)) : std::string(); }

// Written as the flag text: no value, or one that stands for none (undefined is 1e99).
bool IsFlagged(double value) { return std::isfinite(value) && std::fabs(value) >= 1e30; }

// Whether every value of a number field is a float: a field read from single-precision
// data (CDF REAL4, flatfile R columns). Its values are written as the float they are
// (6.7, not 6.699999809265137), which reads back as the same float.
bool HoldsFloats(const CTavlinField& field) {
  // Type 0 is a time field, which AppendItem writes as time text.
  if (field.Type == 0 || !field.Values()) return false;
  const double* values = field.Values();
  return std::all_of(values, values + field.RecordsHeld(), [](double value) {
    // The order matters: a value such as 1e99 is outside the range of float, and the flag test
    // keeps it from the cast. One value that does not survive the round trip, such as the double
    // 0.1, makes the whole field print as doubles.
    return !std::isfinite(value) || IsFlagged(value) || static_cast<double>(static_cast<float>(value)) == value;
  });
}

void AppendItem(std::string& out, const CTavlinField& field, bool floats, int64_t record,
                const TextExportOptions& options) {
  // The record is checked against the field's own length before its value is read, since the
  // caller counts up to the longest field.
  if (record >= field.RecordsHeld() || !field.Values()) {
    out += options.flagText;
    return;
  }
  const double value = field.Values()[record];
  if (IsFlagged(value)) {
    out += options.flagText;
  } else if (field.Type == 0 && std::isfinite(value)) {
    append_time_text(out, value, options.timeFormat);
  } else if (floats) {
    AppendNumber(out, static_cast<float>(value));
  } else {
    AppendNumber(out, value);
  }
}

// Tecplot's ZONE line states the number of rows ahead of the data, so the count has to be known
// before the first record is written. Three records give "ZONE I=3, J=1, K=1, F=POINT".
void AppendHeader(std::string& out, const std::vector<const CTavlinField*>& fields, const TextExportOptions& options,
                  int64_t records) {
  if (options.tecplot) out += "VARIABLES = ";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += options.separator;
    out += CTavlinDataset::StripDataIndex(fields[i]->Name);
  }
  out += '\n';
  if (options.tecplot) out += "ZONE I=" + std::to_string(records) + ", J=1, K=1, F=POINT\n";
}

// The records of the longest field, as far as its values are held: a field never has a
// value read past its buffer or past its points.
int64_t LongestField(const std::vector<const CTavlinField*>& fields) {
  // Starting from 0 makes an empty list, or fields holding nothing, give a header without rows.
  int64_t records = 0;
  for (const CTavlinField* field : fields) records = std::max(records, field->RecordsHeld());
  return records;
}

bool WriteFlatfile(const std::vector<const CTavlinField*>& fields, int format, const std::string& base) {
  FlatFilePtr file = flatfile_open(base, "w", format);
  if (!file) return false;
  for (const CTavlinField* field : fields) {
    const std::string name = CTavlinDataset::StripDataIndex(field->Name);
    // Time columns get the type 'T'; other columns keep the storage code of the field.
    const char type = field->Type == 0 ? 'T' : static_cast<char>(field->StorageCode);
    if (!flatfile_add_column(file.get(), name, name, field->Units, type, 0, 0)) return false;
  }
  const int64_t records = LongestField(fields);
  // The header is written with the full row count, and the count goes back to 0 before the record
  // loop starts.
  file->nrows = records;
  if (!flatfile_write_header(file.get()) || !flatfile_write_columns(file.get()) ||
      !flatfile_write_abstract(file.get(), {})) {
    return false;
  }
  file->nrows = 0;
  for (int64_t record = 0; record < records; ++record) {
    for (size_t k = 0; k < fields.size(); ++k) {
      const CTavlinField& field = *fields[k];
      // A field that has run out of records is marked missing in this row. Values that the text
      // export would replace by the flag text are passed on here as they are.
      if (record < field.RecordsHeld() && field.Values()) {
        flatfile_set_value(file.get(), k, field.Values()[record]);
      } else {
        flatfile_set_missing(file.get(), k);
      }
    }
    if (!flatfile_write_record(file.get())) return false;
  }
  return flatfile_close(file, 15);
}

}  // namespace

bool ExportFieldsAsFlatfile(const std::vector<const CTavlinField*>& fields, int format, const std::string& path,
                            Prompter& prompter) {
  const fs::path chosen(path);
  const fs::path folder = chosen.has_parent_path() ? chosen.parent_path() : fs::path(".");
  // Only the last extension is cut: "run.v2.dat" gives "run.v2". Without a dot, rfind returns npos
  // and substr keeps the whole name.
  const std::string base = chosen.filename().string().substr(0, chosen.filename().string().rfind('.'));
  // Cleared so that the message below cannot quote an error left over from an earlier call.
  errno = 0;
  const ScratchFolder scratch(folder);
  // The conditions run in order and stop at the first failure, so nothing is moved into the target
  // folder unless the whole flatfile was written and closed.
  if (scratch.path().empty() || !WriteFlatfile(fields, format, (scratch.path() / base).string()) ||
      !scratch.MoveAllInto(folder)) {
    prompter.Warn("Unable to open flatfile:\n\t" + path + WhyItFailed(errno));
    return false;
  }
  return true;
}

bool ExportFieldsAsText(const std::vector<const CTavlinField*>& fields, const TextExportOptions& options,
                        const std::string& path, Prompter& prompter) {
  ReplacingTextFile file(path);
  if (!file.IsOpen()) {
    prompter.Warn("Unable to open output file:\n\t" + path + "\n" + file.ErrorText());
    return false;
  }
  const int64_t records = LongestField(fields);
  // The records are appended through this one reference to the file's own buffer, also after a
  // flush.
  std::string& out = file.Buffer();
  AppendHeader(out, fields, options, records);
  std::vector<bool> floats;
  // Decided once per field, as it scans all the values, and kept in the order of the fields so
  // that index i matches in the loop below.
  for (const CTavlinField* field : fields) floats.push_back(HoldsFloats(*field));
  for (int64_t record = 0; record < records; ++record) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += options.separator;
      AppendItem(out, *fields[i], floats[i], record, options);
    }
    out += '\n';
    // Checked after each complete line, so the buffer need not hold the whole export.
    file.FlushIfFull();
  }
  if (!file.Commit()) {
    prompter.Warn("Unable to write output file:\n\t" + path + "\n" + file.ErrorText());
    return false;
  }
  return true;
}

}  // namespace tavlin

namespace tavlin {

// The writers read one value per record, so a field with several elements per record is refused.
// The first such field ends the check, and the message names it. ExportFields does not repeat the
// test.
bool CheckExportFields(const std::vector<const CTavlinField*>& fields, Prompter& prompter) {
  if (fields.empty()) {
    prompter.Inform("No fields have been selected for output.");
    return false;
  }
  for (const CTavlinField* field : fields) {
    if (field->DataElements > 1) {
      prompter.Inform("Field " + field->Name + " contains multi-dimensional data.\n" +
                      "Currently you can not save multi-dimensional data in any supported format." +
                      "\n\nUnselect field and try again.");
      return false;
    }
  }
  return true;
}

bool ExportFields(const std::vector<const CTavlinField*>& fields, const DataExportRequest& request,
                  const std::string& path, Prompter& prompter) {
  switch (request.form) {
    case ExportForm::Flatfile: return ExportFieldsAsFlatfile(fields, request.flatfileFormat, path, prompter);
    case ExportForm::Tecplot: {
      // The options are copied because the request is const; the chosen form then decides the
      // Tecplot flag, whatever the request had in it.
      TextExportOptions text = request.text;
      text.tecplot = true;
      return ExportFieldsAsText(fields, text, path, prompter);
    }
    case ExportForm::Ascii: {
      TextExportOptions text = request.text;
      text.tecplot = false;
      return ExportFieldsAsText(fields, text, path, prompter);
    }
    // No form chosen: nothing is written and false comes back without a message.
    case ExportForm::None: break;
  }
  return false;
}

}  // namespace tavlin
