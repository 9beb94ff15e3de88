/*
 * Reads and writes tables of fixed-length binary records whose columns are described in a separate
 * header. Opening takes the header first and the data second, because the columns add up to the
 * record length by which data files are counted into rows. A table may span several data files,
 * and reading and seeking pass from one to the next. Values travel through one record buffer:
 * setters fill it at a column's offset, and getters take from it what was last read or set. Add
 * the columns before setting values, since adding one clears the buffer.
 */
#include "core/flatfile/flatfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/flatfile/column_codec.h"
#include "core/flatfile/column_decode.h"
#include "core/flatfile/flatfile_formats.h"
#include "core/flatfile/pds_label_columns.h"
#include "core/numfmt/numfmt.h"
#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"

namespace tavlin {
namespace {

// The extension of each file, as written and as tried first; the other case is tried next.
constexpr std::string_view kDesExt = ".DES", kDatExt = ".DAT", kHedExt = ".HED", kAbsExt = ".ABS";
constexpr std::string_view kFfhExt = ".ffh", kFfdExt = ".ffd", kLblExt = ".LBL";

// Longest text column; a larger size (never met in a real header) is cut to it.
constexpr int kMaxTextSize = 1 << 20;
// Largest column size a .DES line can hold.
constexpr int kMaxColumnTableSize = 999;
constexpr int kJ2000Year = 2000;
constexpr int kJ2000Offset = 43200;
constexpr int kJulianEpochOffset = 43168;

// The mode must match exactly: "rb" or an empty mode gives no access, and the open functions then
// return null.
std::optional<FlatFileAccess> AccessFromMode(std::string_view mode) {
  if (mode == "r") return FlatFileAccess::kRead;
  if (mode == "w") return FlatFileAccess::kWrite;
  if (mode == "a") return FlatFileAccess::kAppend;
  if (mode == "u") return FlatFileAccess::kUpdate;
  return std::nullopt;
}

RecordFile::Mode DataMode(FlatFileAccess access) {
  switch (access) {
    case FlatFileAccess::kWrite: return RecordFile::Mode::kWrite;
    case FlatFileAccess::kAppend: return RecordFile::Mode::kAppend;
    case FlatFileAccess::kUpdate: return RecordFile::Mode::kUpdate;
    default: return RecordFile::Mode::kRead;
  }
}

// The existing file of a role, or for writing the name to create.
std::optional<std::filesystem::path> RolePath(const FlatFile& file, std::string_view extension, bool create) {
  // Creating does not look for an existing file, so one whose extension is in the other case is
  // left as it is on a case-sensitive file system.
  if (create) return std::filesystem::path(file.base_name + std::string(extension));
  return FindFileAnyCase(file.base_name, extension);
}

bool OpenText(FlatFile::TextFile& handle, const std::filesystem::path& path, const char* mode) {
  handle.reset(std::fopen(path.c_str(), mode));
  return handle != nullptr;
}

bool CloseText(FlatFile::TextFile& handle) {
  if (!handle) return true;
  // The handle is released before fclose so that its owner does not close the stream a second
  // time. The result matters: fclose writes out what is still buffered and reports a failure to do
  // so.
  const bool ok = std::fclose(handle.release()) == 0;
  return ok;
}

bool WriteText(std::FILE* handle, std::string_view text) {
  // The flush makes a failed write show up here instead of at closing. A closed file, with its
  // null handle, counts as a failed write.
  return handle && std::fwrite(text.data(), 1, text.size(), handle) == text.size() && std::fflush(handle) == 0;
}

int ColumnSize(char type, int size) {
  switch (type) {
    case 'D':
    case 'J':
    case 'T': return 8;
    case 'I':
    case 'R': return 4;
    // Text takes whole groups of four bytes: a size of 10 gives (10 + 3) / 4 * 4 = 12, and 12
    // stays 12. The cut to the maximum comes before the addition, so a huge size cannot overflow
    // the int.
    case 'A': return size > 0 ? (std::min(size, kMaxTextSize) + 3) / 4 * 4 : 0;
    // A column of an unknown type takes no bytes. It keeps its index in the column list, and the
    // column after it starts at the same offset.
    default: return 0;
  }
}

// Adds a column whatever its name, so that the columns a header file lists keep their
// places in the record even when one has no name.
bool AddColumn(FlatFile& file, std::string_view source, std::string_view name, std::string_view units, char type,
               int size, int sort) {
  if (file.columns.size() >= kMaxFlatFileColumns) return false;
  FlatFileColumn column;
  // The cut comes before the trimming, so leading blanks count towards the 32, 8 and 16 characters
  // kept.
  column.source = std::string(source.substr(0, 32));
  column.name = std::string(name.substr(0, 8));
  column.units = std::string(units.substr(0, 16));
  trim_blanks(column.source);
  trim_blanks(column.name);
  trim_blanks(column.units);
  column.type = type;
  column.size = ColumnSize(type, size);
  column.sort = sort;
  column.loc = file.recl;
  column.epoch_year = type == 'J' ? kJ2000Year : file.epoch_year;
  column.epoch_offset = type == 'J' ? kJ2000Offset : file.epoch_offset;
  // A year of 0 stands for no epoch, and epoch_start then keeps its default.
  if (column.epoch_year != 0) column.epoch_start = time_from_fields(column.epoch_year, 1, 1, 0, 0, 0);
  file.recl += column.size;
  file.columns.push_back(std::move(column));
  // The buffer must cover the new column, because the setters write at loc without a range check
  // of their own. Values set earlier are wiped to zero.
  file.record.assign(static_cast<size_t>(file.recl), 0);
  return true;
}

bool AddColumns(FlatFile& file, const std::vector<ColumnDescription>& columns) {
  for (const ColumnDescription& c : columns) {
    if (!AddColumn(file, c.source, c.name, c.units, c.type, c.size, c.sort)) return false;
  }
  return true;
}

bool ReadColumns(FlatFile& file, std::istream& in) {
  switch (file.format) {
    case FlatFileFormat::kColumnTable: {
      const auto columns = ReadColumnTable(in);
      return columns && AddColumns(file, *columns);
    }
    case FlatFileFormat::kCardHeader: {
      const auto header = ReadCardHeader(in);
      if (!header) return false;
      // The epoch fields are filled in before the columns are added, since AddColumn copies them
      // into the columns. Type J columns take the fixed J2000 values instead.
      file.epoch_letter = header->epoch_letter;
      file.epoch_year = header->epoch_year;
      file.epoch_offset = header->epoch_letter == 'J' ? kJulianEpochOffset : 0;
      file.opsys = header->opsys;
      file.header_recl = header->recl;
      return AddColumns(file, header->columns);
    }
    case FlatFileFormat::kPdsLabel: {
      const auto label = ReadPdsLabelColumns(in);
      if (!label || !AddColumns(file, label->columns)) return false;
      // A label may state a longer record than its columns fill. With columns of 70 bytes and a
      // stated 72, the record length becomes 72 and the last two bytes belong to no column. A
      // shorter stated length is ignored.
      file.recl = std::max(file.recl, label->record_bytes);
      file.record.assign(static_cast<size_t>(file.recl), 0);
      return true;
    }
    case FlatFileFormat::kNone: break;
  }
  return false;
}

std::string_view HeaderExtension(FlatFileFormat format) {
  switch (format) {
    case FlatFileFormat::kCardHeader: return kFfhExt;
    case FlatFileFormat::kPdsLabel: return kLblExt;
    default: return kDesExt;
  }
}

// A text file open for reading through the descriptor of `opened` (a copy of it, which
// closes with the stream).
bool OpenTextOf(FlatFile::TextFile& handle, const OpenedFile& opened) {
  // The close-on-exec flag is set as the copy is made, so a program started by another thread in
  // between does not inherit the descriptor.
  const int copy = ::fcntl(opened.Descriptor(), F_DUPFD_CLOEXEC, 0);
  handle.reset(copy < 0 ? nullptr : ::fdopen(copy, "r"));
  // fdopen takes over the descriptor only when it succeeds; after a failure the copy has to be
  // closed here or it would leak.
  if (!handle && copy >= 0) ::close(copy);
  return handle != nullptr;
}

// The header of a flatfile opened for reading: its columns are read from the one file
// the load then watches.
bool OpenHeaderForReading(FlatFile& file, const std::filesystem::path& path) {
  const std::shared_ptr<const OpenedFile> opened = OpenedFile::Open(path);
  if (!opened || !OpenTextOf(file.header_file, *opened)) return false;
  if (!(file.open_mask & kFlatFileColumnsRead)) {
    // A header that does not describe columns is not this form's header: let the next
    // form try its own.
    std::istringstream in(opened->ReadAll());
    if (!ReadColumns(file, in)) {
      file.header_file.reset();
      return false;
    }
    file.open_mask |= kFlatFileColumnsRead;
    file.read_files.push_back(opened);
  }
  return true;
}

bool OpenHeaderRole(FlatFile& file) {
  // Append and update also go through the existing header, because their columns and record length
  // come from it. Write starts an empty one, and its columns are added by the caller.
  const bool create = file.access == FlatFileAccess::kWrite;
  const auto path = RolePath(file, HeaderExtension(file.format), create);
  if (!path) return false;
  if (create ? !OpenText(file.header_file, *path, "w") : !OpenHeaderForReading(file, *path)) return false;
  file.header_path = *path;
  file.open_mask |= kFlatFileHeader;
  return true;
}

bool OpenAbstractRole(FlatFile& file) {
  const bool create = file.access == FlatFileAccess::kWrite || file.access == FlatFileAccess::kAppend;
  auto path = RolePath(file, kAbsExt, file.access == FlatFileAccess::kWrite);
  // Append does not need an abstract file to exist: when the search finds none, it creates one.
  // Read and update fail without it.
  if (!path && create) path = file.base_name + std::string(kAbsExt);
  const char* mode = file.access == FlatFileAccess::kWrite ? "w" : file.access == FlatFileAccess::kAppend ? "a" : "r";
  if (!path || !OpenText(file.abstract_file, *path, mode)) return false;
  file.open_mask |= kFlatFileAbstract;
  return true;
}

bool OpenHedRole(FlatFile& file) {
  const bool create = file.access == FlatFileAccess::kWrite;
  const auto path = RolePath(file, kHedExt, create);
  if (!path || !OpenText(file.hed_file, *path, create ? "w" : "r")) return false;
  if (!create) {
    // The mark is read through a stream of its own, which leaves the position of hed_file alone.
    // It has to be known before the data role is opened, because it decides whether the .DAT file
    // holds records or a list of names.
    std::ifstream in(*path, std::ios::binary);
    file.data_is_member_list = ReadVirtualMark(in);
    // The first name of a merged flatfile stays merged: its list becomes its first members.
    if (file.data_is_member_list && file.kind == FlatFileKind::kPlain) file.kind = FlatFileKind::kVirtual;
  }
  file.hed_path = *path;
  file.open_mask |= kFlatFileHed;
  return true;
}

int64_t RowsOf(const FlatFile& file, const FlatFileMember& member) {
  const int64_t size = flatfile_member_bytes(member);
  // An unreadable size or a missing record length counts as no rows. Otherwise the division drops
  // a broken last record: 1000 bytes at 24 a record give 41 rows, with 16 bytes left over.
  if (size < 0 || file.recl <= 0) return 0;
  return size / file.recl;
}

// A member read from its data file as it is opened now.
std::optional<FlatFileMember> OpenedMember(const FlatFile& file, const std::filesystem::path& data_path) {
  FlatFileMember member{data_path, 0, OpenedFile::Open(data_path)};
  if (!member.opened) return std::nullopt;
  member.rows = RowsOf(file, member);
  return member;
}

// A member's data file: its name as listed (from the working folder), else beside the list.
std::optional<std::filesystem::path> FindMemberData(const std::string& member, const std::filesystem::path& list) {
  if (auto found = FindFileAnyCase(member, kDatExt)) return found;
  // Joining an absolute name to the list's folder would give the same name again, so a second
  // search could find nothing new.
  if (std::filesystem::path(member).is_absolute()) return std::nullopt;
  return FindFileAnyCase((list.parent_path() / member).string(), kDatExt);
}

// The members of a virtual flatfile whose data files open (reading only).
bool CollectVirtualMembers(FlatFile& file, const std::filesystem::path& list) {
  const std::shared_ptr<const OpenedFile> opened = OpenedFile::Open(list);
  if (!opened) return false;
  std::istringstream in(opened->ReadAll());
  for (const std::string& name : ReadMemberList(in)) {
    const auto data_path = FindMemberData(name, list);
    if (auto member = data_path ? OpenedMember(file, *data_path) : std::nullopt) file.members.push_back(*member);
  }
  // Listed files that are missing or do not open are passed over. The list fails as a whole only
  // when none of them opens.
  if (file.members.empty()) return false;
  file.read_files.push_back(opened);
  return true;
}

int64_t TotalRows(const FlatFile& file) {
  int64_t rows = 0;
  for (const FlatFileMember& member : file.members) rows += member.rows;
  return rows;
}

// Needs the header role done first, since rows are counted with recl, and for a column table the
// .HED role too, since it sets data_is_member_list.
bool OpenDataRole(FlatFile& file) {
  const bool create = file.access == FlatFileAccess::kWrite;
  const auto path = RolePath(file, file.format == FlatFileFormat::kCardHeader ? kFfdExt : kDatExt, create);
  if (!path) return false;
  file.members.clear();
  if (file.data_is_member_list) {
    // The first member is opened at once. On failure the members are cleared again, so that a
    // later form starts with an empty list.
    if (!CollectVirtualMembers(file, *path) || !file.data.OpenShared(file.members[0].opened)) {
      file.members.clear();
      return false;
    }
  } else if (file.access == FlatFileAccess::kRead) {
    auto member = OpenedMember(file, *path);
    if (!member || !file.data.OpenShared(member->opened)) return false;
    file.members.push_back(*member);
  } else {
    if (!file.data.Open(*path, DataMode(file.access))) return false;
    FlatFileMember member{*path, 0, nullptr};
    member.rows = RowsOf(file, member);
    file.members.push_back(member);
  }
  file.current_member = 0;
  // A new file has no columns yet, so its record length is 0 and there is nothing to count by.
  if (file.recl != 0) file.nrows = TotalRows(file);
  file.current_record = 0;
  if (file.access == FlatFileAccess::kAppend) file.data.Seek(file.nrows * file.recl);
  file.open_mask |= kFlatFileData;
  return true;
}

// Opens the files of one form that are not open yet.
bool OpenForm(FlatFile& file, FlatFileFormat format) {
  // The format is set before the tests because the role functions choose their extensions and
  // column reader by it. Labels are taken for reading alone.
  file.format = format;
  if (format == FlatFileFormat::kPdsLabel && file.access != FlatFileAccess::kRead) return false;
  // The bits of open_mask let a later form take over what an earlier one opened; a role whose bit
  // is set is not opened again.
  if (!(file.open_mask & kFlatFileHeader) && !OpenHeaderRole(file)) return false;
  if (format == FlatFileFormat::kColumnTable) {
    if (!(file.open_mask & kFlatFileAbstract) && !OpenAbstractRole(file)) return false;
    if (!(file.open_mask & kFlatFileHed) && !OpenHedRole(file)) return false;
  }
  return (file.open_mask & kFlatFileData) || OpenDataRole(file);
}

// A new record for `name` (a base name or a comma list of them); none for a bad mode.
FlatFilePtr NewFlatFile(std::string_view name, std::string_view mode) {
  const auto access = AccessFromMode(mode);
  if (!access) return nullptr;
  auto file = std::make_unique<FlatFile>();
  file->access = *access;
  std::vector<std::string> pieces;
  // Two or more names make a merged flatfile, which can only be read. Its first name serves as the
  // base name and also stays in the list.
  split_at_separator(name, pieces, ",", static_cast<int>(kMaxFlatFileMembers));
  for (std::string& piece : pieces) {
    trim_blanks(piece);
    piece = PathWithSlashes(piece);
  }
  if (pieces.size() >= 2) {
    if (*access != FlatFileAccess::kRead) return nullptr;
    file->kind = FlatFileKind::kMerged;
    file->base_name = pieces[0];
    file->member_names = std::move(pieces);
  } else {
    file->base_name = PathWithSlashes(name);
  }
  return file;
}

// Adds the data files of the later names of a merged flatfile whose layout is the first's.
void CollectMergedMembers(FlatFile& file) {
  // The loop starts at 1 because the first name was opened as the flatfile itself. A later name
  // that does not open, or whose columns differ, is left out without an error.
  for (size_t i = 1; i < file.member_names.size(); ++i) {
    FlatFilePtr member = flatfile_open_any(file.member_names[i], "r");
    if (!member || !flatfile_same_layout(file, *member, false)) continue;
    // The copied members share ownership of their opened files, so these stay open when the
    // temporary flatfile is destroyed at the end of the turn. A name that is itself a virtual
    // flatfile brings in its whole member list.
    file.members.insert(file.members.end(), member->members.begin(), member->members.end());
    file.read_files.insert(file.read_files.end(), member->read_files.begin(), member->read_files.end());
  }
  file.nrows = TotalRows(file);
}

FlatFilePtr FinishOpen(FlatFilePtr file) {
  if (file->kind == FlatFileKind::kMerged) CollectMergedMembers(*file);
  select_machine_format(kHostMachineFormat);
  return file;
}

bool OpenMember(FlatFile& file, size_t index) {
  // The index moves even when the opening fails. OpenNextMember relies on this to step past a
  // member that does not open instead of trying it forever.
  file.current_member = index;
  const FlatFileMember& member = file.members[index];
  return member.opened ? file.data.OpenShared(member.opened)
                       : file.data.Open(member.data_path, RecordFile::Mode::kRead);
}

// Moves to the next member that opens; false when none is left.
bool OpenNextMember(FlatFile& file) {
  if (file.kind == FlatFileKind::kPlain) return false;
  while (file.current_member + 1 < file.members.size()) {
    if (OpenMember(file, file.current_member + 1)) return true;
  }
  return false;
}

bool IsMultiMember(const FlatFile& file) { return file.kind != FlatFileKind::kPlain; }

bool CloseTimeStep(FlatFile& file) {
  // The .HED line holds the row count, which is final only when writing ends, so a newly written
  // column table gets the line again at closing. Other forms and modes have nothing to bring up to
  // date here.
  if (file.access != FlatFileAccess::kWrite || file.format != FlatFileFormat::kColumnTable) return true;
  return flatfile_write_header(&file);
}

// Closes the files that are both asked for and open, and clears their bits, so a second call, such
// as the destructor's after a partial close, skips them. A failure is remembered in the result but
// does not stop the remaining files from being closed.
bool CloseFiles(FlatFile& file, int mask) {
  bool ok = true;
  if ((mask & kFlatFileHeader) && (file.open_mask & kFlatFileHeader)) {
    ok &= CloseText(file.header_file);
    file.open_mask &= ~kFlatFileHeader;
  }
  // When data and .HED close in one call, the .HED line is written once, at the data step while
  // hed_file is still open. When .HED was closed in an earlier call, the data step reopens it
  // through WriteColumnTableHeader.
  bool stepped = false;
  if ((mask & kFlatFileData) && (file.open_mask & kFlatFileData)) {
    ok &= CloseTimeStep(file);
    stepped = true;
    ok &= file.data.Close();
    file.open_mask &= ~kFlatFileData;
  }
  if ((mask & kFlatFileAbstract) && (file.open_mask & kFlatFileAbstract)) {
    ok &= CloseText(file.abstract_file);
    file.open_mask &= ~kFlatFileAbstract;
  }
  if ((mask & kFlatFileHed) && (file.open_mask & kFlatFileHed)) {
    if (!stepped) ok &= CloseTimeStep(file);
    ok &= CloseText(file.hed_file);
    file.open_mask &= ~kFlatFileHed;
  }
  return ok;
}

const FlatFileColumn* ColumnAt(const FlatFile* file, size_t column) {
  return file && column < file->columns.size() ? &file->columns[column] : nullptr;
}

std::string FixedText(double value) {
  // "%lf": six decimals, whatever the size of the number.
  std::string text(400, '\0');
  // The largest double has 309 digits before the point. With a sign, the point and six decimals
  // that makes 317 characters, so the 400 suffice and the error code needs no check.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
  text.resize(static_cast<size_t>(result.ptr - text.data()));
  return text;
}

std::string CurrentDirectory() {
  std::error_code error;
  // With an error code the call gives an empty path on failure instead of throwing.
  return std::filesystem::current_path(error).string();
}

bool WriteHedLine(FlatFile& file) {
  HedLineFields fields;
  fields.file_part = FlatFileNamePart(file.base_name);
  // A base name without a slash or tilde names no folder, so the working folder is recorded in its
  // place.
  fields.directory = file.base_name.find_last_of("/~") == std::string::npos ? CurrentDirectory()
                                                                            : FlatFileDirectoryPart(file.base_name);
  // The stamp is taken once, so the time and the user in the line belong together. It comes from a
  // function held in the record, which lets a caller fix both.
  const WriterStamp stamp = file.stamp();
  fields.local_time = stamp.local_time;
  fields.user = stamp.user;
  fields.ncols = static_cast<int64_t>(file.ncols());
  fields.nrows = file.nrows;
  const std::string line = FormatHedLine(fields);
  std::FILE* hed = file.hed_file.get();
  // The line replaces what the file held, also when the old line was longer.
  return std::fseek(hed, 0, SEEK_SET) == 0 && WriteText(hed, line) &&
         ::ftruncate(fileno(hed), static_cast<off_t>(line.size())) == 0;
}

bool WriteColumnTableHeader(FlatFile& file) {
  const bool was_open = file.hed_file != nullptr;
  if (!was_open) {
    file.hed_path = file.base_name + std::string(kHedExt);
    file.access = FlatFileAccess::kWrite;
    if (!OpenText(file.hed_file, file.hed_path, "w")) return false;
  }
  const bool ok = WriteHedLine(file);
  // Closing stands first in the expression so that the stream is closed even when writing the line
  // failed.
  if (!was_open) return CloseText(file.hed_file) && ok;
  return ok;
}

bool WriteCardHeader(FlatFile& file) {
  CardHeaderFields fields;
  fields.data_name = FlatFileNamePart(file.base_name);
  fields.local_time = file.stamp().local_time;
  fields.recl = file.recl;
  fields.ncols = static_cast<int64_t>(file.ncols());
  fields.nrows = file.nrows;
  fields.epoch_letter = file.epoch_letter;
  fields.epoch_year = file.epoch_year;
  // The cards go to the current position of the header stream. Key cards, column cards and
  // abstract cards therefore stand in the file in the order in which the write functions are
  // called.
  return WriteText(file.header_file.get(), FormatKeyCards(fields));
}

ColumnDescription DescriptionOf(const FlatFileColumn& column) {
  return ColumnDescription{column.source, column.name, column.units, column.type, column.size, column.sort};
}

bool WriteColumnCards(FlatFile& file) {
  std::vector<ColumnDescription> descriptions;
  for (const FlatFileColumn& column : file.columns) {
    // A header with a type the card reader does not take would not read back.
    if (!IsCardHeaderType(column.type)) return false;
    descriptions.push_back(DescriptionOf(column));
  }
  std::vector<PlacedColumn> placed;
  // Offsets are summed up anew from the sizes: 8, 4 and 12 bytes give the offsets 0, 8 and 12.
  // Nothing is written until the types have all been checked, so a refused column leaves no
  // partial set of cards.
  int64_t loc = 0;
  for (const ColumnDescription& description : descriptions) {
    placed.push_back({description, loc});
    loc += description.size;
  }
  return WriteText(file.header_file.get(), FormatColumnCards(placed));
}

bool WriteColumnTableLines(FlatFile& file) {
  std::string lines;
  for (const FlatFileColumn& column : file.columns) {
    // The size has three places in the line: a larger one would read back as another size.
    if (column.size > kMaxColumnTableSize) return false;
    lines += FormatColumnTableLine(DescriptionOf(column));
  }
  return WriteText(file.header_file.get(), lines);
}

}  // namespace

WriterStamp CurrentWriterStamp() {
  WriterStamp stamp;
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &stamp.local_time);
  const char* user = std::getenv("USER");
  // An unset and an empty USER are treated alike.
  stamp.user = user && *user ? user : "Unknown";
  return stamp;
}

