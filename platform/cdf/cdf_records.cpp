/*
 * Parses the records of a CDF, one function per record kind, each returning a plain struct. A
 * parser calls Open, which reads the header through ReadRecordHeader and checks the record type,
 * and then takes the fields from a FieldReader in stored order, so the order of the calls is the
 * record layout and must not change. No parser follows a link: next and head offsets are returned
 * as stored and are checked once a caller passes them to a parser. A failed check throws CdfError
 * naming the record's offset.
 */
#include "platform/cdf/cdf_records.h"

#include <algorithm>
#include <string>

#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {
namespace {

constexpr int kMaxDims = 10;  // the format's limit

std::string At(int64_t offset) { return " at offset " + std::to_string(offset); }

// Reads the big-endian fields of one record in order, never past the record's end. Bytes
// come from the source through a small window, so a record that claims to be huge costs
// only the bytes actually read.
class FieldReader {
 public:
  // The header must come from ReadRecordHeader, whose checks keep offset + size inside the source
  // and free of overflow. Reading starts after the header, 12 bytes in with 8-byte offsets and 8
  // bytes in with 4-byte ones. The source and layout are held by reference and must outlive the
  // reader.
  FieldReader(const ByteSource& source, const Layout& layout, const RecordHeader& header)
      : source_(source),
        layout_(layout),
        position_(header.offset + layout.HeaderSize()),
        end_(header.offset + header.size),
        record_offset_(header.offset),
        type_(header.type) {}

  int32_t Type() const { return type_; }

  int32_t Int32() { return static_cast<int32_t>(Unsigned(4)); }
  // A 4-byte offset goes through Int32 and keeps its sign, so stored FFFFFFFF becomes -1 and not
  // 4294967295.
  int64_t Offset() {
    return layout_.offset_size == 8 ? static_cast<int64_t>(Unsigned(8)) : static_cast<int64_t>(Int32());
  }
  void Skip(int64_t count) {
    Require(count);
    position_ += count;
  }
  // Consumes the whole fixed-width field however short the name is, so that the next field starts
  // at the right place. The text ends at the first zero byte, or fills the field when there is
  // none.
  std::string Name() {
    const std::vector<uint8_t> bytes = Bytes(static_cast<size_t>(layout_.name_size));
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
  }
  // Nothing is reserved up front: an excessive count fails in Int32 at the record's end, before
  // the vector has outgrown the record. A negative count gives an empty vector.
  std::vector<int32_t> Int32s(int32_t count) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i) values.push_back(Int32());
    return values;
  }
  // Reads straight from the source, past the window. The window need not be reset, since Unsigned
  // compares it with the position on each call. The bytes are returned in stored order, without
  // any swap.
  std::vector<uint8_t> Bytes(size_t count) {
    Require(static_cast<int64_t>(count));
    std::vector<uint8_t> bytes = source_.ReadVector(position_, count);
    position_ += static_cast<int64_t>(count);
    return bytes;
  }
  int64_t Position() const { return position_; }
  int64_t Remaining() const { return end_ - position_; }

 private:
  void Require(int64_t count) const {
    // Compares with what is left instead of adding count to the position, which could overflow for
    // a huge count.
    if (count < 0 || count > end_ - position_) throw CdfError("record ends early" + At(record_offset_));
  }
  uint64_t Unsigned(int size) {
    Require(size);
    // Refills when the field is not wholly inside the window. With a window over bytes 100 to 4195
    // and an 8-byte field at 4192, the field would end at 4200, so a new window starts at 4192.
    // The empty window of a new reader fails the same test. Require has already shown that at
    // least size bytes remain, so the refill holds the entire field.
    if (position_ < window_offset_ || position_ + size > window_offset_ + static_cast<int64_t>(window_.size())) {
      const int64_t length = std::min<int64_t>(end_ - position_, 4096);
      window_offset_ = position_;
      window_.resize(static_cast<size_t>(length));
      source_.Read(position_, window_.size(), window_.data());
    }
    const uint64_t value = BigEndian(window_.data() + (position_ - window_offset_), size);
    position_ += size;
    return value;
  }

  const ByteSource& source_;
  const Layout& layout_;
  int64_t position_;
  int64_t end_;
  int64_t record_offset_;
  int32_t type_;
  std::vector<uint8_t> window_;
  int64_t window_offset_ = 0;
};

// The list must not be empty, as its first type is the one named in the error message.
FieldReader Open(const ByteSource& source, const Layout& layout, int64_t offset, std::initializer_list<int32_t> types) {
  const RecordHeader header = ReadRecordHeader(source, layout, offset);
  if (std::find(types.begin(), types.end(), header.type) == types.end()) {
    throw CdfError("expected record type " + std::to_string(*types.begin()) + ", found " + std::to_string(header.type) +
                   At(offset));
  }
  return FieldReader(source, layout, header);
}

