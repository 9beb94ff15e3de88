#include "core/flatfile/column_decode.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/flatfile/column_codec.h"

namespace tavlin {
namespace {

// The hot loop of every day-sized read: big-endian doubles at a stride, shifted to time
// values when the column has an epoch, with the fill test folded into a select. Built for
// AVX2 and for any x86-64, chosen when the program loads.
template <bool Shift>
__attribute__((always_inline)) inline double DecodeDouble(const unsigned char* at, double missing, double start,
                                                          double offset) {
  uint64_t bits;
  std::memcpy(&bits, at, sizeof bits);
  double value = std::bit_cast<double>(HostToBigEndianBits(bits));
  if constexpr (Shift) value = (start + value) + offset;
  return ((value >= kFlatFileFill) | (value == -HUGE_VAL)) ? missing : value;
}

template <bool Shift>
void DecodeDoublesPortable(const unsigned char* first, size_t stride, size_t count, double* out, double missing,
                           double start, double offset) {
  for (size_t i = 0; i < count; ++i) out[i] = DecodeDouble<Shift>(first + i * stride, missing, start, offset);
}

template <bool Shift>
__attribute__((target("avx2"))) void DecodeDoublesAvx2(const unsigned char* first, size_t stride, size_t count,
                                                       double* out, double missing, double start, double offset) {
  size_t i = 0;
  for (; i < count && reinterpret_cast<uintptr_t>(out + i) % 32 != 0; ++i) {
    out[i] = DecodeDouble<Shift>(first + i * stride, missing, start, offset);
  }
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                           15, 14, 13, 12, 11, 10, 9, 8);
  const __m256d fill = _mm256_set1_pd(kFlatFileFill), minus_inf = _mm256_set1_pd(-HUGE_VAL);
  const __m256d substitute = _mm256_set1_pd(missing), base = _mm256_set1_pd(start), add = _mm256_set1_pd(offset);
  for (; i + 4 <= count; i += 4) {
    const unsigned char* at = first + i * stride;
    const __m128i low = _mm_insert_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                         *reinterpret_cast<const int64_t*>(at + stride), 1);
    const __m128i high = _mm_insert_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 2 * stride)),
                                          *reinterpret_cast<const int64_t*>(at + 3 * stride), 1);
    __m256d value = _mm256_castsi256_pd(_mm256_shuffle_epi8(_mm256_set_m128i(high, low), reverse));
    if constexpr (Shift) value = _mm256_add_pd(_mm256_add_pd(base, value), add);
    const __m256d is_missing =
        _mm256_or_pd(_mm256_cmp_pd(value, fill, _CMP_GE_OQ), _mm256_cmp_pd(value, minus_inf, _CMP_EQ_OQ));
    _mm256_stream_pd(out + i, _mm256_blendv_pd(value, substitute, is_missing));
  }
  for (; i < count; ++i) out[i] = DecodeDouble<Shift>(first + i * stride, missing, start, offset);
  _mm_sfence();
}

template <bool Shift>
void DecodeDoubles(const unsigned char* first, size_t stride, size_t count, double* out, double missing, double start,
                   double offset) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    DecodeDoublesAvx2<Shift>(first, stride, count, out, missing, start, offset);
  } else {
    DecodeDoublesPortable<Shift>(first, stride, count, out, missing, start, offset);
  }
}

template <char Type>
void DecodeRun(const FlatFileColumn& column, std::span<const unsigned char> records, size_t recl, double* out,
               double missing) {
  const size_t count = records.size() / recl;
  const unsigned char* record = records.data();
  for (size_t i = 0; i < count; ++i, record += recl) {
    const double value = DecodeTyped<Type>(column, record);
    out[i] = IsMissingTyped<Type>(value) ? missing : value;
  }
}

void DecodeTextRun(const FlatFileColumn& column, std::span<const unsigned char> records, size_t recl, double* out,
                   double missing) {
  const size_t count = records.size() / recl;
  const unsigned char* record = records.data();
  for (size_t i = 0; i < count; ++i, record += recl) {
    out[i] = IsMissingText(ColumnText(column, record)) ? missing : DecodeTyped<'A'>(column, record);
  }
}

}  // namespace

void DecodeColumn(const FlatFileColumn& column, std::span<const unsigned char> records, size_t recl, double* out,
                  double missing) {
  const size_t count = records.size() / recl;
  const bool shifted = (column.type == 'T' || column.type == 'J') && column.epoch_year != 0;
  if (column.type == 'D' || ((column.type == 'T' || column.type == 'J') && !shifted)) {
    DecodeDoubles<false>(records.data() + column.loc, recl, count, out, missing, 0.0, 0.0);
  } else if (shifted) {
    DecodeDoubles<true>(records.data() + column.loc, recl, count, out, missing, column.epoch_start,
                        column.epoch_offset);
  } else if (column.type == 'A') {
    DecodeTextRun(column, records, recl, out, missing);
  } else if (!VisitNumericType(column.type,
                               [&]<char Type>() { DecodeRun<Type>(column, records, recl, out, missing); })) {
    std::fill_n(out, count, 0.0);
  }
}

}  // namespace tavlin