WriterStamp FixedWriterStamp(int year, int month, int day, int hour, int minute, int second, std::string user) {
  WriterStamp stamp;
  // The tm structure counts years from 1900 and months from 0, so January 2024 is stored as 124
  // and 0.
  stamp.local_time.tm_year = year - 1900;
  stamp.local_time.tm_mon = month - 1;
  stamp.local_time.tm_mday = day;
  stamp.local_time.tm_hour = hour;
  stamp.local_time.tm_min = minute;
  stamp.local_time.tm_sec = second;
  // The calendar as such, without a time zone.
  const std::time_t seconds = timegm(&stamp.local_time);
  // The way through seconds and back fills in the weekday and the day of the year, and brings
  // fields beyond their range into order: January 32 becomes February 1.
  gmtime_r(&seconds, &stamp.local_time);
  stamp.user = std::move(user);
  return stamp;
}

FlatFile::FlatFile() = default;
// Closing may still write the .HED line, and a failure is lost here. A caller who must know
// whether the file was written completely has to use flatfile_close.
FlatFile::~FlatFile() { CloseFiles(*this, kFlatFileAll); }

FlatFilePtr flatfile_open(std::string_view name, std::string_view mode, int format) {
  FlatFilePtr file = NewFlatFile(name, mode);
  // Just the one form asked for is tried, so a missing .ABS or .HED makes a column table fail
  // here, though flatfile_open_any may still open it.
  if (!file || (format != 1 && format != 2)) return nullptr;
  if (!OpenForm(*file, static_cast<FlatFileFormat>(format))) return nullptr;
  return FinishOpen(std::move(file));
}

