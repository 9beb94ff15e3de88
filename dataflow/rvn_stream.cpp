/*
 * Reads and writes tables over file descriptors as blue-print lines, then header lines, then
 * binary records with a length in front of each. ParseArguments or the caller supplies the
 * descriptors; ReadHeader turns the header into a node tree and a column list, and WriteHeader
 * sends that tree on and fixes the layout of the record. ReadRecord, the value accessors and
 * WriteRecord all work on the one buffer record_, so a header must be read or written before
 * records move. Header nodes and columns describe the same things twice, and edits have to reach
 * both. EndData finishes the output, and the destructor calls it too.
 */
#include "dataflow/rvn_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/strutil/strutil.h"
#include "platform/process.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

// The order must match the values of RVNColumnType, because an index into this table is cast to
// that type and back.
constexpr std::array<const char*, 5> kTypeNames = {"ALPHANUMERIC", "DOUBLE", "REAL", "INTEGER", "TIME"};
// Keyword below lists the same entries in the same order; ParseArguments switches on the index
// found here.
constexpr std::array<const char*, 7> kKeywords = {"_DATAOUT",    "_DATAIN",  "_CLOSE",   "_MSGLOG",
                                                  "_FITTING_ID", "_BP_LINE", "_RUN_MODE"};
enum Keyword { kDataOut, kDataIn, kClose, kMsgLog, kFittingId, kBpLine, kRunMode };
constexpr std::array<const char*, 3> kRunModes = {"ACTIVE", "PASSIVE", "EDIT"};
constexpr size_t kIoBlock = 1 << 16;
constexpr size_t kDrainBlock = 1024;

