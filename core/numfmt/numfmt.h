#pragma once
// Conversion of binary numbers between the byte order of data files and the host's.
//
// Data files (flatfile records, binary PDS tables, ZTB records) hold big-endian IEEE 754
// numbers and two's-complement integers. Readers convert each value in place right after
// copying it out of the record buffer (the from-external operations), writers right after
// storing it into the record buffer (the to-external operations). The operations go
// through one globally selected conversion set; the only set is the host's (index 5,
// named "PC"), which is right on little- and big-endian hosts alike.
//
// For bulk loops, the inline LoadBigEndian / StoreBigEndian templates below do the same
// conversion without the indirect call.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

inline constexpr int kHostMachineFormat = 5;

// Installs the conversion set with this index. Returns 1; 0 (and the host set stays
// installed) for an index that names no set.
int select_machine_format(int index);

// Name of the installed set ("PC").
const char* machine_format_name();

// Each works in place on one value held in `value` (4 bytes for float and int, 8 for
// double); the buffer need not be aligned.
void float_to_external(void* value);
void float_from_external(void* value);
void double_to_external(void* value);
void double_from_external(void* value);
void int_to_external(void* value);
void int_from_external(void* value);

// Reverses the bytes of an n-byte value in place.
inline void reverse_bytes(void* value, size_t n) {
  auto* bytes = static_cast<unsigned char*>(value);
  for (size_t i = 0; i < n / 2; ++i) {
    const unsigned char swap = bytes[i];
    bytes[i] = bytes[n - 1 - i];
    bytes[n - 1 - i] = swap;
  }
}

// The bits of a 4- or 8-byte value turned between host and big-endian order.
template <typename Bits>
inline Bits HostToBigEndianBits(Bits bits) {
  if constexpr (std::endian::native == std::endian::big) {
    return bits;
  } else if constexpr (sizeof(Bits) == 4) {
    return __builtin_bswap32(bits);
  } else {
    return __builtin_bswap64(bits);
  }
}

// The value of type T stored big-endian at `source`.
template <typename T>
inline T LoadBigEndian(const void* source) {
  static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  Bits bits;
  std::memcpy(&bits, source, sizeof bits);
  return std::bit_cast<T>(HostToBigEndianBits(bits));
}

// Stores `value` big-endian at `target`.
template <typename T>
inline void StoreBigEndian(T value, void* target) {
  static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  const Bits bits = HostToBigEndianBits(std::bit_cast<Bits>(value));
  std::memcpy(target, &bits, sizeof bits);
}
