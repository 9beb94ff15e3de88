#include "platform/cdf/cdf_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "platform/cdf/cdf_codec.h"
#include "platform/cdf/cdf_index.h"
#include "platform/cdf/cdf_records.h"
#include "platform/cdf/cdf_source.h"
#include "platform/cdf/cdf_values.h"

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

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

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

Compression MethodOf(int32_t code) {
  switch (code) {
    case kNoCompression:
    case kRle:
    case kHuffman:
    case kAdaptiveHuffman:
    case kGzip: return static_cast<Compression>(code);
    default: throw CdfError("unsupported compression (method " + std::to_string(code) + ")");
  }
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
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
  std::vector<Segment> segments;
  bool identity_order = true;   // stored values already in row-major order, one per value
  std::vector<uint32_t> order;  // else: the stored value of each row-major value
};

// Records [record, record + count) of one segment, or missing from the file (nullptr).
struct RecordRun {
  int64_t record = 0, count = 0;
  const Segment* segment = nullptr;
};

int64_t RecordsPerChunk(const StoredVariable& stored_variable) {
  return std::max<int64_t>(1, static_cast<int64_t>(kChunkBytes) / stored_variable.record_bytes);
}

// Buffers of one thread: the stored bytes of a piece, and a compressed block.
struct Scratch {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> compressed;
};

// Threads worth starting for count pieces of work: none below kPiecesPerThread each.
size_t ThreadCount(size_t count) {
  return std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count / kPiecesPerThread);
}

