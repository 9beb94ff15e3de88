/*
 * Turns runs of fixed-length big-endian records into arrays of doubles, putting the caller's value
 * where a field is missing. DecodeRecords walks the columns and tries four at a time through an
 * AVX2 transpose; whatever that path leaves, whole columns or the last few records, goes through
 * DecodeColumn. DecodeColumn picks a loop by column type, so the type is not tested per record.
 * The fast and plain paths must agree on byte order and on what counts as missing, since one
 * column can pass through both.
 */
#include "core/flatfile/column_decode.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/flatfile/column_codec.h"

namespace tavlin {
namespace {

// One big-endian double, shifted to a time value when the column has an epoch, with the
// fill test folded into a select so that loops over it compile without branches.
template <bool Shift>
__attribute__((always_inline)) inline double DecodeDouble(const unsigned char* at, double missing, double start,
                                                          double offset) {
  uint64_t bits;
  // Fields may lie at any byte offset, so the bits are copied rather than read through a double
  // pointer.
  std::memcpy(&bits, at, sizeof bits);
  double value = std::bit_cast<double>(HostToBigEndianBits(bits));
  // Added in the same order as in ShiftedTime, so both round alike. The fill test below sees the
  // shifted value.
  if constexpr (Shift) value = (start + value) + offset;
  // A NaN fails both comparisons and is passed on as it is.
  return ((value >= kFlatFileFill) | (value == -HUGE_VAL)) ? missing : value;
}

// A double column at a stride, shifted when the column has an epoch. Built for AVX2 and
// for any x86-64, chosen at load time.
__attribute__((target_clones("avx2", "default"))) void DecodeDoubles(const unsigned char* first, size_t stride,
                                                                     size_t count, double* out, double missing,
                                                                     bool shift, double start, double offset) {
  // The choice is made once, outside the loops, so each loop has a fixed body that can be
  // vectorised.
  if (shift) {
    for (size_t i = 0; i < count; ++i) out[i] = DecodeDouble<true>(first + i * stride, missing, start, offset);
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = DecodeDouble<false>(first + i * stride, missing, 0, 0);
  }
}

__attribute__((target("avx2"))) inline __m256d LoadSwapped(const unsigned char* at) {
  // The byte shuffle works within each 16-byte half, so the indices restart at the middle. Each
  // run of 7 to 0 reverses the bytes of one double.
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                           15, 14, 13, 12, 11, 10, 9, 8);
  return _mm256_castsi256_pd(_mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), reverse));
}

__attribute__((target("avx2"))) inline void StoreChecked(double* target, __m256d value, __m256d substitute) {
  // Ordered comparisons are false for NaN, as in DecodeDouble, so a NaN is stored unchanged here
  // too.
  const __m256d is_missing = _mm256_or_pd(_mm256_cmp_pd(value, _mm256_set1_pd(kFlatFileFill), _CMP_GE_OQ),
                                          _mm256_cmp_pd(value, _mm256_set1_pd(-HUGE_VAL), _CMP_EQ_OQ));
  _mm256_storeu_pd(target, _mm256_blendv_pd(value, substitute, is_missing));
}

// Four unshifted double columns side by side in the record (a time and three components,
// the commonest layout), four records at a time: four 32-byte loads and a 4 x 4 transpose
// instead of sixteen 8-byte loads. Returns the records done (a multiple of four).
__attribute__((target("avx2"))) size_t DecodeFourColumnsAvx2(const unsigned char* first, size_t stride, size_t count,
                                                             double* const* out, double missing) {
  const __m256d substitute = _mm256_set1_pd(missing);
  size_t i = 0;
  // Stops before an incomplete group: with 10 records it does 8 and leaves 2 to the caller.
  for (; i + 4 <= count; i += 4) {
    const unsigned char* at = first + i * stride;
    const __m256d r0 = LoadSwapped(at), r1 = LoadSwapped(at + stride);
    const __m256d r2 = LoadSwapped(at + 2 * stride), r3 = LoadSwapped(at + 3 * stride);
    // With records a0 b0 c0 d0 and a1 b1 c1 d1, even01 holds a0 a1 c0 c1 and odd01 holds b0 b1 d0
    // d1.
    const __m256d even01 = _mm256_unpacklo_pd(r0, r1), odd01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d even23 = _mm256_unpacklo_pd(r2, r3), odd23 = _mm256_unpackhi_pd(r2, r3);
    // 0x20 joins the low halves, giving a0 a1 a2 a3; 0x31 below joins the high halves, giving c0
    // c1 c2 c3.
    StoreChecked(out[0] + i, _mm256_permute2f128_pd(even01, even23, 0x20), substitute);
    StoreChecked(out[1] + i, _mm256_permute2f128_pd(odd01, odd23, 0x20), substitute);
    StoreChecked(out[2] + i, _mm256_permute2f128_pd(even01, even23, 0x31), substitute);
    StoreChecked(out[3] + i, _mm256_permute2f128_pd(odd01, odd23, 0x31), substitute);
  }
  return i;
}

