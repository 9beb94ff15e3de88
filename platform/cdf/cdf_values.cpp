#include "platform/cdf/cdf_values.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace tavlin::cdf {
namespace {

template <typename U>
U SwapBytes(U value) {
  if constexpr (sizeof(U) == 1) return value;
  if constexpr (sizeof(U) == 2) return static_cast<U>(__builtin_bswap16(value));
  if constexpr (sizeof(U) == 4) return __builtin_bswap32(value);
  if constexpr (sizeof(U) == 8) return __builtin_bswap64(value);
}

template <size_t kSize>
using UnsignedOf =
    std::conditional_t<kSize == 1, uint8_t,
                       std::conditional_t<kSize == 2, uint16_t, std::conditional_t<kSize == 4, uint32_t, uint64_t>>>;

template <typename T, bool kSwap>
T Load(const uint8_t* bytes) {
  using U = UnsignedOf<sizeof(T)>;
  U raw;
  std::memcpy(&raw, bytes, sizeof raw);
  if constexpr (kSwap) raw = SwapBytes(raw);
  return std::bit_cast<T>(raw);
}

template <typename T, bool kSwap>
void Plain(const uint8_t* source, size_t count, double* destination) {
  for (size_t i = 0; i < count; ++i) destination[i] = static_cast<double>(Load<T, kSwap>(source + i * sizeof(T)));
}

template <bool kSwap>
void Epochs(const uint8_t* source, size_t count, double* destination) {
  for (size_t i = 0; i < count; ++i) destination[i] = EpochToSeconds1966(Load<double, kSwap>(source + i * 8));
}

template <bool kSwap>
void Epoch16s(const uint8_t* source, size_t count, double* destination) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* value = source + i * 16;
    destination[i] = Epoch16ToSeconds1966(Load<double, kSwap>(value), Load<double, kSwap>(value + 8));
  }
}

template <bool kSwap>
void Tt2000s(const uint8_t* source, size_t count, double* destination, Tt2000Converter& tt2000) {
  for (size_t i = 0; i < count; ++i) destination[i] = tt2000.ToSeconds1966(Load<int64_t, kSwap>(source + i * 8));
}

template <bool kSwap>
void Convert(int32_t type, const uint8_t* source, size_t count, double* destination, Tt2000Converter& tt2000) {
  switch (type) {
    case kInt1:
    case kByte: return Plain<int8_t, kSwap>(source, count, destination);
    case kInt2: return Plain<int16_t, kSwap>(source, count, destination);
    case kInt4: return Plain<int32_t, kSwap>(source, count, destination);
    case kInt8: return Plain<int64_t, kSwap>(source, count, destination);
    case kUint1: return Plain<uint8_t, kSwap>(source, count, destination);
    case kUint2: return Plain<uint16_t, kSwap>(source, count, destination);
    case kUint4: return Plain<uint32_t, kSwap>(source, count, destination);
    case kReal4:
    case kFloat: return Plain<float, kSwap>(source, count, destination);
    case kReal8:
    case kDouble: return Plain<double, kSwap>(source, count, destination);
    case kEpoch: return Epochs<kSwap>(source, count, destination);
    case kEpoch16: return Epoch16s<kSwap>(source, count, destination);
    case kTimeTt2000: return Tt2000s<kSwap>(source, count, destination, tt2000);
    default: throw CdfError("cannot convert " + TypeName(type) + " to numbers");
  }
}

bool NeedsSwap(ByteOrder order) { return (order == ByteOrder::kBig) != (std::endian::native == std::endian::big); }

template <typename U>
void SwapAll(uint8_t* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    U raw;
    std::memcpy(&raw, values + i * sizeof(U), sizeof raw);
    raw = SwapBytes(raw);
    std::memcpy(values + i * sizeof(U), &raw, sizeof raw);
  }
}

}  // namespace

void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, double* destination,
                      Tt2000Converter& tt2000) {
  if (NeedsSwap(order)) {
    Convert<true>(type, source, count, destination, tt2000);
  } else {
    Convert<false>(type, source, count, destination, tt2000);
  }
}

void ToHostOrder(int32_t type, ByteOrder order, uint8_t* values, size_t count) {
  if (!NeedsSwap(order)) return;
  switch (TypeSize(type)) {
    case 2: return SwapAll<uint16_t>(values, count);
    case 4: return SwapAll<uint32_t>(values, count);
    case 8: return SwapAll<uint64_t>(values, count);
    case 16: return SwapAll<uint64_t>(values, count * 2);  // EPOCH16: two doubles
    default: return;
  }
}

}  // namespace tavlin::cdf