template <typename Unsigned>
void StoreLittle(unsigned char* out, Unsigned value) {
  // The lowest byte goes first whatever the byte order of the host, so 258 in four bytes is stored
  // as 2, 1, 0, 0.
  for (size_t i = 0; i < sizeof(Unsigned); ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

template <typename Unsigned>
Unsigned LoadLittle(const unsigned char* in) {
  Unsigned value = 0;
  // The byte is widened before the shift; without the cast it would be shifted as an int, which is
  // too narrow for the upper bytes of a 64-bit value.
  for (size_t i = 0; i < sizeof(Unsigned); ++i) value |= static_cast<Unsigned>(in[i]) << (8 * i);
  return value;
}

// Truncates toward zero, so 2.9 becomes 2. NaN becomes the missing integer, and the clamp comes
// before the cast because converting an out-of-range double to int32_t is undefined. An input of
// 3e9 gives 2147483647, which ColumnIsMissing then counts as missing.
int32_t ToInteger(double value) {
  if (std::isnan(value)) return kRVNMissingInteger;
  value = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                     static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(value);
}

bool IsNumeric(RVNColumnType type) { return type != RVNColumnType::kAlphanumeric; }

// Looks at direct children only and returns the first match, or null if there is none. The group
// keeps ownership of the node.
const RVNHeaderNode* FindChild(const RVNHeaderNode& group, std::string_view key) {
  for (const auto& child : group.children) {
    if (child->key == key) return child.get();
  }
  return nullptr;
}

// Emits a node before its children, so a COLUMN line precedes its keys and END_COLUMN, stored as
// the last child, closes the group. A node that is not in the output takes its whole subtree with
// it.
void AppendNodeLines(const RVNHeaderNode& node, std::vector<std::string>& lines) {
  if (!node.in_output) return;
  lines.push_back(node.key + "=" + node.value);
  for (const auto& child : node.children) AppendNodeLines(*child, lines);
}

}  // namespace

RVNColumnType RVNTypeFromName(std::string_view name) {
  std::string upper(name);
  const int index = UpperCaseText(upper, kTypeNames);
  return index < 0 ? RVNColumnType::kUnset : static_cast<RVNColumnType>(index);
}

std::string_view RVNTypeName(RVNColumnType type) {
  const int index = static_cast<int>(type);
  return index < 0 ? std::string_view() : std::string_view(kTypeNames[static_cast<size_t>(index)]);
}

int RVNColumnWidth(RVNColumnType type, int requested_width) {
  switch (type) {
    case RVNColumnType::kAlphanumeric: {
      const int width = std::clamp(requested_width, 0, static_cast<int>(kMaxRecordBytes));
      // Rounds up to the next multiple of four, and a width that is already a multiple still
      // grows: 10 and 8 both give 12, and 0 gives 4. At least one byte is therefore left for the
      // closing NUL that SetText writes.
      return width + 4 - width % 4;
    }
    case RVNColumnType::kDouble:
    case RVNColumnType::kTime: return 8;
    case RVNColumnType::kReal:
    case RVNColumnType::kInteger: return 4;
    case RVNColumnType::kUnset: break;
  }
  return 0;
}

CRVNStream::CRVNStream(Prompter* prompter) : prompter_(prompter), out_buffer_(kIoBlock) {}

CRVNStream::~CRVNStream() {
  // Sends the end mark if the output is still open. After an explicit EndData this does nothing,
  // because the output handle is already -1.
  EndData();
  CloseInput();
}

// Returns false so that a caller can record the message and leave in one statement.
bool CRVNStream::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// ---------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------

int CRVNStream::OpenArgumentFile(const std::string& value, bool for_writing) {
  // A file opened for writing is created or emptied first. Close-on-exec keeps the descriptor from
  // leaking into programs this process starts.
  const int flags = for_writing ? (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC);
  const int fd = ::open(value.c_str(), flags, 0644);
  if (fd < 0) {
    const std::string message = "Failed to open: " + value;
    if (prompter_) prompter_->Error(message);
    error_ = message;
  }
  return fd;
}

// Consumes the known keywords and collects the other items in arguments_, returning how many of
// those this call found.
int CRVNStream::ParseArguments(std::string_view command_line) {
  CStringList items;
  SplitOutsideQuotes(command_line, items, ' ', 0);
  TrimAllItems(items);
  RemoveEmptyItems(items);
  int others = 0;
  POSITION position = NextListPosition(items);
  while (!position.AtEnd()) {
    const std::string& item = (*position.list)[position.index];
    std::string value;
    // Nothing else in the loop moves the position, so this call has to advance it; the item is
    // fetched beforehand for that reason.
    const int keyword = FindKeyIndex(kKeywords, position, value);
    // A value that starts with a digit or a minus sign is a descriptor number, and anything else
    // is a path. A file whose name begins with a digit therefore has to be given with a directory
    // part such as "./".
    const bool is_handle = !value.empty() && (value[0] == '-' || (value[0] >= '0' && value[0] <= '9'));
    switch (keyword) {
      case kDataOut:
      case kDataIn: {
        int& handle = keyword == kDataOut ? output_ : input_;
        bool& owned = keyword == kDataOut ? owns_output_ : owns_input_;
        handle = is_handle ? parse_leading_int(value) : OpenArgumentFile(value, keyword == kDataOut);
        // An inherited descriptor is owned just like a file opened here, so CloseInput or
        // CloseOutput will close it.
        owned = handle >= 0;
        break;
      }
      case kClose: {
        // Standard input, output and error are never closed on request.
        const int fd = parse_leading_int(value);
        if (fd > 2) ::close(fd);
        break;
      }
      case kMsgLog: message_log_ = parse_leading_int(value); break;
      case kFittingId: fitting_id_ = parse_leading_int(value); break;
      case kBpLine: blue_print_line_ = parse_leading_int(value); break;
      case kRunMode: {
        std::string mode = value;
        run_mode_ = UpperCaseText(mode, kRunModes);
        break;
      }
      default:
        arguments_.push_back(item);
        ++others;
        break;
    }
  }
  return others;
}

// ---------------------------------------------------------------------------------------
// Low-level reading and writing
// ---------------------------------------------------------------------------------------

bool CRVNStream::AwaitReady(int fd, short events) {
  // A negative cancel_ means there is nothing to watch for cancellation, so the wait is skipped
  // and the following read or write blocks by itself.
  if (cancel_ < 0 || WaitForDescriptor(fd, events, cancel_)) return true;
  return Fail("cancelled");
}

// Repeats until the whole buffer is out, since write may accept only part of it. On cancellation
// or error the unsent rest is dropped, so the output cannot be resumed from that point.
bool CRVNStream::Flush() {
  size_t sent = 0;
  while (sent < out_used_) {
    if (!AwaitReady(output_, POLLOUT)) {
      out_used_ = 0;
      return false;
    }
    const ssize_t n = ::write(output_, out_buffer_.data() + sent, out_used_ - sent);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      out_used_ = 0;
      return Fail(std::string("write failed: ") + std::strerror(errno));
    }
    sent += static_cast<size_t>(n);
  }
  out_used_ = 0;
  return true;
}

