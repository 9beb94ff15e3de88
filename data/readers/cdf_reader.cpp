// CDF files: fields made from the column plan (data/readers/cdf_columns.h), their values read
// variable by variable through our CDF library straight into the fields' buffers.
#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/readers/cdf_columns.h"
#include "data/readers/record_load.h"
#include "data/readers/text_discovery.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/cdf/cdf_source.h"
#include "platform/file_change_check.h"

namespace tavlin {

namespace {

// Cancel while a whole-file compressed CDF is inflated: asked between the inflater's
// slices, which only a large image has. A load asks through its progress window;
// discovery, which has none, makes one at the first slice, so that a small file opens
// without a window.
class InflationCancel {
 public:
  InflationCancel(const DataServices& services, Progress* progress) : services_(services), progress_(progress) {}

  // False once the user confirmed "Cancel data read?".
  bool KeepGoing() {
    if (!progress_) {
      owned_ = services_.MakeProgress();
      owned_->SetStatus("Initializing...");
      progress_ = owned_.get();
    }
    return !(progress_->CheckCancel() && services_.Prompts().AskYesNo("Cancel data read?"));
  }

 private:
  const DataServices& services_;
  Progress* progress_;
  std::unique_ptr<Progress> owned_;
};

// A CDF open for a load or a discovery, and what tells whether the file changed since.
struct OpenedCdf {
  std::shared_ptr<cdf::CdfFile> file;  // null when it did not open
  FileChangeCheck files;
};

// Opens the data set's file; on failure says "Unable to Open File: " with the file name
// and the library's reason. The file is read through one descriptor, which `files`
// watches. A whole-file compressed CDF is kept open with the data set once inflated (from
// a file that did not change meanwhile): discovery, the load and every reload take it as
// it is while the file under its name has the same stamp, so that it is inflated once,
// and their check looks only at that name. An image of an older version goes before the
// new one is inflated, so that two are never held at once. A cancel confirmed during the
// inflation gives no file and no further message and marks the data set stopped by the
// user; the image is let go at once.
OpenedCdf OpenCdf(CTavlinData& data, const DataServices& services, Progress* progress) {
  OpenedCdf opened;
  const DiskStamp found = StampOf(data.DataPath);
  if (data.keptCdf.file && found.exists && data.keptCdf.stamp == found) {
    opened.file = data.keptCdf.file;
    opened.files.WatchName(data.DataPath, found);
    return opened;
  }
  data.keptCdf = {};
  int failure = 0;
  std::shared_ptr<const OpenedFile> source = OpenedFile::Open(data.DataPath, &failure);
  if (!source) {
    services.Prompts().Warn("Unable to Open File: " + data.GetFileName() + "\n" +
                            cdf::OpenFailureMessage(data.DataPath, failure));
    return opened;
  }
  auto file = std::make_shared<cdf::CdfFile>();
  InflationCancel cancel(services, progress);
  const cdf::CdfStatus status = file->OpenSource(cdf::OpenFileSource(source), [&cancel] { return cancel.KeepGoing(); });
  if (status.stopped) {
    data.StoppedByUser = true;
    return opened;
  }
  if (!status) {
    services.Prompts().Warn("Unable to Open File: " + data.GetFileName() + "\n" + status.message);
    return opened;
  }
  if (file->Info().file_compression != cdf::kNoCompression && source->Unchanged()) {
    data.keptCdf = {file, source->Stamp()};
  }
  opened.file = std::move(file);
  opened.files.Watch(std::move(source));
  return opened;
}

// For each planned column, the field of the same name (-1 when none): a file whose
// variables moved since the fields were made still fills each field from its own column.
// Fields of one name go to the columns of that name in order. Looked up by name, not by a
// walk over the fields for each column: a file of thousands of fields would make that walk
// take seconds.
std::vector<int> FieldsByName(const CdfPlan& plan, const std::vector<std::unique_ptr<CTavlinField>>& fields) {
  std::unordered_map<std::string, std::deque<int>> fieldsNamed;
  for (size_t k = 0; k < fields.size(); ++k) {
    fieldsNamed[CTavlinDataset::StripDataIndex(fields[k]->Name)].push_back(static_cast<int>(k));
  }
  std::vector<int> fieldOf(plan.columns.size(), -1);
  for (size_t j = 0; j < plan.columns.size(); ++j) {
    const auto named = fieldsNamed.find(CTavlinDataset::StripDataIndex(plan.columns[j].name));
    if (named == fieldsNamed.end() || named->second.empty()) continue;
    fieldOf[j] = named->second.front();
    named->second.pop_front();
  }
  return fieldOf;
}

size_t CountNamed(const std::vector<int>& fieldOf) {
  return static_cast<size_t>(std::count_if(fieldOf.begin(), fieldOf.end(), [](int k) { return k >= 0; }));
}

void SetUndefined(std::span<double> values, int64_t from, int64_t to) {
  if (!values.empty()) std::fill(values.begin() + from, values.begin() + to, kUndefinedValue);
}

// The progress of a read over all its values, variable after variable: the bar moves at
// every step of 1% of the values, and Cancel is asked about there.
class ValueProgress {
 public:
  ValueProgress(RecordLoad& load, int64_t start, int64_t records, int64_t recordCount, size_t fields)
      : load_(load),
        start_(start),
        records_(records - start),
        recordCount_(recordCount),
        total_(records_ * static_cast<int64_t>(fields)),
        step_(std::max<int64_t>(total_ / 100, 1)) {}

