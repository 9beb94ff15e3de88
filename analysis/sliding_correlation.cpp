// The sliding correlation: the Pearson coefficient of a segment against every shift of a
// series, all shifts from transforms (docs/correlation.md).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "analysis/analysis_tasks.h"
#include "analysis/fft_plan.h"
#include "analysis/fill_values.h"
#include "analysis/kernel_progress.h"
#include "analysis/sliding_sum.h"
#include "analysis/statistics.h"

namespace tavlin {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// A coefficient from the transforms is written when the bound of its rounding is at most
// this. The bound is pessimistic (the rounding met in the tests stayed 20 or more times
// below it), so a written coefficient is within 5e-13 of the exact one, and mostly within
// 1e-14. The shifts whose bound is larger (a jump in the series' level near the shift, a
// spread within a shift a millionth of the level) get their own one-pass sums.
constexpr double kTransformTolerance = 1e-11;
// Segments shorter than this are correlated shift by shift: a transform long enough for a
// few shifts costs more than their sums.
constexpr int64_t kDirectBelow = 24;
// Shift-by-shift coefficients are shared out among the threads in blocks of this many.
constexpr int64_t kDirectBlock = 4096;
// Short blocks of shifts go to the threads a few at a time, at least this many shifts.
constexpr int64_t kShiftsPerTask = 4096;
// Blocks of shifts whose transforms are shorter than this go to the threads one block each;
// longer transforms are shared among the threads themselves, one block after the other.
constexpr int64_t kSharedTransformFrom = int64_t{1} << 18;
// Loops over arrays at least this long are cut into pieces for the threads.
constexpr int64_t kSharedLoopFrom = int64_t{1} << 16;

// The smallest length of at least n whose only factors are 2, 3 and 5.
int64_t FastFftLength(int64_t n) {
  int64_t best = 1;
  while (best < n) best *= 2;
  for (int64_t p5 = 1; p5 < best; p5 *= 5) {
    for (int64_t p35 = p5; p35 < best; p35 *= 3) {
      int64_t length = p35;
      while (length < n) length *= 2;
      best = std::min(best, length);
    }
  }
  return best;
}

// loop(first, last) over 0 .. count-1, in pieces on the threads when the work (`perItem`
// times the count) is worth it and they are free (a loop inside a block that a thread is
// doing runs on that thread).
template <typename Loop>
void ForPieces(int64_t count, Loop loop, int64_t perItem = 1) {
  if (count * perItem >= kSharedLoopFrom) {
    SharedTasks& tasks = AnalysisTasks();
    const auto pieces = static_cast<int64_t>(tasks.Workers()) * 2;
    const int64_t size = (count + pieces - 1) / pieces;
    const auto piece = [&](size_t k) {
      const int64_t first = static_cast<int64_t>(k) * size;
      if (first < count) loop(first, std::min(count, first + size));
    };
    if (pieces > 2 && tasks.TryRun(static_cast<size_t>(pieces), piece)) return;
  }
  loop(int64_t{0}, count);
}

// A power of two near 1 / norm: series and products scaled by it share a transform with
// another of their kind without either one's rounding growing with the other's size (a
// transform rounds every value to the last place of the largest).
double UnitScale(double norm) { return norm > 0 && std::isfinite(norm) ? std::ldexp(1.0, -std::ilogb(norm)) : 1.0; }

// The terms of the correlations, one real series each. The segment's: its usable values
// less their mean (0 at fill values), their squares, and 1 at its fill values; the shifted
// series' likewise, less the mean of the stretch a block of shifts reads.
enum Term { kValues = 0, kSquares = 1, kFills = 2, kTermCount = 3 };

// The correlations the coefficient needs, c[k] = sum_i a[i] b[k + i], as (segment term,
// series term). With m and m' the masks of usable values and f = 1 - m, f' = 1 - m':
//   pairs n = usable(x) - window(f') + (f * f')      Sx = sum(X) - (X * f')
//   Sxx = sum(X^2) - (X^2 * f')                      Sy = window(Y) - (f * Y)
//   Syy = window(Y^2) - (f * Y^2)                    Sxy = (X * Y)
// where window() sums a term of the series over the shift's records: only the terms of the
// fill values (few, or none) go through transforms beside the cross term.
enum Product { kCross, kValuesAtFills, kSquaresAtFills, kFillsAtFills, kFillsAtValues, kFillsAtSquares, kProductCount };
constexpr Term kSegmentTerm[kProductCount] = {kValues, kValues, kSquares, kFills, kFills, kFills};
constexpr Term kSeriesTerm[kProductCount] = {kValues, kFills, kFills, kFills, kValues, kSquares};

double Squared(double v) { return v * v; }

// Usable values far from the rest of their series (a spike, a placeholder such as 9999999 that
// was never declared a fill value, a short stretch at a far level) are taken apart: a
// transform rounds every value to the last place of the largest, so they would set the
// rounding of every shift, even of the shifts whose records they are not among. Their
// terms go shift by shift instead, where they lie. A value is far when it lies at least
// this many times the root mean square distance of the others from the centre.
constexpr double kFarRatio = 16;

// The distance from `centre` from which the usable values are taken apart, or infinity. They
// are: at most `budget` values, each kFarRatio times the root mean square distance of the
// others, and together weighing more than the others in the norm of the squares (the
// largest of the norms the rounding grows with). Found from the values' distances
// gathered by binary exponent.
double FarDistance(const double* values, int64_t count, double centre, int64_t budget) {
  constexpr int kExponents = 2048;
  std::vector<int64_t> counts(kExponents);
  std::vector<double> squares(kExponents), fourths(kExponents);
  for (int64_t j = 0; j < count; ++j) {
    if (!IsUsable(values[j])) continue;
    const double d = std::abs(values[j] - centre), square = d * d;
    const auto e = static_cast<size_t>(std::bit_cast<uint64_t>(d) >> 52);
    ++counts[e], squares[e] += square, fourths[e] += square * square;
  }
  int64_t nearCount = 0, total = 0;
  double nearSquares = 0, nearFourths = 0, totalFourths = 0;
  for (size_t e = 0; e < kExponents; ++e) total += counts[e], totalFourths += fourths[e];
  for (size_t e = 0; e < kExponents; ++e) {
    if (counts[e] > 0 && nearCount > 0 && total - nearCount <= budget) {
      const double from = std::ldexp(1.0, static_cast<int>(e) - 1023);  // the least distance of exponent e
      if (from >= kFarRatio * std::sqrt(nearSquares / static_cast<double>(nearCount)) &&
          totalFourths - nearFourths >= nearFourths) {
        return from;
      }
    }
    nearCount += counts[e], nearSquares += squares[e], nearFourths += fourths[e];
  }
  return std::numeric_limits<double>::infinity();
}

// Records of the segment or of the series with their usable values less their mean: the
// sums of a shift keep their digits where the series lies far from 0 or drifts along its
// length. The terms are read from the values as they are needed. Far values (at least
// `farDistance` from `farFrom`) are left out of the terms the transforms take, and the
// centre is the mean of the others.
struct Terms {
  const double* values;
  int64_t length;
  int64_t usable = 0;
  double centre = 0;
  double farFrom = 0, farDistance = std::numeric_limits<double>::infinity();
  double widest = 0;  // the largest distance of a usable value from the centre, far values aside
  double norms[kTermCount] = {}, scales[kTermCount] = {};