bool CRVNStream::WriteBytes(const void* data, size_t size) {
  // Without an output, writing succeeds and does nothing, so callers need no separate path for it.
  if (output_ < 0) return true;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // The buffer is sent only when it is full and more bytes are waiting. Writing 65540 bytes into
    // an empty buffer sends 65536 and leaves 4 behind, which is why WriteHeader and EndData flush
    // explicitly.
    if (out_used_ == out_buffer_.size() && !Flush()) return false;
    const size_t n = std::min(size, out_buffer_.size() - out_used_);
    std::memcpy(out_buffer_.data() + out_used_, bytes, n);
    out_used_ += n;
    bytes += n;
    size -= n;
  }
  return true;
}

bool CRVNStream::WriteLine(std::string_view text) {
  unsigned char length[4];
  // The length counts the closing NUL, so "END" goes out as the length 4 followed by four bytes.
  StoreLittle<uint32_t>(length, static_cast<uint32_t>(text.size() + 1));
  const char nul = 0;
  return WriteBytes(length, 4) && WriteBytes(text.data(), text.size()) && WriteBytes(&nul, 1);
}

// Delivers exactly the requested size or fails. A read may fetch more than was asked for; the
// surplus stays between in_begin_ and in_end_ for the next call.
bool CRVNStream::ReadBytes(void* data, size_t size) {
  if (input_ < 0) return Fail("no input");
  if (in_buffer_.empty()) in_buffer_.resize(kIoBlock);
  char* out = static_cast<char*>(data);
  while (size > 0) {
    if (in_begin_ == in_end_) {
      if (!AwaitReady(input_, POLLIN)) return false;
      const ssize_t n = ::read(input_, in_buffer_.data(), in_buffer_.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) return Fail(std::string("read failed: ") + std::strerror(errno));
      // The caller still needs bytes here, so end of file is an error. A regular end is announced
      // by a zero record length, not by the descriptor closing.
      if (n == 0) return Fail("the stream ended early");
      in_begin_ = 0;
      in_end_ = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, in_end_ - in_begin_);
    std::memcpy(out, in_buffer_.data() + in_begin_, n);
    in_begin_ += n;
    out += n;
    size -= n;
  }
  return true;
}

bool CRVNStream::ReadU32(uint32_t& value) {
  unsigned char bytes[4];
  if (!ReadBytes(bytes, 4)) return false;
  value = LoadLittle<uint32_t>(bytes);
  return true;
}

bool CRVNStream::ReadLine(std::string& line) {
  uint32_t length = 0;
  if (!ReadU32(length)) return false;
  // Checked before the resize, so that a corrupt length cannot trigger a huge allocation.
  if (length > kMaxStreamLineBytes) return Fail("a text line of " + std::to_string(length) + " bytes is too long");
  line.resize(length);
  if (!ReadBytes(line.data(), length)) return false;
  // Cuts the text at the first NUL. If there is none, find returns npos and the minimum keeps the
  // full length.
  line.resize(std::min<size_t>(line.find('\0'), length));
  return true;
}

// Closes the descriptor only if it is owned, but forgets it either way, together with bytes
// already buffered. Later reads fail with "no input".
void CRVNStream::CloseInput() {
  if (input_ >= 0 && owns_input_) ::close(input_);
  input_ = -1;
  owns_input_ = false;
  in_begin_ = in_end_ = 0;
}

