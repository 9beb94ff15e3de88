/*
 * Reads go through Int, Double and Text, which test ok_, let the archive fill a local, and store
 * the result back in ok_. The composite readers are chains of these, so one failure anywhere
 * silences the rest of the chain. A target is assigned only after a successful read and otherwise
 * keeps the caller's default.
 */
#include "plot/format/legacy_reader.h"

#include <cstdint>
#include <vector>

namespace tavlin {

LegacyReader& LegacyReader::Int(int& value) {
  int32_t raw;
  if (ok_ && (ok_ = ar_.ReadInt32(raw))) value = raw;
  return *this;
}

LegacyReader& LegacyReader::Double(double& value) {
  double raw;
  if (ok_ && (ok_ = ar_.ReadDouble(raw))) value = raw;
  return *this;
}

LegacyReader& LegacyReader::IntAsDouble(double& value) {
  int raw = 0;
  if (Int(raw).ok()) value = raw;
  return *this;
}

LegacyReader& LegacyReader::Color(COLORREF& value) {
  int raw = 0;
  if (Int(raw).ok()) value = static_cast<COLORREF>(raw);
  return *this;
}

LegacyReader& LegacyReader::Text(std::string& value) {
  std::string raw;
  if (ok_ && (ok_ = ar_.ReadLegacyString(raw))) value = std::move(raw);
  return *this;
}

LegacyReader& LegacyReader::RectValue(Rect& value) {
  Rect raw;
  // Only a complete rectangle is stored: if the third number is missing, value keeps all four old
  // edges.
  Int(raw.left).Int(raw.top).Int(raw.right).Int(raw.bottom);
  if (ok_) value = raw;
  return *this;
}

LegacyReader& LegacyReader::Skip(size_t bytes) {
  if (!ok_) return *this;
  // Compared before the buffer is allocated, so a damaged length fails here instead of requesting
  // huge memory.
  if (static_cast<int64_t>(bytes) > ar_.BytesLeft()) {
    ok_ = false;
    return *this;
  }
  std::vector<char> sink(bytes);
  ok_ = ar_.ReadBytes(sink.data(), bytes);
  return *this;
}

// A string list is archived as its count (a 16-bit word, 0xFFFF announcing a 32-bit one)
// followed by the strings.
LegacyReader& LegacyReader::SkipStringList() {
  uint16_t word = 0;
  if (!ok_ || !(ok_ = ar_.ReadUInt16(word))) return *this;
  int64_t count = word;
  if (word == 0xFFFF) {
    int32_t wide = 0;
    if (!(ok_ = ar_.ReadInt32(wide))) return *this;
    // Taken as unsigned: a stored -1 counts as 4294967295 strings, and the loop then ends at the
    // first failed read.
    count = static_cast<uint32_t>(wide);
  }
  std::string text;
  for (int64_t i = 0; i < count && ok_; ++i) Text(text);
  return *this;
}

}  // namespace tavlin