  // Far values are taken apart when there are at most `farBudget` of them.
  Terms(const double* from, int64_t count, int64_t farBudget) : values(from), length(count) {
    double sum = 0;
    for (int64_t j = 0; j < count; ++j) {
      if (IsUsable(from[j])) sum += from[j], ++usable;
    }
    centre = usable > 0 ? sum / static_cast<double>(usable) : 0;
    // With far values (at most farBudget of them, each kFarRatio times the root mean square
    // distance of the others) the widest distance squared times this is at least the sum of
    // the squared distances: without it there are none, and no need to look for them.
    Norms();
    const double room = static_cast<double>(usable) / (kFarRatio * kFarRatio) + static_cast<double>(farBudget);
    if (farBudget > 0 && widest * widest * room >= Squared(norms[kValues])) {
      farDistance = FarDistance(from, count, centre, farBudget);
      if (std::isfinite(farDistance)) {
        farFrom = centre;
        double nearSum = 0;
        int64_t near = 0;
        for (int64_t j = 0; j < count; ++j) {
          if (IsUsable(from[j]) && !IsFar(from[j])) nearSum += from[j], ++near;
        }
        centre = nearSum / static_cast<double>(near);
        Norms();
      }
    }
  }
  bool HasFills() const { return usable < length; }
  bool IsFar(double usableValue) const { return std::abs(usableValue - farFrom) >= farDistance; }
  // The positions of the far values.
  std::vector<int64_t> Far() const {
    std::vector<int64_t> far;
    for (int64_t j = 0; std::isfinite(farDistance) && j < length; ++j) {
      if (IsUsable(values[j]) && IsFar(values[j])) far.push_back(j);
    }
    return far;
  }
  // The records from `from` on (up to `count` of them), with the same centre and scales.
  Terms Slice(int64_t from, int64_t count) const {
    Terms slice = *this;
    slice.values = values + from;
    slice.length = std::max<int64_t>(0, std::min(count, length - from));
    return slice;
  }
  // Value j of a term (0 past the records, and at far values).
  double At(Term t, int64_t j) const {
    if (j >= length) return 0;
    const double v = values[j];
    if (!IsUsable(v)) return t == kFills ? 1 : 0;
    if (IsFar(v)) return 0;
    const double centred = v - centre;
    return t == kValues ? centred : t == kSquares ? centred * centred : 0;
  }

 private:
  // The norms and scales of the terms the transforms take, and the widest of their values.
  void Norms() {
    double squares = 0, fourths = 0;
    int64_t fills = 0;
    widest = 0;
    for (int64_t j = 0; j < length; ++j) {
      const double v = values[j];
      if (!IsUsable(v)) {
        ++fills;
      } else if (!IsFar(v)) {
        const double square = Squared(v - centre);
        squares += square, fourths += square * square;
        widest = std::max(widest, std::abs(v - centre));
      }
    }
    norms[kValues] = squares, norms[kSquares] = fourths, norms[kFills] = static_cast<double>(fills);
    for (int t = 0; t < kTermCount; ++t) {
      norms[t] = std::sqrt(norms[t]);
      scales[t] = UnitScale(norms[t]);
    }
  }
};

// The segment's side: its terms and sums, and the half spectra (bins 0 .. N/2) of the
// terms the products need, made once for all blocks.
struct SegmentSide {
  Terms terms;
  bool constant = true;  // all usable values equal: no shift has a spread
  double sumValues = 0, sumSquares = 0;
  std::vector<int64_t> far;          // the positions of the far values
  RawArray<Cx> spectra[kTermCount];  // of the terms times their scales

