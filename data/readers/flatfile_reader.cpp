// Flatfiles and PDS3/PDS4 labelled tables: the k-th field takes flatfile column k
// (0-based) or PDS column k + 1 (1-based).
#include <algorithm>

#include "core/flatfile/flatfile.h"
#include "core/pds/pds_label.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"
#include "data/parallel_rounds.h"
#include "data/readers/flatfile_layout.h"
#include "data/readers/record_load.h"
#include "data/services.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

constexpr double kPdsIntegerFill = 2147483000.0;
constexpr double kPdsSkipFill = 1e30;
constexpr int kPdsStyleFormat = 14;
constexpr int kDawnFormat = 22;

std::string_view TrimmedRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool FirstTAtEight(std::string_view text) { return text.find('T') == 8; }

bool DigitsAt(std::string_view text, size_t at, size_t count) {
  return at + count <= text.size() &&
         std::all_of(text.begin() + static_cast<ptrdiff_t>(at), text.begin() + static_cast<ptrdiff_t>(at + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// YYYY-MM-DDThh:mm:ss, with or without fractions and a Z after it.
bool IsoCalendarTime(std::string_view text) {
  return text.size() >= 19 && DigitsAt(text, 0, 4) && text[4] == '-' && DigitsAt(text, 5, 2) && text[7] == '-' &&
         DigitsAt(text, 8, 2) && text[10] == 'T' && DigitsAt(text, 11, 2) && text[13] == ':' && DigitsAt(text, 14, 2) &&
         text[16] == ':' && DigitsAt(text, 17, 2);
}

// A CHARACTER column: an ISO time (ending in Z or not), a day-of-year time, or a number.
double CharacterValue(std::string_view text) {
  text = TrimmedRight(text);
  if ((text.find('T') != std::string_view::npos && text.back() == 'Z') || IsoCalendarTime(text)) {
    return text_to_time(text, kPdsStyleFormat);
  }
  if (FirstTAtEight(text)) return text_to_time(text, kDawnFormat);
  return parse_leading_double(text, kUndefinedValue);
}

double PdsValue(PdsLabel* label, int column) {
  const PdsColumn* found = pds_find_column(label, column);
  if (found && !found->problem.empty()) return kUndefinedValue;
  const int type = pds_column_type(label, column);
  double value = 0;
  if (type == PDS_CHARACTER) {
    value = CharacterValue(pds_get_text(label, column));
  } else if (type == PDS_TIME) {
    const std::string& text = pds_get_text(label, column);
    // No text (the record ends before the column) is no time, not the start of 1966.
    if (TrimmedRight(text).empty()) return kUndefinedValue;
    value = text_to_time(text, FirstTAtEight(text) ? kDawnFormat : kPdsStyleFormat);
  } else {
    value = pds_get_value(label, column);
  }
  if (type == PDS_INTEGER && value == kPdsIntegerFill) return kUndefinedValue;
  if (found && pds_is_declared_missing(*found, value)) return kUndefinedValue;
  return value;
}

// PDS records one by one, through the label's column types; the records before `r` are
// read and passed over.
int64_t ReadPdsRecords(RecordLoad& load, PdsLabel* label, const std::vector<double*>& buffers, size_t columns,
                       int64_t r, int64_t records, int64_t recordCount) {
  for (int64_t skip = 0; skip < r; ++skip) {
    pds_read_record(label);
    pds_fill_invalid_values(label, kPdsSkipFill);
  }
  while (r < records) {
    // A record the file does not hold (it ends early) is undefined, not the last one again.
    const bool read = pds_read_record(label) == 1;
    for (size_t k = 0; k < columns; ++k) {
      if (buffers[k]) buffers[k][r] = read ? load.Flagged(PdsValue(label, static_cast<int>(k) + 1)) : kUndefinedValue;
    }
    ++r;
    if (load.AtStep(r) && r < records && !load.Advance(r, recordCount)) break;
  }
  return r;
}

// The text columns of a flatfile hold numbers as text; one without a number in it
// ("N/A") is undefined, not 0 as the library's decoding gives. Reads the records
// [begin, begin + count) again, one by one, for those columns only.
void ReadTextColumns(FlatFile* file, const std::vector<size_t>& textColumns, const std::vector<double*>& at,
                     int64_t begin, int64_t count) {
  if (textColumns.empty() || !flatfile_seek(file, begin)) return;
  for (int64_t i = 0; i < count && flatfile_read_record(file); ++i) {
    for (const size_t k : textColumns) {
      const std::optional<std::string> text = flatfile_get_text(file, k);
      at[k][i] =
          flatfile_is_missing(file, k) == 1 || !text ? kUndefinedValue : parse_leading_double(*text, kUndefinedValue);
    }
  }
}

// Reads `count` records from the file's position into values (as flatfile_read_values
// does) in runs small enough that each run's bytes are still in the cache when they are
// decoded; returns the records read.
int64_t ReadValues(FlatFile* file, int64_t count, std::vector<double*> values) {
  constexpr int64_t kRunBytes = int64_t{128} << 10;
  const int64_t run = std::max<int64_t>(kRunBytes / std::max<int64_t>(file->recl, 1), 1);
  int64_t done = 0;
  while (done < count) {
    const int64_t wanted = std::min(run, count - done);
    const int64_t got = flatfile_read_values(file, wanted, values, kUndefinedValue);
    done += got;
    if (got < wanted) break;
    for (double*& at : values) {
      if (at) at += got;
    }
  }
  return done;
}

// Flatfile records in blocks through the library's fast path, on several threads, each
// with its own reader of the caller's flatfile (the first one is the caller's itself),
// all reading through the descriptors the caller's open took.
int64_t ReadFlatfileRecords(RecordLoad& load, FlatFilePtr& flatfile, const std::vector<double*>& buffers,
                            size_t columns, int64_t r, int64_t records, int64_t recordCount) {
  std::vector<size_t> textColumns;
  for (size_t k = 0; k < columns; ++k) {
    if (buffers[k] && flatfile_column_type(flatfile.get(), k) == 'A') textColumns.push_back(k);
  }
  std::vector<FlatFilePtr> files(ParallelRounds::kMaxWorkers);
  return load.ReadInRounds(r, records, recordCount, [&](int64_t begin, int64_t stop, size_t worker) {
    FlatFilePtr& file = worker == 0 ? flatfile : files[worker];
    // Takes only what worker 0's reads leave as it is: the columns and the members.
    if (!file) file = flatfile_open_reader(*flatfile);
    std::vector<double*> at(columns);
    for (size_t k = 0; k < columns; ++k) at[k] = buffers[k] ? buffers[k] + begin : nullptr;
    std::vector<double*> binary = at;
    for (const size_t k : textColumns) binary[k] = nullptr;
    const int64_t got = file && flatfile_seek(file.get(), begin) ? ReadValues(file.get(), stop - begin, binary) : 0;
    if (file) ReadTextColumns(file.get(), textColumns, at, begin, got);
    for (double* b : at) {
      if (!b) continue;
      // A record the file does not hold (it ends early) is undefined.
      std::fill(b + got, b + (stop - begin), kUndefinedValue);
      if (!load.FlagValues().empty()) {
        std::transform(b, b + got, b, [&](double v) { return load.Flagged(v); });
      }
    }
  });
}

// The flatfile or PDS table of a data set, open for reading; closed with the object.
struct OpenTable {
  OpenTable(CTavlinData& data, bool isPds) {
    const std::string& base = data.BasePath;
    if (isPds) {
      label = pds_product_open(base, PDS_ACCESS_READ);
      if (!label) return;
      label->echo_statements = false;
      label->pds4 = data.FileType == kFileTypePds4;
      pds_label_read(label.get());
      recordCount = pds_row_count(label.get());
    } else {
      flatfile = flatfile_open_any(base, "r");
      if (!flatfile) return;
      // Its column discovery said which record length is read; a file that changed since
      // so that none can be is refused here.
      const RecordLengthChoice length = ChooseRecordLength(*flatfile, base);
      if (!length.readable) {
        refusal = length.message;
        flatfile_close(flatfile, kFlatFileAll);
        return;
      }
      recordCount = flatfile_row_count(flatfile.get());
    }
  }
  ~OpenTable() {
    if (label) pds_product_close(std::move(label));
    if (flatfile) flatfile_close(flatfile, kFlatFileAll);
  }
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  bool IsOpen() const { return label || flatfile; }
  // What a change check of the load watches: the files the table is read from, each as it
  // was opened.
  FileChangeCheck Files() const {
    FileChangeCheck files;
    if (label) files.Watch(label->data_opened);
    if (flatfile) {
      for (std::shared_ptr<const OpenedFile> file : flatfile_opened_files(*flatfile)) files.Watch(std::move(file));
    }
    return files;
  }
  size_t Columns() const { return label ? static_cast<size_t>(pds_column_count(label.get())) : flatfile->ncols(); }

  FlatFilePtr flatfile;
  std::unique_ptr<PdsLabel> label;
  int64_t recordCount = 0;
  std::string refusal;  // why a flatfile that opened cannot be read
};

// One message for the columns of a PDS table that cannot be read as its label says (their
// values load as undefined).
void ReportUnreadableColumns(const DataServices& services, const PdsLabel* label, size_t columns) {
  std::string lines;
  for (size_t k = 0; k < columns; ++k) {
    const PdsColumn* column = pds_find_column(label, static_cast<int>(k) + 1);
    if (column && !column->problem.empty()) lines += "\n" + column->name + ": " + column->problem;
  }
  if (!lines.empty()) services.Prompts().Warn("These columns cannot be read and load as undefined:" + lines);
}

}  // namespace

// Flatfile records are decoded in blocks by the library's fast path; PDS records one by
// one through the label's column types.
int CTavlinData::ReadFlatfileData(const DataServices& services, Progress& progress, std::string_view caption,
                                  int64_t first, int64_t last) {
  if (GetBasePath().empty()) return 0;
  const bool isPds = FileType == kFileTypePds3 || FileType == kFileTypePds4;
  OpenTable table(*this, isPds);
  if (!table.IsOpen()) {
    services.Prompts().Warn(!table.refusal.empty() ? table.refusal
                                                   : "Unable to open flatfile " + (isPds ? GetFileName() : BasePath));
    return 0;
  }
  // The record count and the columns come from the files as they were opened.
  const FileChangeCheck files = table.Files();
  if (!StillAsOpened(files, services.Prompts())) return 0;
  if (isPds && table.label->data_offset < 0) {
    services.Prompts().Warn("The label of " + GetFileName() + " places the table at offset " +
                            std::to_string(table.label->data_offset) +
                            ", before the start of its file: it cannot be read.");
    return 0;
  }
  if (table.recordCount < 1) {
    services.Prompts().Warn("File contains no data records.");
    return 0;
  }
  RecordLoad load(*this, services, progress, caption);
  load.Initialize(1);
  if (!load.AllocateFor(table.recordCount, last)) return 0;
  const int64_t records = load.Begin(table.recordCount, last);
  const std::vector<double*> buffers = load.Buffers();
  const int64_t start = std::clamp<int64_t>(first, 0, records);
  const size_t columns = std::min(buffers.size(), table.Columns());
  // Fields beyond the file's columns get no value from it.
  for (size_t k = columns; k < buffers.size(); ++k) {
    if (buffers[k]) std::fill(buffers[k] + start, buffers[k] + records, kUndefinedValue);
  }
  if (isPds) ReportUnreadableColumns(services, table.label.get(), columns);
  // A data file cut short or written to while it is read is told, and nothing is kept:
  // its records may mix two versions, or end in records it no longer holds.
  const int64_t recordsRead =
      isPds ? ReadPdsRecords(load, table.label.get(), buffers, columns, start, records, table.recordCount)
            : ReadFlatfileRecords(load, table.flatfile, buffers, columns, start, records, table.recordCount);
  return load.FinishWhole(files.Check(), start, recordsRead);
}

}  // namespace tavlin
