// Data sets and fields of the older binary documents. Every count and length read from
// such a file is checked against what is left of it, so a damaged file gives an error
// rather than a crash or a huge allocation.
#include <algorithm>
#include <limits>

#include "data/archive.h"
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

bool CTavlinField::SerializeLegacy(CArchive& ar, double version) {
  if (!ar.ReadLegacyString(Name) || !ReadInt(ar, Offset) || !ReadInt(ar, Skip) || !ReadInt(ar, Span) ||
      !ReadInt(ar, Type) || !ar.ReadLegacyString(Units) || !ReadInt(ar, Width) || !ReadInt(ar, DataPoints)) {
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
  if (!ar.ReadLegacyString(path)) return false;
  SetDataPath(path);
  return ar.ReadLegacyString(DataPath);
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