void CRVNStream::CloseOutput() {
  if (output_ >= 0 && owns_output_) ::close(output_);
  output_ = -1;
  owns_output_ = false;
}

// ---------------------------------------------------------------------------------------
// Blue print and header
// ---------------------------------------------------------------------------------------

bool CRVNStream::WriteBluePrint(const std::vector<std::string>& lines) {
  // Set before sending, so the overload without arguments will not send a second blue print, even
  // after a failed attempt.
  blue_print_written_ = true;
  for (const std::string& line : lines) {
    if (!WriteLine(line)) return false;
  }
  return WriteLine(kBluePrintEndLine);
}

bool CRVNStream::WriteBluePrint() {
  if (blue_print_written_) return true;
  // blue_print_ holds the lines ReadBluePrint collected, so a blue print that was read is passed
  // on to the output.
  return WriteBluePrint(blue_print_);
}

// Appends a column behind the existing ones and returns the new column count, or -1 for an unknown
// type name. The other methods take a zero-based index, which is one less than this result. An
// ALPHANUMERIC column of requested width 8 followed by a DOUBLE starts at 0 with width 12, and the
// DOUBLE starts at 12, making 20 bytes in total.
int CRVNStream::AddColumn(std::string_view name, std::string_view description, std::string_view units,
                          std::string_view type_name, int requested_width, int sort_order) {
  const RVNColumnType type = RVNTypeFromName(type_name);
  if (type == RVNColumnType::kUnset) return -1;
  const int width = RVNColumnWidth(type, requested_width);
  auto group = std::make_unique<RVNHeaderNode>();
  group->key = "COLUMN";
  group->value = std::string(name);
  // The column is not part of incoming records, so it must not count toward the length ReadRecord
  // expects.
  group->in_input = false;
  const std::pair<const char*, std::string> keys[] = {{"TYPE", std::string(RVNTypeName(type))},
                                                      {"START_BYTE", std::to_string(total_length_)},
                                                      {"WIDTH", std::to_string(width)},
                                                      {"DESCRIPTION", std::string(description)},
                                                      {"UNITS", std::string(units)},
                                                      {"SORT_ORDER", std::to_string(sort_order)},
                                                      {"END_COLUMN", std::string(name)}};
  for (const auto& [key, value] : keys) {
    auto child = std::make_unique<RVNHeaderNode>();
    child->key = key;
    child->value = value;
    child->in_input = false;
    group->children.push_back(std::move(child));
  }
  CRVNColumn column;
  column.name = std::string(name);
  column.description = std::string(description);
  column.units = std::string(units);
  column.type = type;
  column.id = static_cast<int>(columns_.size());
  column.width = width;
  column.sort_order = sort_order;
  column.start_byte = total_length_;
  column.in_input = false;
  // The node lives on the heap, so this pointer stays valid when ownership moves into header_ and
  // when header_ grows.
  column.node = group.get();
  header_.push_back(std::move(group));
  columns_.push_back(std::move(column));
  total_length_ += static_cast<size_t>(width);
  return static_cast<int>(columns_.size());
}

std::vector<std::string> CRVNStream::OutputHeaderLines() const {
  std::vector<std::string> lines;
  for (const auto& node : header_) AppendNodeLines(*node, lines);
  return lines;
}

bool CRVNStream::WriteHeader(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!WriteLine(line)) return false;
  }
  // The flush lets the receiver see the complete header before the first record is produced.
  return WriteLine("END") && (output_ < 0 || Flush());
}

bool CRVNStream::WriteHeader() {
  bool sent = WriteBluePrint();
  if (sent) sent = WriteHeader(OutputHeaderLines());
  // Columns are rebuilt from the nodes, so only edits that also reached the node survive;
  // SetSource and SetInOutput write to both places for this reason.
  if (run_mode_ == kRunActive && !RebuildColumns()) return false;
  ComputeRecordLengths();
  // Clears the record, so values set before the header was written are lost. The layout is
  // prepared even if sending failed, and the accessors keep working.
  AllocateRecord();
  header_written_ = true;
  return sent;
}

