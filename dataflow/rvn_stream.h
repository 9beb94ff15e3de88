#pragma once
// One end of a data-flow connection: a byte stream (pipe or file) that carries the blue
// print (the fittings the data has passed), a header of KEY=VALUE lines describing the
// columns of a record, length-prefixed binary records and a zero length as the end mark.
// The host feeds document data through it; the fitting programs speak the same protocol.
//
// Everything that comes off the wire is bounded before it is used: a text line, the
// number of lines, a column width and the record length are capped before anything is
// allocated, and a record whose length differs from what the header announced stops the
// read (the stream could not be followed past it).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class Prompter;

enum class RVNColumnType { kUnset = -1, kAlphanumeric = 0, kDouble = 1, kReal = 2, kInteger = 3, kTime = 4 };
enum RVNRunMode { kRunActive = 0, kRunPassive = 1, kRunEdit = 2 };

inline constexpr std::string_view kBluePrintEndLine = "----End of Blue Print----";
inline constexpr double kRVNMissingValue = 1e32;
inline constexpr int32_t kRVNMissingInteger = 2147483000;
inline constexpr std::string_view kRVNMissingText = "-flag-";

// Limits on what a stream accepts from its peer.
inline constexpr uint32_t kMaxStreamLineBytes = 1u << 16;
inline constexpr size_t kMaxStreamLines = 1u << 16;
inline constexpr size_t kMaxRecordBytes = 1u << 24;
inline constexpr size_t kMaxHeaderDepth = 8;

// The type named by a unique prefix of "ALPHANUMERIC", "DOUBLE", "REAL", "INTEGER" or
// "TIME", ignoring case; kUnset for none or several.
RVNColumnType RVNTypeFromName(std::string_view name);
std::string_view RVNTypeName(RVNColumnType type);
// Bytes a column takes in a record: 8 or 4 for the numbers; text of requested width w
// takes the next multiple of 4 strictly above w.
int RVNColumnWidth(RVNColumnType type, int requested_width);

struct RVNHeaderNode {
  std::string key;
  std::string value;
  bool in_input = true;
  bool in_output = true;
  std::string source;  // a COLUMN node's source column, never sent
  std::vector<std::unique_ptr<RVNHeaderNode>> children;
};

struct CRVNColumn {
  std::string name;
  std::string description;
  std::string units;
  RVNColumnType type = RVNColumnType::kUnset;
  int id = 0;
  int width = 0;
  int sort_order = 0;
  size_t start_byte = 0;
  bool in_input = true;
  bool in_output = true;
  RVNHeaderNode* node = nullptr;  // its COLUMN group
  std::string source;
};

class CRVNStream {
 public:
  // Messages ("Failed to open: ...") go to the prompter, when there is one.
  explicit CRVNStream(Prompter* prompter = nullptr);
  ~CRVNStream();  // ends the data of an open output
  CRVNStream(const CRVNStream&) = delete;
  CRVNStream& operator=(const CRVNStream&) = delete;

  // Splits a command line into items and takes the protocol keywords (_DATAIN, _DATAOUT,
  // _CLOSE, _MSGLOG, _FITTING_ID, _BP_LINE, _RUN_MODE); returns the number of other items,
  // which stay in arguments().
  int ParseArguments(std::string_view command_line);

  void AddBluePrintLine(std::string line) { blue_print_.push_back(std::move(line)); }
  bool WriteBluePrint();
  bool WriteBluePrint(const std::vector<std::string>& lines);
  // Appends a column group; the column count, or -1 for an unknown type.
  int AddColumn(std::string_view name, std::string_view description, std::string_view units, std::string_view type,
                int requested_width, int sort_order);
  bool WriteHeader();
  bool WriteHeader(const std::vector<std::string>& lines);

  bool SetValue(std::string_view name, double value);
  bool SetValue(size_t column, double value);
  bool SetText(std::string_view name, std::string_view text);
  bool SetText(size_t column, std::string_view text);
  bool SetMissing(size_t column);
  double GetValue(std::string_view name) const;
  double GetValue(size_t column) const;
  std::string GetText(std::string_view name) const;
  std::string GetText(size_t column) const;
  bool IsMissing(std::string_view name) const;
  bool IsMissing(size_t column) const;