  SegmentSide(const double* x, int64_t count, int64_t farBudget) : terms(x, count, farBudget), far(terms.Far()) {
    FiniteSlidingSum values, squares;
    double first = 0;
    bool seen = false;
    for (int64_t i = 0; i < count; ++i) {
      if (!IsUsable(x[i])) continue;
      if (!seen) first = x[i], seen = true;
      constant = constant && x[i] == first;
      values.Add(terms.At(kValues, i));
      squares.Add(terms.At(kSquares, i));
    }
    sumValues = values.Total();
    sumSquares = squares.Total();
  }

  // The segment's values less their centre (0 at fill values and far values), and 1 at each
  // usable value (0 at fill values), as arrays: made once, for the first far value of the
  // series, whose pairs with every record of the segment are then sums without branches.
  struct Arrays {
    std::vector<double> nearValues, usable;
  };
  const Arrays& AsArrays() const {
    std::call_once(arraysMade_, [&] {
      arrays_.nearValues.resize(static_cast<size_t>(terms.length));
      arrays_.usable.resize(static_cast<size_t>(terms.length));
      for (int64_t i = 0; i < terms.length; ++i) {
        arrays_.nearValues[static_cast<size_t>(i)] = terms.At(kValues, i);
        arrays_.usable[static_cast<size_t>(i)] = IsUsable(terms.values[i]) ? 1.0 : 0.0;
      }
    });
    return arrays_;
  }

 private:
  mutable std::once_flag arraysMade_;
  mutable Arrays arrays_;
};

// The rounding of a correlation of a and b by transforms of length N stays below a few units
// of the last place of |a| |b| per pass.
double TransformRounding(int64_t n) { return kEpsilon * (2 * std::log2(static_cast<double>(n)) + 8); }

struct Settings {
  int64_t length, shifts, step, half;
  double upper, lower;
  bool Kept(double r) const { return r >= upper || r <= lower; }
  // Whether a coefficient within `error` of r could be kept where r is not, or the reverse.
  bool Doubtful(double r, double error) const { return Kept(r - error) != Kept(r) || Kept(r + error) != Kept(r); }
};

// The work of a block's transforms: `chunks` chunks, each with three forward transforms of
// length n, and three inverse ones, in units of n log2 n.
double BlockWork(int64_t chunks, int64_t n) {
  constexpr double kForwardPerChunk = 3, kInversePerBlock = 3;
  return (static_cast<double>(chunks) * kForwardPerChunk + kInversePerBlock) * static_cast<double>(n) *
         std::log2(static_cast<double>(n));
}

// How the shifts and the segment are cut: blocks of `shifts` shifts, the correlations of
// each summed over the segment's chunks of `chunk` records, each chunk with the records of
// the series it meets (chunk + shifts - 1) in transforms of length n.
struct CutPlan {
  int64_t n, shifts, chunk;
  int64_t Chunks(int64_t length) const { return (length + chunk - 1) / chunk; }
  // How many far values a block may take apart: each costs a product at each of the
  // block's shifts, and all of them together no more than the block's transforms.
  int64_t FarBudget(int64_t length) const {
    return static_cast<int64_t>(BlockWork(Chunks(length), n) / static_cast<double>(shifts));
  }
};

// A real series to transform: a term of the segment or of a stretch of the series, and
// where its half spectrum (bins 0 .. n/2) goes.
struct Series {
  const Terms* terms;
  Term term;
  Cx* spectrum;
};

// The transforms of one thread: a plan of length n, its work array, the half spectra of a
// chunk's terms and products, and (for the thread that sums a block) the sums of the
// products over the chunks and their values at the block's shifts.
class ChunkSpace {
 public:
  ChunkSpace(int64_t n, int64_t blockShifts) : n_(n), plan_(n, SingletonFactors(n)), work_(static_cast<size_t>(n)) {
    for (auto& side : spectra_) {
      for (auto& spectrum : side) spectrum = RawArray<Cx>(Bins());
    }
    for (auto& product : products_) product = RawArray<Cx>(Bins());
    for (auto& sum : sums_) sum = RawArray<Cx>(Bins());
    for (auto& values : values_) values.resize(static_cast<size_t>(blockShifts));
  }
  size_t Bins() const { return static_cast<size_t>(n_ / 2 + 1); }
  int64_t Length() const { return n_; }

  // Half spectra of terms times their scales, two to a complex transform.
  void HalfSpectra(const std::vector<Series>& series) {
    for (size_t i = 0; i < series.size(); i += 2) {
      const Series& u = series[i];
      const bool paired = i + 1 < series.size();
      const Series& v = paired ? series[i + 1] : u;
      const double scaleU = u.terms->scales[u.term], scaleV = paired ? v.terms->scales[v.term] : 0.0;
      ForPieces(n_, [&](int64_t first, int64_t last) {
        for (int64_t j = first; j < last; ++j) {
          work_[j] = {u.terms->At(u.term, j) * scaleU, v.terms->At(v.term, j) * scaleV};
        }
      });
      plan_.Forward(work_.data());
      ForPieces(n_ / 2 + 1, [&](int64_t first, int64_t last) {
        for (int64_t k = first; k < last; ++k) {
          const SplitSpectra split = Split(work_[k], work_[(n_ - k) % n_]);
          u.spectrum[k] = split.u;
          if (paired) v.spectrum[k] = split.v;
        }
      });
    }
  }

