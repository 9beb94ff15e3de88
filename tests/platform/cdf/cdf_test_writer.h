/*
 * Turns a description of variables and attributes into the bytes of a CDF, and finds or alters
 * records in the result. WriteCdf drives it: a Buffer collects the records in order, each
 * variable's blocks and index before its descriptor and each attribute's entries before the
 * attribute, so most offsets are known when written. Those that point forward are written as 0 and
 * patched once the target exists. Values come in host order and pass through ToFileOrder, while
 * record fields are big-endian whatever the encoding. With whole-file compression the finished
 * image is packed into a second Buffer. RecordOffset and PointVxrEntry rely on the version 3
 * layout made here.
 */
#pragma once
// A small CDF writer for tests and benchmarks: makes the layouts real files rarely show
// (v2.6 offsets, either encoding, sparse records, VXR trees and chains, RLE and GZIP blocks,
// whole-file compression). What it writes was checked once with Debian's libjcdf-java.
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlin::cdf::test {

// Values in this machine's byte order, as the writer takes them.
template <typename T>
std::vector<uint8_t> Pack(const std::vector<T>& values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  // An empty vector may return a null data pointer, which memcpy must not be given even for a size
  // of 0.
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

inline std::vector<uint8_t> PackText(const std::string& text) { return {text.begin(), text.end()}; }

struct WriterEntry {
  int32_t number = 0;  // entry number, or the variable number of a variable entry
  int32_t type = 51;
  // Elements of the type in this entry; for text, the characters, so "hello" as type 51 has 5.
  int32_t num_elems = 1;
  std::vector<uint8_t> values;  // host order
  // Ignored for a global attribute, whose entries all go in the first of the two entry lists.
  bool z = true;                // variable entries: for a zVariable
};

struct WriterAttribute {
  std::string name;
  bool global = true;
  std::vector<WriterEntry> entries;
};

struct WriterVariable {
  std::string name;
  bool z = true;
  int32_t type = 45;
  int32_t num_elems = 1;
  // Full sizes, even of dimensions that do not vary.
  std::vector<int32_t> dims;  // zVariables only; rVariables take the file's r_dims
  // Needs a flag for each dimension, for rVariables one per size in r_dims, since WriteVariable
  // indexes it without a check. A dimension that does not vary is stored once: sizes {2, 3} with
  // {true, false} take 2 values per record, not 6.
  std::vector<bool> dim_varys;
  // Sets only a flag in the VDR; what is stored still follows from records, which for a variable
  // that does not vary is {0}.
  bool record_varies = true;
  // Stored record numbers (ascending) and their values, host order, stored layout.
  std::vector<int64_t> records;
  // Must hold the bytes of every entry in records, one after another with no room for the gaps
  // between record numbers.
  std::vector<uint8_t> values;
  // One value in host order; having it sets the pad flag and appends it to the VDR.
  std::optional<std::vector<uint8_t>> pad;
  int32_t sparse = 0;
  int32_t compression = 0;    // 0, 1 (RLE) or 5 (GZIP)
  int64_t block_records = 0;  // records per VVR/CVVR; 0: one block per run
  // In a tree the same limit also groups the entries of the second level.
  int32_t vxr_fanout = 0;     // entries per VXR; 0: all in one
  bool vxr_tree = false;      // a second VXR level above the first
};

struct WriterFile {
  int version = 3;  // 3 or 2 (the 2.6/2.7 layout)
  bool big_endian = true;
  bool row_major = true;
  std::vector<int32_t> r_dims;
  std::vector<WriterVariable> variables;
  std::vector<WriterAttribute> attributes;
  int32_t file_compression = 0;  // 0, 1 or 5
};

inline std::vector<int64_t> RecordRange(int64_t first, int64_t count) {
  std::vector<int64_t> records(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) records[static_cast<size_t>(i)] = first + i;
  return records;
}

namespace detail {

// Size of one element, and the unit in which ToFileOrder swaps bytes.
inline int TypeBytes(int32_t type) {
  switch (type) {
    case 1:
    case 11:
    case 41:
    case 51:
    case 52: return 1;
    case 2:
    case 12: return 2;
    case 4:
    case 14:
    case 21:
    case 44: return 4;
    case 32: return 8;  // EPOCH16 swaps as two doubles
    // Takes in the remaining 8-byte types, such as 8, 22, 31, 33 and 45.
    default: return 8;
  }
}

// Reverses each element when host and file order differ: on a little-endian machine the 4-byte
// value 1, held as 01 00 00 00, becomes 00 00 00 01 in a big-endian file. One-byte types pass
// unchanged.
inline std::vector<uint8_t> ToFileOrder(const std::vector<uint8_t>& host, int32_t type, bool big_endian) {
  std::vector<uint8_t> bytes = host;
  const size_t size = static_cast<size_t>(TypeBytes(type));
  if (size > 1 && big_endian != (std::endian::native == std::endian::big)) {
    for (size_t i = 0; i + size <= bytes.size(); i += size) std::reverse(bytes.begin() + i, bytes.begin() + i + size);
  }
  return bytes;
}

inline std::vector<uint8_t> Gzip(const std::vector<uint8_t>& input) {
  z_stream stream{};
  // The window bits of 31 are 15 plus 16, which makes zlib write a gzip header and trailer instead
  // of its own.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  // deflateBound covers the worst case, so a single deflate call with Z_FINISH can complete the
  // stream, and any result but Z_STREAM_END is an error.
  std::vector<uint8_t> output(deflateBound(&stream, input.size()) + 64);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

// Copies nonzero bytes as they are and turns each run of zeros into a 0 and the run length less
// one: 5 0 0 0 7 becomes 5 0 2 7. A run stops at 256 so that the count fits a byte; 300 zeros
// become 0 255 0 43.
inline std::vector<uint8_t> RunLength(const std::vector<uint8_t>& input) {
  std::vector<uint8_t> output;
  for (size_t i = 0; i < input.size();) {
    if (input[i] != 0) {
      output.push_back(input[i++]);
      continue;
    }
    size_t run = 0;
    while (i < input.size() && input[i] == 0 && run < 256) ++i, ++run;
    output.push_back(0);
    output.push_back(static_cast<uint8_t>(run - 1));
  }
  return output;
}

// Method 1 is run-length; any other value gives GZIP, so callers check for 0 first.
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& input, int32_t method) {
  return method == 1 ? RunLength(input) : Gzip(input);
}

// Growing file image in which a position is also the file offset. The version sets the width of
// offsets (8 or 4 bytes) and of names (256 or 64).
class Buffer {
 public:
  explicit Buffer(int version) : offset_size_(version == 3 ? 8 : 4), name_size_(version == 3 ? 256 : 64) {}

  int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
  // Keeps the low 32 bits, so -1 becomes FF FF FF FF and an unsigned magic number fits too.
  void Int32(int64_t value) { Big(static_cast<uint64_t>(value), 4); }
  void Offset(int64_t value) { Big(static_cast<uint64_t>(value), offset_size_); }
  void Bytes(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // Pads with zeros up to size and cuts longer text, leaving no terminator when the text fills the
  // field.
  void Text(const std::string& text, size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    std::copy_n(text.begin(), std::min(size, text.size()), bytes.begin());
    Bytes(bytes);
  }
  void Name(const std::string& name) { Text(name, static_cast<size_t>(name_size_)); }
  // Starts a record; End fills in its size.
  int64_t Begin(int32_t type) {
    // The size is written as 0 for now, and the start is returned because End needs it.
    const int64_t start = Size();
    Offset(0);
    Int32(type);
    return start;
  }
  // The size counts the whole record, its own size field included, so End must come before
  // anything is added after the record.
  void End(int64_t start) { PatchOffset(start, Size() - start); }
  // Position of the next field, to patch later.
  int64_t Here() const { return Size(); }
  void PatchOffset(int64_t at, int64_t value) { Patch(at, static_cast<uint64_t>(value), offset_size_); }
  void PatchInt32(int64_t at, int64_t value) { Patch(at, static_cast<uint64_t>(value), 4); }
  int offset_size() const { return offset_size_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  void Big(uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  // Overwrites bytes already written; the field must have been reserved before.
  void Patch(int64_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
      bytes_[static_cast<size_t>(at + i)] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
  }
  int offset_size_;
  int name_size_;
  std::vector<uint8_t> bytes_;
};

struct Block {
  // Record numbers, both inclusive, and the offset of the value block or VXR that covers them; one
  // type serves both levels of a tree.
  int64_t first, last, offset;
};

inline int64_t WriteCpr(Buffer& out, int32_t method) {
  const int64_t start = out.Begin(11);
  out.Int32(method);
  out.Int32(0);
  out.Int32(1);
  // For GZIP the parameter is the same 6 that Gzip gives deflateInit2 as its level.
  out.Int32(method == 5 ? 6 : 0);
  out.End(start);
  return start;
}

// Writes a VXR per group of fanout entries, chained when asked; returns the blocks they cover.
inline std::vector<Block> WriteVxrs(Buffer& out, const std::vector<Block>& entries, size_t fanout, bool chained) {
  // Ten entries with a fanout of 4 give VXRs of 4, 4 and 2. The fanout must be above 0 or the loop
  // would not advance; WriteRecords sees to that by returning early when there are no blocks.
  std::vector<Block> vxrs;
  int64_t previous_next = -1;
  for (size_t begin = 0; begin < entries.size(); begin += fanout) {
    const size_t end = std::min(entries.size(), begin + fanout);
    const int64_t start = out.Begin(6);
    // Unchained VXRs keep a next of 0, as the level above reaches each through an entry of its
    // own.
    if (previous_next >= 0 && chained) out.PatchOffset(previous_next, start);
    previous_next = out.Here();
    out.Offset(0);
    // Both entry counts are the same, since no spare entries are written; PointVxrEntry counts on
    // the first to find the offsets.
    out.Int32(static_cast<int64_t>(end - begin));
    out.Int32(static_cast<int64_t>(end - begin));
    // Firsts, lasts and offsets are three arrays in a row, not one triple per entry.
    for (size_t i = begin; i < end; ++i) out.Int32(entries[i].first);
    for (size_t i = begin; i < end; ++i) out.Int32(entries[i].last);
    for (size_t i = begin; i < end; ++i) out.Offset(entries[i].offset);
    out.End(start);
    // The span runs from the group's first record to its last, gaps included, ready to be an entry
    // one level up.
    vxrs.push_back({entries[begin].first, entries[end - 1].last, start});
  }
  return vxrs;
}

// Writes the value blocks of a variable and its VXRs; returns the head VXR (0: none).
inline int64_t WriteRecords(Buffer& out, const WriterFile& file, const WriterVariable& variable, int64_t record_bytes) {
  std::vector<Block> blocks;
  const std::vector<uint8_t> stored = ToFileOrder(variable.values, variable.type, file.big_endian);
  size_t index = 0;
  // A block ends at a gap in the record numbers or at block_records: records 0, 1, 2, 5, 6, 9 give
  // blocks 0-2, 5-6 and 9-9, and 0 to 9 with a limit of 4 give 0-3, 4-7 and 8-9.
  while (index < variable.records.size()) {
    size_t end = index + 1;
    while (end < variable.records.size() && variable.records[end] == variable.records[end - 1] + 1 &&
           (variable.block_records == 0 || static_cast<int64_t>(end - index) < variable.block_records)) {
      ++end;
    }
    // index is the place among the stored records, not the record number: record 5 in 0, 1, 2, 5
    // is at index 3.
    const auto from = stored.begin() + static_cast<ptrdiff_t>(index) * record_bytes;
    const std::vector<uint8_t> data(from, from + static_cast<ptrdiff_t>(end - index) * record_bytes);
    const int64_t start = out.Begin(variable.compression ? 13 : 7);
    if (variable.compression) {
      const std::vector<uint8_t> packed = Compress(data, variable.compression);
      out.Int32(0);
      out.Offset(static_cast<int64_t>(packed.size()));
      out.Bytes(packed);
    } else {
      out.Bytes(data);
    }
    out.End(start);
    blocks.push_back({variable.records[index], variable.records[end - 1], start});
    index = end;
  }
  if (blocks.empty()) return 0;
  const size_t fanout = variable.vxr_fanout > 0 ? static_cast<size_t>(variable.vxr_fanout) : blocks.size();
  // In a tree only the upper level is chained. With 7 records per block and a fanout of 4, a lower
  // VXR covers 28 records and an upper one 112.
  std::vector<Block> level = WriteVxrs(out, blocks, fanout, !variable.vxr_tree);
  if (variable.vxr_tree) level = WriteVxrs(out, level, fanout, true);
  return level.front().offset;
}

inline int64_t WriteVariable(Buffer& out, const WriterFile& file, const WriterVariable& variable, int32_t number) {
  const std::vector<int32_t>& dims = variable.z ? variable.dims : file.r_dims;
  int64_t stored_values = 1;
  // Dimensions that do not vary count as 1.
  for (size_t i = 0; i < dims.size(); ++i) stored_values *= variable.dim_varys[i] ? dims[i] : 1;
  const int64_t record_bytes =
      stored_values * TypeBytes(variable.type) * (variable.type == 32 ? 2 : 1) * variable.num_elems;
  // The CPR and the records go out first, so the VDR can hold their offsets without patching.
  const int64_t cpr = variable.compression ? WriteCpr(out, variable.compression) : 0;
  const int64_t vxr_head = WriteRecords(out, file, variable, record_bytes);
  const int64_t start = out.Begin(variable.z ? 8 : 3);
  out.Offset(0);  // next, patched
  out.Int32(variable.type);
  out.Int32(variable.records.empty() ? -1 : variable.records.back());
  out.Offset(vxr_head);
  out.Offset(vxr_head);  // tail: not read by readers
  // Bit 0 is record variance, bit 1 a pad value, bit 2 compression; being big-endian, the field
  // has all three in its last byte.
  out.Int32((variable.record_varies ? 1 : 0) | (variable.pad ? 2 : 0) | (variable.compression ? 4 : 0));
  out.Int32(variable.sparse);
  out.Int32(0);
  out.Int32(-1);
  out.Int32(-1);
  out.Int32(variable.num_elems);
  out.Int32(number);
  out.Offset(variable.compression ? cpr : -1);
  out.Int32(0);
  out.Name(variable.name);
  // Only a zVariable carries its own sizes; those of rVariables are in the GDR.
  if (variable.z) {
    out.Int32(static_cast<int64_t>(dims.size()));
    for (int32_t size : dims) out.Int32(size);
  }
  for (size_t i = 0; i < dims.size(); ++i) out.Int32(variable.dim_varys[i] ? -1 : 0);
  if (variable.pad) out.Bytes(ToFileOrder(*variable.pad, variable.type, file.big_endian));
  out.End(start);
  return start;
}

inline int64_t WriteAttribute(Buffer& out, const WriterFile& file, const WriterAttribute& attribute, int32_t number) {
  // Each pair is indexed by kind: 0 for global and rVariable entries, 1 for zVariable entries.
  // Each kind forms its own linked list.
  int64_t heads[2] = {0, 0};
  int64_t counts[2] = {0, 0};
  int64_t maxima[2] = {-1, -1};
  int64_t previous_next[2] = {-1, -1};
  for (const WriterEntry& entry : attribute.entries) {
    const int kind = !attribute.global && entry.z ? 1 : 0;
    const int64_t start = out.Begin(kind ? 9 : 5);
    if (previous_next[kind] >= 0) {
      out.PatchOffset(previous_next[kind], start);
    } else {
      heads[kind] = start;
    }
    previous_next[kind] = out.Here();
    out.Offset(0);
    out.Int32(number);
    out.Int32(entry.type);
    out.Int32(entry.number);
    out.Int32(entry.num_elems);
    out.Int32(file.version == 3 ? 1 : 0);
    out.Int32(0);
    out.Int32(0);
    out.Int32(-1);
    out.Int32(-1);
    out.Bytes(ToFileOrder(entry.values, entry.type, file.big_endian));
    out.End(start);
    ++counts[kind];
    // The highest entry number, not the count: a single entry numbered 7 gives 7, and an empty
    // list stays at -1.
    maxima[kind] = std::max<int64_t>(maxima[kind], entry.number);
  }
  const int64_t start = out.Begin(4);
  out.Offset(0);  // next, patched
  out.Offset(heads[0]);
  out.Int32(attribute.global ? 1 : 2);
  out.Int32(number);
  out.Int32(counts[0]);
  out.Int32(maxima[0]);
  out.Int32(0);
  out.Offset(heads[1]);
  out.Int32(counts[1]);
  out.Int32(maxima[1]);
  out.Int32(-1);
  out.Name(attribute.name);
  out.End(start);
  return start;
}

// Writes the records at the given heads as one chain, patching each "next" field (the
// first field after the record header).
inline void Chain(Buffer& out, const std::vector<int64_t>& records) {
  // The next field follows the size and type, at 12 in version 3 and 8 in version 2. The last
  // record keeps its 0, which ends the chain; writing i + 1 on the left keeps an empty list from
  // wrapping below zero.
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    out.PatchOffset(records[i] + out.offset_size() + 4, records[i + 1]);
  }
}

}  // namespace detail

inline std::vector<uint8_t> WriteCdf(const WriterFile& file) {
  using namespace detail;
  Buffer out(file.version);
  out.Int32(file.version == 3 ? 0xCDF30001 : 0xCDF26002);
  out.Int32(0x0000FFFF);
  const int64_t cdr = out.Begin(1);
  const int64_t gdr_field = out.Here();
  out.Offset(0);
  out.Int32(file.version == 3 ? 3 : 2);
  out.Int32(file.version == 3 ? 9 : 7);
  out.Int32(file.big_endian ? 1 : 6);
  out.Int32((file.row_major ? 1 : 0) | 2);
  out.Int32(0);
  out.Int32(0);
  out.Int32(0);
  out.Int32(-1);
  out.Int32(-1);
  out.Text("test file", 256);
  out.End(cdr);

  const int64_t gdr = out.Begin(2);
  out.PatchOffset(gdr_field, gdr);
  // Start of four adjacent offset fields, filled in at the end by stepping offset_size bytes from
  // here.
  const int64_t heads = out.Here();
  for (int i = 0; i < 4; ++i) out.Offset(0);  // rVDR, zVDR, ADR heads, eof: patched
  int64_t num_r = 0, num_z = 0, r_max = -1;
  for (const WriterVariable& variable : file.variables) {
    (variable.z ? num_z : num_r)++;
    // Only rVariables count towards this maximum, which stays -1 when none has records.
    if (!variable.z && !variable.records.empty()) r_max = std::max(r_max, variable.records.back());
  }
  out.Int32(num_r);
  out.Int32(static_cast<int64_t>(file.attributes.size()));
  out.Int32(r_max);
  out.Int32(static_cast<int64_t>(file.r_dims.size()));
  out.Int32(num_z);
  out.Offset(0);
  out.Int32(0);
  out.Int32(0);
  out.Int32(-1);
  for (int32_t size : file.r_dims) out.Int32(size);
  out.End(gdr);

  // Index 0 is for rVariables, 1 for zVariables. Each kind is numbered from 0 and chained on its
  // own, even when the two alternate in the file.
  std::vector<int64_t> vdrs[2];
  int32_t numbers[2] = {0, 0};
  for (const WriterVariable& variable : file.variables) {
    const int kind = variable.z ? 1 : 0;
    vdrs[kind].push_back(WriteVariable(out, file, variable, numbers[kind]++));
  }
  std::vector<int64_t> adrs;
  for (const WriterAttribute& attribute : file.attributes) {
    adrs.push_back(WriteAttribute(out, file, attribute, static_cast<int32_t>(adrs.size())));
  }
  Chain(out, vdrs[0]);
  Chain(out, vdrs[1]);
  Chain(out, adrs);
  const int size = out.offset_size();
  out.PatchOffset(heads, vdrs[0].empty() ? 0 : vdrs[0].front());
  out.PatchOffset(heads + size, vdrs[1].empty() ? 0 : vdrs[1].front());
  out.PatchOffset(heads + 2 * size, adrs.empty() ? 0 : adrs.front());
  // The end of the file is known only now; under whole-file compression it remains the size of the
  // uncompressed image.
  out.PatchOffset(heads + 3 * size, out.Size());
  if (file.file_compression == 0) return std::move(out.bytes());

  // Whole-file compression: the block holds everything after the magic numbers.
  const std::vector<uint8_t> rest(out.bytes().begin() + 8, out.bytes().end());
  const std::vector<uint8_t> packed = Compress(rest, file.file_compression);
  Buffer compressed(file.version);
  compressed.Bytes({out.bytes().begin(), out.bytes().begin() + 4});
  compressed.Int32(0xCCCC0001);
  const int64_t ccr = compressed.Begin(10);
  const int64_t cpr_field = compressed.Here();
  compressed.Offset(0);
  // The uncompressed size without the 8 magic bytes; in version 3 it lies at 8 + 12 + 8 = 28.
  compressed.Offset(static_cast<int64_t>(rest.size()));
  compressed.Int32(0);
  compressed.Bytes(packed);
  // Closed before the CPR is added, or the CCR's size would take in the CPR as well.
  compressed.End(ccr);
  // WriteCpr runs first, as an argument: it appends the CPR and returns the offset that is then
  // patched in.
  compressed.PatchOffset(cpr_field, WriteCpr(compressed, file.file_compression));
  return std::move(compressed.bytes());
}

// Offset of the nth record of a type in a version 3 file of this writer, whose records
// follow each other from offset 8; 0 when there is none.
inline size_t RecordOffset(const std::vector<uint8_t>& bytes, int32_t type, int nth = 0) {
  for (size_t offset = 8; offset + 12 <= bytes.size();) {
    uint64_t size = 0;
    for (size_t i = 0; i < 8; ++i) size = size << 8 | bytes[offset + i];
    int32_t found = 0;
    for (size_t i = 8; i < 12; ++i) found = found << 8 | bytes[offset + i];
    // nth drops only on a record of the right type, so an nth of 2 returns the third such record.
    if (found == type && nth-- == 0) return offset;
    // A size of 0 would keep the walk at the same offset forever.
    if (size == 0) break;
    offset += size;
  }
  return 0;
}

// Points entry `index` of the version 3 VXR at offset vxr to the record at target.
inline void PointVxrEntry(std::vector<uint8_t>& bytes, size_t vxr, size_t index, int64_t target) {
  size_t entries = 0;
  for (size_t i = 20; i < 24; ++i) entries = entries << 8 | bytes.at(vxr + i);
  // With 3 entries, index 2 is at 28 + 24 + 16 = 68. The index must be below the entry count, or
  // bytes after the offsets are overwritten.
  const size_t at = vxr + 28 + 8 * entries + 8 * index;  // after the header, next, counts, firsts and lasts
  for (size_t i = 0; i < 8; ++i) bytes.at(at + i) = static_cast<uint8_t>(static_cast<uint64_t>(target) >> (56 - 8 * i));
}

}  // namespace tavlin::cdf::test