  // done records of the current variable, whose values go to `fields` fields, are read.
  // False after a confirmed cancel.
  bool Report(int64_t done, size_t fields) {
    const auto width = static_cast<int64_t>(fields);
    const int64_t values = base_ + done * width;
    for (int64_t check = (checked_ / step_ + 1) * step_; check <= values && check < total_; check += step_) {
      checked_ = check;
      if (!load_.Advance(start_ + (check - base_) / width, recordCount_)) return false;
    }
    return true;
  }
  void NextVariable(size_t fields) { base_ += records_ * static_cast<int64_t>(fields); }

 private:
  RecordLoad& load_;
  int64_t start_, records_, recordCount_, total_, step_;
  int64_t base_ = 0;     // values of the variables before the current one
  int64_t checked_ = 0;  // the last step reported
};

// Reads the records [start, end) of every planned field, variable by variable, into the
// load's buffers; a field no planned column names is undefined.
class CdfValueRead {
 public:
  CdfValueRead(cdf::CdfFile& file, const CdfPlan& plan, const std::vector<std::unique_ptr<CTavlinField>>& fields,
               RecordLoad& load, int64_t start, int64_t end, int64_t recordCount)
      : file_(file),
        plan_(plan),
        fieldOf_(FieldsByName(plan, fields)),
        records_(RecordSpans(fields, load.BufferSpans(), start)),
        start_(start),
        end_(end),
        progress_(load, start, end, recordCount, CountNamed(fieldOf_)) {}

  // Every field gets values: read, or undefined (after a cancel, a failed read, or for a
  // field the plan does not name). False after a confirmed cancel.
  bool ReadAll() {
    bool cancelled = false;
    for (size_t begin = 0; begin < plan_.columns.size();) {
      size_t end = begin;
      while (end < plan_.columns.size() && plan_.columns[end].variable == plan_.columns[begin].variable) ++end;
      if (cancelled) {
        for (size_t k = begin; k < end; ++k) SetUndefined(ColumnRecords(k), 0, end_ - start_);
      } else if (Reads(begin, end)) {
        cancelled = !ReadVariable(begin, end);
      }
      begin = end;
    }
    for (const size_t k : UnnamedFields()) SetUndefined(records_[k], 0, end_ - start_);
    return !cancelled;
  }

  const std::vector<std::string>& Errors() const { return errors_; }

  // The fields no planned column names, by index.
  std::vector<size_t> UnnamedFields() const {
    std::vector<bool> named(records_.size(), false);
    for (const int k : fieldOf_) {
      if (k >= 0) named[static_cast<size_t>(k)] = true;
    }
    std::vector<size_t> unnamed;
    for (size_t k = 0; k < named.size(); ++k) {
      if (!named[k]) unnamed.push_back(k);
    }
    return unnamed;
  }

 private:
  // The records from start on of each field's buffer; empty for a field without a buffer
  // of one value per record.
  static std::vector<std::span<double>> RecordSpans(const std::vector<std::unique_ptr<CTavlinField>>& fields,
                                                    const std::vector<std::span<double>>& buffers, int64_t start) {
    std::vector<std::span<double>> spans(fields.size());
    for (size_t k = 0; k < fields.size() && k < buffers.size(); ++k) {
      if (buffers[k].data() && fields[k]->DataElements <= 1 && static_cast<int64_t>(buffers[k].size()) >= start) {
        spans[k] = buffers[k].subspan(static_cast<size_t>(start));
      }
    }
    return spans;
  }