bool IsUnshiftedDouble(const FlatFileColumn& column) {
  return column.type == 'D' || ((column.type == 'T' || column.type == 'J') && column.epoch_year == 0);
}

// The records the four-column path took for columns k to k + 3; 0 when they do not fit it.
size_t DecodeFourColumns(const std::vector<FlatFileColumn>& columns, size_t k, std::span<const unsigned char> records,
                         size_t recl, double* const* out, double missing) {
  // Asked once per program. The AVX2 function must not be entered on a processor without it, where
  // its instructions would fault.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (!avx2) return 0;
  for (size_t j = 0; j < 4; ++j) {
    const FlatFileColumn& column = columns[k + j];
    // The four must follow each other in the list and lie exactly 8 bytes apart, such as at 16,
    // 24, 32 and 40; otherwise the 32-byte load would pick up other fields.
    if (!IsUnshiftedDouble(column) || column.loc != columns[k].loc + 8 * static_cast<int64_t>(j)) return 0;
  }
  return DecodeFourColumnsAvx2(records.data() + columns[k].loc, recl, records.size() / recl, out, missing);
}

// DecodeColumn takes the double and time types earlier, so here the types reached are 'I' and 'R'.
// The count rounds down, so a partial record at the end is ignored.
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
    // A missing text is known by its characters, not by a number, so it is tested before parsing.
    out[i] = IsMissingText(ColumnText(column, record)) ? missing : DecodeTyped<'A'>(column, record);
  }
}

}  // namespace

void DecodeColumn(const FlatFileColumn& column, std::span<const unsigned char> records, size_t recl, double* out,
                  double missing) {
  const size_t count = records.size() / recl;
  if (IsUnshiftedDouble(column)) {
    DecodeDoubles(records.data() + column.loc, recl, count, out, missing, false, 0, 0);
  } else if (column.type == 'T' || column.type == 'J') {
    DecodeDoubles(records.data() + column.loc, recl, count, out, missing, true, column.epoch_start,
                  column.epoch_offset);
  } else if (column.type == 'A') {
    DecodeTextRun(column, records, recl, out, missing);
  } else if (!VisitNumericType(column.type,
                               [&]<char Type>() { DecodeRun<Type>(column, records, recl, out, missing); })) {
    // A type that holds no number gives 0 for each record, not the missing value.
    std::fill_n(out, count, 0.0);
  }
}

void DecodeRecords(const std::vector<FlatFileColumn>& columns, std::span<const unsigned char> records, size_t recl,
                   std::span<double* const> values, int64_t offset, double missing) {
  // Surplus entries in the longer of the two lists are ignored.
  const size_t used = std::min(values.size(), columns.size());
  for (size_t k = 0; k < used;) {
    size_t fast = 0, width = 1;
    // The four-column path writes all four outputs, so one null among them rules it out.
    if (k + 4 <= used && values[k] && values[k + 1] && values[k + 2] && values[k + 3]) {
      double* const group[4] = {values[k] + offset, values[k + 1] + offset, values[k + 2] + offset,
                                values[k + 3] + offset};
      fast = DecodeFourColumns(columns, k, records, recl, group, missing);
      // When the group does not fit, only column k is decoded and the next try starts at k + 1. A
      // text column followed by four adjacent doubles thus still gets the fast path for the
      // doubles.
      if (fast > 0) width = 4;
    }
    for (size_t j = k; j < k + width; ++j) {
      // Finishes what the fast path left: of 10 records with 8 done, it decodes the last 2 into
      // values[j] + offset + 8. With none left the span is empty and nothing is written; with fast
      // at 0 it does the whole column.
      if (values[j]) DecodeColumn(columns[j], records.subspan(fast * recl), recl, values[j] + offset + fast, missing);
    }
    k += width;
  }
}

}  // namespace tavlin
