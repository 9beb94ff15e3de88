/*
 * Collects fixed-width numbers and raw bytes in one growing string through chained calls, so a
 * test spells out a record field by field and takes the result from str().
 */
#pragma once
// Builds the little-endian records of the older binary documents for reader tests.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::test {

class LegacyBytes {
 public:
  LegacyBytes& Int(uint32_t value) { return Raw(value, 4); }
  LegacyBytes& Word(uint16_t value) { return Raw(value, 2); }
  LegacyBytes& Byte(uint8_t value) { return Raw(value, 1); }
  LegacyBytes& Double(double value) { return Raw(std::bit_cast<uint64_t>(value), 8); }
  LegacyBytes& Text(std::string_view text) {  // a short 8-bit string
    // The length prefix is one byte, so prefix and content agree only up to 255 bytes.
    Byte(static_cast<uint8_t>(text.size()));
    bytes_.append(text);
    return *this;
  }
  LegacyBytes& Append(std::string_view raw) {
    bytes_.append(raw);
    return *this;
  }
  LegacyBytes& Zeros(size_t count) {
    bytes_.append(count, '\0');
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  LegacyBytes& Raw(uint64_t value, int count) {
    // The lowest byte goes first whatever the host's order: Word(0x1234) appends 0x34, then 0x12.
    for (int i = 0; i < count; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

}  // namespace tavlin::test
