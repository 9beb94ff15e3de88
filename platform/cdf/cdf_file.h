#pragma once
// Our reader of the public CDF file format (versions 2.6 to 3.x).
//
// Open a file, list its variables and attributes, then read records of a variable either
// as doubles (numbers and times) or as strings (CDF_CHAR/CDF_UCHAR). Whatever the file's
// encoding and majority, values come back in this machine's byte order and in row-major
// order (the last dimension varies fastest); records the file does not hold read as
// kUndefined. Every call that touches the file returns a status with a message instead of
// throwing; a malformed file gives an error, never a crash or a huge allocation. One
// CdfFile serves one thread at a time (a large read may use several threads inside).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

class ByteSource;

struct CdfStatus {
  bool ok = true;
  std::string message;   // empty when ok
  bool stopped = false;  // the caller's KeepGoing stopped the work: no fault of the file

  explicit operator bool() const { return ok; }
  static CdfStatus Error(std::string text) { return {false, std::move(text)}; }
};

// The file as a whole.
struct CdfInfo {
  int32_t version = 0, release = 0, increment = 0;
  int32_t encoding = 0;  // the stored code (1 network, 6 IBM PC, ...)
  ByteOrder byte_order = ByteOrder::kBig;
  bool row_major = true;
  Compression file_compression = kNoCompression;
  std::vector<int64_t> r_dim_sizes;  // the shape shared by all rVariables
  int64_t r_max_record = -1;         // largest record number of the rVariables (-1: none)
  int64_t z_max_record = -1;         // largest record number of the zVariables (-1: none)
};

enum class VariableKind { kR, kZ };

// Sparse-record modes: what a record the file does not hold stands for.
enum SparseRecords : int32_t { kNotSparse = 0, kPadSparse = 1, kPreviousSparse = 2 };

struct CdfVariable {
  std::string name;
  VariableKind kind = VariableKind::kZ;
  int32_t number = 0;
  int32_t data_type = 0;
  int32_t num_elems = 1;        // characters of a string value; 1 for numbers
  std::vector<int64_t> dims;    // sizes of the record's dimensions (empty for a scalar)
  std::vector<bool> dim_varys;  // false: the values along that dimension are all the same
  bool record_varies = true;    // false: one record stands for all
  int64_t max_record = -1;      // largest record number written (-1: none)
  int32_t sparse_records = kNotSparse;
  Compression compression = kNoCompression;
  bool has_pad = false;      // pad given by the file (else the format's default)
  std::vector<uint8_t> pad;  // pad value in this machine's byte order

  int64_t RecordCount() const { return max_record + 1; }
  // Values (numbers, or strings for the character types) in one record.
  int64_t ValuesPerRecord() const;
};

// Records [first, last] of a variable.
struct RecordSpan {
  int64_t first = 0, last = 0;
  int64_t Count() const { return last - first + 1; }
  bool operator==(const RecordSpan&) const = default;
};

// One value of a record (its row-major position) and the column that takes it: one double
// per record read.
struct ValueColumn {
  size_t value = 0;
  std::span<double> records;
};

// One attribute entry; bytes hold its values in this machine's byte order.
struct CdfEntry {
  int32_t data_type = 0;
  int32_t num_elems = 0;
  std::vector<uint8_t> bytes;

  // The characters of a CDF_CHAR/CDF_UCHAR entry (up to a NUL); empty for other types.
  std::string Text() const;
  // The values of a numeric entry, converted as variable values are; empty for text.
  std::vector<double> Doubles() const;
};

struct CdfAttribute {
  std::string name;
  int32_t number = 0;
  bool global = true;                     // global scope, else variable scope
  std::map<int32_t, CdfEntry> entries;    // global entries, or rVariable entries by variable number
  std::map<int32_t, CdfEntry> z_entries;  // zVariable entries by variable number
};

// Told during a long read, on the reading thread while no other thread writes into the
// caller's buffers, how many records from the first are complete; false stops the read
// there (the records after them are left as they were).
using ReadProgress = std::function<bool(int64_t records_done)>;

struct ReadOptions {
  // Stored values equal to this one (see CdfFile::FillValue) read as kUndefined.
  std::optional<double> fill;
  ReadProgress progress;
};

class CdfFile {
 public:
  CdfFile();
  ~CdfFile();
  CdfFile(CdfFile&&) noexcept;
  CdfFile& operator=(CdfFile&&) noexcept;

  // A whole-file compressed CDF is inflated here; keep_going (when given) is asked between
  // the slices of a large one, and false fails the open with `stopped` set, keeping nothing.
  CdfStatus Open(const std::filesystem::path& path, const KeepGoing& keep_going = {});
  // Reads a CDF held in memory (used by the fuzz target and by tests).
  CdfStatus OpenBytes(std::vector<uint8_t> bytes);
  // Reads a CDF from any source of bytes (tests count the reads that a call makes).
  CdfStatus OpenSource(std::unique_ptr<ByteSource> source, const KeepGoing& keep_going = {});

  // Valid after a successful Open.
  const CdfInfo& Info() const;
  const std::vector<CdfVariable>& Variables(VariableKind kind) const;
  // The zVariable of that name, else the rVariable, else nullptr.
  const CdfVariable* FindVariable(std::string_view name) const;
  // The variable of that name and kind, or nullptr.
  const CdfVariable* FindVariable(std::string_view name, VariableKind kind) const;
  const std::vector<CdfAttribute>& Attributes() const;
  const CdfAttribute* FindAttribute(std::string_view name) const;
  // The entry of a variable-scope attribute for variable, or nullptr.
  const CdfEntry* VariableEntry(std::string_view attribute, const CdfVariable& variable) const;
  // The first value of the variable's FILLVAL entry as a read of the variable gives it
  // (a time converted, a float rounded to float); nothing when there is none or it is text.
  std::optional<double> FillValue(const CdfVariable& variable) const;

  // The last record the file stores for the variable (-1: none, or its index is damaged,
  // which a read then reports). A variable's max_record may claim more.
  int64_t LastStoredRecord(const CdfVariable& variable);
  // The same, with the reason when the variable's index is damaged (last is then -1).
  CdfStatus FindLastStoredRecord(const CdfVariable& variable, int64_t& last);

  // The records the file stores for the variable up to its max_record, as sorted runs that
  // neither overlap nor touch (none when it stores none), with the reason when its index
  // is damaged (the runs are then empty).
  CdfStatus FindStoredRecords(const CdfVariable& variable, std::vector<RecordSpan>& runs);

  // Reads records [first, first + count) of a numeric or time variable as doubles into out,
  // record after record, ValuesPerRecord() values each. out must hold them all. Records
  // past max_record or missing from the file give kUndefined (with kPreviousSparse, the
  // values of the record before).
  CdfStatus ReadDoubles(const CdfVariable& variable, int64_t first, int64_t count, std::span<double> out);
  // Reads records [first, first + count) value by value into columns: each takes its value
  // of every record, one double per record, and must hold count doubles; values no column
  // names are not read. Missing records read as in ReadDoubles. records_read (when given)
  // becomes count, or the records done when options.progress stopped the read.
  CdfStatus ReadColumns(const CdfVariable& variable, int64_t first, int64_t count, std::span<const ValueColumn> columns,
                        const ReadOptions& options = {}, int64_t* records_read = nullptr);
  // Reads the ValuesPerRecord() strings of one record of a character variable, or its first
  // `most` (trailing NULs removed; empty strings for a missing record).
  CdfStatus ReadStrings(const CdfVariable& variable, int64_t record, std::vector<std::string>& out,
                        size_t most = SIZE_MAX);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavlin::cdf
