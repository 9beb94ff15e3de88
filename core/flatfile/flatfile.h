#pragma once
// The flatfile library: tables of fixed-length big-endian binary records whose columns a
// separate text file describes. Three forms share one open-file record:
//   card header   name.ffh (72-character cards) + name.ffd (records)
//   column table  name.DES (one line a column) + name.DAT + name.HED (one line) + name.ABS
//   PDS label     name.LBL + name.DAT, read only
// A virtual flatfile is a column table whose .HED says so and whose .DAT lists member data
// files; a merged flatfile is a comma list of base names read as one. Both read across
// their members as one run of records.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/flatfile/column_codec.h"
#include "core/flatfile/flatfile_column.h"
#include "core/flatfile/record_file.h"

namespace tavlin {

enum class FlatFileKind { kPlain = 1, kVirtual = 2, kMerged = 3 };
enum class FlatFileFormat { kNone = 0, kColumnTable = 1, kCardHeader = 2, kPdsLabel = 3 };
enum class FlatFileAccess { kNone = 0, kRead = 1, kWrite = 2, kAppend = 3, kUpdate = 4 };

// Files of a flatfile, as bits of flatfile_close's mask and of FlatFile::open_mask.
inline constexpr int kFlatFileHeader = 1;
inline constexpr int kFlatFileData = 2;
inline constexpr int kFlatFileHed = 4;
inline constexpr int kFlatFileAbstract = 8;
inline constexpr int kFlatFileAll = 15;  // closing with all four frees the record
inline constexpr int kFlatFileColumnsRead = 16;

inline constexpr size_t kMaxFlatFileMembers = 512;

// The local time and user name a writer stamps into its headers.
struct WriterStamp {
  std::tm local_time{};
  std::string user;
};
WriterStamp CurrentWriterStamp();  // now, and $USER or "Unknown"
// A fixed stamp (month 1 to 12), its day of the week and of the year filled in: for
// files that must come out the same on every run.
WriterStamp FixedWriterStamp(int year, int month, int day, int hour, int minute, int second, std::string user);

// One data file of the run of records a flatfile reads.
struct FlatFileMember {
  std::filesystem::path data_path;
  int64_t rows = 0;
  // Reading: the data file, open from the flatfile's open on; its rows are those of the
  // size it had then, and every read of it goes through this one descriptor.
  std::shared_ptr<const OpenedFile> opened;
};

struct FlatFile {
  FlatFile();
  ~FlatFile();
  FlatFile(const FlatFile&) = delete;
  FlatFile& operator=(const FlatFile&) = delete;

  size_t ncols() const { return columns.size(); }

  FlatFileKind kind = FlatFileKind::kPlain;
  FlatFileFormat format = FlatFileFormat::kNone;
  FlatFileAccess access = FlatFileAccess::kNone;
  std::string base_name;
  std::vector<std::string> member_names;  // a merged flatfile's base names, the first included
  std::vector<FlatFileColumn> columns;
  int64_t recl = 0;
  // Records in the file. A writer sets it before flatfile_write_header to what the header
  // should announce, and back to 0 so that flatfile_write_record counts it up again.
  int64_t nrows = 0;
  int64_t current_record = 0;  // records read or written since the open or the last seek
  int open_mask = 0;
  std::vector<unsigned char> record;  // one record in file byte order
  char epoch_letter = 'Y';
  int epoch_year = 0;
  int epoch_offset = 0;
  std::string opsys;
  int64_t header_recl = 0;  // a card header's own RECL card, 0 when none
  // Where the header writers take the date and the user from.
  std::function<WriterStamp()> stamp = CurrentWriterStamp;

