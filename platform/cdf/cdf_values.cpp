/*
 * Converts stored numbers and times to doubles, and swaps raw values to host byte order in place.
 * ConvertToDoubles settles once per call whether to swap and whether there is a fill value, and
 * passes both on as template arguments; Convert then picks the loop for the type, so the loops do
 * not test these choices for each value. TT2000 values go through the caller's converter, which
 * changes as it works, so one converter must not serve two threads at once. Buffer lengths are not
 * checked here: the caller must provide count values at the given strides.
 */
#include "platform/cdf/cdf_values.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavlin::cdf {
namespace {

template <typename U>
U SwapBytes(U value) {
  if constexpr (sizeof(U) == 1) return value;
  if constexpr (sizeof(U) == 2) return static_cast<U>(__builtin_bswap16(value));
  if constexpr (sizeof(U) == 4) return __builtin_bswap32(value);
  if constexpr (sizeof(U) == 8) return __builtin_bswap64(value);
}

// Sizes other than 1, 2 and 4 give uint64_t, so the bit_cast in Load compiles only for types of 1,
// 2, 4 or 8 bytes.
template <size_t kSize>
using UnsignedOf =
    std::conditional_t<kSize == 1, uint8_t,
                       std::conditional_t<kSize == 2, uint16_t, std::conditional_t<kSize == 4, uint32_t, uint64_t>>>;

template <typename T, bool kSwap>
T Load(const uint8_t* bytes) {
  using U = UnsignedOf<sizeof(T)>;
  U raw;
  // Copied, because the source need not be aligned for T. The swap is done on the integer, before
  // the bits are treated as a T.
  std::memcpy(&raw, bytes, sizeof raw);
  if constexpr (kSwap) raw = SwapBytes(raw);
  return std::bit_cast<T>(raw);
}

// Where the values of one conversion are: strides in bytes and in doubles.
struct Strides {
  size_t source, destination;
};

// The value as converted: no fill value is given.
struct AsConverted {
  double operator()(double value) const { return value; }
};

// kUndefined for values equal to the fill value.
struct UndefinedIfFill {
  double fill;
  // The comparison is made after conversion, so for time types fill must be given in seconds since
  // 1966 and not as the stored value. A NaN fill matches nothing.
  double operator()(double value) const { return value == fill ? kUndefined : value; }
};

// destination[i] = finish(convert(stored value i)) for count values of T; the common case
// of values side by side into consecutive doubles gets a loop the compiler can vectorise.
template <typename T, bool kSwap, typename Convert, typename Finish>
void Each(const uint8_t* source, size_t count, Strides strides, double* destination, Convert convert, Finish finish) {
  if (strides.source == sizeof(T) && strides.destination == 1) {
    for (size_t i = 0; i < count; ++i) destination[i] = finish(convert(Load<T, kSwap>(source + i * sizeof(T))));
    return;
  }
  // Handles values spaced apart on either side: a source stride of 24 takes every third 8-byte
  // value.
  for (size_t i = 0; i < count; ++i) {
    destination[i * strides.destination] = finish(convert(Load<T, kSwap>(source + i * strides.source)));
  }
}

template <typename T, bool kSwap, typename Finish>
void Plain(const uint8_t* source, size_t count, Strides strides, double* destination, Finish finish) {
  // 64-bit integers beyond 2^53 are rounded to the nearest double, so 9007199254740993 becomes
  // 9007199254740992.
  Each<T, kSwap>(
      source, count, strides, destination, [](T value) { return static_cast<double>(value); }, finish);
}

template <bool kSwap, typename Finish>
void Epoch16s(const uint8_t* source, size_t count, Strides strides, double* destination, Finish finish) {
  // Has its own loop because one value needs two loads, seconds and then picoseconds 8 bytes
  // later, while Each loads a single T.
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* value = source + i * strides.source;
    destination[i * strides.destination] =
        finish(Epoch16ToSeconds1966(Load<double, kSwap>(value), Load<double, kSwap>(value + 8)));
  }
}

#if defined(__x86_64__)
// TT2000 values side by side into consecutive doubles as ToSeconds1966 gives them, four at
// a time while all four lie in the converter's window (sorted times between two leap
// seconds: nearly always), else one by one. Returns the values done.
template <bool kSwap, typename Finish>
__attribute__((target("avx2"))) size_t Tt2000sAvx2(const uint8_t* source, size_t count, double* destination,
                                                   Tt2000Converter& tt2000, Finish finish) {
  // The shuffle works within each 16-byte half, so the same indices are given twice.
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                           15, 14, 13, 12, 11, 10, 9, 8);
  // An offset below 2^52 with these high bits set reads as the double 2^52 + offset.
  const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000);
  // Offset 5 with the high bits set reads as 2^52 + 5, and subtracting 2^52 leaves exactly 5.0.
  // This relies on Locate keeping a window to at most 2^50 nanoseconds.
  const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
  size_t i = 0;
  while (i + 4 <= count) {
    // Fetched again on each round, since the one-by-one conversions below may have moved it. A
    // fresh converter has begin 1 and end 0, which puts every value outside.
    const Tt2000Converter::Window window = tt2000.CurrentWindow();
    // AVX2 compares signed 64-bit integers only for equality and greater-than, so value >= end is
    // written as value > end - 1.
    const __m256i begin = _mm256_set1_epi64x(window.begin), last = _mm256_set1_epi64x(window.end - 1);
    const __m256d utc = _mm256_set1_pd(window.utc);
    for (; i + 4 <= count; i += 4) {
      __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * sizeof(int64_t)));
      if constexpr (kSwap) values = _mm256_shuffle_epi8(values, reverse);
      const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi64(begin, values), _mm256_cmpgt_epi64(values, last));
      if (!_mm256_testz_si256(outside, outside)) break;
      const __m256i offsets = _mm256_or_si256(_mm256_sub_epi64(values, begin), exponent);
      const __m256d seconds = _mm256_sub_pd(_mm256_castsi256_pd(offsets), two52);
      // The same multiplication and addition as in ToSeconds1966, so that a value gives the same
      // result on either path.
      __m256d converted = _mm256_add_pd(utc, _mm256_mul_pd(seconds, _mm256_set1_pd(1e-9)));
      // The ordered comparison is false for NaN, as == is in UndefinedIfFill.
      if constexpr (std::is_same_v<Finish, UndefinedIfFill>) {
        const __m256d fill = _mm256_cmp_pd(converted, _mm256_set1_pd(finish.fill), _CMP_EQ_OQ);
        converted = _mm256_blendv_pd(converted, _mm256_set1_pd(kUndefined), fill);
      }
      _mm256_storeu_pd(destination + i, converted);
    }
    // Four values with one outside the window: one by one, which moves the window.
    for (const size_t stop = std::min(count, i + 4); i < stop; ++i) {
      // Fill values, times before 1972 and times inside a leap second do not move the window, so a
      // run of them comes back here for each group of four.
      destination[i] = finish(tt2000.ToSeconds1966(Load<int64_t, kSwap>(source + i * sizeof(int64_t))));
    }
  }
  // May be up to three short of count. For 10 values all inside the window, the loop above also
  // finishes the last two and this is 10; if the second group had to go one by one, it is 8 and
  // the caller does the rest.
  return i;
}
#endif

