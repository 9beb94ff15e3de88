#pragma once
// A small reader of our own for the metafiles the writers make: it splits a file into
// records, checks each record's size and alignment as it goes, and plays the object
// table the way a player would, so that tests can ask for records by type and trust
// that handles were created, selected and deleted in a valid order.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tavlin::test {

struct MetaRecord {
  std::uint32_t type = 0;               // EMF record type or WMF record function
  size_t offset = 0;                    // in the file
  std::span<const std::uint8_t> bytes;  // the whole record, size field included

  std::uint16_t U16(size_t at) const { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }
  std::int16_t I16(size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }
  std::int32_t I32(size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::vector<std::uint8_t> Bytes() const { return {bytes.begin(), bytes.end()}; }
};

struct ParsedMetafile {
  std::shared_ptr<const std::vector<std::uint8_t>> file;  // the records' bytes live here
  std::vector<MetaRecord> records;
  std::vector<std::string> faults;  // structural or object-table faults, empty when sound
  size_t maxObjects = 0;            // the most table slots in use at once (+ reserved)

  std::vector<MetaRecord> OfType(std::uint32_t type) const;
  std::vector<std::uint32_t> Types() const;
};

ParsedMetafile ParseEmf(std::span<const std::uint8_t> file);
ParsedMetafile ParseWmf(std::span<const std::uint8_t> file);  // with its placeable header

}  // namespace tavlin::test