bool CRVNStream::ReadBluePrint() {
  // Marks the attempt rather than its success; ReadHeader then skips this step if the caller has
  // already done it.
  blue_print_read_ = true;
  std::string line;
  while (ReadLine(line)) {
    if (line == kBluePrintEndLine) return true;
    if (blue_print_.size() >= kMaxStreamLines) return Fail("too many blue-print lines");
    blue_print_.push_back(line);
  }
  return false;
}

bool CRVNStream::ParseHeaderLines() {
  // A stack of the lists being filled, with the innermost open group last. The pointers into child
  // lists stay valid because every node is allocated separately.
  std::vector<std::vector<std::unique_ptr<RVNHeaderNode>>*> lists = {&header_};
  std::string line;
  while (ReadLine(line)) {
    std::string text = line;
    TrimText(text);
    if (header_lines_.size() >= kMaxStreamLines) return Fail("too many header lines");
    header_lines_.push_back(text);
    if (text == "END") return true;
    auto node = std::make_unique<RVNHeaderNode>();
    // Only the first equals sign separates key and value, so "UNITS=a=b" has the value "a=b". A
    // line without one becomes a key with an empty value.
    const size_t equals = text.find('=');
    node->key = text.substr(0, equals);
    node->value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    TrimText(node->key);
    TrimText(node->value);
    const std::string key = node->key;
    RVNHeaderNode* added = node.get();
    lists.back()->push_back(std::move(node));
    if (key == "COLUMN") {
      if (lists.size() > kMaxHeaderDepth) return Fail("column groups nested too deeply");
      lists.push_back(&added->children);
    } else if (key == "END_COLUMN" && lists.size() > 1) {
      lists.pop_back();
    }
  }
  return false;
}

bool CRVNStream::ReadHeader() {
  if (!blue_print_read_ && !ReadBluePrint()) return false;
  if (!ParseHeaderLines() || !RebuildColumns()) return false;
  ComputeRecordLengths();
  AllocateRecord();
  header_read_ = true;
  return true;
}

// Builds the list aside and replaces columns_ only at the end, so a bad header leaves the old
// columns in place. Only top-level COLUMN groups count; nested ones stay in the tree without
// becoming columns.
bool CRVNStream::RebuildColumns() {
  std::vector<CRVNColumn> columns;
  size_t start = 0;
  column_group_count_ = 0;
  for (const auto& node : header_) {
    if (node->key != "COLUMN") continue;
    ++column_group_count_;
    const RVNHeaderNode* width = FindChild(*node, "WIDTH");
    const RVNHeaderNode* type = FindChild(*node, "TYPE");
    if (!width || !type) return Fail("column " + node->value + " has no WIDTH or TYPE");
    CRVNColumn column;
    column.name = node->value;
    column.type = RVNTypeFromName(type->value);
    column.width = parse_leading_int(width->value);
    if (column.type == RVNColumnType::kUnset) return Fail("column " + node->value + " has an unknown type");
    // SetValue and GetValue access 4 or 8 bytes according to the type and do not consult the
    // width, so a numeric column must have exactly that width. Text needs at least one byte for
    // its NUL.
    const bool width_fits = IsNumeric(column.type)
                                ? column.width == RVNColumnWidth(column.type, 0)
                                : column.width > 0 && static_cast<size_t>(column.width) <= kMaxRecordBytes;
    if (!width_fits) return Fail("column " + node->value + " has a width its type cannot have");
    if (const RVNHeaderNode* units = FindChild(*node, "UNITS")) column.units = units->value;
    if (const RVNHeaderNode* description = FindChild(*node, "DESCRIPTION")) column.description = description->value;
    if (const RVNHeaderNode* sort = FindChild(*node, "SORT_ORDER")) column.sort_order = parse_leading_int(sort->value);
    // The id must equal the position in columns_, because ColumnIsMissing uses it as an index.
    column.id = static_cast<int>(columns.size());
    column.start_byte = start;
    column.in_input = node->in_input;
    column.in_output = node->in_output;
    column.node = node.get();
    column.source = node->source;
    start += static_cast<size_t>(column.width);
    if (start > kMaxRecordBytes) return Fail("the record is longer than " + std::to_string(kMaxRecordBytes) + " bytes");
    columns.push_back(std::move(column));
  }
  columns_ = std::move(columns);
  return true;
}

