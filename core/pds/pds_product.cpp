// PDS products: finding the label and the table file, reading fixed-length records and
// turning a column of the current record into a number or a text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/numfmt/numfmt.h"
#include "core/pds/pds_internal.h"
#include "core/pds/pds_label.h"
#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTextBufferSize = 1024;
constexpr size_t kDataBufferSize = 1 << 20;

// The label of a product: the name cut at the last '.' of its file name plus ".LBL", else
// the name plus ".lbl", else plus ".xml"; "" when none exists.
std::string FindLabel(const std::string& name) {
  const size_t base = name.find_last_of('/') + 1;  // 0 when there is no folder
  const size_t dot = name.find_last_of('.');
  const std::string cut = dot != std::string::npos && dot >= base ? name.substr(0, dot) : name;
  std::optional<fs::path> found = FindFileAnyCase(cut, ".LBL");
  if (!found) found = FindFileAnyCase(name, ".lbl");
  if (!found) found = FindFileAnyCase(name, ".xml");
  return found ? found->string() : std::string();
}

// A stream over the data file's descriptor (a copy of it, which closes with the stream).
std::FILE* StreamOf(const OpenedFile& opened) {
  const int copy = ::fcntl(opened.Descriptor(), F_DUPFD_CLOEXEC, 0);
  std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "rb");
  if (!stream && copy >= 0) ::close(copy);
  return stream;
}

bool OpenData(PdsLabel& label) {
  if (label.data_file) return true;
  if (label.data_failed || label.data_file_name.empty()) return false;
  const std::string path = pds_resolve_path(label, label.data_file_name);
  if (!label.data_opened && !pds_detail::OpenDataFile(label, path)) {
    label.data_failed = true;
    return false;
  }
  label.data_file = StreamOf(*label.data_opened);
  if (!label.data_file) {
    if (!label.quiet) std::perror(path.c_str());
    label.data_failed = true;
    return false;
  }
  std::setvbuf(label.data_file, nullptr, _IOFBF, kDataBufferSize);
  if (label.data_offset < 0 || fseeko(label.data_file, label.data_offset, SEEK_SET) != 0) {
    if (!label.quiet)
      std::fprintf(stderr, "%s: cannot seek to byte %lld\n", path.c_str(), static_cast<long long>(label.data_offset));
    label.data_failed = true;
    return false;
  }
  return true;
}

// The bytes of a column within the current record, `width` of them from its start byte
// (at least BYTES); empty with `fits` false when they do not lie within the record read.
std::string_view ColumnBytes(const PdsLabel& label, const PdsColumn& column, int64_t width, bool& fits) {
  const auto valid = static_cast<int64_t>(label.record_valid);
  const int64_t start = column.start_byte - 1;  // checked below: start_byte >= 1
  const int64_t length = std::max(width, column.bytes);
  fits = column.start_byte >= 1 && column.start_byte <= valid && length >= 0 && length <= valid - start;
  if (!fits) return {};
  return {reinterpret_cast<const char*>(label.record.data()) + start, static_cast<size_t>(length)};
}

// Width that a binary value of the column's type takes from its start byte.
int64_t BinaryWidth(const PdsColumn& column) {
  switch (column.data_type) {
    case PDS_INTEGER: return column.bytes >= 1 && column.bytes <= 8 ? column.bytes : 4;
    case PDS_DOUBLE:
    case PDS_KSRL_TIME: return 8;
    case PDS_FLOAT: return 4;
    default: return column.bytes;
  }
}

// An unsigned integer of 1 to 8 bytes, most significant byte first or last.
uint64_t UnsignedInteger(std::string_view bytes, bool little_endian) {
  uint64_t bits = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bits = bits << 8 | static_cast<unsigned char>(bytes[little_endian ? bytes.size() - 1 - i : i]);
  }
  return bits;
}

// Two's complement of the low `width` bytes.
int64_t SignExtended(uint64_t bits, size_t width) {
  const unsigned shift = 64 - 8 * static_cast<unsigned>(width);
  return shift == 0 ? static_cast<int64_t>(bits) : static_cast<int64_t>(bits << shift) >> shift;
}

// An IEEE 754 single or double (by the width) in either byte order.
double IeeeReal(std::string_view bytes, bool little_endian) {
  const uint64_t bits = UnsignedInteger(bytes, little_endian);
  if (bytes.size() == 4) return std::bit_cast<float>(static_cast<uint32_t>(bits));
  return std::bit_cast<double>(bits);
}