  // The files, held by the library.
  struct TextFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using TextFile = std::unique_ptr<std::FILE, TextFileCloser>;
  TextFile header_file, hed_file, abstract_file;
  std::filesystem::path header_path, hed_path;
  RecordFile data;
  // Reading: the header and a virtual flatfile's list of data files, as they were read
  // (those of the later names of a merged flatfile too).
  std::vector<std::shared_ptr<const OpenedFile>> read_files;
  bool data_is_member_list = false;     // the .HED marks the .DAT as a list of data files
  std::vector<FlatFileMember> members;  // the data files read in turn
  size_t current_member = 0;
};

using FlatFilePtr = std::unique_ptr<FlatFile>;

// Opens base name (or a comma list of them, for reading only) with mode "r", "w", "a" or
// "u" as a column table (format 1) or card header (format 2); none on failure.
FlatFilePtr flatfile_open(std::string_view name, std::string_view mode, int format);
// Opens as whichever form is there: column table, card header, PDS label. With "w" it
// creates a column table.
FlatFilePtr flatfile_open_any(std::string_view name, std::string_view mode);
// Closes the files of the mask's bits; with all four bits it also frees the record (the
// pointer becomes empty). False for no record or when buffered data could not be written.
bool flatfile_close(FlatFilePtr& file, int mask);

// The bytes of a member's data file: as it was opened for reading, else as it is now; -1
// when it has none.
int64_t flatfile_member_bytes(const FlatFileMember& member);

// Another reader of a flatfile open for reading, for another thread: its columns and
// records, read through the same open data files, from its first record on. None for a
// flatfile not open for reading.
FlatFilePtr flatfile_open_reader(const FlatFile& file);
// The files a flatfile open for reading took its columns from and reads its records from
// (its header, a virtual flatfile's list, the data files), each as it was opened: what a
// change check of its load watches.
std::vector<std::shared_ptr<const OpenedFile>> flatfile_opened_files(const FlatFile& file);

bool flatfile_add_column(FlatFile* file, std::string_view source, std::string_view name, std::string_view units,
                         char type, int size, int sort);
bool flatfile_write_header(FlatFile* file);
bool flatfile_write_columns(FlatFile* file);
// Texts up to the first empty one.
bool flatfile_write_abstract(FlatFile* file, const std::vector<std::string>& texts);

bool flatfile_set_value(FlatFile* file, size_t column, double value);
bool flatfile_set_text(FlatFile* file, size_t column, std::string_view text);
bool flatfile_set_missing(FlatFile* file, size_t column);
bool flatfile_write_record(FlatFile* file);
// Reads the next record (across the members of a virtual or merged flatfile); false at
// the end, leaving the last record in the buffer.
bool flatfile_read_record(FlatFile* file);
bool flatfile_seek(FlatFile* file, int64_t record_number);
int64_t flatfile_row_count(const FlatFile* file);

// Reads the records of an open file as `recl` bytes each (the columns keep their places):
// for a RECL card that a data file agrees with and the columns do not. False when the
// columns do not fit in such a record.
bool flatfile_set_record_length(FlatFile* file, int64_t recl);

// Why the records of an open file may not read as its header says: its RECL card differs
// from the record its columns make, or its data file is not a whole number of records;
// "" when neither.
std::string flatfile_layout_problem(const FlatFile* file);

// Reads up to `count` records from the current one on and decodes the first
// values.size() columns of each: values[k][i] is column k of the i-th record read, as
// flatfile_get_value gives it, or `missing` where flatfile_is_missing holds. Returns the
// number of records read. The fast path of the loaders.
int64_t flatfile_read_values(FlatFile* file, int64_t count, std::span<double* const> values, double missing);

double flatfile_get_value(const FlatFile* file, size_t column);  // inline below
std::optional<std::string> flatfile_get_text(const FlatFile* file, size_t column);
int flatfile_is_missing(const FlatFile* file, size_t column);  // 1, 0, -1 for a bad column; inline below
std::optional<std::string> flatfile_column_name(const FlatFile* file, size_t column);
std::optional<std::string> flatfile_column_units(const FlatFile* file, size_t column);
char flatfile_column_type(const FlatFile* file, size_t column);  // 0 for a bad column

bool flatfile_same_layout(const FlatFile& a, const FlatFile& b, bool compare_sort);
bool flatfile_exists(std::string_view base_name);
bool flatfile_delete(std::string_view base_name);

// The record getters are called per value by the loaders: inline, so that a loop over the
// records of a day compiles into straight decoding.
bool flatfile_read_next_member_record(FlatFile* file);

inline bool flatfile_read_record(FlatFile* file) {
  if (file && file->recl > 0 && file->data.Read(file->record.data(), file->record.size())) {
    ++file->current_record;
    return true;
  }
  return flatfile_read_next_member_record(file);
}

inline double flatfile_get_value(const FlatFile* file, size_t column) {
  if (!file || column >= file->columns.size()) return 0;
  const FlatFileColumn& c = file->columns[column];
  double value = 0;
  if (!VisitNumericType(c.type, [&]<char Type>() { value = DecodeTyped<Type>(c, file->record.data()); }) &&
      c.type == 'A') {
    value = DecodeTyped<'A'>(c, file->record.data());
  }
  return value;
}

inline int flatfile_is_missing(const FlatFile* file, size_t column) {
  if (!file || column >= file->columns.size()) return -1;
  const FlatFileColumn& c = file->columns[column];
  if (c.type == 'A') return IsMissingText(ColumnText(c, file->record.data())) ? 1 : 0;
  bool missing = false;
  VisitNumericType(c.type,
                   [&]<char Type>() { missing = IsMissingTyped<Type>(DecodeTyped<Type>(c, file->record.data())); });
  return missing ? 1 : 0;
}

}  // namespace tavlin