// Calls work(index, scratch, tt2000) for every index below count on threads threads (the
// caller's among them), each with its own scratch and converter. The first error stops
// the others and is thrown here.
template <typename Work>
void RunInParallel(size_t count, size_t threads, Work work) {
  std::atomic<size_t> next{0};
  std::exception_ptr error;
  std::mutex error_mutex;
  auto worker = [&] {
    Scratch scratch;
    Tt2000Converter tt2000;
    try {
      for (size_t index; (index = next.fetch_add(1)) < count;) work(index, scratch, tt2000);
    } catch (...) {
      const std::lock_guard lock(error_mutex);
      if (!error) error = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  if (error) std::rethrow_exception(error);
}

struct CdfFile::Impl {
  std::unique_ptr<ByteSource> source;
  Layout layout;
  CdfInfo info;
  std::vector<CdfVariable> variables[2];
  std::vector<StoredVariable> stored[2];
  std::vector<CdfAttribute> attributes;
  // The last block inflated (its data offset, -1 for none), so that reading a compressed
  // variable in pieces inflates each block once.
  int64_t cached_block = -1;
  Scratch cache;

  void Load(std::unique_ptr<ByteSource> bytes);
  void LoadWholeFileCompressed();
  void LoadVariables(const Gdr& gdr, VariableKind kind);
  void LoadAttributes(const Gdr& gdr);
  void LoadEntries(int64_t head, std::map<int32_t, CdfEntry>& entries, std::set<int64_t>& visited);
  StoredVariable Describe(CdfVariable& variable, const Vdr& vdr);
  void CheckShape(const CdfVariable& variable, int64_t value_bytes) const;
  StoredVariable& Stored(const CdfVariable& variable);
  void Index(const CdfVariable& variable, StoredVariable& stored) const;
  void ReadPlain(const StoredVariable& stored, const Segment& segment, int64_t record, int64_t count,
                 std::vector<uint8_t>& bytes) const;
  void Inflate(const StoredVariable& stored, const Segment& segment, Scratch& scratch) const;
  const uint8_t* SegmentBytes(const StoredVariable& stored, const Segment& segment, int64_t record, int64_t count);

  std::vector<RecordRun> PlanRecords(const CdfVariable& variable, int64_t first, int64_t count);
  template <typename OnData, typename OnGap>
  void VisitRecords(const CdfVariable& variable, int64_t first, int64_t count, OnData on_data, OnGap on_gap);
  void ReadDoubles(const CdfVariable& variable, int64_t first, int64_t count, double* out);
  void ReadStoredDoubles(const CdfVariable& variable, int64_t first, int64_t count, double* out);
  void FillGap(const CdfVariable& variable, int64_t first, int64_t record, int64_t count, double* out);
};

void CdfFile::Impl::Load(std::unique_ptr<ByteSource> bytes) {
  source = std::move(bytes);
  uint8_t magic[8];
  if (source->Size() < 8) throw CdfError("not a CDF file (too short)");
  source->Read(0, 8, magic);
  const uint32_t magic1 = BigEndian32(magic);
  const uint32_t magic2 = BigEndian32(magic + 4);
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
    LoadWholeFileCompressed();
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

void CdfFile::Impl::LoadWholeFileCompressed() {
  const Ccr ccr = ReadCcr(*source, layout, 8);
  info.file_compression = MethodOf(ReadCpr(*source, layout, ccr.cpr_offset).method);
  const std::vector<uint8_t> compressed = source->ReadVector(ccr.data_offset, static_cast<size_t>(ccr.data_size));
  std::vector<uint8_t> inflated;
  Decompress(info.file_compression, compressed, static_cast<size_t>(ccr.uncompressed_size), inflated);
  // The block holds the file after its magic numbers; put them back, marked uncompressed.
  std::vector<uint8_t> image(8);
  source->Read(0, 4, image.data());
  for (int i = 4; i < 8; ++i) image[static_cast<size_t>(i)] = i < 6 ? 0x00 : 0xFF;
  image.insert(image.end(), inflated.begin(), inflated.end());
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
  variable.compression = vdr.Compressed() ? MethodOf(ReadCpr(*source, layout, vdr.cpr_offset).method) : kNoCompression;
  for (int32_t vary : vdr.dim_varys) variable.dim_varys.push_back(vary != 0);
  StoredVariable result;
  result.vxr_head = vdr.vxr_head;
  result.compression = variable.compression;
  result.value_bytes = int64_t{TypeSize(variable.data_type)} * variable.num_elems;
  CheckShape(variable, result.value_bytes);
  result.stored_values = Product(variable.dims, &variable.dim_varys);
  result.record_bytes = result.stored_values * result.value_bytes;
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

// Builds the segment list and, for arrays stored column-major or with dimensions that do
// not vary, the stored index of each row-major value.
void CdfFile::Impl::Index(const CdfVariable& variable, StoredVariable& stored_variable) const {
  if (stored_variable.indexed) return;
  stored_variable.segments = BuildSegments(*source, layout, stored_variable.vxr_head, stored_variable.record_bytes);
  const std::vector<int64_t>& dims = variable.dims;
  const bool all_vary = std::all_of(variable.dim_varys.begin(), variable.dim_varys.end(), [](bool v) { return v; });
  stored_variable.identity_order = all_vary && (info.row_major || dims.size() <= 1);
  if (!stored_variable.identity_order) {
    // Stride of each dimension in the stored record; 0 for one that does not vary.
    std::vector<int64_t> strides(dims.size(), 0);
    int64_t stride = 1;
    for (size_t step = 0; step < dims.size(); ++step) {
      const size_t d = info.row_major ? dims.size() - 1 - step : step;
      if (!variable.dim_varys[d]) continue;
      strides[d] = stride;
      stride *= dims[d];
    }
    const int64_t values = variable.ValuesPerRecord();
    stored_variable.order.resize(static_cast<size_t>(values));
    std::vector<int64_t> index(dims.size(), 0);
    for (int64_t v = 0; v < values; ++v) {
      int64_t position = 0;
      for (size_t d = 0; d < dims.size(); ++d) position += index[d] * strides[d];
      stored_variable.order[static_cast<size_t>(v)] = static_cast<uint32_t>(position);
      for (size_t d = dims.size(); d-- > 0;) {  // row-major counter: the last index runs fastest
        if (++index[d] < dims[d]) break;
        index[d] = 0;
      }
    }
  }
  stored_variable.indexed = true;
}

// Reads count plain records from record on into bytes.
void CdfFile::Impl::ReadPlain(const StoredVariable& stored_variable, const Segment& segment, int64_t record,
                              int64_t count, std::vector<uint8_t>& bytes) const {
  bytes.resize(static_cast<size_t>(count * stored_variable.record_bytes));
  source->Read(segment.data_offset + (record - segment.first) * stored_variable.record_bytes, bytes.size(),
               bytes.data());
}

// Inflates the whole compressed block of segment into scratch.bytes.
void CdfFile::Impl::Inflate(const StoredVariable& stored_variable, const Segment& segment, Scratch& scratch) const {
  if (stored_variable.compression == kNoCompression) throw CdfError("compressed records in an uncompressed variable");
  scratch.compressed.resize(static_cast<size_t>(segment.data_size));
  source->Read(segment.data_offset, scratch.compressed.size(), scratch.compressed.data());
  const int64_t expected = (segment.last - segment.first + 1) * stored_variable.record_bytes;
  Decompress(stored_variable.compression, scratch.compressed, static_cast<size_t>(expected), scratch.bytes);
}

// The stored bytes of count records from record on, read through the one-block cache.
const uint8_t* CdfFile::Impl::SegmentBytes(const StoredVariable& stored_variable, const Segment& segment,
                                           int64_t record, int64_t count) {
  if (!segment.compressed) {
    ReadPlain(stored_variable, segment, record, count, cache.bytes);
    cached_block = -1;
    return cache.bytes.data();
  }
  if (cached_block != segment.data_offset) {
    cached_block = -1;
    Inflate(stored_variable, segment, cache);
    cached_block = segment.data_offset;
  }
  return cache.bytes.data() + (record - segment.first) * stored_variable.record_bytes;
}

// Splits records [first, first + count) into runs that lie in one segment each and runs
// the file does not hold (segment nullptr), in record order.
std::vector<RecordRun> CdfFile::Impl::PlanRecords(const CdfVariable& variable, int64_t first, int64_t count) {
  StoredVariable& stored_variable = Stored(variable);
  Index(variable, stored_variable);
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

// Calls on_data(record, count, bytes) for each piece of stored records of [first, first +
// count) and on_gap(record, count) for each run the file does not hold, in record order.
template <typename OnData, typename OnGap>
void CdfFile::Impl::VisitRecords(const CdfVariable& variable, int64_t first, int64_t count, OnData on_data,
                                 OnGap on_gap) {
  const StoredVariable& stored_variable = Stored(variable);
  for (const RecordRun& run : PlanRecords(variable, first, count)) {
    if (!run.segment) {
      on_gap(run.record, run.count);
      continue;
    }
    const int64_t piece = run.segment->compressed ? run.count : RecordsPerChunk(stored_variable);
    for (int64_t record = run.record; record < run.record + run.count; record += piece) {
      const int64_t records = std::min(piece, run.record + run.count - record);
      on_data(record, records, SegmentBytes(stored_variable, *run.segment, record, records));
    }
  }
}

void CdfFile::Impl::ReadDoubles(const CdfVariable& variable, int64_t first, int64_t count, double* out) {
  if (variable.record_varies) return ReadStoredDoubles(variable, first, count, out);
  if (count == 0) return;
  // One stored record stands for every record.
  const auto values = static_cast<size_t>(variable.ValuesPerRecord());
  ReadStoredDoubles(variable, 0, 1, out);
  for (int64_t r = 1; r < count; ++r) std::copy(out, out + values, out + static_cast<size_t>(r) * values);
}

namespace {

// Converts count stored records at bytes into row-major doubles at destination.
void ConvertRecords(const CdfVariable& variable, const StoredVariable& stored_variable, ByteOrder order,
                    const uint8_t* bytes, int64_t count, double* destination, Tt2000Converter& tt2000) {
  const auto values = static_cast<size_t>(variable.ValuesPerRecord());
  if (stored_variable.identity_order) {
    ConvertToDoubles(variable.data_type, order, bytes, static_cast<size_t>(count) * values, destination, tt2000);
    return;
  }
  std::vector<double> stored_values(static_cast<size_t>(stored_variable.stored_values));
  for (int64_t r = 0; r < count; ++r, destination += values) {
    ConvertToDoubles(variable.data_type, order, bytes + r * stored_variable.record_bytes, stored_values.size(),
                     stored_values.data(), tt2000);
    for (size_t v = 0; v < values; ++v) destination[v] = stored_values[stored_variable.order[v]];
  }
}

}  // namespace

// A large read is spread over several threads: plain runs in pieces of about kChunkBytes,
// compressed runs a block each. Gaps follow in record order, so that a "previous" gap finds
// the record before it already converted. A small read stays on this thread and keeps the
// last inflated block for the next read.
void CdfFile::Impl::ReadStoredDoubles(const CdfVariable& variable, int64_t first, int64_t count, double* out) {
  const StoredVariable& stored_variable = Stored(variable);
  const auto values = static_cast<size_t>(variable.ValuesPerRecord());
  auto destination = [&](int64_t record) { return out + static_cast<size_t>(record - first) * values; };
  const std::vector<RecordRun> runs = PlanRecords(variable, first, count);
  std::vector<RecordRun> pieces;
  const int64_t per_piece = RecordsPerChunk(stored_variable);
  for (const RecordRun& run : runs) {
    if (!run.segment) continue;
    const int64_t step = run.segment->compressed ? run.count : per_piece;
    for (int64_t record = run.record; record < run.record + run.count; record += step) {
      pieces.push_back({record, std::min(step, run.record + run.count - record), run.segment});
    }
  }
  const size_t threads = ThreadCount(pieces.size());
  if (threads <= 1) {
    Tt2000Converter tt2000;
    auto on_data = [&](int64_t record, int64_t records, const uint8_t* bytes) {
      ConvertRecords(variable, stored_variable, info.byte_order, bytes, records, destination(record), tt2000);
    };
    auto on_gap = [&](int64_t record, int64_t records) { FillGap(variable, first, record, records, out); };
    return VisitRecords(variable, first, count, on_data, on_gap);
  }
  RunInParallel(pieces.size(), threads, [&](size_t index, Scratch& scratch, Tt2000Converter& tt2000) {
    const RecordRun& piece = pieces[index];
    int64_t skip = 0;
    if (piece.segment->compressed) {
      Inflate(stored_variable, *piece.segment, scratch);
      skip = (piece.record - piece.segment->first) * stored_variable.record_bytes;
    } else {
      ReadPlain(stored_variable, *piece.segment, piece.record, piece.count, scratch.bytes);
    }
    ConvertRecords(variable, stored_variable, info.byte_order, scratch.bytes.data() + skip, piece.count,
                   destination(piece.record), tt2000);
  });
  for (const RecordRun& run : runs) {
    if (!run.segment) FillGap(variable, first, run.record, run.count, out);
  }
}

void CdfFile::Impl::FillGap(const CdfVariable& variable, int64_t first, int64_t record, int64_t count, double* out) {
  const auto values = static_cast<size_t>(variable.ValuesPerRecord());
  double* destination = out + static_cast<size_t>(record - first) * values;
  std::fill(destination, destination + static_cast<size_t>(count) * values, kUndefined);
  if (variable.sparse_records != kPreviousSparse) return;
  // Repeat the last stored record before the gap, within the records written.
  std::vector<double> previous;
  if (record > first) {
    previous.assign(destination - values, destination);
  } else {
    // The last stored record before the gap and within the records written: reading it
    // meets no gap, so this never recurses further.
    const int64_t limit = std::min(record - 1, variable.max_record);
    const std::vector<Segment>& segments = Stored(variable).segments;
    auto after = std::upper_bound(segments.begin(), segments.end(), limit,
                                  [](int64_t r, const Segment& s) { return r < s.first; });
    if (after == segments.begin()) return;
    previous.resize(values);
    ReadStoredDoubles(variable, std::min(std::prev(after)->last, limit), 1, previous.data());
  }
  const int64_t repeated = std::min(count, variable.max_record + 1 - record);
  for (int64_t r = 0; r < repeated; ++r) std::copy(previous.begin(), previous.end(), destination + r * values);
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
  } catch (const std::bad_alloc&) {
    return CdfStatus::Error(context + "out of memory");
  } catch (const std::length_error&) {
    return CdfStatus::Error(context + "out of memory");
  }
}

}  // namespace

CdfStatus CdfFile::Open(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  CdfStatus status = Guarded(path.filename().string() + ": ", [&] { impl->Load(OpenFileSource(path)); });
  impl_ = status ? std::move(impl) : nullptr;
  return status;
}

CdfStatus CdfFile::OpenBytes(std::vector<uint8_t> bytes) {
  auto impl = std::make_unique<Impl>();
  CdfStatus status = Guarded("", [&] { impl->Load(MemorySource(std::move(bytes))); });
  impl_ = status ? std::move(impl) : nullptr;
  return status;
}

const CdfInfo& CdfFile::Info() const { return impl_->info; }

const std::vector<CdfVariable>& CdfFile::Variables(VariableKind kind) const {
  return impl_->variables[kind == VariableKind::kZ ? 1 : 0];
}

const CdfVariable* CdfFile::FindVariable(std::string_view name) const {
  for (int index : {1, 0}) {
    for (const CdfVariable& variable : impl_->variables[index]) {
      if (variable.name == name) return &variable;
    }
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

CdfStatus CdfFile::ReadDoubles(const CdfVariable& variable, int64_t first, int64_t count, std::span<double> out) {
  return Guarded("variable " + Quoted(variable) + ": ", [&] {
    if (!impl_) throw CdfError("no file open");
    if (IsCharType(variable.data_type)) throw CdfError("holds text, not numbers");
    const int64_t values = variable.ValuesPerRecord();
    if (first < 0 || count < 0 || (count > 0 && static_cast<uint64_t>(count) > out.size() / values)) {
      throw CdfError("records " + std::to_string(first) + " + " + std::to_string(count) + " do not fit a buffer of " +
                     std::to_string(out.size()) + " values");
    }
    impl_->ReadDoubles(variable, first, count, out.data());
  });
}

CdfStatus CdfFile::ReadStrings(const CdfVariable& variable, int64_t record, std::vector<std::string>& out) {
  return Guarded("variable " + Quoted(variable) + ": ", [&] {
    if (!impl_) throw CdfError("no file open");
    if (!IsCharType(variable.data_type)) throw CdfError("holds numbers, not text");
    if (record < 0) throw CdfError("bad record number " + std::to_string(record));
    const StoredVariable& stored_variable = impl_->Stored(variable);
    out.assign(static_cast<size_t>(variable.ValuesPerRecord()), std::string());
    auto on_data = [&](int64_t, int64_t, const uint8_t* bytes) {
      for (size_t v = 0; v < out.size(); ++v) {
        const size_t position = stored_variable.identity_order ? v : stored_variable.order[v];
        const auto* text = reinterpret_cast<const char*>(bytes) + position * stored_variable.value_bytes;
        size_t length = static_cast<size_t>(stored_variable.value_bytes);
        while (length > 0 && text[length - 1] == '\0') --length;
        out[v].assign(text, length);
      }
    };
    impl_->VisitRecords(variable, variable.record_varies ? record : 0, 1, on_data, [](int64_t, int64_t) {});
  });
}

}  // namespace tavlin::cdf