  // The spectra of the products of a chunk of the segment with the records of the series it
  // meets: conj(A) B, the spectrum of c[k] = sum_i a[i] b[k + i]. The segment's spectra are
  // `segmentSpectra` when given (a segment of one chunk, transformed once), otherwise made
  // here, in the same transforms as the series' terms.
  void ChunkProducts(const Terms& chunk, const Terms& part, const std::vector<Product>& products,
                     const RawArray<Cx>* segmentSpectra) {
    std::vector<Series> series;
    const auto need = [&](const Terms& terms, Term t, Cx* spectrum) {
      for (const Series& known : series) {
        if (known.terms == &terms && known.term == t) return;
      }
      series.push_back({&terms, t, spectrum});
    };
    for (const Product p : products) {
      if (!segmentSpectra) need(chunk, kSegmentTerm[p], spectra_[0][kSegmentTerm[p]].data());
    }
    for (const Product p : products) need(part, kSeriesTerm[p], spectra_[1][kSeriesTerm[p]].data());
    HalfSpectra(series);
    ForPieces(n_ / 2 + 1, [&](int64_t first, int64_t last) {
      for (const Product p : products) {
        const Cx* a = segmentSpectra ? segmentSpectra[kSegmentTerm[p]].data() : spectra_[0][kSegmentTerm[p]].data();
        const Cx* b = spectra_[1][kSeriesTerm[p]].data();
        for (int64_t k = first; k < last; ++k) products_[p][k] = Mul(Conj(a[k]), b[k]);
      }
    });
  }

  // The block's sums of products start afresh, or take the chunk's products of `from`.
  void ClearSums(const std::vector<Product>& products) {
    for (const Product p : products) std::fill(sums_[p].data(), sums_[p].data() + Bins(), Cx{0, 0});
  }
  void AddProducts(const ChunkSpace& from, const std::vector<Product>& products) {
    ForPieces(n_ / 2 + 1, [&](int64_t first, int64_t last) {
      for (const Product p : products) {
        for (int64_t k = first; k < last; ++k) sums_[p][k] = Add(sums_[p][k], from.products_[p][k]);
      }
    });
  }

  // The summed correlations at the block's first `count` shifts, two to an inverse
  // transform; scale(p) undoes the terms' scales and the transform's length.
  template <typename Scale>
  void Correlations(const std::vector<Product>& products, int64_t count, Scale scale) {
    for (size_t i = 0; i < products.size(); i += 2) {
      const Product p = products[i];
      const bool paired = i + 1 < products.size();
      const Product q = paired ? products[i + 1] : p;
      const Cx* c1 = sums_[p].data();
      const Cx* c2 = sums_[q].data();
      ForPieces(n_, [&](int64_t first, int64_t last) {
        for (int64_t k = first; k < last; ++k) {
          // Bins above n/2 are the conjugates of their mirrors (real correlations).
          const bool low = k <= n_ / 2;
          const int64_t at = low ? k : n_ - k;
          Cx u = c1[at], v = paired ? c2[at] : Cx{0, 0};
          if (!low) u = Conj(u), v = Conj(v);
          // z = u + i v, conjugated: the inverse transform as the forward one.
          work_[k] = {u.re - v.im, -(u.im + v.re)};
        }
      });
      plan_.Forward(work_.data());
      const double scaleP = scale(p), scaleQ = scale(q);
      for (int64_t k = 0; k < count; ++k) {
        values_[p][static_cast<size_t>(k)] = work_[k].re * scaleP;
        if (paired) values_[q][static_cast<size_t>(k)] = -work_[k].im * scaleQ;
      }
    }
  }
  double Value(Product p, int64_t k) const { return values_[p][static_cast<size_t>(k)]; }

 private:
  int64_t n_;
  FftPlan plan_;
  RawArray<Cx> work_;
  RawArray<Cx> spectra_[2][kTermCount];  // a chunk's terms times their scales: segment, series
  RawArray<Cx> products_[kProductCount];
  RawArray<Cx> sums_[kProductCount];
  std::vector<double> values_[kProductCount];
};

// The spectra of the segment's terms that the blocks need, made once when the segment is one
// chunk and there are several blocks.
void TransformSegment(SegmentSide& segment, ChunkSpace& space, bool seriesHasFills) {
  std::vector<Term> needed = {kValues};
  if (seriesHasFills) needed.push_back(kSquares);
  if (segment.terms.HasFills()) needed.push_back(kFills);
  std::vector<Series> series;
  for (const Term t : needed) {
    segment.spectra[t] = RawArray<Cx>(space.Bins());
    series.push_back({&segment.terms, t, segment.spectra[t].data()});
  }
  space.HalfSpectra(series);
}

// The sums of a shift's pairs that the coefficient needs.
struct Sums {
  double n = 0, x = 0, xx = 0, y = 0, yy = 0, xy = 0;
  double eX = 0, eXX = 0, eY = 0, eYY = 0, eXY = 0;  // bounds of their rounding
};

// The sums of a block's shifts over their pairs that hold a far value, of the segment or of
// the series: the transforms and the window sums leave these pairs out. A shift's terms are
// added in the same order however the shifts are shared out among the threads.
class FarSums {
 public:
  FarSums() = default;  // no far values
  // For the shifts 0 .. count - 1 of the segment along `stretch`.
  FarSums(const SegmentSide& segment, const Terms& stretch, const std::vector<int64_t>& stretchFar, int64_t count)
      : terms_(static_cast<int64_t>(segment.far.size() + stretchFar.size())) {
    for (auto& sum : sums_) sum.assign(static_cast<size_t>(count), 0.0);
    for (auto& magnitude : magnitudes_) magnitude.assign(static_cast<size_t>(count), 0.0);
    ForPieces(
        count,
        [&](int64_t first, int64_t last) {
          SegmentPairs(segment, stretch, first, last);
          SeriesPairs(segment, stretch, stretchFar, first, last);
        },
        terms_);
    SeriesMagnitudes(segment.terms, stretch, stretchFar, count);
  }

