/*
 * Splits EMF and WMF bytes into records and collects whatever does not add up as fault texts, so
 * one parse can report several problems at once. ParseEmf and ParseWmf share one scheme: copy the
 * input, walk it record by record, compare each size with the one its type and counts imply, then
 * replay the record on an ObjectTable. The table writes into the same fault list as the parser, so
 * faults found while walking appear in file order. Header totals are compared last, because the
 * record count, largest record and handle peak are known only after the walk.
 */
#include "tests/platform/metafile/metafile_reader.h"

#include <algorithm>
#include <map>

namespace tavlin::test {

namespace {

enum class Kind { Pen, Brush, Font, Region };

// The object table of a player: slots, what is selected, and the saved selections.
class ObjectTable {
 public:
  // Slots below the reserved count can never be created into: EMF passes 1 and WMF passes 0. The
  // fault list is held by reference, so it must outlive the table.
  ObjectTable(std::vector<std::string>& faults, size_t reserved) : faults_(faults), reserved_(reserved) {}

  // A refused creation leaves the table as it was, so the object already in the slot stays and
  // later records are judged against it.
  void Create(size_t slot, Kind kind, const std::string& where) {
    if (slot < reserved_ || live_.count(slot)) return Fault(where + ": creates into a slot in use");
    live_[slot] = kind;
    // The peak is the highest slot ever filled plus one, not a count of live objects: filling only
    // slot 4 gives 5. That is the table size a player would need, and deletions never lower it.
    peak_ = std::max(peak_, slot + 1);
  }
  size_t LowestFree() const {
    size_t slot = reserved_;
    while (live_.count(slot)) ++slot;
    return slot;
  }
  void Select(size_t slot, const std::string& where) {
    auto it = live_.find(slot);
    if (it == live_.end()) return Fault(where + ": selects an object that does not exist");
    // A region is accepted but not remembered as selected, so it never counts as held and may be
    // deleted straight afterwards.
    if (it->second != Kind::Region) selected_[it->second] = slot;
  }
  // Stock numbers 0 to 5 replace the current brush, 6 to 8 the pen and 10 to 17 the font; 9 and
  // anything above 17 are faults. Replacing the selection is what releases a created object so
  // that it can be deleted.
  void SelectStock(std::uint32_t stock, const std::string& where) {
    if (stock <= 5) return void(selected_[Kind::Brush] = kStock);
    if (stock <= 8) return void(selected_[Kind::Pen] = kStock);
    if (stock >= 10 && stock <= 17) return void(selected_[Kind::Font] = kStock);
    Fault(where + ": selects an unknown stock object");
  }
  void Delete(size_t slot, const std::string& where) {
    if (!live_.count(slot)) return Fault(where + ": deletes an object that does not exist");
    // Saved selections count as held too, since a later restore would bring the deleted object
    // back into use.
    if (IsHeld(slot)) return Fault(where + ": deletes an object that is still selected");
    live_.erase(slot);
  }
  void Save() { saved_.push_back(selected_); }
  // The level is relative and must be negative: -1 returns to the latest save. With three saves,
  // -2 takes the second one and leaves only the first on the stack, so the restored level and
  // those above it are used up.
  void Restore(int relative, const std::string& where) {
    const int levels = -relative;
    if (levels < 1 || static_cast<size_t>(levels) > saved_.size())
      return Fault(where + ": restores a level that was not saved");
    selected_ = saved_[saved_.size() - static_cast<size_t>(levels)];
    saved_.resize(saved_.size() - static_cast<size_t>(levels));
  }
  bool HasKind(size_t slot, Kind kind) const {
    auto it = live_.find(slot);
    return it != live_.end() && it->second == kind;
  }
  size_t LiveCount() const { return live_.size(); }
  // Reserved slots count even when nothing was created, so an EMF without objects still reports 1.
  size_t Peak() const { return std::max(peak_, reserved_); }
  void Fault(const std::string& text) { faults_.push_back(text); }

