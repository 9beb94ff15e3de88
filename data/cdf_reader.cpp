// CDF files: fields made from the column plan (data/cdf_columns.h), their values read
// variable by variable through our CDF library straight into the fields' buffers.
#include <unistd.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "data/cdf_columns.h"
#include "data/record_load.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "data/text_discovery.h"

namespace tavlin {

namespace {

// Opens the data set's file; on failure says "Unable to Open File: " with the file name
// and the library's reason.
bool OpenCdf(cdf::CdfFile& file, CTavlinData& data, const DataServices& services) {
  const cdf::CdfStatus status = file.Open(data.DataPath);
  if (status) return true;
  services.Prompts().Warn("Unable to Open File: " + data.GetFileName() + "\n" + status.message);
  return false;
}

// The records [start, end) of a field's buffer; empty when the field has no buffer of one
// value per record.
std::span<double> RecordsOf(CTavlinField& field, int64_t start) {
  if (!field.Values() || field.DataElements != 1) return {};
  return {field.Values() + start, static_cast<size_t>(field.ValueCount() - start)};
}

// True when buffers for the records would not even fit the machine's memory: a sparse file
// can name a record far beyond those it stores, and the system would hand out such
// buffers only to stop the program when they are filled.
bool ExceedsMemory(int64_t records, size_t fields) {
  const double bytes = static_cast<double>(records) * static_cast<double>(fields) * sizeof(double);
  return bytes > static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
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

// Reads the records [start, end) of every planned field, variable by variable.
class CdfValueRead {
 public:
  CdfValueRead(cdf::CdfFile& file, const CdfPlan& plan, std::vector<std::unique_ptr<CTavlinField>>& fields,
               RecordLoad& load, int64_t start, int64_t end, int64_t recordCount)
      : file_(file),
        plan_(plan),
        fields_(fields),
        start_(start),
        end_(end),
        paired_(std::min(plan.columns.size(), fields.size())),
        progress_(load, start, end, recordCount, paired_) {}

  // Every field gets values: read, or undefined (after a cancel, a failed read, or for a
  // field the plan does not know). False after a confirmed cancel.
  bool ReadAll() {
    bool cancelled = false;
    for (size_t begin = 0; begin < paired_;) {
      size_t end = begin;
      while (end < paired_ && plan_.columns[end].variable == plan_.columns[begin].variable) ++end;
      if (cancelled) {
        for (size_t k = begin; k < end; ++k) SetUndefined(RecordsOf(*fields_[k], start_), 0, end_ - start_);
      } else {
        cancelled = !ReadVariable(begin, end);
      }
      begin = end;
    }
    for (size_t k = paired_; k < fields_.size(); ++k) {
      SetUndefined(RecordsOf(*fields_[k], start_), 0, end_ - start_);
    }
    return !cancelled;
  }

  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  // Reads the variable of the planned fields [begin, end); false after a confirmed cancel.
  bool ReadVariable(size_t begin, size_t end) {
    const cdf::CdfVariable& variable = *plan_.columns[begin].variable;
    const size_t width = end - begin;
    std::vector<std::span<double>> columns(static_cast<size_t>(variable.ValuesPerRecord()));
    for (size_t k = begin; k < end; ++k) columns[plan_.columns[k].value] = RecordsOf(*fields_[k], start_);
    cdf::ReadOptions options;
    options.fill = file_.FillValue(variable);
    bool stopped = false;
    options.progress = [&](int64_t done) {
      stopped = !progress_.Report(done, width);
      return !stopped;
    };
    const int64_t count = end_ - start_;
    int64_t done = 0;
    const cdf::CdfStatus status = file_.ReadColumns(variable, start_, count, columns, options, &done);
    if (!status) {
      errors_.push_back(status.message);
      done = 0;
    }
    for (size_t k = begin; k < end; ++k) {
      const std::span<double> values = RecordsOf(*fields_[k], start_);
      SetUndefined(values, done, count);
      if (plan_.columns[k].unixSeconds) ToSeconds1966(values.first(static_cast<size_t>(done)));
    }
    progress_.NextVariable(width);
    return !stopped;
  }

  // THEMIS files count their double times from 1970.
  static void ToSeconds1966(std::span<double> unixSeconds) {
    for (double& value : unixSeconds) {
      if (value != kUndefinedValue) value += kUnixEpochSeconds1966;
    }
  }

  cdf::CdfFile& file_;
  const CdfPlan& plan_;
  std::vector<std::unique_ptr<CTavlinField>>& fields_;
  int64_t start_, end_;
  size_t paired_;
  ValueProgress progress_;
  std::vector<std::string> errors_;
};

}  // namespace

int DiscoverCdfColumns(CTavlinData& data, const DataServices& services, const std::string& prefix) {
  data.DeleteFields();
  cdf::CdfFile file;
  if (!OpenCdf(file, data, services)) return 0;
  const CdfPlan plan = PlanCdfColumns(file, CdfInstrumentCode(data.GetBasePath()), prefix);
  if (!plan.HasDataColumns()) {
    services.Prompts().Warn("No Data Columns Found in Flatfile");
    return 0;
  }
  for (const CdfColumn& column : plan.columns) {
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
  cdf::CdfFile file;
  if (!OpenCdf(file, *this, services)) return 0;
  const CdfPlan plan = PlanCdfColumns(file, CdfInstrumentCode(GetBasePath()), DataSetPrefix(DataNumber));
  if (plan.recordCount < 1) {
    services.Prompts().Warn("File contains no data records.");
    return 0;
  }
  if (Fields.empty()) {
    services.Prompts().Warn("No Data Columns Found in Flatfile");
    return 0;
  }
  if (last == -1 && ExceedsMemory(plan.recordCount, Fields.size())) {
    services.Prompts().Warn("Unable to allocate memory for data.");
    return 0;
  }
  if (!load.AllocateFor(plan.recordCount, last)) return 0;
  const int64_t records = load.Begin(plan.recordCount, last);
  CdfValueRead read(file, plan, Fields, load, std::clamp<int64_t>(first, 0, records), records, plan.recordCount);
  read.ReadAll();
  if (!read.Errors().empty()) {
    std::string message = "Unable to read " + GetFileName() + "\n" + read.Errors().front();
    if (read.Errors().size() > 1) message += "\n(and " + std::to_string(read.Errors().size() - 1) + " more variables)";
    services.Prompts().Warn(message);
  }
  load.Finish(records);
  return 1;
}

}  // namespace tavlin