  // Adds the far pairs' sums of shift k to the others, and their rounding to the bounds: a
  // sum of m terms rounds by less than m units of the last place of the sum of their
  // magnitudes, and joining it to the rest rounds once more.
  void AddTo(int64_t k, Sums& s) const {
    if (terms_ == 0) return;
    const auto at = static_cast<size_t>(k);
    const double rounding = kEpsilon * static_cast<double>(terms_ + 1);
    const auto add = [&](double sum, double magnitude, double& total, double& bound) {
      total += sum;
      bound += rounding * magnitude + 2 * kEpsilon * std::abs(total);
    };
    add(sums_[kX][at], magnitudes_[kOfX][at], s.x, s.eX);
    add(sums_[kXX][at], sums_[kXX][at], s.xx, s.eXX);  // a sum of squares is its own magnitude
    add(sums_[kY][at], magnitudes_[kOfY][at], s.y, s.eY);
    add(sums_[kYY][at], sums_[kYY][at], s.yy, s.eYY);
    add(sums_[kXY][at], magnitudes_[kOfXY][at], s.xy, s.eXY);
  }

 private:
  enum Sum { kX, kXX, kY, kYY, kXY, kSumCount };
  enum Magnitude { kOfX, kOfY, kOfXY, kMagnitudeCount };

  // Each far value x[i] of the segment with the usable y[k + i] of shifts first .. last - 1.
  void SegmentPairs(const SegmentSide& segment, const Terms& stretch, int64_t first, int64_t last) {
    for (const int64_t i : segment.far) {
      const double xi = segment.terms.values[i] - segment.terms.centre;
      for (int64_t k = first; k < last; ++k) {
        const double v = stretch.values[k + i];
        if (!IsUsable(v)) continue;
        const double xy = xi * (v - stretch.centre);
        const auto at = static_cast<size_t>(k);
        sums_[kX][at] += xi, sums_[kXX][at] += xi * xi, sums_[kXY][at] += xy;
        magnitudes_[kOfX][at] += std::abs(xi), magnitudes_[kOfXY][at] += std::abs(xy);
      }
    }
  }

  // Each far value y[j] of the series with the usable x[j - k] of shifts first .. last - 1
  // (a pair of two far values is summed with the segment's), along the segment's arrays.
  void SeriesPairs(const SegmentSide& segment, const Terms& stretch, const std::vector<int64_t>& stretchFar,
                   int64_t first, int64_t last) {
    if (stretchFar.empty()) return;
    const SegmentSide::Arrays& x = segment.AsArrays();
    double* y = sums_[kY].data();
    double* yy = sums_[kYY].data();
    double* xy = sums_[kXY].data();
    for (const int64_t j : stretchFar) {
      const double yj = stretch.values[j] - stretch.centre, yj2 = yj * yj;
      const double* usable = x.usable.data() + j;  // usable[-k]: x[j - k] is usable
      const double* near = x.nearValues.data() + j;
      const int64_t end = std::min(last, j + 1);
      for (int64_t k = std::max(first, j - segment.terms.length + 1); k < end; ++k) {
        y[k] += usable[-k] * yj;
        yy[k] += usable[-k] * yj2;
        xy[k] += near[-k] * yj;
      }
    }
  }

  // Bounds of the magnitudes of the series' far terms at each shift, from the far values
  // among its records: |x| is at most the segment's widest near value.
  void SeriesMagnitudes(const Terms& x, const Terms& stretch, const std::vector<int64_t>& stretchFar, int64_t count) {
    if (stretchFar.empty()) return;
    // sizes[m]: the sum of |y| over the first m far values (rounded up by its own rounding)
    std::vector<double> sizes(stretchFar.size() + 1, 0.0);
    for (size_t m = 0; m < stretchFar.size(); ++m) {
      sizes[m + 1] = sizes[m] + std::abs(stretch.values[stretchFar[m]] - stretch.centre);
    }
    const double roundingUp = 1 + kEpsilon * static_cast<double>(stretchFar.size() + 2);
    size_t from = 0, to = 0;
    for (int64_t k = 0; k < count; ++k) {
      while (to < stretchFar.size() && stretchFar[to] < k + x.length) ++to;
      while (from < to && stretchFar[from] < k) ++from;
      const double size = (sizes[to] - sizes[from]) * roundingUp + kEpsilon * sizes[to];
      magnitudes_[kOfY][static_cast<size_t>(k)] += size;
      magnitudes_[kOfXY][static_cast<size_t>(k)] += size * x.widest;
    }
  }

  int64_t terms_ = 0;
  std::vector<double> sums_[kSumCount], magnitudes_[kMagnitudeCount];
};

// One block of shifts k0 .. k0 + count - 1: the stretch of the series they read (count +
// length - 1 records), the correlations summed over the segment's chunks, the coefficients
// written to `out` where the rounding leaves no doubt, the other shifts listed for their
// own sums. The chunks go to `home` and `helpers` in turn, side by side on the threads when
// there are helpers; their products are summed in the chunks' order, so the result does not
// depend on how many threads there are.
class BlockRun {
 public:
  BlockRun(const SegmentSide& segment, const CutPlan& plan, const Settings& settings)
      : segment_(segment),
        plan_(plan),
        s_(settings),
        farBudget_(plan.FarBudget(settings.length) - static_cast<int64_t>(segment.far.size())) {}