// Accepts 0 to kMaxDims, and has to run before the count is used to read an array of sizes.
int32_t DimCount(int32_t count, int64_t offset) {
  if (count < 0 || count > kMaxDims) throw CdfError("bad number of dimensions " + std::to_string(count) + At(offset));
  return count;
}

// Bytes of a value of num_elems elements of type; a value that must follow in the record
// is refused when it would not fit.
size_t ValueBytes(int32_t type, int32_t num_elems, const FieldReader& fields, int64_t offset, bool must_fit) {
  const int size = TypeSize(type);
  if (size == 0) throw CdfError("unknown data type " + std::to_string(type) + At(offset));
  // The product is taken in 64 bits, since a 32-bit one could overflow. Three 8-byte elements need
  // 24 bytes and are refused when only 20 remain. The test is against the reader's current
  // position, so the caller must already have consumed the fields before the value.
  if (num_elems < 1 || (must_fit && int64_t{num_elems} * size > fields.Remaining())) {
    throw CdfError("bad number of elements " + std::to_string(num_elems) + At(offset));
  }
  return static_cast<size_t>(num_elems) * static_cast<size_t>(size);
}

}  // namespace

RecordHeader ReadRecordHeader(const ByteSource& source, const Layout& layout, int64_t offset) {
  // Room for the larger header: an 8-byte size and a 4-byte type.
  uint8_t bytes[12];
  const int header_size = layout.HeaderSize();
  // Zero is refused like a negative offset, so a link left at its default of 0 is reported instead
  // of being read as a record.
  if (offset <= 0) throw CdfError("bad record offset" + At(offset));
  source.Read(offset, static_cast<size_t>(header_size), bytes);
  RecordHeader header;
  header.offset = offset;
  // The 4-byte size is sign-extended, so one with its top bit set turns negative and fails the
  // check below.
  header.size = layout.offset_size == 8 ? static_cast<int64_t>(BigEndian(bytes, 8))
                                        : static_cast<int64_t>(static_cast<int32_t>(BigEndian(bytes, 4)));
  header.type = static_cast<int32_t>(BigEndian(bytes + layout.offset_size, 4));
  // The stored size counts the header too, so anything smaller is invalid. The read above has
  // proved that offset lies inside the source, which keeps the subtraction from going negative.
  if (header.size < header_size || header.size > source.Size() - offset) {
    throw CdfError("record size " + std::to_string(header.size) + " runs past the end of the file" + At(offset));
  }
  return header;
}

Cdr ReadCdr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kCdr});
  Cdr cdr;
  cdr.gdr_offset = fields.Offset();
  cdr.version = fields.Int32();
  cdr.release = fields.Int32();
  cdr.encoding = fields.Int32();
  cdr.flags = fields.Int32();
  fields.Skip(8);  // rfuA, rfuB
  cdr.increment = fields.Int32();
  // Any bytes after the last field are left unread. This does no harm, because each parser starts
  // from the offset it is given and not from where another one stopped.
  return cdr;
}

Gdr ReadGdr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kGdr});
  Gdr gdr;
  gdr.rvdr_head = fields.Offset();
  gdr.zvdr_head = fields.Offset();
  gdr.adr_head = fields.Offset();
  gdr.eof = fields.Offset();
  gdr.num_rvars = fields.Int32();
  gdr.num_attrs = fields.Int32();
  gdr.r_max_rec = fields.Int32();
  // The count comes well before the sizes it governs, so it is checked here and kept until the end
  // of the record.
  const int32_t r_num_dims = DimCount(fields.Int32(), offset);
  gdr.num_zvars = fields.Int32();
  // Read as an offset so that its width follows the layout; a fixed Skip would suit only one of
  // the two file versions.
  fields.Offset();  // UIRhead
  fields.Skip(12);  // rfuC, leap-second date or rfuD, rfuE
  gdr.r_dim_sizes = fields.Int32s(r_num_dims);
  return gdr;
}

Adr ReadAdr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kAdr});
  Adr adr;
  adr.next = fields.Offset();
  adr.agr_edr_head = fields.Offset();
  adr.scope = fields.Int32();
  adr.number = fields.Int32();
  adr.num_gr_entries = fields.Int32();
  fields.Skip(8);  // MAXgrEntry, rfuA
  adr.az_edr_head = fields.Offset();
  adr.num_z_entries = fields.Int32();
  fields.Skip(8);  // MAXzEntry, rfuE
  adr.name = fields.Name();
  return adr;
}