  bool WriteRecord();
  // Sends the end mark and closes the output.
  bool EndData();

  bool ReadBluePrint();
  bool ReadHeader();
  enum class ReadResult { kRecord, kEnd, kFailed };
  ReadResult ReadRecord();
  // Reads and discards the rest of the input.
  void Drain();

  void SetSource(size_t column, std::string_view source_name);
  void SetInOutput(size_t column, bool in_output);
  std::string UniqueColumnName(std::string_view base) const;
  int FindColumn(std::string_view name) const;  // -1 when none

  // Sends what the output buffer holds; false when a write failed.
  bool Flush();

  int input_handle() const { return input_; }
  int output_handle() const { return output_; }
  void SetInputHandle(int fd) { input_ = fd; }
  void SetOutputHandle(int fd) { output_ = fd; }
  // Reads and writes also watch `fd` (a CancelSignal's) and fail as soon as it is raised,
  // so a peer that stops reading or writing cannot hold them for ever. A non-blocking
  // output is waited for, not failed, when its pipe is full.
  void SetCancelHandle(int fd) { cancel_ = fd; }
  int message_log() const { return message_log_; }
  int fitting_id() const { return fitting_id_; }
  int blue_print_line() const { return blue_print_line_; }
  int run_mode() const { return run_mode_; }
  void SetRunMode(int mode) { run_mode_ = mode; }
  const std::vector<std::string>& arguments() const { return arguments_; }
  const std::vector<std::string>& blue_print() const { return blue_print_; }
  const std::vector<std::string>& header_lines() const { return header_lines_; }
  // Every node flagged in-output as KEY=VALUE, depth first: what WriteHeader sends.
  std::vector<std::string> OutputHeaderLines() const;
  const std::vector<CRVNColumn>& columns() const { return columns_; }
  size_t total_record_length() const { return total_length_; }
  size_t input_record_length() const { return input_length_; }
  size_t output_record_length() const { return output_length_; }
  int64_t record_count() const { return record_count_; }
  // Why the last read or write failed ("" when none did).
  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string message);
  bool WriteBytes(const void* data, size_t size);
  bool WriteLine(std::string_view text);
  bool ReadBytes(void* data, size_t size);
  bool ReadU32(uint32_t& value);
  bool ReadLine(std::string& line);
  bool ParseHeaderLines();
  bool RebuildColumns();
  void ComputeRecordLengths();
  void AllocateRecord();
  void CopyFromSources();
  bool ColumnIsMissing(const CRVNColumn& column) const;
  bool InRecord(size_t column) const;
  void CloseInput();
  void CloseOutput();
  int OpenArgumentFile(const std::string& value, bool for_writing);

  Prompter* prompter_;
  bool AwaitReady(int fd, short events);

  int input_ = -1, output_ = -1, message_log_ = -1, cancel_ = -1;
  int fitting_id_ = 0, blue_print_line_ = 0, run_mode_ = kRunActive;
  bool owns_input_ = false, owns_output_ = false;
  std::vector<std::string> arguments_;
  std::vector<std::string> blue_print_;
  std::vector<std::string> header_lines_;
  std::vector<std::unique_ptr<RVNHeaderNode>> header_;
  std::vector<CRVNColumn> columns_;
  size_t total_length_ = 0, input_length_ = 0, output_length_ = 0;
  size_t column_group_count_ = 0;
  int64_t record_count_ = 0;
  std::vector<unsigned char> record_;
  std::vector<unsigned char> packed_;  // the in-output columns of a record, packed
  bool blue_print_read_ = false, header_read_ = false;
  bool blue_print_written_ = false, header_written_ = false;
  std::vector<char> out_buffer_;
  size_t out_used_ = 0;
  std::vector<char> in_buffer_;
  size_t in_begin_ = 0, in_end_ = 0;
  std::string error_;
};

}  // namespace tavlin