  void Run(ChunkSpace& home, const std::vector<ChunkSpace*>& helpers, const double* y, int64_t yCount, int64_t k0,
           int64_t count, double* out, std::vector<int64_t>& undecided) const {
    const Terms stretch(y + k0, std::min(count + s_.length - 1, yCount - k0), farBudget_);
    const std::vector<int64_t> stretchFar = stretch.Far();
    const std::vector<Product> products = ProductsFor(stretch.HasFills(), segment_.terms.HasFills());
    SumChunks(home, helpers, stretch, count, products);
    home.Correlations(products, count, [&](Product p) {
      return 1.0 / (segment_.terms.scales[kSegmentTerm[p]] * stretch.scales[kSeriesTerm[p]] *
                    static_cast<double>(home.Length()));
    });
    const FarSums far =
        segment_.far.empty() && stretchFar.empty() ? FarSums() : FarSums(segment_, stretch, stretchFar, count);
    // Each chunk's rounding is bounded by its own norms; over the chunks the bound grows with
    // the records of the series that more than one chunk meets.
    const double rounding = TransformRounding(home.Length()) *
                            std::sqrt(1 + static_cast<double>(count - 1) / static_cast<double>(plan_.chunk));
    double errors[kProductCount] = {};
    for (const Product p : products) {
      errors[p] = rounding * segment_.terms.norms[kSegmentTerm[p]] * stretch.norms[kSeriesTerm[p]];
    }
    Windows windows(stretch, s_.length);
    for (int64_t k = 0; k < count; windows.Step(k), ++k) {
      if ((k0 + k) % s_.step != 0) continue;
      const Estimate e =
          Coefficient(ShiftSums(home, products, errors, far, windows, k), windows.Flat() || segment_.constant);
      double& at = out[k0 + k + s_.half];
      if (!e.decided || (e.r && s_.Doubtful(*e.r, e.error))) {
        undecided.push_back(k0 + k);  // the rounding could change what is written
      } else if (!e.r) {
        at = kUndefinedValue;
      } else if (s_.Kept(*e.r)) {
        at = *e.r;
      }
    }
  }

 private:
  void SumChunks(ChunkSpace& home, const std::vector<ChunkSpace*>& helpers, const Terms& stretch, int64_t count,
                 const std::vector<Product>& products) const {
    const int64_t chunks = plan_.Chunks(s_.length);
    const RawArray<Cx>* segmentSpectra = segment_.spectra[kValues].size() > 0 ? segment_.spectra : nullptr;
    home.ClearSums(products);
    const auto round = static_cast<int64_t>(helpers.size()) + 1;
    const auto space = [&](int64_t t) -> ChunkSpace& { return t == 0 ? home : *helpers[static_cast<size_t>(t - 1)]; };
    for (int64_t c0 = 0; c0 < chunks; c0 += round) {
      const int64_t inRound = std::min(round, chunks - c0);
      const auto task = [&](size_t t) {
        const int64_t first = (c0 + static_cast<int64_t>(t)) * plan_.chunk;
        const Terms chunk = segment_.terms.Slice(first, plan_.chunk);
        const Terms part = stretch.Slice(first, plan_.chunk + count - 1);
        space(static_cast<int64_t>(t)).ChunkProducts(chunk, part, products, segmentSpectra);
      };
      if (inRound == 1 || !AnalysisTasks().TryRun(static_cast<size_t>(inRound), task)) {
        for (int64_t t = 0; t < inRound; ++t) task(static_cast<size_t>(t));
      }
      for (int64_t t = 0; t < inRound; ++t) home.AddProducts(space(t), products);
    }
  }

  // The correlations a block needs: the terms of fill values only where there are some.
  static std::vector<Product> ProductsFor(bool seriesFills, bool segmentFills) {
    std::vector<Product> products = {kCross};
    if (seriesFills) products.insert(products.end(), {kValuesAtFills, kSquaresAtFills});
    if (seriesFills && segmentFills) products.push_back(kFillsAtFills);
    if (segmentFills) products.insert(products.end(), {kFillsAtValues, kFillsAtSquares});
    return products;
  }

  // Terms of the series summed over each shift's records, one shift after the next, and
  // whether a shift's usable values are all equal (no spread, whatever pairs it keeps).
  class Windows {
   public:
    Windows(const Terms& stretch, int64_t length) : stretch_(stretch), length_(std::min(length, stretch.length)) {
      for (int64_t j = 0; j < length_; ++j) Enter(j);
      SkipToUsable(0);
    }
    // Moves from shift k to k + 1.
    void Step(int64_t k) {
      if (k + length_ >= stretch_.length) return;
      Leave(k);
      Enter(k + length_);
      SkipToUsable(k + 1);
    }
    double Values() const { return values_.Total(); }
    double Squares() const { return squares_.Total(); }
    int64_t Fills() const { return fills_; }
    // The usable values of the shift's records are all equal: none after the first differs
    // from the usable value before it.
    bool Flat() const { return lastChange_ <= firstUsable_; }