Aedr ReadAedr(const ByteSource& source, const Layout& layout, int64_t offset) {
  // Both entry kinds share these fields. The result does not tell which kind was found, so a
  // caller that needs it must remember which list it followed.
  FieldReader fields = Open(source, layout, offset, {kAgrEdr, kAzEdr});
  Aedr aedr;
  aedr.next = fields.Offset();
  aedr.attr_number = fields.Int32();
  aedr.data_type = fields.Int32();
  aedr.number = fields.Int32();
  aedr.num_elems = fields.Int32();
  fields.Skip(20);  // NumStrings or rfuA, rfuB, rfuC, rfuD, rfuE
  // ValueBytes sees the reader just past the skipped fields, where Remaining is exactly the room
  // for the value.
  aedr.value = fields.Bytes(ValueBytes(aedr.data_type, aedr.num_elems, fields, offset, true));
  return aedr;
}

Vdr ReadVdr(const ByteSource& source, const Layout& layout, int64_t offset, int32_t r_num_dims) {
  FieldReader fields = Open(source, layout, offset, {kRvdr, kZvdr});
  const bool z_variable = fields.Type() == kZvdr;
  Vdr vdr;
  vdr.next = fields.Offset();
  vdr.data_type = fields.Int32();
  vdr.max_rec = fields.Int32();
  vdr.vxr_head = fields.Offset();
  fields.Offset();  // VXRtail
  vdr.flags = fields.Int32();
  vdr.sparse_records = fields.Int32();
  fields.Skip(12);  // rfuB, rfuC, rfuF
  vdr.num_elems = fields.Int32();
  vdr.number = fields.Int32();
  vdr.cpr_offset = fields.Offset();
  fields.Int32();  // blocking factor
  vdr.name = fields.Name();
  // An rVariable record stores neither a dimension count nor sizes, so the count from the GDR is
  // needed to know how many dim_varys follow. A wrong one would also shift the start of the pad
  // value.
  int32_t num_dims = r_num_dims;
  if (z_variable) {
    num_dims = DimCount(fields.Int32(), offset);
    vdr.dim_sizes = fields.Int32s(num_dims);
  }
  vdr.dim_varys = fields.Int32s(num_dims);
  // Called even without a pad value, so that an unknown type or an element count below 1 is
  // refused for every variable. Only a pad must also fit in the record.
  const size_t value_bytes = ValueBytes(vdr.data_type, vdr.num_elems, fields, offset, vdr.HasPad());
  if (vdr.HasPad()) vdr.pad = fields.Bytes(value_bytes);
  return vdr;
}

Vxr ReadVxr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kVxr});
  Vxr vxr;
  vxr.next = fields.Offset();
  const int32_t num_entries = fields.Int32();
  const int32_t num_used = fields.Int32();
  // Each entry takes two 4-byte record numbers and an offset.
  if (num_entries < 0 || num_used < 0 || num_used > num_entries ||
      int64_t{num_entries} * (8 + layout.offset_size) > fields.Remaining()) {
    throw CdfError("bad VXR entry count" + At(offset));
  }
  // The entries are stored as three parallel arrays: all first records, all last records, then all
  // offsets. Unused slots must be read too, or the next array would start too early. With 7 slots,
  // 2 of them used, and 8-byte offsets, the arrays take 7 * 16 = 112 bytes and two entries are
  // kept.
  const std::vector<int32_t> first = fields.Int32s(num_entries);
  const std::vector<int32_t> last = fields.Int32s(num_entries);
  for (int32_t i = 0; i < num_entries; ++i) {
    const int64_t entry_offset = fields.Offset();
    if (i < num_used)
      vxr.entries.push_back({first[static_cast<size_t>(i)], last[static_cast<size_t>(i)], entry_offset});
  }
  return vxr;
}

Cvvr ReadCvvr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kCvvr});
  fields.Skip(4);  // rfuA
  Cvvr cvvr;
  cvvr.data_size = fields.Offset();
  // Taken after the size field, so it is the file offset of the first compressed byte. The block
  // itself is not read here.
  cvvr.data_offset = fields.Position();
  if (cvvr.data_size < 0 || cvvr.data_size > fields.Remaining()) throw CdfError("bad CVVR size" + At(offset));
  return cvvr;
}

Cpr ReadCpr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kCpr});
  Cpr cpr;
  cpr.method = fields.Int32();
  return cpr;
}

Ccr ReadCcr(const ByteSource& source, const Layout& layout, int64_t offset) {
  FieldReader fields = Open(source, layout, offset, {kCcr});
  Ccr ccr;
  ccr.cpr_offset = fields.Offset();
  ccr.uncompressed_size = fields.Offset();
  fields.Skip(4);  // rfuA
  ccr.data_offset = fields.Position();
  // No compressed length is read from a field: the block is whatever remains of the record.
  ccr.data_size = fields.Remaining();
  if (ccr.uncompressed_size < 0) throw CdfError("bad CCR size" + At(offset));
  return ccr;
}

}  // namespace tavlin::cdf