// Must run after any change to the columns or their flags, since WriteRecord and ReadRecord take
// the lengths on the wire from these sums.
void CRVNStream::ComputeRecordLengths() {
  total_length_ = input_length_ = output_length_ = 0;
  for (const CRVNColumn& column : columns_) {
    const size_t width = static_cast<size_t>(column.width);
    total_length_ += width;
    if (column.in_input) input_length_ += width;
    if (column.in_output) output_length_ += width;
  }
}

void CRVNStream::AllocateRecord() { record_.assign(total_length_, 0); }

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

bool CRVNStream::WriteRecord() {
  // A record with no output columns would have length zero, which a reader takes as the end of the
  // data.
  if (!header_written_ || output_length_ == 0) return false;
  if (run_mode_ != kRunActive) return true;
  ++record_count_;
  unsigned char length[4];
  StoreLittle<uint32_t>(length, static_cast<uint32_t>(output_length_));
  if (!WriteBytes(length, 4)) return false;
  // Equal lengths mean no column is left out, so the buffer can go out as it is. Otherwise the
  // chosen columns are packed: with widths 12, 8 and 4 and the middle one excluded, the length is
  // 16 and bytes 0 to 11 and 20 to 23 are sent.
  if (output_length_ == total_length_) return WriteBytes(record_.data(), record_.size());
  packed_.clear();
  for (const CRVNColumn& column : columns_) {
    if (!column.in_output) continue;
    const unsigned char* begin = record_.data() + column.start_byte;
    packed_.insert(packed_.end(), begin, begin + column.width);
  }
  return WriteBytes(packed_.data(), packed_.size());
}

// Sends a zero length as the end mark and closes the output even if sending failed. Calling it
// again returns true without writing.
bool CRVNStream::EndData() {
  if (output_ < 0) return true;
  const unsigned char end[4] = {0, 0, 0, 0};
  const bool sent = WriteBytes(end, 4) && Flush();
  CloseOutput();
  return sent;
}

CRVNStream::ReadResult CRVNStream::ReadRecord() {
  if (!header_read_) {
    Fail("no header was read");
    return ReadResult::kFailed;
  }
  uint32_t length = 0;
  if (!ReadU32(length)) return ReadResult::kFailed;
  if (length == 0) {
    // After the end mark the input is gone, so a further ReadRecord returns kFailed, not kEnd.
    CloseInput();
    return ReadResult::kEnd;
  }
  if (length != input_length_) {
    Fail("a record of " + std::to_string(length) + " bytes where the header announced " +
         std::to_string(input_length_));
    return ReadResult::kFailed;
  }
  // The bytes land at the front of the record, so input columns must precede added ones; call
  // AddColumn after ReadHeader, not before. Added columns keep their values from the previous row
  // unless they are set or copied again.
  if (!ReadBytes(record_.data(), length)) return ReadResult::kFailed;
  CopyFromSources();
  return ReadResult::kRecord;
}

// Discards input until end of file, an error or cancellation, so that a writer at the other end of
// a pipe is not left blocked on a full pipe. The descriptor stays open.
void CRVNStream::Drain() {
  in_begin_ = in_end_ = 0;
  if (input_ < 0) return;
  char block[kDrainBlock];
  for (;;) {
    if (!AwaitReady(input_, POLLIN)) return;
    const ssize_t n = ::read(input_, block, sizeof block);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
  }
}