   private:
    // The first usable record of the shift starting at `first` (its end when none).
    void SkipToUsable(int64_t first) {
      firstUsable_ = std::max(firstUsable_, first);
      while (firstUsable_ < first + length_ && !IsUsable(stretch_.values[firstUsable_])) ++firstUsable_;
    }
    void Enter(int64_t j) {
      const double v = stretch_.values[j];
      if (!IsUsable(v)) {
        ++fills_;
        return;
      }
      if (seen_ && v != lastUsable_) lastChange_ = j;
      lastUsable_ = v;
      seen_ = true;
      values_.Add(stretch_.At(kValues, j));
      squares_.Add(stretch_.At(kSquares, j));
    }
    void Leave(int64_t j) {
      if (!IsUsable(stretch_.values[j])) {
        --fills_;
        return;
      }
      values_.Add(-stretch_.At(kValues, j));
      squares_.Add(-stretch_.At(kSquares, j));
    }
    const Terms& stretch_;
    int64_t length_;
    FiniteSlidingSum values_, squares_;
    int64_t fills_ = 0;
    int64_t firstUsable_ = 0, lastChange_ = -1;
    double lastUsable_ = 0;
    bool seen_ = false;
  };

  // The sums of shift k and the bounds of their rounding: the transforms' (`errors`, of the
  // terms they took) and that of the far values' terms at the shift.
  Sums ShiftSums(const ChunkSpace& home, const std::vector<Product>& products, const double* errors, const FarSums& far,
                 const Windows& windows, int64_t k) const {
    const SegmentSide& segment = segment_;
    double c[kProductCount] = {};
    for (const Product p : products) c[p] = home.Value(p, k);
    Sums s;
    s.n = std::round(static_cast<double>(segment.terms.usable - windows.Fills()) + c[kFillsAtFills]);
    s.x = segment.sumValues - c[kValuesAtFills];
    s.xx = segment.sumSquares - c[kSquaresAtFills];
    s.y = windows.Values() - c[kFillsAtValues];
    s.yy = windows.Squares() - c[kFillsAtSquares];
    s.xy = c[kCross];
    s.eX = errors[kValuesAtFills] + kEpsilon * std::abs(segment.sumValues);
    s.eXX = errors[kSquaresAtFills] + kEpsilon * segment.sumSquares;
    s.eY = errors[kFillsAtValues] +
           2 * kEpsilon * std::sqrt(static_cast<double>(segment.terms.length) * windows.Squares());
    s.eYY = errors[kFillsAtSquares] + 2 * kEpsilon * windows.Squares();
    s.eXY = errors[kCross];
    far.AddTo(k, s);
    return s;
  }

  struct Estimate {
    bool decided = true;
    std::optional<double> r;
    double error = 0;  // bound of the rounding in r
  };

  // The coefficient of the sums, decided when the rounding leaves it within the tolerance
  // and leaves no doubt about whether the shift has a spread.
  static Estimate Coefficient(const Sums& s, bool noSpread) {
    if (s.n < 2 || noSpread) return {true, std::nullopt, 0};
    const double n = s.n;
    const double sxx = s.xx - s.x * s.x / n, syy = s.yy - s.y * s.y / n, sxy = s.xy - s.x * s.y / n;
    const double eXX = s.eXX + 2 * std::abs(s.x) * s.eX / n + kEpsilon * s.xx;
    const double eYY = s.eYY + 2 * std::abs(s.y) * s.eY / n + kEpsilon * s.yy;
    const double eXY = s.eXY + (std::abs(s.x) * s.eY + std::abs(s.y) * s.eX) / n +
                       kEpsilon * (std::abs(s.xy) + std::abs(s.x * s.y) / n);
    // A spread within the rounding may be none at all.
    if (!(sxx > 4 * eXX) || !(syy > 4 * eYY)) return {false, std::nullopt, 0};
    const double r = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
    const double error = eXY / std::sqrt(sxx * syy) + 0.5 * std::abs(r) * (eXX / sxx + eYY / syy) + 4 * kEpsilon;
    return {error <= kTransformTolerance, r, error};
  }

  const SegmentSide& segment_;
  CutPlan plan_;
  Settings s_;
  int64_t farBudget_;  // far values a block's stretch of the series may take apart
};

// The cut of the cheapest transforms: blocks of 2 to 4 segment lengths (one chunk each), or
// for few shifts beside a long segment one block of all shifts, summed over chunks of 1 to
// 32 times the shifts (a chunk's transforms stay in the processor's caches, and only the
// sums go through inverse transforms). Short blocks keep the memory, the threads' shares
// and the stretch each block is centred on small: the rounding of a shift's sums grows with
// the spread of the series over the whole stretch.
CutPlan ChooseCut(int64_t length, int64_t shifts) {
  CutPlan best{0, 0, 0};
  double bestCost = std::numeric_limits<double>::infinity();
  const auto consider = [&](int64_t chunk, int64_t n) {
    const int64_t perBlock = std::min(shifts, n - chunk + 1);
    const double blocks = static_cast<double>((shifts + perBlock - 1) / perBlock);
    const double cost = blocks * BlockWork((length + chunk - 1) / chunk, n);
    if (cost < bestCost) best = {n, perBlock, chunk}, bestCost = cost;
  };
  for (const int64_t multiple : {2, 3, 4})
    consider(length, FastFftLength(std::min(multiple * length, length + shifts - 1)));
  for (const int64_t multiple : {1, 2, 4, 8, 16, 32}) {
    const int64_t chunk = multiple * shifts;
    if (chunk < length) consider(chunk, FastFftLength(chunk + shifts - 1));
  }
  return best;
}

// Coefficients shift by shift from their own sums, on the threads; false after Cancel.
bool DirectCoefficients(const double* x, const double* y, const std::vector<int64_t>& shiftList, const Settings& s,
                        double* out, ProgressReport& report, bool advance) {
  const auto block = [&](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      const int64_t k = shiftList[static_cast<size_t>(i)];
      const std::optional<double> r = Pearson(x, y + k, s.length);
      double& at = out[k + s.half];
      if (!r) {
        at = kUndefinedValue;
      } else if (s.Kept(*r)) {
        at = *r;
      }
    }
  };
  return RunInBlocks(static_cast<int64_t>(shiftList.size()), kDirectBlock, report, advance, block);
}

