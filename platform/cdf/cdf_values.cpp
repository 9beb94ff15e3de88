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

// Where the values of one conversion are: strides in bytes and in doubles.
struct Strides {
  size_t source, destination;
};

// destination[i] = convert(stored value i) for count values of T; the common case of
// values side by side into consecutive doubles gets a loop the compiler can vectorise.
template <typename T, bool kSwap, typename Convert>
void Each(const uint8_t* source, size_t count, Strides strides, double* destination, Convert convert) {
  if (strides.source == sizeof(T) && strides.destination == 1) {
    for (size_t i = 0; i < count; ++i) destination[i] = convert(Load<T, kSwap>(source + i * sizeof(T)));
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    destination[i * strides.destination] = convert(Load<T, kSwap>(source + i * strides.source));
  }
}

template <typename T, bool kSwap>
void Plain(const uint8_t* source, size_t count, Strides strides, double* destination) {
  Each<T, kSwap>(source, count, strides, destination, [](T value) { return static_cast<double>(value); });
}

template <bool kSwap>
void Epoch16s(const uint8_t* source, size_t count, Strides strides, double* destination) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* value = source + i * strides.source;
    destination[i * strides.destination] =
        Epoch16ToSeconds1966(Load<double, kSwap>(value), Load<double, kSwap>(value + 8));
  }
}

template <bool kSwap>
void Convert(int32_t type, const uint8_t* source, size_t count, Strides strides, double* destination,
             Tt2000Converter& tt2000) {
  switch (type) {
    case kInt1:
    case kByte: return Plain<int8_t, kSwap>(source, count, strides, destination);
    case kInt2: return Plain<int16_t, kSwap>(source, count, strides, destination);
    case kInt4: return Plain<int32_t, kSwap>(source, count, strides, destination);
    case kInt8: return Plain<int64_t, kSwap>(source, count, strides, destination);
    case kUint1: return Plain<uint8_t, kSwap>(source, count, strides, destination);
    case kUint2: return Plain<uint16_t, kSwap>(source, count, strides, destination);
    case kUint4: return Plain<uint32_t, kSwap>(source, count, strides, destination);
    case kReal4:
    case kFloat: return Plain<float, kSwap>(source, count, strides, destination);
    case kReal8:
    case kDouble: return Plain<double, kSwap>(source, count, strides, destination);
    case kEpoch: return Each<double, kSwap>(source, count, strides, destination, EpochToSeconds1966);
    case kEpoch16: return Epoch16s<kSwap>(source, count, strides, destination);
    case kTimeTt2000:
      return Each<int64_t, kSwap>(source, count, strides, destination,
                                  [&](int64_t value) { return tt2000.ToSeconds1966(value); });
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

void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, size_t source_stride,
                      double* destination, size_t destination_stride, Tt2000Converter& tt2000) {
  const Strides strides{source_stride, destination_stride};
  if (NeedsSwap(order)) {
    Convert<true>(type, source, count, strides, destination, tt2000);
  } else {
    Convert<false>(type, source, count, strides, destination, tt2000);
  }
}

void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, double* destination,
                      Tt2000Converter& tt2000) {
  ConvertToDoubles(type, order, source, count, static_cast<size_t>(TypeSize(type)), destination, 1, tt2000);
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