 private:
  // The largest size_t marks a stock object, so that a selection can be recorded without matching
  // a created slot in IsHeld.
  static constexpr size_t kStock = static_cast<size_t>(-1);
  bool IsHeld(size_t slot) const {
    auto holds = [&](const std::map<Kind, size_t>& selection) {
      return std::any_of(selection.begin(), selection.end(), [&](const auto& entry) { return entry.second == slot; });
    };
    return holds(selected_) || std::any_of(saved_.begin(), saved_.end(), holds);
  }

  std::vector<std::string>& faults_;
  size_t reserved_;
  std::map<size_t, Kind> live_;
  // A kind has no entry until something of that kind is first selected, and Region never gets one.
  std::map<Kind, size_t> selected_;
  std::vector<std::map<Kind, size_t>> saved_;
  size_t peak_ = 0;
};

std::uint32_t U32At(std::span<const std::uint8_t> bytes, size_t at) {
  // The top byte is widened to unsigned before its shift, because shifting it as an int could run
  // into the sign bit.
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t U16At(std::span<const std::uint8_t> bytes, size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The size a record of our kinds must have, from its type and its count fields (MS-EMF,
// MS-WMF; in bytes for EMF, in 16-bit words for WMF); 0 for a kind not checked here.
size_t ExpectedEmfSize(const MetaRecord& r) {
  static const std::map<std::uint32_t, size_t> kFixed = {
      {14, 20}, {18, 12}, {20, 12}, {22, 12}, {24, 12}, {25, 12}, {27, 16}, {54, 16}, {29, 24}, {30, 24}, {33, 8},
      {34, 12}, {37, 12}, {40, 12}, {38, 28}, {39, 24}, {42, 24}, {43, 24}, {59, 8},  {60, 8},  {64, 24}, {82, 104}};
  const size_t size = r.bytes.size();
  // The count is read only if the record reaches past it. A polyline of 3 points gives 28 + 8 * 3
  // = 52 bytes.
  auto counted = [&](size_t at, size_t fixed, size_t each) { return size >= at + 4 ? fixed + each * r.U32(at) : 0; };
  if (const auto fixed = kFixed.find(r.type); fixed != kFixed.end()) return fixed->second;
  switch (r.type) {
    case 3:
    case 4:
    case 6: return counted(24, 28, 8);  // polygon, polyline, polyline-to
    case 86:
    case 87:
    case 89: return counted(24, 28, 4);  // the same with 16-bit points
    case 75: return counted(8, 16, 1);   // clip region: its data
    case 95: return counted(48, 52, 4);  // extended pen: its dashes
    case 84: {                           // text: the string and the spacing at their offsets, the record padded to 4
      if (size < 76) return 76;
      const size_t chars = r.U32(44), string = r.U32(48), spacing = r.U32(72);
      // The string and the spacing may come in either order, so the later end decides. For 5
      // characters with spacing at 76 and the string at 96, the ends are 96 and 106, and 106 is
      // padded to 108.
      return (std::max(string + 2 * chars, spacing + 4 * chars) + 3) / 4 * 4;
    }
    default: return 0;
  }
}

size_t ExpectedWmfWords(const MetaRecord& r) {
  static const std::map<std::uint32_t, size_t> kFixed = {
      {0x0000, 3},  {0x001E, 3}, {0x0102, 4}, {0x0104, 4}, {0x0127, 4}, {0x012C, 4}, {0x012D, 4}, {0x012E, 4},
      {0x01F0, 4},  {0x0201, 5}, {0x0209, 5}, {0x020B, 5}, {0x020C, 5}, {0x0213, 5}, {0x0214, 5}, {0x02FA, 8},
      {0x02FB, 28}, {0x02FC, 7}, {0x0415, 7}, {0x0416, 7}, {0x0418, 7}, {0x041B, 7}};
  if (const auto fixed = kFixed.find(r.type); fixed != kFixed.end()) return fixed->second;
  if (r.bytes.size() < 8) return 0;
  switch (r.type) {
    case 0x0324:
    case 0x0325: return 4 + 2 * static_cast<size_t>(r.U16(6));  // polygon, polyline
    case 0x0A32: {                                              // text without a rectangle
      const size_t chars = r.U16(10);
      // Characters take one byte each, padded to a whole word, and the spacing one word each: 5
      // characters need 7 + 3 + 5 = 15 words. A nonzero options word gives 0, which leaves the
      // size unchecked.
      return r.U16(12) == 0 ? 7 + (chars + 1) / 2 + chars : 0;
    }
    case 0x06FF: return r.bytes.size() >= 16 ? 3 + static_cast<size_t>(r.U16(14)) / 2 : 0;  // region: its bytes
    default: return 0;
  }
}

void PlayEmfRecord(const MetaRecord& r, ObjectTable& table) {
  const std::string where = "EMF record " + std::to_string(r.type) + " at " + std::to_string(r.offset);
  switch (r.type) {
    case 38:
    case 95: return table.Create(r.U32(8), Kind::Pen, where);
    case 39: return table.Create(r.U32(8), Kind::Brush, where);
    case 82: return table.Create(r.U32(8), Kind::Font, where);
    case 37:
      // The high bit of the handle tells a stock object from a table slot; the remaining bits are
      // the stock number.
      if (r.U32(8) & 0x80000000u) return table.SelectStock(r.U32(8) & 0x7FFFFFFFu, where);
      return table.Select(r.U32(8), where);
    case 40: return table.Delete(r.U32(8), where);
    case 33: return table.Save();
    case 34: return table.Restore(r.I32(8), where);
    default: return;
  }
}

void PlayWmfRecord(const MetaRecord& r, ObjectTable& table) {
  const std::string where = "WMF record " + std::to_string(r.type) + " at " + std::to_string(r.offset);
  // WMF creation records name no slot, so the object goes into the lowest free one. With slots 0
  // and 1 live, deleting 0 makes the next object take 0 again, and the later records must use that
  // number.
  auto create = [&](Kind kind) { table.Create(table.LowestFree(), kind, where); };
  switch (r.type) {
    case 0x02FA: return create(Kind::Pen);
    case 0x02FC: return create(Kind::Brush);
    case 0x02FB: return create(Kind::Font);
    case 0x06FF: return create(Kind::Region);
    case 0x012D: return table.Select(r.U16(6), where);
    case 0x012C:
      // Clipping only requires a live region in the slot; the selections stay unchanged.
      if (!table.HasKind(r.U16(6), Kind::Region)) table.Fault(where + ": clips to something not a region");
      return;
    case 0x01F0: return table.Delete(r.U16(6), where);
    case 0x001E: return table.Save();
    case 0x0127: return table.Restore(r.I16(6), where);
    default: return;
  }
}

}  // namespace

// The copied records still point into the buffer owned by the file member, so a ParsedMetafile
// sharing that buffer must stay alive while they are used.
std::vector<MetaRecord> ParsedMetafile::OfType(std::uint32_t type) const {
  std::vector<MetaRecord> found;
  for (const auto& r : records) {
    if (r.type == type) found.push_back(r);
  }
  return found;
}

std::vector<std::uint32_t> ParsedMetafile::Types() const {
  std::vector<std::uint32_t> types;
  for (const auto& r : records) types.push_back(r.type);
  return types;
}

ParsedMetafile ParseEmf(std::span<const std::uint8_t> bytes) {
  ParsedMetafile parsed;
  // The input is copied first and the records are cut from the copy, so the caller may drop its
  // own bytes after the call.
  parsed.file = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  const std::span<const std::uint8_t> file(*parsed.file);
  ObjectTable table(parsed.faults, 1);  // slot 0 stands for the metafile itself
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const std::uint32_t type = U32At(file, at), size = U32At(file, at + 4);
    // A size below 8 could not cover the type and size fields, and 0 would keep the loop in place.
    // Comparing with the bytes left avoids a sum that might overflow.
    if (size < 8 || size % 4 != 0 || size > file.size() - at) {
      parsed.faults.push_back("record at " + std::to_string(at) + " has a bad size " + std::to_string(size));
      break;
    }
    parsed.records.push_back(MetaRecord{type, at, file.subspan(at, size)});
    // A wrong size for the type is only reported; the walk goes on by the size the record itself
    // states.
    if (const size_t expected = ExpectedEmfSize(parsed.records.back()); expected && expected != size) {
      parsed.faults.push_back("EMF record " + std::to_string(type) + " at " + std::to_string(at) + " has " +
                              std::to_string(size) + " bytes, not " + std::to_string(expected));
    }
    PlayEmfRecord(parsed.records.back(), table);
    at += size;
    // Stopping at the end record lets the position check below notice bytes that follow it.
    if (type == 14) break;
  }
  if (at != file.size()) parsed.faults.push_back("bytes after the end-of-file record or a cut-off record");
  if (parsed.records.empty() || parsed.records.front().type != 1) parsed.faults.push_back("no header record first");
  if (parsed.records.empty() || parsed.records.back().type != 14) parsed.faults.push_back("no end-of-file record last");
  if (!parsed.records.empty() && parsed.records.front().bytes.size() >= 88) {
    const MetaRecord& header = parsed.records.front();
    if (header.U32(48) != file.size()) parsed.faults.push_back("the header's byte count is not the file size");
    if (header.U32(52) != parsed.records.size()) parsed.faults.push_back("the header's record count is wrong");
    // The header's handle count includes reserved slot 0, as the peak does: objects in slots 1 and
    // 2 need a count of at least 3.
    if (header.U16(56) < table.Peak()) parsed.faults.push_back("the header counts fewer handles than used");
  }
  if (table.LiveCount() != 0) parsed.faults.push_back("objects left undeleted at the end");
  parsed.maxObjects = table.Peak();
  return parsed;
}

ParsedMetafile ParseWmf(std::span<const std::uint8_t> bytes) {
  ParsedMetafile parsed;
  parsed.file = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  const std::span<const std::uint8_t> file(*parsed.file);
  constexpr size_t kPlaceable = 22, kHeader = 18;
  if (file.size() < kPlaceable + kHeader || U32At(file, 0) != 0x9AC6CDD7) {
    parsed.faults.push_back("no placeable header");
    return parsed;
  }
  std::uint16_t checksum = 0;
  // The checksum is the XOR of the ten 16-bit words before it, which fill bytes 0 to 19.
  for (size_t i = 0; i < 20; i += 2) checksum ^= U16At(file, i);
  if (checksum != U16At(file, 20)) parsed.faults.push_back("placeable header checksum is wrong");
  if (U16At(file, kPlaceable + 2) != 9) parsed.faults.push_back("header size is not 9 words");
  // The size field counts 16-bit words from the standard header on, so the 22 placeable bytes are
  // left out.
  if (U32At(file, kPlaceable + 6) * 2 != file.size() - kPlaceable)
    parsed.faults.push_back("header size in words wrong");

  ObjectTable table(parsed.faults, 0);
  size_t at = kPlaceable + kHeader, largest = 0;
  while (at + 6 <= file.size()) {
    // WMF gives the size in words ahead of the function number, so a record has at least 3 words,
    // or 6 bytes.
    const size_t size = static_cast<size_t>(U32At(file, at)) * 2;
    if (size < 6 || size > file.size() - at) {
      parsed.faults.push_back("record at " + std::to_string(at) + " has a bad size " + std::to_string(size));
      break;
    }
    parsed.records.push_back(MetaRecord{U16At(file, at + 4), at, file.subspan(at, size)});
    if (const size_t expected = ExpectedWmfWords(parsed.records.back()); expected && expected * 2 != size) {
      parsed.faults.push_back("WMF record " + std::to_string(parsed.records.back().type) + " at " + std::to_string(at) +
                              " has " + std::to_string(size / 2) + " words, not " + std::to_string(expected));
    }
    PlayWmfRecord(parsed.records.back(), table);
    largest = std::max(largest, size / 2);
    at += size;
    if (parsed.records.back().type == 0) break;
  }
  if (at != file.size()) parsed.faults.push_back("bytes after the end-of-file record or a cut-off record");
  if (parsed.records.empty() || parsed.records.back().type != 0 || parsed.records.back().bytes.size() != 6)
    parsed.faults.push_back("no end-of-file record last");
  // The largest record is compared in words and includes the end record, so a file with no other
  // record must state 3.
  if (U32At(file, kPlaceable + 12) != largest) parsed.faults.push_back("the header's largest record is wrong");
  if (U16At(file, kPlaceable + 10) < table.Peak()) parsed.faults.push_back("the header counts fewer objects than used");
  parsed.maxObjects = table.Peak();
  return parsed;
}

}  // namespace tavlin::test