// A VAX floating value: 16-bit little-endian words, the most significant word first;
// F and D have an 8-bit exponent (bias 129 for a hidden-bit mantissa), G an 11-bit one
// (bias 1025). A zero exponent is zero, or the reserved operand (undefined) with the sign.
double VaxReal(std::string_view bytes, bool gFloating) {
  uint64_t bits = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    bits = bits << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i]);
  }
  const int total = static_cast<int>(bytes.size()) * 8;
  const int exponentBits = gFloating ? 11 : 8;
  const int fractionBits = total - 1 - exponentBits;
  const int bias = gFloating ? 1025 : 129;
  const bool negative = (bits >> (total - 1)) & 1;
  const auto exponent = static_cast<int>((bits >> fractionBits) & ((uint64_t{1} << exponentBits) - 1));
  if (exponent == 0) return negative ? kUndefinedValue : 0.0;
  const uint64_t fraction = bits & ((uint64_t{1} << fractionBits) - 1);
  const double magnitude = std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -fractionBits), exponent - bias);
  return negative ? -magnitude : magnitude;
}

double BinaryValue(const PdsColumn& column, std::string_view bytes) {
  switch (column.data_type) {
    case PDS_MSB_UNSIGNED:
    case PDS_LSB_UNSIGNED: return static_cast<double>(UnsignedInteger(bytes, column.data_type == PDS_LSB_UNSIGNED));
    case PDS_LSB_INTEGER: return static_cast<double>(SignExtended(UnsignedInteger(bytes, true), bytes.size()));
    case PDS_IEEE_REAL:
    case PDS_PC_REAL: return IeeeReal(bytes, column.data_type == PDS_PC_REAL);
    case PDS_VAX_REAL:
    case PDS_VAXG_REAL: return VaxReal(bytes, column.data_type == PDS_VAXG_REAL);
    case PDS_INTEGER: {
      const std::string_view integer = bytes.substr(0, static_cast<size_t>(BinaryWidth(column)));
      return static_cast<double>(SignExtended(UnsignedInteger(integer, false), integer.size()));
    }
    case PDS_DOUBLE:
    case PDS_KSRL_TIME: return LoadBigEndian<double>(bytes.data());
    case PDS_FLOAT: return LoadBigEndian<float>(bytes.data());
    case PDS_TIME: return text_to_time(bytes.substr(0, static_cast<size_t>(column.bytes)), PDS_STYLE);
    default: return parse_leading_double(bytes.substr(0, static_cast<size_t>(column.bytes)));
  }
}

double AsciiValue(const PdsLabel& label, const PdsColumn& column, std::string_view text) {
  switch (column.data_type) {
    case PDS_INTEGER: return parse_leading_int(text);
    case PDS_FLOAT: return static_cast<float>(parse_leading_double(text));
    case PDS_KSRL_TIME: return text_to_time(text, label.time_format);
    case PDS_TIME: return text_to_time(text, PDS_STYLE);
    default: return parse_leading_double(text);
  }
}

bool IsTextType(int data_type) {
  return data_type == PDS_CHARACTER || data_type == PDS_TIME || data_type == PDS_ASCII_INTEGER ||
         data_type == PDS_ASCII_REAL;
}

}  // namespace

namespace pds_detail {

int64_t RegularFileSize(const PdsLabel& label, const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (!label.quiet) std::perror(path.c_str());
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    if (!label.quiet) std::fprintf(stderr, "%s: not a regular file\n", path.c_str());
    return -1;
  }
  return static_cast<int64_t>(info.st_size);
}

bool OpenDataFile(PdsLabel& label, const std::string& path) {
  int failure = 0;
  label.data_opened = OpenedFile::Open(path, &failure);
  label.data_file_size = label.data_opened ? label.data_opened->Size() : -1;
  if (!label.data_opened && !label.quiet) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), OpenedFile::FailureText(failure).c_str());
  }
  return label.data_opened != nullptr;
}

void CheckDataFile(PdsLabel& label) {
  if (label.data_file_name.empty() || label.data_opened || label.data_failed) return;
  label.data_failed = !OpenDataFile(label, pds_resolve_path(label, label.data_file_name));
}

std::string FindFileIgnoringCase(std::string_view path) { return FindPathIgnoringCase(PathWithSlashes(path)); }

}  // namespace pds_detail

PdsLabel::PdsLabel() { text.reserve(kTextBufferSize); }

PdsLabel::~PdsLabel() {
  if (data_file) std::fclose(data_file);
}

std::string pds_resolve_path(const PdsLabel& label, std::string_view name) {
  const std::string path = PathWithSlashes(name);
  return FindPathIgnoringCase(path.starts_with('/') ? path : label.label_dir + path);
}

std::unique_ptr<PdsLabel> pds_product_open(std::string_view product_name, int access) {
  if ((access != PDS_ACCESS_READ && access != PDS_ACCESS_READ_ONLY) || product_name.empty()) return nullptr;
  const std::string name = PathWithSlashes(product_name);
  std::string label_path = FindLabel(name);
  if (label_path.empty()) return nullptr;
  auto label = std::make_unique<PdsLabel>();
  label->product_name = std::string(product_name);
  label->label_path = std::move(label_path);
  const size_t slash = name.find_last_of('/');
  label->label_dir = slash == std::string::npos ? "./" : name.substr(0, slash + 1);
  label->access = PDS_ACCESS_READ;
  label->hardware_model_id = "SUN SPARC STATION";
  label->product_id = label->product_name;
  select_machine_format(kHostMachineFormat);
  return label;
}

