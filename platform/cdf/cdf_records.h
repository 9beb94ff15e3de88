#pragma once
// The descriptor records of a CDF, each declared once with the one parser that reads it.
//
// Version 3 files use 8-byte record sizes and offsets and 256-byte names; version 2.6/2.7
// files use 4-byte ones and 64-byte names. Otherwise the records have the same fields, so
// each parser takes the Layout and reads both. Descriptor fields are big-endian in every
// file, whatever the encoding of its values.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdf/cdf_source.h"

namespace tavlin::cdf {

struct Layout {
  int offset_size = 8;  // bytes of a record size or file offset
  int name_size = 256;  // bytes of a variable or attribute name

  int HeaderSize() const { return offset_size + 4; }
};

enum RecordType : int32_t {
  kCdr = 1,
  kGdr = 2,
  kRvdr = 3,
  kAdr = 4,
  kAgrEdr = 5,
  kVxr = 6,
  kVvr = 7,
  kZvdr = 8,
  kAzEdr = 9,
  kCcr = 10,
  kCpr = 11,
  kSpr = 12,
  kCvvr = 13,
};

// The unsigned number stored big-endian in size bytes (descriptor fields, magic numbers).
inline uint64_t BigEndian(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
  return value;
}

// Size and type of the record at offset, checked to lie inside the source.
struct RecordHeader {
  int64_t offset = 0;
  int64_t size = 0;
  int32_t type = 0;
};
RecordHeader ReadRecordHeader(const ByteSource& source, const Layout& layout, int64_t offset);

// CDF descriptor record: version, encoding and majority.
struct Cdr {
  int64_t gdr_offset = 0;
  int32_t version = 0, release = 0, encoding = 0, flags = 0, increment = 0;
  bool RowMajor() const { return flags & 1; }
};

// Global descriptor record: heads of the variable and attribute lists, rVariable shape.
struct Gdr {
  int64_t rvdr_head = 0, zvdr_head = 0, adr_head = 0, eof = 0;
  int32_t num_rvars = 0, num_attrs = 0, r_max_rec = -1, num_zvars = 0;
  std::vector<int32_t> r_dim_sizes;
};

// Attribute descriptor record.
struct Adr {
  int64_t next = 0, agr_edr_head = 0, az_edr_head = 0;
  int32_t scope = 0, number = 0, num_gr_entries = 0, num_z_entries = 0;
  std::string name;
};

// Attribute entry descriptor record (global, rVariable or zVariable entry); value holds the
// stored bytes.
struct Aedr {
  int64_t next = 0;
  int32_t attr_number = 0, data_type = 0, number = 0, num_elems = 0;
  std::vector<uint8_t> value;
};

// Variable descriptor record (rVariable or zVariable). For an rVariable dim_sizes stays
// empty here; its shape comes from the GDR.
struct Vdr {
  int64_t next = 0, vxr_head = 0, cpr_offset = 0;
  int32_t data_type = 0, max_rec = -1, flags = 0, sparse_records = 0, num_elems = 0, number = 0;
  std::string name;
  std::vector<int32_t> dim_sizes;
  std::vector<int32_t> dim_varys;
  std::vector<uint8_t> pad;  // stored bytes of the pad value, empty when none is given

  bool RecordVaries() const { return flags & 1; }
  bool HasPad() const { return flags & 2; }
  bool Compressed() const { return flags & 4; }
};

// Variable index record: which records lie where.
struct VxrEntry {
  int32_t first = 0, last = 0;
  int64_t offset = 0;
};
struct Vxr {
  int64_t next = 0;
  std::vector<VxrEntry> entries;  // the used entries only
};

// Compressed variable values record: position and size of the compressed block.
struct Cvvr {
  int64_t data_offset = 0, data_size = 0;
};

// Compression parameters record.
struct Cpr {
  int32_t method = 0;
};

// Compressed CDF record (whole-file compression): the block holds the file after its
// 8 magic bytes.
struct Ccr {
  int64_t cpr_offset = 0, uncompressed_size = 0, data_offset = 0, data_size = 0;
};

Cdr ReadCdr(const ByteSource& source, const Layout& layout, int64_t offset);
Gdr ReadGdr(const ByteSource& source, const Layout& layout, int64_t offset);
Adr ReadAdr(const ByteSource& source, const Layout& layout, int64_t offset);
Aedr ReadAedr(const ByteSource& source, const Layout& layout, int64_t offset);
// r_num_dims: the number of dimensions of every rVariable (from the GDR).
Vdr ReadVdr(const ByteSource& source, const Layout& layout, int64_t offset, int32_t r_num_dims);
Vxr ReadVxr(const ByteSource& source, const Layout& layout, int64_t offset);
Cvvr ReadCvvr(const ByteSource& source, const Layout& layout, int64_t offset);
Cpr ReadCpr(const ByteSource& source, const Layout& layout, int64_t offset);
Ccr ReadCcr(const ByteSource& source, const Layout& layout, int64_t offset);

}  // namespace tavlin::cdf