  std::span<double> ColumnRecords(size_t column) const {
    const int k = fieldOf_[column];
    return k < 0 ? std::span<double>() : records_[static_cast<size_t>(k)];
  }

  // True when a field takes a value of the planned columns [begin, end).
  bool Reads(size_t begin, size_t end) const {
    return std::any_of(fieldOf_.begin() + static_cast<ptrdiff_t>(begin), fieldOf_.begin() + static_cast<ptrdiff_t>(end),
                       [](int k) { return k >= 0; });
  }

  // Reads the variable of the planned fields [begin, end); false after a confirmed cancel.
  bool ReadVariable(size_t begin, size_t end) {
    const cdf::CdfVariable& variable = *plan_.columns[begin].variable;
    const size_t width = end - begin;
    // The values the fields take, not one entry per value of a record: a record may
    // declare millions.
    std::vector<cdf::ValueColumn> columns;
    for (size_t k = begin; k < end; ++k) {
      if (!ColumnRecords(k).empty()) columns.push_back({plan_.columns[k].value, ColumnRecords(k)});
    }
    cdf::ReadOptions options;
    options.fill = file_.FillValue(variable);
    bool stopped = false;
    options.progress = [&](int64_t done) {
      stopped = !progress_.Report(done, width);
      return !stopped;
    };
    const int64_t count = end_ - start_;
    int64_t done = 0;
    const cdf::CdfStatus status = ReadRecords(variable, columns, options, done);
    if (!status) {
      errors_.push_back(status.message);
      done = 0;
    }
    for (size_t k = begin; k < end; ++k) {
      const std::span<double> values = ColumnRecords(k);
      SetUndefined(values, done, count);
      if (plan_.columns[k].unixSeconds) ToSeconds1966(values.first(static_cast<size_t>(done)));
    }
    progress_.NextVariable(width);
    return !stopped;
  }

  // Reads the data set's records [start_, end_) of a variable into columns (from start_
  // on): the file's records of the same numbers, or of the plan's stored records. done
  // becomes the records read from start_ on.
  cdf::CdfStatus ReadRecords(const cdf::CdfVariable& variable, std::span<const cdf::ValueColumn> columns,
                             cdf::ReadOptions& options, int64_t& done) {
    const std::vector<FileRun> runs = FileRuns();
    const cdf::ReadProgress progress = options.progress;
    std::vector<cdf::ValueColumn> part(columns.begin(), columns.end());
    done = 0;
    for (const FileRun& run : runs) {
      for (size_t c = 0; c < columns.size(); ++c) {
        part[c].records = columns[c].records.subspan(static_cast<size_t>(done));
      }
      const int64_t before = done;
      options.progress = [&](int64_t records) { return progress(before + records); };
      int64_t read = 0;
      const cdf::CdfStatus status = file_.ReadColumns(variable, run.first, run.count, part, options, &read);
      done += read;
      if (!status || read < run.count) return status;
    }
    return {};
  }

  // Records [first, first + count) of the file, in the order the data set takes them.
  struct FileRun {
    int64_t first = 0, count = 0;
  };

  // The file's records of the data set's records [start_, end_).
  std::vector<FileRun> FileRuns() const {
    if (plan_.storedRecords.empty()) return {{start_, end_ - start_}};
    std::vector<FileRun> runs;
    int64_t record = 0;  // the data set's record of the run's first
    for (const cdf::RecordSpan& stored : plan_.storedRecords) {
      const int64_t begin = std::max(record, start_), end = std::min(record + stored.Count(), end_);
      if (begin < end) runs.push_back({stored.first + (begin - record), end - begin});
      record += stored.Count();
    }
    return runs;
  }

  // THEMIS files count their double times from 1970.
  static void ToSeconds1966(std::span<double> unixSeconds) {
    for (double& value : unixSeconds) {
      if (value != kUndefinedValue) value += kUnixEpochSeconds1966;
    }
  }

