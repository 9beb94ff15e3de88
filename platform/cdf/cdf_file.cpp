#include "platform/cdf/cdf_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/cdf/cdf_codec.h"
#include "platform/cdf/cdf_index.h"
#include "platform/cdf/cdf_records.h"
#include "platform/cdf/cdf_source.h"
#include "platform/cdf/cdf_values.h"
#include "platform/worker_rounds.h"

namespace tavlin::cdf {
namespace {

constexpr uint32_t kMagicV3 = 0xCDF30001;
constexpr uint32_t kMagicV26 = 0xCDF26002;
constexpr uint32_t kMagicOld = 0x0000FFFF;
constexpr uint32_t kMagicCompressed = 0xCCCC0001;
constexpr int64_t kMaxRecordBytes = int64_t{1} << 31;
constexpr int64_t kMinRecordLimit = int64_t{16} << 20;
constexpr size_t kChunkBytes = size_t{256} << 10;  // plain records are read in pieces of this size
constexpr size_t kPiecesPerThread = 8;             // a thread is worth starting for this many pieces
constexpr size_t kPiecesPerBatch = 64;             // pieces read between two progress reports, at first
constexpr auto kQuickBatch = std::chrono::milliseconds(20);

ByteOrder OrderOfEncoding(int32_t encoding) {
  switch (encoding) {
    case 1:
    case 2:
    case 5:
    case 7:
    case 9:
    case 11:
    case 12:
    case 18: return ByteOrder::kBig;
    case 4:
    case 6:
    case 13:
    case 16:
    case 17:
    case 19: return ByteOrder::kLittle;
    default: throw CdfError("unsupported encoding " + std::to_string(encoding) + " (VAX floating point or unknown)");
  }
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, T value) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The pad value the format gives a variable that names none, in host byte order.
std::vector<uint8_t> DefaultPad(int32_t type, int32_t num_elems) {
  std::vector<uint8_t> bytes;
  switch (type) {
    case kInt1:
    case kByte: Append<int8_t>(bytes, -127); break;
    case kInt2: Append<int16_t>(bytes, -32767); break;
    case kInt4: Append<int32_t>(bytes, -2147483647); break;
    case kInt8:
    case kTimeTt2000: Append<int64_t>(bytes, std::numeric_limits<int64_t>::min() + 1); break;
    case kUint1: Append<uint8_t>(bytes, 254); break;
    case kUint2: Append<uint16_t>(bytes, 65534); break;
    case kUint4: Append<uint32_t>(bytes, 4294967294u); break;
    case kReal4:
    case kFloat: Append<float>(bytes, -1e30f); break;
    case kReal8:
    case kDouble: Append<double>(bytes, -1e30); break;
    case kEpoch: Append<double>(bytes, 0.0); break;
    case kEpoch16: Append<double>(bytes, 0.0), Append<double>(bytes, 0.0); break;
    default: bytes.assign(static_cast<size_t>(num_elems), uint8_t{' '}); break;
  }
  return bytes;
}

int64_t Product(const std::vector<int64_t>& sizes, const std::vector<bool>* only_varying) {
  int64_t product = 1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (!only_varying || (*only_varying)[i]) product *= sizes[i];
  }
  return product;
}

std::string Quoted(const CdfVariable& variable) { return "'" + variable.name + "'"; }

}  // namespace

int64_t CdfVariable::ValuesPerRecord() const { return Product(dims, nullptr); }