void CRVNStream::CopyFromSources() {
  // Runs in column order, so a source that is itself a copy is up to date only if it stands
  // earlier; a later one still holds the previous row's value.
  for (size_t k = 0; k < columns_.size(); ++k) {
    const CRVNColumn& column = columns_[k];
    if (column.source.empty()) continue;
    const int from = FindColumn(column.source);
    if (from < 0) {
      SetMissing(k);
    } else if (IsNumeric(columns_[static_cast<size_t>(from)].type)) {
      const double value = GetValue(static_cast<size_t>(from));
      if (IsNumeric(column.type)) {
        SetValue(k, value);
      } else {
        // This format keeps six significant digits, so 1234567 becomes "1.23457e+06", whereas
        // SetValue on a text column would write "1234567.000000".
        SetText(k, format_text("%lg", value));
      }
    } else {
      SetText(k, GetText(static_cast<size_t>(from)));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------

// A column added after the record was made has no place in it until the header is written.
bool CRVNStream::InRecord(size_t column) const {
  return column < columns_.size() && columns_[column].width > 0 &&
         columns_[column].start_byte + static_cast<size_t>(columns_[column].width) <= record_.size();
}

// Exact, case-sensitive search; with duplicate names the first column wins.
int CRVNStream::FindColumn(std::string_view name) const {
  for (size_t k = 0; k < columns_.size(); ++k) {
    if (columns_[k].name == name) return static_cast<int>(k);
  }
  return -1;
}

bool CRVNStream::SetValue(size_t column, double value) {
  if (!InRecord(column)) return false;
  const CRVNColumn& c = columns_[column];
  unsigned char* at = record_.data() + c.start_byte;
  switch (c.type) {
    case RVNColumnType::kDouble:
    case RVNColumnType::kTime: StoreLittle(at, std::bit_cast<uint64_t>(value)); return true;
    case RVNColumnType::kReal: StoreLittle(at, std::bit_cast<uint32_t>(static_cast<float>(value))); return true;
    case RVNColumnType::kInteger: StoreLittle(at, static_cast<uint32_t>(ToInteger(value))); return true;
    // SetValue and SetText hand over to each other, but only when the column is of the other kind,
    // so the recursion ends after one step.
    case RVNColumnType::kAlphanumeric: return SetText(column, format_text("%lf", value));
    case RVNColumnType::kUnset: break;
  }
  return false;
}

bool CRVNStream::SetText(size_t column, std::string_view text) {
  if (!InRecord(column)) return false;
  const CRVNColumn& c = columns_[column];
  if (IsNumeric(c.type)) {
    const double value =
        c.type == RVNColumnType::kInteger ? static_cast<double>(parse_leading_int(text)) : parse_leading_double(text);
    return SetValue(column, value);
  }
  unsigned char* at = record_.data() + c.start_byte;
  // One byte is reserved for the NUL, so a column of width 12 holds at most 11 bytes and longer
  // text is cut. Bytes behind the NUL keep their old content, which GetText does not read.
  const size_t n = std::min(text.size(), static_cast<size_t>(c.width) - 1);
  std::memcpy(at, text.data(), n);
  at[n] = 0;
  return true;
}

bool CRVNStream::SetMissing(size_t column) {
  if (column >= columns_.size()) return false;
  switch (columns_[column].type) {
    case RVNColumnType::kAlphanumeric: return SetText(column, kRVNMissingText);
    case RVNColumnType::kInteger: return SetValue(column, kRVNMissingInteger);
    default: return SetValue(column, kRVNMissingValue);
  }
}

double CRVNStream::GetValue(size_t column) const {
  if (!InRecord(column)) return kRVNMissingValue;
  const CRVNColumn& c = columns_[column];
  const unsigned char* at = record_.data() + c.start_byte;
  switch (c.type) {
    case RVNColumnType::kDouble:
    case RVNColumnType::kTime: return std::bit_cast<double>(LoadLittle<uint64_t>(at));
    case RVNColumnType::kReal: return std::bit_cast<float>(LoadLittle<uint32_t>(at));
    // The signed cast restores negative numbers: four bytes of 255 read back as -1. A double holds
    // every 32-bit integer exactly, so nothing is lost on the way.
    case RVNColumnType::kInteger: return static_cast<int32_t>(LoadLittle<uint32_t>(at));
    case RVNColumnType::kAlphanumeric: return parse_leading_double(GetText(column));
    case RVNColumnType::kUnset: break;
  }
  return kRVNMissingValue;
}

std::string CRVNStream::GetText(size_t column) const {
  if (!InRecord(column)) return std::string(kRVNMissingText);
  const CRVNColumn& c = columns_[column];
  switch (c.type) {
    case RVNColumnType::kDouble:
    case RVNColumnType::kTime: return format_text("%lf", GetValue(column));
    case RVNColumnType::kReal: return format_text("%f", GetValue(column));
    case RVNColumnType::kInteger: return format_text("%d", static_cast<int>(GetValue(column)));
    default: break;
  }
  const char* at = reinterpret_cast<const char*>(record_.data() + c.start_byte);
  // The search for the NUL is bounded by the width, because text that arrived from the input may
  // fill the column without one.
  return std::string(at, strnlen(at, static_cast<size_t>(c.width)));
}

bool CRVNStream::ColumnIsMissing(const CRVNColumn& c) const {
  const size_t column = static_cast<size_t>(c.id);
  switch (c.type) {
    case RVNColumnType::kAlphanumeric: return GetText(column) == kRVNMissingText;
    // A range rather than a single value counts as missing, starting at 2147483000 for whole
    // numbers.
    case RVNColumnType::kInteger: return GetValue(column) > 2147482999.0;
    default: return GetValue(column) >= kRVNMissingValue;
  }
}

// A column without a place in the record counts as missing, and that test has to come first
// because columns_ is indexed after it.
bool CRVNStream::IsMissing(size_t column) const { return !InRecord(column) || ColumnIsMissing(columns_[column]); }

// The overloads by name search the columns on every call. For an unknown name the setters return
// false, the getters return the missing value or text, and IsMissing returns true.
bool CRVNStream::SetValue(std::string_view name, double value) {
  const int column = FindColumn(name);
  return column >= 0 && SetValue(static_cast<size_t>(column), value);
}
bool CRVNStream::SetText(std::string_view name, std::string_view text) {
  const int column = FindColumn(name);
  return column >= 0 && SetText(static_cast<size_t>(column), text);
}
double CRVNStream::GetValue(std::string_view name) const {
  const int column = FindColumn(name);
  return column < 0 ? kRVNMissingValue : GetValue(static_cast<size_t>(column));
}
std::string CRVNStream::GetText(std::string_view name) const {
  const int column = FindColumn(name);
  return column < 0 ? std::string(kRVNMissingText) : GetText(static_cast<size_t>(column));
}
bool CRVNStream::IsMissing(std::string_view name) const {
  const int column = FindColumn(name);
  return column < 0 || IsMissing(static_cast<size_t>(column));
}

// ---------------------------------------------------------------------------------------
// Column edits
// ---------------------------------------------------------------------------------------

void CRVNStream::SetSource(size_t column, std::string_view source_name) {
  if (column >= columns_.size()) return;
  columns_[column].source = std::string(source_name);
  // Takes effect with the next ReadRecord; an empty name turns the copying off.
  if (columns_[column].node) columns_[column].node->source = std::string(source_name);
}

void CRVNStream::SetInOutput(size_t column, bool in_output) {
  if (column >= columns_.size()) return;
  columns_[column].in_output = in_output;
  if (RVNHeaderNode* group = columns_[column].node) {
    group->in_output = in_output;
    // The children carry their own flags, and AppendNodeLines checks them, so switching a column
    // back on has to reach them as well.
    for (auto& child : group->children) child->in_output = in_output;
  }
  // The output length changes at once, so call this before WriteHeader; afterwards the records
  // would no longer match the header already sent.
  ComputeRecordLengths();
}

// Tries the base name, then numbers from 1 to 99: if "AU" and "AU1" exist, the result is "AU2".
// When all are taken the base name comes back, so the result is not guaranteed to be new.
std::string CRVNStream::UniqueColumnName(std::string_view base) const {
  if (FindColumn(base) < 0) return std::string(base);
  for (int n = 1; n <= 99; ++n) {
    std::string name = std::string(base) + std::to_string(n);
    if (FindColumn(name) < 0) return name;
  }
  return std::string(base);
}

}  // namespace tavlin