// TT2000 values, as ToSeconds1966 gives them.
template <bool kSwap, typename Finish>
void Tt2000s(const uint8_t* source, size_t count, Strides strides, double* destination, Tt2000Converter& tt2000,
             Finish finish) {
  size_t done = 0;
#if defined(__x86_64__)
  // Static, so the processor is asked only on the first call of each instantiation.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && strides.source == sizeof(int64_t) && strides.destination == 1) {
    done = Tt2000sAvx2<kSwap>(source, count, destination, tt2000, finish);
  }
#endif
  // Finishes what the vector loop left, or does everything when it did not run. The converter
  // carries on with the window it has.
  Each<int64_t, kSwap>(
      source + done * strides.source, count - done, strides, destination + done * strides.destination,
      [&](int64_t value) { return tt2000.ToSeconds1966(value); }, finish);
}

template <bool kSwap, typename Finish>
void Convert(int32_t type, const uint8_t* source, size_t count, Strides strides, double* destination,
             Tt2000Converter& tt2000, Finish finish) {
  switch (type) {
    case kInt1:
    case kByte: return Plain<int8_t, kSwap>(source, count, strides, destination, finish);
    case kInt2: return Plain<int16_t, kSwap>(source, count, strides, destination, finish);
    case kInt4: return Plain<int32_t, kSwap>(source, count, strides, destination, finish);
    case kInt8: return Plain<int64_t, kSwap>(source, count, strides, destination, finish);
    case kUint1: return Plain<uint8_t, kSwap>(source, count, strides, destination, finish);
    case kUint2: return Plain<uint16_t, kSwap>(source, count, strides, destination, finish);
    case kUint4: return Plain<uint32_t, kSwap>(source, count, strides, destination, finish);
    case kReal4:
    case kFloat: return Plain<float, kSwap>(source, count, strides, destination, finish);
    case kReal8:
    case kDouble: return Plain<double, kSwap>(source, count, strides, destination, finish);
    case kEpoch: return Each<double, kSwap>(source, count, strides, destination, EpochToSeconds1966, finish);
    case kEpoch16: return Epoch16s<kSwap>(source, count, strides, destination, finish);
    case kTimeTt2000: return Tt2000s<kSwap>(source, count, strides, destination, tt2000, finish);
    // Character types end here as well as unknown codes, and they throw even when count is 0.
    default: throw CdfError("cannot convert " + TypeName(type) + " to numbers");
  }
}

// On a little-endian host kBig gives true and kLittle false; on a big-endian host it is the
// reverse.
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
                      double* destination, size_t destination_stride, Tt2000Converter& tt2000,
                      std::optional<double> fill) {
  const Strides strides{source_stride, destination_stride};
  // The fill test becomes a type here, and the swap flag is a template parameter of the lambda,
  // which is why the calls below need the explicit operator() form.
  auto convert = [&]<bool kSwap>() {
    if (fill) {
      Convert<kSwap>(type, source, count, strides, destination, tt2000, UndefinedIfFill{*fill});
    } else {
      Convert<kSwap>(type, source, count, strides, destination, tt2000, AsConverted{});
    }
  };
  if (NeedsSwap(order)) {
    convert.template operator()<true>();
  } else {
    convert.template operator()<false>();
  }
}

void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, double* destination,
                      Tt2000Converter& tt2000, std::optional<double> fill) {
  // An unknown type gives a stride of 0, which is never used because Convert throws first.
  ConvertToDoubles(type, order, source, count, static_cast<size_t>(TypeSize(type)), destination, 1, tt2000, fill);
}

void ToHostOrder(int32_t type, ByteOrder order, uint8_t* values, size_t count) {
  if (!NeedsSwap(order)) return;
  switch (TypeSize(type)) {
    case 2: return SwapAll<uint16_t>(values, count);
    case 4: return SwapAll<uint32_t>(values, count);
    case 8: return SwapAll<uint64_t>(values, count);
    case 16: return SwapAll<uint64_t>(values, count * 2);  // EPOCH16: two doubles
    // One-byte types have nothing to swap, and values of an unknown type are left as they are.
    default: return;
  }
}

}  // namespace tavlin::cdf