int pds_read_record(PdsLabel* label) {
  if (!label || label->record_bytes <= 0 || !OpenData(*label)) return 0;
  if (label->record.empty()) {
    // A record longer than what the file holds behind the offset is cut to it, so that a
    // wrong RECORD_BYTES never asks for more memory than the file has.
    int64_t capacity = label->record_bytes;
    if (label->data_file_size >= 0) {
      capacity = std::min(capacity, std::max<int64_t>(0, label->data_file_size - label->data_offset));
    }
    if (capacity == 0) return 0;
    label->record.assign(static_cast<size_t>(capacity), 0);
  }
  // One reader per label: the stream needs no locking.
  label->record_valid = fread_unlocked(label->record.data(), 1, label->record.size(), label->data_file);
  if (label->record_valid == 0) return 0;
  ++label->records_read;
  return 1;
}

double pds_get_value(PdsLabel* label, int column) {
  const PdsColumn* found = pds_find_column(label, column);
  if (!found) return 0.0;
  if (!found->problem.empty()) return kUndefinedValue;
  const bool binary = label->interchange_format == PDS_BINARY;
  bool fits = false;
  const std::string_view bytes = ColumnBytes(*label, *found, binary ? BinaryWidth(*found) : found->bytes, fits);
  if (!fits) return kUndefinedValue;
  return binary ? BinaryValue(*found, bytes) : AsciiValue(*label, *found, bytes);
}

const std::string& pds_get_text(PdsLabel* label, int column) {
  static const std::string kNoText;
  if (!label) return kNoText;
  label->text.clear();
  const PdsColumn* found = pds_find_column(label, column);
  if (!found) return label->text;
  if (IsTextType(found->data_type)) {
    bool fits = false;
    label->text.assign(ColumnBytes(*label, *found, found->bytes, fits));
    return label->text;
  }
  const double value = pds_get_value(label, column);
  if (value == kUndefinedValue) return label->text;
  switch (found->data_type) {
    case PDS_INTEGER: label->text = std::to_string(static_cast<int64_t>(value)); break;
    case PDS_KSRL_TIME: label->text = time_to_text(value, label->time_format); break;
    default: label->text = format_text("%f", value);
  }
  return label->text;
}

bool pds_is_declared_missing(const PdsColumn& column, double value) {
  const std::string& missing = column.missing_constant.text;
  if (missing != "UNK" && missing != kPdsUnknown && value == parse_leading_double(missing, kUndefinedValue)) {
    return true;
  }
  if (std::find(column.special_constants.begin(), column.special_constants.end(), value) !=
      column.special_constants.end()) {
    return true;
  }
  const int type = column.data_type;
  if (type == PDS_CHARACTER || type == PDS_TIME || type == PDS_KSRL_TIME) return false;
  const std::optional<double> minimum = pds_detail::WholeNumber(column.valid_minimum.text);
  const std::optional<double> maximum = pds_detail::WholeNumber(column.valid_maximum.text);
  return (minimum && value < *minimum) || (maximum && value > *maximum);
}

void pds_fill_invalid_values(PdsLabel* /*label*/, double /*fill*/) {}

int64_t pds_column_count(const PdsLabel* label) {
  if (!label) return 0;
  return std::clamp<int64_t>(label->columns, 0, static_cast<int64_t>(label->column_list.size()));
}

int64_t pds_row_count(const PdsLabel* label) {
  // Without a record length no record can be read, whatever ROWS says.
  if (!label || label->data_file_name.empty() || label->data_failed || label->record_bytes <= 0) return 0;
  if (label->data_offset < 0) return 0;  // no byte of the file is before its start
  const int64_t rows = std::max<int64_t>(label->rows, 0);
  if (label->data_file_size < 0) return rows;
  const int64_t available = std::max<int64_t>(0, label->data_file_size - std::max<int64_t>(label->data_offset, 0));
  return std::min(rows, available / label->record_bytes + (available % label->record_bytes != 0));
}

const PdsColumn* pds_find_column(const PdsLabel* label, int column) {
  if (!label || column < 1 || static_cast<size_t>(column) > label->column_list.size()) return nullptr;
  return &label->column_list[static_cast<size_t>(column) - 1];
}

int pds_column_type(const PdsLabel* label, int column) {
  const PdsColumn* found = pds_find_column(label, column);
  return found ? found->data_type : -1;
}

const std::string* pds_column_name(const PdsLabel* label, int column) {
  const PdsColumn* found = pds_find_column(label, column);
  return found ? &found->name : nullptr;
}

const std::string* pds_column_units(const PdsLabel* label, int column) {
  const PdsColumn* found = pds_find_column(label, column);
  return found ? &found->units : nullptr;
}

int pds_product_close(std::unique_ptr<PdsLabel> label) { return label ? 1 : 0; }

namespace pds_detail {

std::optional<double> WholeNumber(std::string_view text) {
  text = trimmed_view(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace pds_detail

}  // namespace tavlin