FlatFilePtr flatfile_open_any(std::string_view name, std::string_view mode) {
  FlatFilePtr file = NewFlatFile(name, mode);
  if (!file) return nullptr;
  // A failed form keeps the files it opened and the columns it read for the next one, so a
  // column table without its .ABS or .HED still opens from its .DES and .DAT.
  for (FlatFileFormat format : {FlatFileFormat::kColumnTable, FlatFileFormat::kCardHeader, FlatFileFormat::kPdsLabel}) {
    // With .DES and .DAT but no .ABS, reading goes like this: the first form opens the header and
    // then fails, the card form skips the header and finds no .ffd, and the label form skips the
    // header and opens .DAT. The format of the result is then kPdsLabel, although its columns came
    // from the .DES file.
    if (OpenForm(*file, format)) return FinishOpen(std::move(file));
  }
  return nullptr;
}

bool flatfile_close(FlatFilePtr& file, int mask) {
  if (!file) return false;
  const bool ok = CloseFiles(*file, mask);
  // A partial mask keeps the flatfile alive with its remaining files open. The full mask destroys
  // it and leaves the caller's pointer null.
  if ((mask & kFlatFileAll) == kFlatFileAll) file.reset();
  return ok;
}

int64_t flatfile_member_bytes(const FlatFileMember& member) {
  // An opened file is asked for its own size, whatever its name now points to. A result of -1
  // means the size is unknown, and callers must test for it before dividing.
  if (member.opened) return member.opened->Size();
  std::error_code error;
  const auto size = std::filesystem::file_size(member.data_path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// Makes a second reader of a flatfile without parsing its header again. The opened data files are
// shared, while the record buffer, the current member and the record count are the new reader's
// own, and it begins at the first member.
FlatFilePtr flatfile_open_reader(const FlatFile& file) {
  if (file.access != FlatFileAccess::kRead || file.members.empty() || !file.members.front().opened) return nullptr;
  auto reader = std::make_unique<FlatFile>();
  reader->kind = file.kind;
  reader->format = file.format;
  reader->access = file.access;
  reader->base_name = file.base_name;
  reader->member_names = file.member_names;
  reader->columns = file.columns;
  reader->recl = file.recl;
  reader->nrows = file.nrows;
  reader->record.assign(file.record.size(), 0);
  reader->epoch_letter = file.epoch_letter;
  reader->epoch_year = file.epoch_year;
  reader->epoch_offset = file.epoch_offset;
  reader->opsys = file.opsys;
  reader->header_recl = file.header_recl;
  reader->read_files = file.read_files;
  reader->data_is_member_list = file.data_is_member_list;
  reader->members = file.members;
  // The mask names just the data and the columns, so closing this reader touches no header,
  // abstract or .HED file.
  reader->open_mask = kFlatFileData | kFlatFileColumnsRead;
  if (!OpenMember(*reader, 0)) return nullptr;
  return reader;
}

std::vector<std::shared_ptr<const OpenedFile>> flatfile_opened_files(const FlatFile& file) {
  std::vector<std::shared_ptr<const OpenedFile>> files = file.read_files;
  for (const FlatFileMember& member : file.members) {
    // Members opened by path in the writing modes have no shared file to report and are left out.
    if (member.opened) files.push_back(member.opened);
  }
  return files;
}

bool flatfile_add_column(FlatFile* file, std::string_view source, std::string_view name, std::string_view units,
                         char type, int size, int sort) {
  if (!file) return false;
  // An empty name is skipped but reported as success, so the next column added gets the index and
  // offset this one would have had. Columns from a header go straight to AddColumn and are kept
  // even without a name.
  if (name.empty()) return true;
  return AddColumn(*file, source, name, units, type, size, sort);
}

bool flatfile_write_header(FlatFile* file) {
  if (!file) return false;
  switch (file->format) {
    case FlatFileFormat::kColumnTable: return WriteColumnTableHeader(*file);
    case FlatFileFormat::kCardHeader: return WriteCardHeader(*file);
    default: return true;
  }
}

bool flatfile_write_columns(FlatFile* file) {
  if (!file) return false;
  switch (file->format) {
    case FlatFileFormat::kColumnTable: return WriteColumnTableLines(*file);
    case FlatFileFormat::kCardHeader: return WriteColumnCards(*file);
    default: return true;
  }
}

bool flatfile_write_abstract(FlatFile* file, const std::vector<std::string>& texts) {
  if (!file) return false;
  if (file->format == FlatFileFormat::kCardHeader)
    return WriteText(file->header_file.get(), FormatAbstractCards(texts));
  // A column table whose .ABS file is not open has no place for the texts, and this counts as
  // success.
  if (file->format != FlatFileFormat::kColumnTable || !file->abstract_file) return true;
  std::string lines;
  for (const std::string& text : texts) {
    // The first empty text ends the abstract: of "a", "" and "b" only the first is written. The
    // card form passes the whole list on to its formatter.
    if (text.empty()) break;
    lines += text + "\n";
  }
  return lines.empty() || WriteText(file->abstract_file.get(), lines);
}

bool flatfile_set_value(FlatFile* file, size_t column, double value) {
  const FlatFileColumn* c = ColumnAt(file, column);
  if (!c) return false;
  // The value goes into the record buffer and reaches the file with flatfile_write_record. Numbers
  // are stored with the high byte first, whatever the order of the host.
  unsigned char* at = file->record.data() + c->loc;
  switch (c->type) {
    case 'D':
    case 'J':
    case 'T': StoreBigEndian(value, at); break;
    case 'I': {
      // Out of range saturates (a C cast would be undefined); NaN stores the fill value.
      const double clamped =
          std::isnan(value) ? kFlatFileIntegerFill : std::clamp(value, double{INT_MIN}, double{INT_MAX});
      // The cast cuts towards zero: 3e9 has become 2147483647 by now, and -2.9 is stored as -2.
      StoreBigEndian(static_cast<int32_t>(clamped), at);
      break;
    }
    case 'R': {
      const double limit = std::numeric_limits<float>::max();
      // Converting a finite double beyond the range of float is undefined in C++, so such a value
      // is turned into an infinity of the same sign: -1e39 is stored as minus infinity. NaN and
      // infinities go through the plain cast.
      const float single = std::isfinite(value) && std::abs(value) > limit
                               ? static_cast<float>(std::copysign(HUGE_VAL, value))
                               : static_cast<float>(value);
      StoreBigEndian(single, at);
      break;
    }
    default: break;
  }
  return true;
}

bool flatfile_set_text(FlatFile* file, size_t column, std::string_view text) {
  const FlatFileColumn* c = ColumnAt(file, column);
  if (!c) return false;
  // Text given for a numeric column is parsed as a number and then follows the rules of
  // flatfile_set_value.
  if (c->type != 'A') return flatfile_set_value(file, column, parse_leading_double(text));
  const size_t size = static_cast<size_t>(c->size);
  const size_t copied = std::min(size, text.size());
  unsigned char* at = file->record.data() + c->loc;
  std::copy_n(text.data(), copied, at);
  // Shorter text is filled up with blanks, so nothing of the previous record's value remains:
  // "ABC" in a column of 8 bytes is followed by five blanks. Longer text is cut to the column.
  std::fill(at + copied, at + size, ' ');
  return true;
}

bool flatfile_set_missing(FlatFile* file, size_t column) {
  const FlatFileColumn* c = ColumnAt(file, column);
  if (!c) return false;
  if (c->type == 'A') return flatfile_set_text(file, column, "?");
  return flatfile_set_value(file, column, c->type == 'I' ? kFlatFileIntegerFill : kFlatFileFill);
}

bool flatfile_write_record(FlatFile* file) {
  // A flatfile of several members is refused along with one opened for reading; records go to a
  // single plain data file.
  if (!file || IsMultiMember(*file) || file->access == FlatFileAccess::kRead || !file->data.is_open()) return false;
  if (!file->data.Write(file->record.data(), file->record.size())) return false;
  ++file->current_record;
  if (file->nrows < file->current_record) ++file->nrows;
  return true;
}

bool flatfile_read_next_member_record(FlatFile* file) {
  if (!file || file->recl <= 0 || !file->data.is_open()) return false;
  // A failed read leads to the next member and another try, so members without records are passed
  // over. A plain flatfile has no next member and ends at the first failure.
  while (!file->data.Read(file->record.data(), file->record.size())) {
    if (!OpenNextMember(*file)) return false;
  }
  ++file->current_record;
  return true;
}

int64_t flatfile_read_values(FlatFile* file, int64_t count, std::span<double* const> values, double missing) {
  if (!file || file->recl <= 0 || !file->data.is_open()) return 0;
  const size_t recl = file->record.size();
  int64_t done = 0;
  while (done < count) {
    // A batch may hold fewer records than asked for, for example at the end of a member, so the
    // loop goes on until the count is reached or no member is left.
    const auto records = file->data.ReadRecords(recl, static_cast<size_t>(count - done));
    if (records.empty()) {
      if (!OpenNextMember(*file)) break;
      continue;
    }
    // The number of records done so far is the row at which this batch starts in the caller's
    // arrays, so rows from different members follow one another without a gap.
    DecodeRecords(file->columns, records, recl, values, done, missing);
    // The last record of the batch is kept in the buffer, so flatfile_get_text afterwards sees the
    // same record as after reading one at a time.
    std::copy_n(records.end() - static_cast<std::ptrdiff_t>(recl), recl, file->record.begin());
    done += static_cast<int64_t>(records.size() / recl);
  }
  file->current_record += done;
  return done;
}

bool flatfile_seek(FlatFile* file, int64_t record_number) {
  if (!file || record_number < 0 || !file->data.is_open()) return false;
  size_t member = 0;
  int64_t local = record_number;
  if (IsMultiMember(*file)) {
    // With members of 10, 5 and 8 rows, record 12 is row 2 of the second member, and record 10 is
    // row 0 of it. Record 23 is the position just behind the last row and is allowed, while 24 is
    // refused.
    while (member + 1 < file->members.size() && local >= file->members[member].rows)
      local -= file->members[member++].rows;
    if (local > file->members[member].rows) return false;
    if (member != file->current_member && !OpenMember(*file, member)) return false;
  }
  if (!file->data.Seek(local * file->recl)) return false;
  file->current_record = record_number;
  return true;
}

int64_t flatfile_row_count(const FlatFile* file) { return file ? file->nrows : 0; }

bool flatfile_set_record_length(FlatFile* file, int64_t recl) {
  if (!file || file->columns.empty()) return false;
  const FlatFileColumn& last = file->columns.back();
  // The length can change only while the position is at record 0, since later positions were
  // counted with the old length. It must also still reach the end of the last column.
  if (file->current_record != 0 || recl < last.loc + last.size) return false;
  file->recl = recl;
  file->record.assign(static_cast<size_t>(recl), 0);
  // The same bytes now make a different number of rows: 1200 bytes are 50 records of 24 but 40
  // records of 30.
  for (FlatFileMember& member : file->members) member.rows = RowsOf(*file, member);
  file->nrows = TotalRows(*file);
  return true;
}

// Describes the first mismatch found between the record length and the files, or returns an empty
// string. It changes nothing: the records are still read by recl.
std::string flatfile_layout_problem(const FlatFile* file) {
  if (!file || file->recl <= 0) return {};
  const std::string recl = std::to_string(file->recl);
  if (file->header_recl > 0 && file->header_recl != file->recl) {
    return "its RECL card says " + std::to_string(file->header_recl) + " bytes a record, but its columns take " + recl +
           "; the records are read by the columns";
  }
  for (const FlatFileMember& member : file->members) {
    const int64_t size = flatfile_member_bytes(member);
    // A member of 1000 bytes with records of 24 leaves 16 over and is reported, though RowsOf
    // still counts its 41 whole records. A member whose size cannot be read is skipped.
    if (size >= 0 && size % file->recl != 0) {
      return member.data_path.filename().string() + " holds " + std::to_string(size) +
             " bytes, not a whole number of records of " + recl + " bytes";
    }
  }
  return {};
}

std::optional<std::string> flatfile_get_text(const FlatFile* file, size_t column) {
  const FlatFileColumn* c = ColumnAt(file, column);
  if (!c) return std::nullopt;
  const unsigned char* at = file->record.data() + c->loc;
  switch (c->type) {
    case 'A': return std::string(ColumnText(*c, file->record.data()));
    case 'D':
    case 'J':
    // Six decimals are given whatever the value, so a small number loses its digits: 0.0000001
    // comes out as 0.000000. Use flatfile_read_values where the precision matters.
    case 'T': return FixedText(LoadBigEndian<double>(at));
    case 'I': return std::to_string(LoadBigEndian<int32_t>(at));
    case 'R': return FixedText(LoadBigEndian<float>(at));
    default: return std::string();
  }
}

std::optional<std::string> flatfile_column_name(const FlatFile* file, size_t column) {
  const FlatFileColumn* c = ColumnAt(file, column);
  return c ? std::optional(c->name) : std::nullopt;
}

std::optional<std::string> flatfile_column_units(const FlatFile* file, size_t column) {
  const FlatFileColumn* c = ColumnAt(file, column);
  return c ? std::optional(c->units) : std::nullopt;
}

char flatfile_column_type(const FlatFile* file, size_t column) {
  const FlatFileColumn* c = ColumnAt(file, column);
  return c ? c->type : 0;
}

bool flatfile_same_layout(const FlatFile& a, const FlatFile& b, bool compare_sort) {
  // Equal column counts are needed before std::equal, which takes the length from the first list
  // alone. Units, sources and epochs are not compared, so merged members may differ in them.
  if (a.ncols() != b.ncols() || a.recl != b.recl) return false;
  return std::equal(a.columns.begin(), a.columns.end(), b.columns.begin(), [&](const auto& x, const auto& y) {
    return x.name == y.name && x.size == y.size && x.type == y.type && (!compare_sort || x.sort == y.sort);
  });
}

// A flatfile exists when one of the forms opens for reading, not merely when a file of that name
// is there. The one opened for the test is closed again at once.
bool flatfile_exists(std::string_view base_name) { return flatfile_open_any(base_name, "r") != nullptr; }

bool flatfile_delete(std::string_view base_name) {
  if (!flatfile_exists(base_name)) return false;
  const std::string base(base_name);
  // These are the four files of a column table, and each must be found. The loop stops at the
  // first that is missing or cannot be removed, with the ones before it already gone.
  for (std::string_view extension : {kDatExt, kDesExt, kAbsExt, kHedExt}) {
    const auto path = FindFileAnyCase(base, extension);
    std::error_code error;
    if (!path || !std::filesystem::remove(*path, error)) return false;
  }
  return true;
}

}  // namespace tavlin
