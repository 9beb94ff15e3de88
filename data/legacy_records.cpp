// Data sets and fields of the older binary documents. Every count and length read from
// such a file is checked against what is left of it, so a damaged file gives an error
// rather than a crash or a huge allocation.
#include <algorithm>
#include <limits>

#include "data/archive.h"
#include "data/legacy_text.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

bool ReadInt(CArchive& ar, int& value) {
  int32_t raw;
  if (!ar.ReadInt32(raw)) return false;
  value = raw;
  return true;
}

bool ReadInt(CArchive& ar, int64_t& value) {
  int32_t raw;
  if (!ar.ReadInt32(raw)) return false;
  value = raw;
  return true;
}

// The fewest bytes a field record takes: two empty strings and seven integers.
constexpr int64_t kSmallestFieldRecord = 2 + 7 * 4;

}  // namespace

// A string as the older program archived it: a length byte; 0xFF and a 16-bit length;
// 0xFFFF and a 32-bit length (0xFFFFFFFF and a 64-bit one). A 16-bit 0xFFFE first
// announces UTF-16 text, whose length follows in the same way.
bool ReadLegacyString(CArchive& ar, std::string& text) {
  bool wide = false;
  uint64_t length = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    unsigned char byte;
    if (!ar.ReadBytes(&byte, 1)) return false;
    length = byte;
    if (byte < 0xFF) break;
    uint16_t word;
    if (!ar.ReadUInt16(word)) return false;
    length = word;
    if (word == 0xFFFE && !wide) {
      wide = true;
      continue;
    }
    if (word < 0xFFFF) break;
    int32_t dword;
    if (!ar.ReadInt32(dword)) return false;
    length = static_cast<uint32_t>(dword);
    if (length == 0xFFFFFFFFu) {
      int32_t low, high;
      if (!ar.ReadInt32(low) || !ar.ReadInt32(high)) return false;
      length = static_cast<uint32_t>(low) | (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32);
    }
    break;
  }
  const uint64_t bytes = wide ? length * 2 : length;
  if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2) ||
      bytes > static_cast<uint64_t>(ar.BytesLeft())) {
    return false;
  }
  std::string raw(static_cast<size_t>(bytes), '\0');
  if (!ar.ReadBytes(raw.data(), raw.size())) return false;
  text = wide ? Utf16LeToUtf8(raw) : LegacyTextToUtf8(raw);
  return true;
}

bool CTavlinField::SerializeLegacy(CArchive& ar, double version) {
  if (!ReadLegacyString(ar, Name) || !ReadInt(ar, Offset) || !ReadInt(ar, Skip) || !ReadInt(ar, Span) ||
      !ReadInt(ar, Type) || !ReadLegacyString(ar, Units) || !ReadInt(ar, Width) || !ReadInt(ar, DataPoints)) {
    return false;
  }
  DataElements = 1;
  if (version >= 3 && !ReadInt(ar, DataElements)) return false;
  if (DataPoints <= 0 || DataElements <= 0) return true;
  const int64_t records = DataPoints, elements = DataElements;
  const int64_t total = records * elements;  // both below 2^31: no overflow
  if (total > ar.BytesLeft() / 8 || AllocateValues(records, elements) == nullptr) return false;
  for (int64_t i = 0; i < total; ++i) {
    if (!ar.ReadDouble(values_[i])) return false;
  }
  return true;
}

bool CTavlinData::SerializeLegacyValues(CArchive& ar, double /*version*/) {
  std::string path;
  if (!ReadLegacyString(ar, path)) return false;
  SetDataPath(path);
  return ReadLegacyString(ar, DataPath);
}

// The computed fields stored after the page. Documents that have none end before them.
bool CTavlinData::SerializeLegacy(CArchive& ar, double version) {
  if (ar.BytesLeft() == 0) return true;
  int count = 0;
  int64_t records = 0;
  if (!ReadInt(ar, count) || !ReadInt(ar, records)) return false;
  if (count < 0 || records < 0 || count > ar.BytesLeft() / kSmallestFieldRecord) return false;
  RecordCount = records;
  for (int i = 0; i < count; ++i) {
    auto field = std::make_unique<CTavlinField>();
    field->IsInternal = 1;
    field->ColumnIndex = static_cast<int>(Fields.size());
    const bool read = field->SerializeLegacy(ar, version);
    AppendField(std::move(field));
    if (!read) return false;
  }
  return true;
}

}  // namespace tavlin