  cdf::CdfFile& file_;
  const CdfPlan& plan_;
  std::vector<int> fieldOf_;                // per planned column
  std::vector<std::span<double>> records_;  // per field
  int64_t start_, end_;
  ValueProgress progress_;
  std::vector<std::string> errors_;
};

// True when the plan has records; else says why not: the library's reason when every
// variable's index is damaged ("File contains no data records." would hide that the file
// is damaged), else that there are none.
bool HasRecords(const CdfPlan& plan, const std::string& fileName, Prompter& prompter) {
  if (plan.recordCount >= 1) return true;
  prompter.Warn(plan.indexError.empty() ? std::string("File contains no data records.")
                                        : "Unable to read " + fileName + "\n" + plan.indexError);
  return false;
}

}  // namespace

int DiscoverCdfColumns(CTavlinData& data, const DataServices& services, const std::string& prefix) {
  data.DeleteFields();
  const OpenedCdf opened = OpenCdf(data, services, nullptr);
  if (!opened.file) return 0;
  cdf::CdfFile& file = *opened.file;
  const CdfPlan plan = PlanCdfColumns(file, CdfInstrumentCode(data.GetBasePath()), prefix);
  if (!plan.HasDataColumns()) {
    services.Prompts().Warn("No Data Columns Found in Flatfile");
    return 0;
  }
  // A file without records (a mission's skeleton, which holds only constants) is refused
  // here, before its fields are offered for a layout that could plot nothing.
  if (!HasRecords(plan, data.GetFileName(), services.Prompts())) return 0;
  // A variable whose index is damaged reaches no record: its fields, which could only ever
  // be undefined (and would cost buffers for the records the others reach), are left out,
  // and the user is told why.
  if (!plan.unreachableReason.empty()) {
    services.Prompts().Warn("Unable to read " + data.GetFileName() + "\n" + plan.unreachableReason);
    if (!plan.HasDataColumns(true)) return 0;
  }
  for (const CdfColumn& column : plan.columns) {
    if (!column.reachable) continue;
    CTavlinField* field = data.CreateField(column.name, column.units, column.type, 'D');
    field->TimeFormat = column.timeFormat;
    field->ElementGroup = column.group;
  }
  return 1;
}

int CTavlinData::ReadCdfData(const DataServices& services, Progress& progress, std::string_view caption, int64_t first,
                             int64_t last) {
  RecordLoad load(*this, services, progress, caption);
  load.Initialize();
  const OpenedCdf opened = OpenCdf(*this, services, &progress);
  if (!opened.file) return 0;
  cdf::CdfFile& file = *opened.file;
  const CdfPlan plan = PlanCdfColumns(file, CdfInstrumentCode(GetBasePath()), DataSetPrefix(DataNumber));
  // The record count and the variables' places come from the file as it was opened.
  if (!StillAsOpened(opened.files, services.Prompts())) return 0;
  if (!HasRecords(plan, GetFileName(), services.Prompts())) return 0;
  if (Fields.empty()) {
    services.Prompts().Warn("No Data Columns Found in Flatfile");
    return 0;
  }
  // A file that lost every variable of the data set has nothing to give: a reload fails
  // before it writes, and the values read before stay.
  if (CountNamed(FieldsByName(plan, Fields)) == 0) {
    services.Prompts().Warn("Unable to read " + GetFileName() +
                            "\nThe file no longer has any of the data set's fields.");
    return 0;
  }
  if (!load.AllocateFor(plan.recordCount, last)) return 0;
  const int64_t records = load.Begin(plan.recordCount, last);
  const int64_t start = std::clamp<int64_t>(first, 0, records);
  CdfValueRead read(file, plan, Fields, load, start, records, plan.recordCount);
  read.ReadAll();
  // A file written to meanwhile may have handed out some of its new bytes, or failed a
  // read where it shrank: the change is the one thing to say.
  const FileChangeCheck::Result seen = opened.files.Check();
  if (seen.change != FileChange::kWritten) {
    if (!read.Errors().empty()) {
      std::string message = "Unable to read " + GetFileName() + "\n" + read.Errors().front();
      if (read.Errors().size() > 1)
        message += "\n(and " + std::to_string(read.Errors().size() - 1) + " more variables)";
      services.Prompts().Warn(message);
    }
    ReportFieldsGone(services.Prompts(), Fields, read.UnnamedFields(), GetFileName());
  }
  return load.FinishWhole(seen, start, records);
}

}  // namespace tavlin