std::string CdfEntry::Text() const {
  if (!IsCharType(data_type)) return {};
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

std::vector<double> CdfEntry::Doubles() const {
  if (IsCharType(data_type) || TypeSize(data_type) == 0) return {};
  const size_t count = bytes.size() / static_cast<size_t>(TypeSize(data_type));
  std::vector<double> values(count);
  Tt2000Converter tt2000;
  const ByteOrder host = std::endian::native == std::endian::big ? ByteOrder::kBig : ByteOrder::kLittle;
  ConvertToDoubles(data_type, host, bytes.data(), count, values.data(), tt2000);
  return values;
}

// What the reader keeps of a variable beside its public description.
struct StoredVariable {
  int64_t vxr_head = 0;
  int64_t value_bytes = 0;    // one stored value: a number, or a string of num_elems characters
  int64_t stored_values = 0;  // values a stored record holds (varying dimensions only)
  int64_t record_bytes = 0;
  Compression compression = kNoCompression;
  bool indexed = false;
  // Why the index could not be built: a damaged index is walked once, up to its first bad
  // entry, and every later use gives the same error without touching the file again.
  std::optional<std::string> index_error;
  std::vector<Segment> segments;
  bool identity_order = true;  // stored values already in row-major order, one per value
  // Else the sizes of the record's dimensions and the step of each in the stored record (0
  // for one that does not vary): a value's stored place is computed, not looked up in a
  // table of every value, which a record of millions declared values would make huge.
  std::vector<int64_t> dims, strides;

  // The stored value that row-major value `value` of a record reads.
  size_t StoredPosition(size_t value) const {
    if (identity_order) return value;
    size_t position = 0;
    for (size_t d = dims.size(); d-- > 0;) {  // the last index runs fastest
      const auto size = static_cast<size_t>(dims[d]);
      position += (value % size) * static_cast<size_t>(strides[d]);
      value /= size;
    }
    return position;
  }
  size_t StoredOffset(size_t value) const { return StoredPosition(value) * static_cast<size_t>(value_bytes); }
};

// Records [record, record + count) of one segment, or missing from the file (nullptr).
struct RecordRun {
  int64_t record = 0, count = 0;
  const Segment* segment = nullptr;

  int64_t End() const { return record + count; }
};

int64_t RecordsPerChunk(const StoredVariable& stored_variable) {
  return std::max<int64_t>(1, static_cast<int64_t>(kChunkBytes) / stored_variable.record_bytes);
}

// Buffers of one thread: the stored bytes of a piece, or the inflated block whose data
// starts at `block` (-1: none), and a compressed block as read from the file.
struct Scratch {
  UnclearedBytes bytes;
  std::vector<uint8_t> compressed;
  int64_t block = -1;
};

// Where the values of a read go: the value at byte `stored` of each stored record r goes
// to values[(r - first) * stride] of its column. Only the values taken have a column, so a
// read costs what it takes, however many values a record declares. Stored values equal to
// fill read as kUndefined.
struct Output {
  struct Column {
    size_t stored = 0;
    double* values = nullptr;
  };
  std::vector<Column> columns;
  size_t stride = 1;
  int64_t first = 0;
  std::optional<double> fill;
  bool interleaved = false;  // records one after the other, all their values in row-major order

  double* At(const Column& column, int64_t record) const {
    return column.values + static_cast<size_t>(record - first) * stride;
  }
  // Gives each column's value of each record in [begin, end) the value record[column].
  void SetRecords(int64_t begin, int64_t end, std::span<const double> record) const {
    for (size_t c = 0; c < columns.size(); ++c) {
      for (int64_t r = begin; r < end; ++r) *At(columns[c], r) = record[c];
    }
  }
  // The same columns for record `record` alone, its values going to values (one each).
  Output OneRecord(int64_t record, std::vector<double>& values) const {
    Output one;
    values.assign(columns.size(), kUndefined);
    for (size_t c = 0; c < columns.size(); ++c) one.columns.push_back({columns[c].stored, &values[c]});
    one.first = record;
    one.fill = fill;
    return one;
  }
};

// Records from first on, one after the other with all their values, at out.
Output Interleaved(const StoredVariable& stored_variable, double* out, size_t values, int64_t first,
                   std::optional<double> fill) {
  Output output;
  for (size_t v = 0; v < values; ++v) output.columns.push_back({stored_variable.StoredOffset(v), out + v});
  output.stride = values;
  output.first = first;
  output.fill = fill;
  output.interleaved = true;
  return output;
}

// Threads worth starting for count pieces of work: none below kPiecesPerThread each.
size_t ThreadCount(size_t count) { return std::min<size_t>(UsableProcessors(), count / kPiecesPerThread); }

// Runs the pieces of a read in batches on a fixed set of threads, the caller's among them,
// each with its own buffers (the caller's keep their inflated block between reads) and
// TT2000 converter. Between batches only the caller runs.
class BatchRunner {
 public:
  using Work = std::function<void(size_t index, Scratch&, Tt2000Converter&)>;

  BatchRunner(size_t threads, Work work, Scratch& caller_scratch)
      : work_(std::move(work)),
        caller_scratch_(caller_scratch),
        scratch_(std::max<size_t>(threads, 1)),
        tt2000_(std::max<size_t>(threads, 1)),
        rounds_(threads, [this](size_t worker) { Drain(worker); }) {}

  // Runs work for the indices [begin, end) and returns when all are done; the first error
  // stops the others and is thrown here.
  void Run(size_t begin, size_t end) {
    next_ = begin;
    end_ = end;
    rounds_.Run();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Drain(size_t worker) {
    Scratch& scratch = worker == 0 ? caller_scratch_ : scratch_[worker];
    try {
      for (size_t index; !failed_ && (index = next_.fetch_add(1)) < end_;) work_(index, scratch, tt2000_[worker]);
    } catch (...) {
      const std::lock_guard lock(error_mutex_);
      if (!error_) error_ = std::current_exception();
      failed_ = true;
    }
  }

  Work work_;
  Scratch& caller_scratch_;
  std::vector<Scratch> scratch_;  // of the other workers
  std::vector<Tt2000Converter> tt2000_;
  std::atomic<size_t> next_{0};
  size_t end_ = 0;
  std::atomic<bool> failed_{false};
  std::mutex error_mutex_;
  std::exception_ptr error_;
  WorkerRounds rounds_;  // last: its threads stop before the rest goes
};

// Converts count stored records at bytes, the first of them `record`, into output.
void ConvertRecords(const CdfVariable& variable, const StoredVariable& stored_variable, ByteOrder order,
                    const uint8_t* bytes, int64_t record, int64_t count, const Output& output,
                    Tt2000Converter& tt2000) {
  const auto records = static_cast<size_t>(count);
  if (output.interleaved && stored_variable.identity_order) {
    const auto values = static_cast<size_t>(variable.ValuesPerRecord());
    ConvertToDoubles(variable.data_type, order, bytes, records * values, output.At(output.columns.front(), record),
                     tt2000, output.fill);
    return;
  }
  for (const Output::Column& column : output.columns) {
    ConvertToDoubles(variable.data_type, order, bytes + column.stored, records,
                     static_cast<size_t>(stored_variable.record_bytes), output.At(column, record), output.stride,
                     tt2000, output.fill);
  }
}

struct CdfFile::Impl {
  std::unique_ptr<ByteSource> source;
  Layout layout;
  CdfInfo info;
  std::vector<CdfVariable> variables[2];
  std::vector<StoredVariable> stored[2];
  std::vector<CdfAttribute> attributes;
  // The calling thread's buffers; they keep the last block inflated, so that a variable
  // read in pieces inflates each block once.
  Scratch cache;

  void Load(std::unique_ptr<ByteSource> bytes, const KeepGoing& keep_going);
  void LoadWholeFileCompressed(const KeepGoing& keep_going);
  void LoadVariables(const Gdr& gdr, VariableKind kind);
  void LoadAttributes(const Gdr& gdr);
  void LoadEntries(int64_t head, std::map<int32_t, CdfEntry>& entries, std::set<int64_t>& visited);
  StoredVariable Describe(CdfVariable& variable, const Vdr& vdr);
  void CheckShape(const CdfVariable& variable, int64_t value_bytes) const;
  StoredVariable& Stored(const CdfVariable& variable);
  void PlaceValues(const CdfVariable& variable, StoredVariable& stored) const;
  void Index(StoredVariable& stored) const;
  // The variable's description with its index built: a read checks the index before it
  // takes anything, so that a variable whose index is damaged costs nothing more.
  const StoredVariable& IndexedVariable(const CdfVariable& variable) {
    StoredVariable& stored_variable = Stored(variable);
    Index(stored_variable);
    return stored_variable;
  }
  void ReadPlain(const StoredVariable& stored, const RecordRun& piece, Scratch& scratch) const;
  void Inflate(const StoredVariable& stored, const Segment& segment, Scratch& scratch) const;
  const uint8_t* PieceBytes(const StoredVariable& stored, const RecordRun& piece, Scratch& scratch) const;

  std::vector<RecordRun> PlanRecords(const CdfVariable& variable, int64_t first, int64_t count);
  std::vector<RecordRun> Pieces(const CdfVariable& variable, int64_t first, int64_t count);
  int64_t Read(const CdfVariable& variable, int64_t first, int64_t count, const Output& output,
               const ReadProgress* progress);
  int64_t ReadStored(const CdfVariable& variable, int64_t first, int64_t count, const Output& output,
                     const ReadProgress* progress);
  void FillGap(const CdfVariable& variable, const RecordRun& gap, const Output& output);
};

void CdfFile::Impl::Load(std::unique_ptr<ByteSource> bytes, const KeepGoing& keep_going) {
  source = std::move(bytes);
  uint8_t magic[8];
  if (source->Size() < 8) throw CdfError("not a CDF file (too short)");
  source->Read(0, 8, magic);
  const auto magic1 = static_cast<uint32_t>(BigEndian(magic, 4));
  const auto magic2 = static_cast<uint32_t>(BigEndian(magic + 4, 4));
  if (magic1 == kMagicV3) {
    layout = Layout{8, 256};
  } else if (magic1 == kMagicV26) {
    layout = Layout{4, 64};
  } else if (magic1 == kMagicOld) {
    throw CdfError("CDF versions before 2.6 are not supported");
  } else {
    throw CdfError("not a CDF file");
  }
  if (magic2 == kMagicCompressed) {
    LoadWholeFileCompressed(keep_going);
  } else if (magic2 != kMagicOld) {
    throw CdfError("not a CDF file (unknown second magic number)");
  }
  const Cdr cdr = ReadCdr(*source, layout, 8);
  info.version = cdr.version;
  info.release = cdr.release;
  info.increment = cdr.increment;
  info.encoding = cdr.encoding;
  info.byte_order = OrderOfEncoding(cdr.encoding);
  info.row_major = cdr.RowMajor();
  const Gdr gdr = ReadGdr(*source, layout, cdr.gdr_offset);
  info.r_dim_sizes.assign(gdr.r_dim_sizes.begin(), gdr.r_dim_sizes.end());
  info.r_max_record = gdr.r_max_rec;
  LoadVariables(gdr, VariableKind::kR);
  LoadVariables(gdr, VariableKind::kZ);
  for (const CdfVariable& variable : variables[1]) info.z_max_record = std::max(info.z_max_record, variable.max_record);
  LoadAttributes(gdr);
}

void CdfFile::Impl::LoadWholeFileCompressed(const KeepGoing& keep_going) {
  const Ccr ccr = ReadCcr(*source, layout, 8);
  info.file_compression = static_cast<Compression>(ReadCpr(*source, layout, ccr.cpr_offset).method);
  const std::vector<uint8_t> compressed = source->ReadVector(ccr.data_offset, static_cast<size_t>(ccr.data_size));
  // The block holds the file after its magic numbers; they go first, marked uncompressed,
  // and the block is inflated behind them, straight into the one image of the file.
  UnclearedBytes image(8);
  source->Read(0, 4, image.data());
  for (int i = 4; i < 8; ++i) image[static_cast<size_t>(i)] = i < 6 ? 0x00 : 0xFF;
  Decompress(info.file_compression, compressed, static_cast<size_t>(ccr.uncompressed_size), image, image.size(),
             keep_going);
  source = MemorySource(std::move(image));
}

void CdfFile::Impl::LoadVariables(const Gdr& gdr, VariableKind kind) {
  const int index = kind == VariableKind::kZ ? 1 : 0;
  std::set<int64_t> visited;
  for (int64_t offset = index ? gdr.zvdr_head : gdr.rvdr_head; offset != 0;) {
    if (!visited.insert(offset).second) throw CdfError("loop in the variable list at offset " + std::to_string(offset));
    const Vdr vdr = ReadVdr(*source, layout, offset, static_cast<int32_t>(gdr.r_dim_sizes.size()));
    CdfVariable variable;
    variable.kind = kind;
    if (kind == VariableKind::kZ) {
      variable.dims.assign(vdr.dim_sizes.begin(), vdr.dim_sizes.end());
    } else {
      variable.dims = info.r_dim_sizes;
    }
    StoredVariable stored_variable = Describe(variable, vdr);
    variables[index].push_back(std::move(variable));
    stored[index].push_back(std::move(stored_variable));
    offset = vdr.next;
  }
}

StoredVariable CdfFile::Impl::Describe(CdfVariable& variable, const Vdr& vdr) {
  variable.name = vdr.name;
  variable.number = vdr.number;
  variable.data_type = vdr.data_type;
  variable.num_elems = vdr.num_elems;
  variable.record_varies = vdr.RecordVaries();
  variable.max_record = std::max(vdr.max_rec, -1);
  variable.sparse_records = vdr.sparse_records;
  // A method we cannot decode is reported when the variable is read; the rest of the
  // file stays readable.
  variable.compression =
      vdr.Compressed() ? static_cast<Compression>(ReadCpr(*source, layout, vdr.cpr_offset).method) : kNoCompression;
  for (int32_t vary : vdr.dim_varys) variable.dim_varys.push_back(vary != 0);
  StoredVariable result;
  result.vxr_head = vdr.vxr_head;
  result.compression = variable.compression;
  result.value_bytes = int64_t{TypeSize(variable.data_type)} * variable.num_elems;
  CheckShape(variable, result.value_bytes);
  result.stored_values = Product(variable.dims, &variable.dim_varys);
  result.record_bytes = result.stored_values * result.value_bytes;
  PlaceValues(variable, result);
  variable.has_pad = vdr.HasPad();
  variable.pad = variable.has_pad ? vdr.pad : DefaultPad(vdr.data_type, vdr.num_elems);
  if (variable.has_pad) ToHostOrder(variable.data_type, info.byte_order, variable.pad.data(), 1);
  return result;
}

// A record larger than the file can only come from dimensions that do not vary; past a
// sane size that is a damaged file, not data. Checked one factor at a time so that the
// product cannot overflow.
void CdfFile::Impl::CheckShape(const CdfVariable& variable, int64_t value_bytes) const {
  if (!IsCharType(variable.data_type) && variable.num_elems != 1) {
    throw CdfError("numeric variable " + Quoted(variable) + " has " + std::to_string(variable.num_elems) +
                   " elements per value");
  }
  const int64_t max_record_bytes = std::min(kMaxRecordBytes, std::max(source->Size(), kMinRecordLimit));
  int64_t record_bytes = value_bytes;
  for (int64_t size : variable.dims) {
    if (size < 1) throw CdfError("variable " + Quoted(variable) + " has a dimension of size " + std::to_string(size));
    record_bytes *= size;
    if (record_bytes > max_record_bytes) break;
  }
  if (record_bytes > max_record_bytes) throw CdfError("variable " + Quoted(variable) + " has records of absurd size");
}

void CdfFile::Impl::LoadAttributes(const Gdr& gdr) {
  std::set<int64_t> visited;
  for (int64_t offset = gdr.adr_head; offset != 0;) {
    if (!visited.insert(offset).second)
      throw CdfError("loop in the attribute list at offset " + std::to_string(offset));
    const Adr adr = ReadAdr(*source, layout, offset);
    CdfAttribute attribute;
    attribute.name = adr.name;
    attribute.number = adr.number;
    attribute.global = adr.scope == 1 || adr.scope == 3;
    LoadEntries(adr.agr_edr_head, attribute.entries, visited);
    LoadEntries(adr.az_edr_head, attribute.z_entries, visited);
    attributes.push_back(std::move(attribute));
    offset = adr.next;
  }
}

void CdfFile::Impl::LoadEntries(int64_t head, std::map<int32_t, CdfEntry>& entries, std::set<int64_t>& visited) {
  for (int64_t offset = head; offset != 0;) {
    if (!visited.insert(offset).second)
      throw CdfError("loop in an attribute entry list at offset " + std::to_string(offset));
    Aedr aedr = ReadAedr(*source, layout, offset);
    CdfEntry entry{aedr.data_type, aedr.num_elems, std::move(aedr.value)};
    ToHostOrder(entry.data_type, info.byte_order, entry.bytes.data(), static_cast<size_t>(aedr.num_elems));
    entries.emplace(aedr.number, std::move(entry));
    offset = aedr.next;
  }
}

StoredVariable& CdfFile::Impl::Stored(const CdfVariable& variable) {
  const int index = variable.kind == VariableKind::kZ ? 1 : 0;
  const std::vector<CdfVariable>& list = variables[index];
  if (list.empty() || &variable < list.data() || &variable >= list.data() + list.size()) {
    throw CdfError("variable " + Quoted(variable) + " does not belong to this file");
  }
  return stored[index][static_cast<size_t>(&variable - list.data())];
}

// Where each value of a record is stored: in row-major order one after the other, or, for
// arrays stored column-major or with dimensions that do not vary, at the steps of its
// indices.
void CdfFile::Impl::PlaceValues(const CdfVariable& variable, StoredVariable& stored_variable) const {
  const std::vector<int64_t>& dims = variable.dims;
  const bool all_vary = std::all_of(variable.dim_varys.begin(), variable.dim_varys.end(), [](bool v) { return v; });
  stored_variable.identity_order = all_vary && (info.row_major || dims.size() <= 1);
  if (stored_variable.identity_order) return;
  stored_variable.dims = dims;
  stored_variable.strides.assign(dims.size(), 0);
  int64_t stride = 1;
  for (size_t step = 0; step < dims.size(); ++step) {
    const size_t d = info.row_major ? dims.size() - 1 - step : step;
    if (!variable.dim_varys[d]) continue;
    stored_variable.strides[d] = stride;
    stride *= dims[d];
  }
}

// Builds the segment list; a damaged index gives the same error at every later call.
void CdfFile::Impl::Index(StoredVariable& stored_variable) const {
  if (stored_variable.indexed) return;
  if (stored_variable.index_error) throw CdfError(*stored_variable.index_error);
  try {
    stored_variable.segments = BuildSegments(*source, layout, stored_variable.vxr_head, stored_variable.record_bytes,
                                             stored_variable.compression);
  } catch (const CdfError& error) {
    stored_variable.index_error = error.what();
    throw;
  }
  stored_variable.indexed = true;
}

// Reads the plain records of piece into scratch.bytes.
void CdfFile::Impl::ReadPlain(const StoredVariable& stored_variable, const RecordRun& piece, Scratch& scratch) const {
  scratch.block = -1;
  scratch.bytes.resize(static_cast<size_t>(piece.count * stored_variable.record_bytes));
  const Segment& segment = *piece.segment;
  source->Read(segment.data_offset + (piece.record - segment.first) * stored_variable.record_bytes,
               scratch.bytes.size(), scratch.bytes.data());
}

// Inflates the whole compressed block of segment into scratch.bytes.
void CdfFile::Impl::Inflate(const StoredVariable& stored_variable, const Segment& segment, Scratch& scratch) const {
  scratch.block = -1;
  scratch.compressed.resize(static_cast<size_t>(segment.data_size));
  source->Read(segment.data_offset, scratch.compressed.size(), scratch.compressed.data());
  const int64_t expected = (segment.last - segment.first + 1) * stored_variable.record_bytes;
  Decompress(stored_variable.compression, scratch.compressed, static_cast<size_t>(expected), scratch.bytes);
  scratch.block = segment.data_offset;
}

// The stored bytes of the records of piece, read into scratch or found in the block it holds.
const uint8_t* CdfFile::Impl::PieceBytes(const StoredVariable& stored_variable, const RecordRun& piece,
                                         Scratch& scratch) const {
  const Segment& segment = *piece.segment;
  if (!segment.compressed) {
    ReadPlain(stored_variable, piece, scratch);
    return scratch.bytes.data();
  }
  if (scratch.block != segment.data_offset) Inflate(stored_variable, segment, scratch);
  return scratch.bytes.data() + (piece.record - segment.first) * stored_variable.record_bytes;
}

// Splits records [first, first + count) into runs that lie in one segment each and runs
// the file does not hold (segment nullptr), in record order.
std::vector<RecordRun> CdfFile::Impl::PlanRecords(const CdfVariable& variable, int64_t first, int64_t count) {
  const StoredVariable& stored_variable = IndexedVariable(variable);
  std::vector<RecordRun> runs;
  const int64_t end = first + count;
  const int64_t stored_end = std::min(end, variable.max_record + 1);
  const std::vector<Segment>& segments = stored_variable.segments;
  auto segment = std::lower_bound(segments.begin(), segments.end(), first,
                                  [](const Segment& s, int64_t record) { return s.last < record; });
  int64_t record = first;
  for (; segment != segments.end() && segment->first < stored_end; ++segment) {
    if (segment->first > record) {
      runs.push_back({record, segment->first - record, nullptr});
      record = segment->first;
    }
    const int64_t run_end = std::min(segment->last + 1, stored_end);
    runs.push_back({record, run_end - record, &*segment});
    record = run_end;
  }
  if (record < end) runs.push_back({record, end - record, nullptr});
  return runs;
}

// The runs of PlanRecords with plain runs cut into pieces of about kChunkBytes; a
// compressed run stays whole (its block is inflated once).
std::vector<RecordRun> CdfFile::Impl::Pieces(const CdfVariable& variable, int64_t first, int64_t count) {
  const int64_t per_piece = RecordsPerChunk(Stored(variable));
  std::vector<RecordRun> pieces;
  for (const RecordRun& run : PlanRecords(variable, first, count)) {
    const int64_t step = run.segment && !run.segment->compressed ? per_piece : run.count;
    for (int64_t record = run.record; record < run.End(); record += step) {
      pieces.push_back({record, std::min(step, run.End() - record), run.segment});
    }
  }
  return pieces;
}

// Reads records [first, first + count) into output; returns the records done (fewer than
// count when progress stopped the read).
int64_t CdfFile::Impl::Read(const CdfVariable& variable, int64_t first, int64_t count, const Output& output,
                            const ReadProgress* progress) {
  if (variable.record_varies) return ReadStored(variable, first, count, output, progress);
  if (count == 0) return 0;
  // One stored record stands for every record.
  std::vector<double> record;
  ReadStored(variable, 0, 1, output.OneRecord(0, record), nullptr);
  output.SetRecords(first, first + count, record);
  if (progress) (*progress)(count);
  return count;
}

// Pieces are read and converted in batches, spread over several threads when the read is
// large: plain records in pieces of about kChunkBytes, compressed records a block each.
// The gaps of a batch follow it in record order, so that a "previous" gap finds the record
// before it already converted; then progress hears of the records done.
int64_t CdfFile::Impl::ReadStored(const CdfVariable& variable, int64_t first, int64_t count, const Output& output,
                                  const ReadProgress* progress) {
  const StoredVariable& stored_variable = Stored(variable);
  const std::vector<RecordRun> pieces = Pieces(variable, first, count);
  const auto data_pieces =
      static_cast<size_t>(std::count_if(pieces.begin(), pieces.end(), [](const RecordRun& p) { return p.segment; }));
  const size_t threads = ThreadCount(std::min(data_pieces, kPiecesPerBatch));
  BatchRunner runner(
      threads,
      [&](size_t index, Scratch& scratch, Tt2000Converter& tt2000) {
        const RecordRun& piece = pieces[index];
        if (!piece.segment) return;
        ConvertRecords(variable, stored_variable, info.byte_order, PieceBytes(stored_variable, piece, scratch),
                       piece.record, piece.count, output, tt2000);
      },
      cache);
  // Batches grow while they are quick: each costs a wake-up of every thread and a wait for
  // the last one, while progress (and Cancel) still hears from a slow read several times a
  // second.
  size_t batch = kPiecesPerBatch;
  for (size_t begin = 0; begin < pieces.size();) {
    size_t end = begin;
    for (size_t data = 0; end < pieces.size() && data < batch; ++end) data += pieces[end].segment != nullptr;
    const auto start = std::chrono::steady_clock::now();
    runner.Run(begin, end);
    if (std::chrono::steady_clock::now() - start < kQuickBatch) batch *= 2;
    for (size_t i = begin; i < end; ++i) {
      if (!pieces[i].segment) FillGap(variable, pieces[i], output);
    }
    begin = end;
    const int64_t done = pieces[end - 1].End() - first;
    if (progress && !(*progress)(done)) return done;
  }
  return count;
}

void CdfFile::Impl::FillGap(const CdfVariable& variable, const RecordRun& gap, const Output& output) {
  output.SetRecords(gap.record, gap.End(), std::vector<double>(output.columns.size(), kUndefined));
  if (variable.sparse_records != kPreviousSparse) return;
  // Repeat the last stored record before the gap, within the records written.
  std::vector<double> previous(output.columns.size());
  if (gap.record > output.first) {
    for (size_t c = 0; c < output.columns.size(); ++c) previous[c] = *output.At(output.columns[c], gap.record - 1);
  } else {
    // The last stored record before the gap and within the records written: reading it
    // meets no gap, so this never recurses further.
    const int64_t limit = std::min(gap.record - 1, variable.max_record);
    const std::vector<Segment>& segments = Stored(variable).segments;
    auto after = std::upper_bound(segments.begin(), segments.end(), limit,
                                  [](int64_t r, const Segment& s) { return r < s.first; });
    if (after == segments.begin()) return;
    const int64_t record = std::min(std::prev(after)->last, limit);
    ReadStored(variable, record, 1, output.OneRecord(record, previous), nullptr);
  }
  const int64_t repeated = std::min(gap.count, variable.max_record + 1 - gap.record);
  output.SetRecords(gap.record, gap.record + repeated, previous);
}

CdfFile::CdfFile() = default;
CdfFile::~CdfFile() = default;
CdfFile::CdfFile(CdfFile&&) noexcept = default;
CdfFile& CdfFile::operator=(CdfFile&&) noexcept = default;

namespace {

// Runs body, turning the reader's errors (and a failed allocation) into a status.
template <typename Body>
CdfStatus Guarded(const std::string& context, Body body) {
  try {
    body();
    return {};
  } catch (const CdfError& error) {
    return CdfStatus::Error(context + error.what());
  } catch (const CdfStopped& stopped) {
    return {false, context + stopped.what(), true};
  } catch (const std::bad_alloc&) {
    return CdfStatus::Error(context + "out of memory");
  } catch (const std::length_error&) {
    return CdfStatus::Error(context + "out of memory");
  }
}

}  // namespace

CdfStatus CdfFile::Open(const std::filesystem::path& path, const KeepGoing& keep_going) {
  std::unique_ptr<ByteSource> source;
  const CdfStatus opened = Guarded("", [&] { source = OpenFileSource(path); });
  if (!opened) impl_ = nullptr;
  return opened ? OpenSource(std::move(source), keep_going) : opened;
}

CdfStatus CdfFile::OpenBytes(std::vector<uint8_t> bytes) { return OpenSource(MemorySource(std::move(bytes))); }

CdfStatus CdfFile::OpenSource(std::unique_ptr<ByteSource> source, const KeepGoing& keep_going) {
  auto impl = std::make_unique<Impl>();
  CdfStatus status = Guarded("", [&] { impl->Load(std::move(source), keep_going); });
  impl_ = status ? std::move(impl) : nullptr;
  return status;
}

const CdfInfo& CdfFile::Info() const { return impl_->info; }

const std::vector<CdfVariable>& CdfFile::Variables(VariableKind kind) const {
  return impl_->variables[kind == VariableKind::kZ ? 1 : 0];
}

const CdfVariable* CdfFile::FindVariable(std::string_view name) const {
  const CdfVariable* z = FindVariable(name, VariableKind::kZ);
  return z ? z : FindVariable(name, VariableKind::kR);
}

const CdfVariable* CdfFile::FindVariable(std::string_view name, VariableKind kind) const {
  for (const CdfVariable& variable : Variables(kind)) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

const std::vector<CdfAttribute>& CdfFile::Attributes() const { return impl_->attributes; }

const CdfAttribute* CdfFile::FindAttribute(std::string_view name) const {
  for (const CdfAttribute& attribute : impl_->attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

const CdfEntry* CdfFile::VariableEntry(std::string_view attribute_name, const CdfVariable& variable) const {
  const CdfAttribute* attribute = FindAttribute(attribute_name);
  if (!attribute || attribute->global) return nullptr;
  const auto& entries = variable.kind == VariableKind::kZ ? attribute->z_entries : attribute->entries;
  const auto found = entries.find(variable.number);
  return found == entries.end() ? nullptr : &found->second;
}

std::optional<double> CdfFile::FillValue(const CdfVariable& variable) const {
  const CdfEntry* entry = VariableEntry("FILLVAL", variable);
  if (!entry || IsCharType(variable.data_type)) return std::nullopt;
  const std::vector<double> values = entry->Doubles();
  if (values.empty()) return std::nullopt;
  if (entry->data_type == variable.data_type) return values.front();
  // A fill stored as another type: a plain number, taken at the variable's precision.
  if (IsTimeType(variable.data_type) || IsTimeType(entry->data_type)) return std::nullopt;
  if (variable.data_type == kReal4 || variable.data_type == kFloat) {
    if (!(std::fabs(values.front()) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<double>(static_cast<float>(values.front()));
  }
  return values.front();
}

int64_t CdfFile::LastStoredRecord(const CdfVariable& variable) {
  int64_t last = -1;
  FindLastStoredRecord(variable, last);
  return last;
}

CdfStatus CdfFile::FindLastStoredRecord(const CdfVariable& variable, int64_t& last) {
  last = -1;
  return Guarded("variable " + Quoted(variable) + ": ", [&] {
    if (!impl_) return;
    const StoredVariable& stored_variable = impl_->IndexedVariable(variable);
    if (!stored_variable.segments.empty()) last = stored_variable.segments.back().last;
  });
}

CdfStatus CdfFile::FindStoredRecords(const CdfVariable& variable, std::vector<RecordSpan>& runs) {
  runs.clear();
  const CdfStatus status = Guarded("variable " + Quoted(variable) + ": ", [&] {
    if (!impl_) return;
    const StoredVariable& stored_variable = impl_->IndexedVariable(variable);
    for (const Segment& segment : stored_variable.segments) {
      if (segment.first > variable.max_record) break;
      const int64_t last = std::min(segment.last, variable.max_record);
      if (!runs.empty() && segment.first <= runs.back().last + 1) {
        runs.back().last = std::max(runs.back().last, last);
      } else {
        runs.push_back({segment.first, last});
      }
    }
  });
  if (!status) runs.clear();
  return status;
}

namespace {

// The checks every read of numbers makes before it touches the file.
void CheckNumericRead(bool open, const CdfVariable& variable, int64_t first, int64_t count) {
  if (!open) throw CdfError("no file open");
  if (IsCharType(variable.data_type)) throw CdfError("holds text, not numbers");
  if (first < 0 || count < 0 || count > std::numeric_limits<int64_t>::max() - first) {
    throw CdfError("bad records " + std::to_string(first) + " + " + std::to_string(count));
  }
}

std::string DoNotFit(int64_t count, size_t size) {
  return std::to_string(count) + " records do not fit a buffer of " + std::to_string(size) + " values";
}

}  // namespace

CdfStatus CdfFile::ReadDoubles(const CdfVariable& variable, int64_t first, int64_t count, std::span<double> out) {
  return Guarded("variable " + Quoted(variable) + ": ", [&] {
    CheckNumericRead(impl_ != nullptr, variable, first, count);
    const int64_t values = variable.ValuesPerRecord();
    if (count > 0 && static_cast<uint64_t>(count) > out.size() / values) throw CdfError(DoNotFit(count, out.size()));
    const StoredVariable& stored_variable = impl_->IndexedVariable(variable);
    impl_->Read(variable, first, count,
                Interleaved(stored_variable, out.data(), static_cast<size_t>(values), first, std::nullopt), nullptr);
  });
}

CdfStatus CdfFile::ReadColumns(const CdfVariable& variable, int64_t first, int64_t count,
                               std::span<const ValueColumn> columns, const ReadOptions& options,
                               int64_t* records_read) {
  if (records_read) *records_read = 0;
  return Guarded("variable " + Quoted(variable) + ": ", [&] {
    CheckNumericRead(impl_ != nullptr, variable, first, count);
    const StoredVariable& stored_variable = impl_->IndexedVariable(variable);
    Output output;
    output.first = first;
    output.fill = options.fill;
    for (const ValueColumn& column : columns) {
      if (column.value >= static_cast<uint64_t>(variable.ValuesPerRecord())) {
        throw CdfError("no value " + std::to_string(column.value) + " in records of " +
                       std::to_string(variable.ValuesPerRecord()) + " values");
      }
      if (static_cast<uint64_t>(count) > column.records.size()) throw CdfError(DoNotFit(count, column.records.size()));
      output.columns.push_back({stored_variable.StoredOffset(column.value), column.records.data()});
    }
    const int64_t done = impl_->Read(variable, first, count, output, options.progress ? &options.progress : nullptr);
    if (records_read) *records_read = done;
  });
}

CdfStatus CdfFile::ReadStrings(const CdfVariable& variable, int64_t record, std::vector<std::string>& out,
                               size_t most) {
  return Guarded("variable " + Quoted(variable) + ": ", [&] {
    if (!impl_) throw CdfError("no file open");
    if (!IsCharType(variable.data_type)) throw CdfError("holds numbers, not text");
    if (record < 0) throw CdfError("bad record number " + std::to_string(record));
    const std::vector<RecordRun> runs = impl_->PlanRecords(variable, variable.record_varies ? record : 0, 1);
    const StoredVariable& stored_variable = impl_->Stored(variable);
    out.assign(std::min(static_cast<size_t>(variable.ValuesPerRecord()), most), std::string());
    if (runs.empty() || !runs.front().segment) return;
    const auto* bytes = reinterpret_cast<const char*>(impl_->PieceBytes(stored_variable, runs.front(), impl_->cache));
    for (size_t v = 0; v < out.size(); ++v) {
      const char* text = bytes + stored_variable.StoredOffset(v);
      auto length = static_cast<size_t>(stored_variable.value_bytes);
      while (length > 0 && text[length - 1] == '\0') --length;
      out[v].assign(text, length);
    }
  });
}

}  // namespace tavlin::cdf
