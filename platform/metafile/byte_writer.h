/*
 * Grows a byte buffer by appending, with the wider writes splitting down to U8 low byte first,
 * while the patch calls overwrite bytes already there and leave the size alone.
 */
#pragma once
// Little-endian appending into a byte vector, with patching of fields written earlier
// (record sizes and header totals are only known once their contents are written).
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavlin {

class ByteWriter {
 public:
  size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  // Keeps the low 16 bits: -2 is stored as FE FF, and a value outside the int16 range wraps, so
  // check the range first.
  void I16(int value) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void F32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    U32(bits);
  }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // The outer modulo keeps an aligned size as it is: with alignment 4, size 10 gains two zeros and
  // size 8 none.
  void PadTo(size_t alignment) { Zeros((alignment - bytes_.size() % alignment) % alignment); }

  // Both bytes must have been appended before, as nothing grows here.
  void PatchU16(size_t at, std::uint16_t value) {
    bytes_[at] = static_cast<std::uint8_t>(value);
    bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void PatchU32(size_t at, std::uint32_t value) {
    PatchU16(at, static_cast<std::uint16_t>(value));
    PatchU16(at + 2, static_cast<std::uint16_t>(value >> 16));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tavlin