// Working memory the threads' spaces may take together, beyond one space.
constexpr double kSpaceBudgetBytes = 512.0 * (1 << 20);

// All shifts from transforms, in blocks; the shifts where the rounding leaves a doubt from
// their own sums. False after Cancel.
bool TransformCoefficients(const double* x, const double* y, int64_t count, const Settings& s, double* out,
                           ProgressReport& report, int64_t& ownSums) {
  const CutPlan plan = ChooseCut(s.length, s.shifts);
  // The segment may take apart half the far values a block may.
  SegmentSide segment(x, s.length, plan.FarBudget(s.length) / 2);
  bool seriesHasFills = false;
  for (int64_t j = 0; j < count && !seriesHasFills; ++j) seriesHasFills = !IsUsable(y[j]);
  const int64_t blocks = (s.shifts + plan.shifts - 1) / plan.shifts;
  // Many short blocks go to the threads a few at a time; otherwise the blocks go one after
  // the other and share their chunks among the threads (or, with one chunk, their transforms).
  const bool blocksShared = blocks > 1 && plan.n < kSharedTransformFrom;
  const int64_t taskShifts =
      blocksShared ? plan.shifts * std::max<int64_t>(1, kShiftsPerTask / plan.shifts) : plan.shifts;
  const int64_t tasks = (s.shifts + taskShifts - 1) / taskShifts;
  const int64_t parallel = blocksShared ? tasks : plan.Chunks(s.length);
  const double spaceBytes = 200.0 * static_cast<double>(plan.n);
  const auto spaceCount = static_cast<size_t>(
      std::max<int64_t>(1, std::min<int64_t>({static_cast<int64_t>(AnalysisTasks().Workers()), parallel,
                                              1 + static_cast<int64_t>(kSpaceBudgetBytes / spaceBytes)})));
  std::vector<std::unique_ptr<ChunkSpace>> spaces;
  for (size_t i = 0; i < spaceCount; ++i) spaces.push_back(std::make_unique<ChunkSpace>(plan.n, plan.shifts));
  if (plan.Chunks(s.length) == 1 && blocks > 1) TransformSegment(segment, *spaces[0], seriesHasFills);
  const BlockRun run(segment, plan, s);
  std::vector<ChunkSpace*> helpers;
  if (!blocksShared) {
    for (size_t i = 1; i < spaces.size(); ++i) helpers.push_back(spaces[i].get());
  }
  std::vector<std::atomic<bool>> taken(spaceCount);
  std::mutex listLock;
  std::vector<int64_t> undecided;
  std::atomic<bool> memoryShort{false};
  const auto task = [&](int64_t k0, int64_t last) {
    size_t i = 0;
    while (taken[i].exchange(true, std::memory_order_acquire)) i = (i + 1) % spaceCount;
    try {  // a thread's task must not throw: the caller says it
      std::vector<int64_t> mine;
      for (int64_t k = k0; k < last; k += plan.shifts) {
        run.Run(*spaces[i], helpers, y, count, k, std::min(plan.shifts, last - k), out, mine);
      }
      const std::lock_guard<std::mutex> hold(listLock);
      undecided.insert(undecided.end(), mine.begin(), mine.end());
    } catch (const std::bad_alloc&) {
      memoryShort = true;
    }
    taken[i].store(false, std::memory_order_release);
  };
  const bool finished = RunInBlocks(s.shifts, taskShifts, report, true, task, blocksShared);
  if (memoryShort) throw std::bad_alloc();
  if (!finished) return false;
  spaces.clear();
  ownSums = static_cast<int64_t>(undecided.size());
  return DirectCoefficients(x, y, undecided, s, out, report, false);
}

}  // namespace

std::vector<double> SlidingCorrelation(const double* source, int64_t sourceCount, int64_t first, int64_t length,
                                       const double* other, int64_t count, const CorrelationSettings& settings,
                                       KernelProgress* progress, CorrelationCounts* counts) {
  std::vector<double> out(static_cast<size_t>(std::max<int64_t>(count, 0)), 0.0);
  if (length < 1 || first < 0 || first + length > sourceCount || count - length <= 0) return out;
  const Settings s{length,     count - length, std::max<int64_t>(settings.step, 1),
                   length / 2, settings.upper, settings.lower};
  const double* x = source + first;
  bool done = false;
  CorrelationCounts found{(s.shifts + s.step - 1) / s.step, 0};
  if (length < kDirectBelow) {
    std::vector<int64_t> shiftList;
    for (int64_t k = 0; k < s.shifts; k += s.step) shiftList.push_back(k);
    ProgressReport report(progress, static_cast<int64_t>(shiftList.size()));
    done = DirectCoefficients(x, other, shiftList, s, out.data(), report, true);
    found.ownSums = found.shifts;
  } else {
    ProgressReport report(progress, s.shifts);
    done = TransformCoefficients(x, other, count, s, out.data(), report, found.ownSums);
  }
  if (!done) return {};
  if (counts) *counts = found;
  return out;
}

}  // namespace tavlin
