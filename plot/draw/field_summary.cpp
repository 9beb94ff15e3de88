#include "plot/draw/field_summary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/parallel_rounds.h"
#include "data/tavlin_data.h"
#include "plot/draw/draw_support.h"

namespace tavlin {

namespace {

// The tally of values[a, b) with no window, in lanes the processor can overlap: a value
// that does not count enters the lowest and highest as NaN, which is never either, and the
// sum as 0. Lanes lose which of equal values came first, which tells only for zeros (-0 is
// +0): the first zero is looked up when an extreme is one.
ValueTally TallyInLanes(const double* values, int64_t a, int64_t b) {
  constexpr int64_t kLanes = 4;
  alignas(16) double low[kLanes], high[kLanes], sum[kLanes];
  alignas(16) int64_t count[kLanes];
  for (int64_t l = 0; l < kLanes; ++l) low[l] = INFINITY, high[l] = -INFINITY, sum[l] = 0, count[l] = 0;
  int64_t j = a;
#if defined(__SSE2__)
  // The same lanes in two vectors of two, without a branch on the values (the compiler's
  // code for the loop below branched at every comparison, and saw teeth and noise made
  // it guess wrong often): lane l still takes values j + l, in the same order.
  {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d fill = _mm_set1_pd(1e30), infinity = _mm_set1_pd(INFINITY), nan = _mm_set1_pd(NAN);
    __m128d lows[2] = {_mm_load_pd(low), _mm_load_pd(low + 2)}, highs[2] = {_mm_load_pd(high), _mm_load_pd(high + 2)};
    __m128d sums[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
    __m128i counts[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    for (; j + kLanes <= b; j += kLanes) {
      for (int half = 0; half < 2; ++half) {
        const __m128d v = _mm_loadu_pd(values + j + 2 * half);
        const __m128d size = _mm_and_pd(v, magnitude);
        // Counts unless finite and of magnitude 1e30 or more; NaN compares false, so counts.
        const __m128d counted = _mm_xor_pd(_mm_and_pd(_mm_cmpge_pd(size, fill), _mm_cmplt_pd(size, infinity)),
                                           _mm_castsi128_pd(_mm_set1_epi64x(-1)));
        const __m128d m = _mm_or_pd(_mm_and_pd(counted, v), _mm_andnot_pd(counted, nan));
        lows[half] = _mm_min_pd(m, lows[half]);                       // m < low ? m : low
        highs[half] = _mm_max_pd(m, highs[half]);                     // m > high ? m : high
        sums[half] = _mm_add_pd(sums[half], _mm_and_pd(counted, v));  // v, or +0
        counts[half] = _mm_sub_epi64(counts[half], _mm_castpd_si128(counted));
      }
    }
    for (int half = 0; half < 2; ++half) {
      _mm_store_pd(low + 2 * half, lows[half]);
      _mm_store_pd(high + 2 * half, highs[half]);
      _mm_store_pd(sum + 2 * half, sums[half]);
      _mm_store_si128(reinterpret_cast<__m128i*>(count + 2 * half), counts[half]);
    }
  }
#endif
  for (; j + kLanes <= b; j += kLanes) {
    for (int64_t l = 0; l < kLanes; ++l) {
      const double v = values[j + l];
      const bool counts = !IsUndefinedValue(v);
      const double m = counts ? v : NAN;
      low[l] = m < low[l] ? m : low[l];
      high[l] = m > high[l] ? m : high[l];
      sum[l] += counts ? v : 0.0;
      count[l] += counts;
    }
  }
  ValueTally tally;
  for (int64_t l = 0; l < kLanes; ++l) tally.Add({low[l], high[l], sum[l], count[l]});
  for (; j < b; ++j) {
    const double v = values[j];
    if (IsUndefinedValue(v)) continue;
    tally.Add({v, v, v, 1});
  }
  const auto firstZero = [&] { return *std::find_if(values + a, values + b, [](double v) { return v == 0; }); };
  if (tally.low == 0) tally.low = firstZero();
  if (tally.high == 0) tally.high = firstZero();
  return tally;
}

// Covers [a, b) in record order: raw(s, e) for the records up to the first multiple of
// `base`, then block(level, index) for the largest aligned blocks that fit (climbing a
// level while the range allows, descending as its end nears), then raw for the rest.
// sizeOf(level) is the block size of each of the `levels` levels, `base` that of the first:
// powers of two, a mask then finds a boundary and a shift a block without a division.
template <typename SizeOf, typename Raw, typename Block>
void CoverRange(int64_t a, int64_t b, int64_t base, size_t levels, const SizeOf& sizeOf, const Raw& raw,
                const Block& block) {
  int64_t i = std::min(b, (a + base - 1) / base * base);
  if (a < i) raw(a, i);
  size_t level = 0;
  while (i < b && levels > 0) {
    if (level + 1 < levels) {
      const int64_t up = sizeOf(level + 1);
      if ((i & (up - 1)) == 0 && i + up <= b) {
        ++level;
        continue;
      }
    }
    const int64_t size = sizeOf(level);
    if (i + size <= b) {
      block(level, i >> std::countr_zero(static_cast<uint64_t>(size)));
      i += size;
    } else if (level > 0) {
      --level;
    } else {
      break;
    }
  }
  if (i < b) raw(i, b);
}

}  // namespace

ValueTally TallyValues(const double* values, int64_t a, int64_t b, const TallyWindow& window) {
  if (window.low == window.high && !window.negated) return TallyInLanes(values, a, b);
  ValueTally tally;
  const double sign = window.negated ? -1.0 : 1.0;
  for (int64_t j = a; j < b; ++j) tally.Count(sign * values[j], window);
  return tally;
}

void ValueTally::Count(double v, const TallyWindow& window) {
  if (IsUndefinedValue(v)) return;
  if (window.low != window.high) {
    if (v < window.low || v > window.high) return;
  } else {
    sum += v;
    ++count;
  }
  if (v < low) low = v;
  if (v > high) high = v;
}

struct FieldSummary::Running {
  double low = INFINITY, high = -INFINITY;
  Origin lowFrom, highFrom;
  bool drawable = true;
};

FieldSummary::FieldSummary(int64_t count) : count_(std::max<int64_t>(count, 0)) {
  for (int64_t size = kBaseBlock; size <= count_; size *= kFanOut) {
    const auto blocks = static_cast<size_t>((count_ + size - 1) / size);
    levels_.push_back({size, WrittenLaterVector<double>(blocks), WrittenLaterVector<double>(blocks),
                       WrittenLaterVector<double>(blocks)});
    if (size >= kTallyBlock) tallies_.push_back({size, std::vector<ValueTally>(blocks)});
  }
  if (!levels_.empty()) firstAt_.resize(levels_.front().low.size());
}

FieldSummary::FieldSummary(const double* values, int64_t count) : FieldSummary(count) { Complete(values, {}); }

int64_t FieldSummary::Groups() const { return (count_ + kTallyBlock - 1) / kTallyBlock; }

void FieldSummary::Complete(const double* values, const std::vector<uint8_t>& taken) {
  if (levels_.empty()) {
    allDrawable_ = column_detail::ScanBlock(values, values, 0, count_).drawable;
    return;
  }
  BuildBaseLevel(values, taken);
  BuildUpperLevels();
  BuildUpperTallies();
  const auto& lows = levels_.back().low;
  allDrawable_ = std::none_of(lows.begin(), lows.end(), [](double low) { return std::isnan(low); });
}

void FieldSummary::BuildBaseLevel(const double* values, const std::vector<uint8_t>& taken) {
  // The pass over the values is the whole cost: it runs on several cores, a group at a
  // time. A group a load has taken in already is left as it is.
  const int64_t groups = Groups();
  const auto left = [&](int64_t g) { return taken.empty() || taken[static_cast<size_t>(g)] == 0; };
  int64_t leftCount = 0;
  for (int64_t g = 0; g < groups; ++g) leftCount += left(g);
  const auto takeLeft = [&](int64_t first, int64_t last, size_t) {
    for (int64_t g = first; g < last; ++g) {
      if (left(g)) {
        TakeGroup(values, g, true);
      } else if (g > 0) {
        AddStepIntoGroup(values, g);
      }
    }
  };
  constexpr int64_t kGroupsWorthThreads = 64;
  if (leftCount < kGroupsWorthThreads) {
    takeLeft(0, groups, 0);
    return;
  }
  ParallelRounds rounds(ParallelRounds::WorkersFor(leftCount * kTallyBlock), takeLeft);
  rounds.Run(0, groups);
}

void FieldSummary::TakeGroup(const double* values, int64_t g, bool stepIntoGroup) {
  Level& base = levels_.front();
  const auto blocks = static_cast<int64_t>(base.low.size());
  const int64_t groupStart = g * kTallyBlock;
  const auto scanBlock = [&](int64_t k) {
    const int64_t s = k * kBaseBlock;
    const int64_t e = std::min(s + kBaseBlock, count_);
    const column_detail::BlockExtremes block = column_detail::ScanBlock(values, values, s, e);
    const auto k0 = static_cast<size_t>(k);
    base.low[k0] = block.drawable ? block.low : NAN;
    base.high[k0] = block.high;
    const int64_t firstStepEnd = s == groupStart && !stepIntoGroup ? s + 1 : s;
    base.step[k0] = WidestStepOf(values, std::max<int64_t>(firstStepEnd, 1), e);
    firstAt_[k0] = {};
    if (block.drawable) {
      firstAt_[k0] = {static_cast<uint8_t>(std::find(values + s, values + e, block.low) - (values + s)),
                      static_cast<uint8_t>(std::find(values + s, values + e, block.high) - (values + s))};
    }
  };
  // A group is kFanOut blocks, whose tally is taken while its values are still in cache.
  for (int64_t k = g * kFanOut; k < std::min((g + 1) * kFanOut, blocks); ++k) scanBlock(k);
  if (!tallies_.empty()) {
    tallies_.front().blocks[static_cast<size_t>(g)] =
        TallyValues(values, g * kTallyBlock, std::min((g + 1) * kTallyBlock, count_));
  }
}

void FieldSummary::AddStepIntoGroup(const double* values, int64_t g) {
  const int64_t s = g * kTallyBlock;
  double& widest = levels_.front().step[static_cast<size_t>(s / kBaseBlock)];
  const double step = std::fabs(values[s] - values[s - 1]);
  if (step > widest) widest = step;  // a NaN step is never wider, as in WidestStepOf
}

void FieldSummary::BuildUpperLevels() {
  for (size_t level = 1; level < levels_.size(); ++level) {
    const Level& below = levels_[level - 1];
    Level& here = levels_[level];
    for (size_t k = 0; k < here.low.size(); ++k) {
      const size_t first = k * kFanOut, last = std::min(first + kFanOut, below.low.size());
      double low = INFINITY, high = -INFINITY, step = 0;
      for (size_t c = first; c < last; ++c) {
        // NaN (a block that cannot be drawn) wins, so that it is never lost upwards.
        low = std::isnan(low) || std::isnan(below.low[c]) ? NAN : std::min(low, below.low[c]);
        high = std::max(high, below.high[c]);
        step = std::max(step, below.step[c]);
      }
      here.low[k] = low;
      here.high[k] = high;
      here.step[k] = step;
    }
  }
}

void FieldSummary::BuildUpperTallies() {
  for (size_t level = 1; level < tallies_.size(); ++level) {
    const std::vector<ValueTally>& below = tallies_[level - 1].blocks;
    std::vector<ValueTally>& here = tallies_[level].blocks;
    for (size_t k = 0; k < here.size(); ++k) {
      const size_t first = k * kFanOut, last = std::min(first + kFanOut, below.size());
      for (size_t c = first; c < last; ++c) here[k].Add(below[c]);
    }
  }
}

void FieldSummary::TakeRaw(const double* values, int64_t a, int64_t b, Running& running) const {
  const column_detail::BlockExtremes block = column_detail::ScanBlock(values, values, a, b);
  running.drawable = running.drawable && block.drawable;
  if (block.low < running.low) running.low = block.low, running.lowFrom = {-1, a};
  if (block.high > running.high) running.high = block.high, running.highFrom = {-1, a};
}

void FieldSummary::TakeBlock(int level, int64_t block, Running& running) const {
  const Level& l = levels_[static_cast<size_t>(level)];
  const double low = l.low[static_cast<size_t>(block)], high = l.high[static_cast<size_t>(block)];
  running.drawable = running.drawable && !std::isnan(low);
  if (low < running.low) running.low = low, running.lowFrom = {level, block};
  if (high > running.high) running.high = high, running.highFrom = {level, block};
}

FieldSummary::Running FieldSummary::Collect(const double* values, int64_t a, int64_t b) const {
  Running running;
  CoverRange(
      a, b, kBaseBlock, levels_.size(), [this](size_t level) { return levels_[level].blockSize; },
      [&](int64_t s, int64_t e) { TakeRaw(values, s, e, running); },
      [&](size_t level, int64_t block) { TakeBlock(static_cast<int>(level), block, running); });
  return running;
}

int64_t FieldSummary::FirstRecordOf(const double* values, Origin origin, int64_t end, double value, bool lowest) const {
  if (origin.level >= 0) {
    // Down from the block to the first of its blocks that reaches the value, level by
    // level, to where it first occurs in a block of the first level.
    int64_t block = origin.at;
    for (int level = origin.level; level > 0; --level) {
      const auto& below =
          lowest ? levels_[static_cast<size_t>(level - 1)].low : levels_[static_cast<size_t>(level - 1)].high;
      int64_t child = block * kFanOut;
      while (below[static_cast<size_t>(child)] != value) ++child;
      block = child;
    }
    const FirstAt at = firstAt_[static_cast<size_t>(block)];
    return block * kBaseBlock + (lowest ? at.low : at.high);
  }
  return std::find(values + origin.at, values + end, value) - values;
}

ColumnExtremes FieldSummary::Find(const double* values, int64_t a, int64_t b) const {
  const Running running = Collect(values, a, b);
  ColumnExtremes result;
  result.drawable = running.drawable;
  if (!running.drawable) return result;
  result.low = running.low;
  result.high = running.high;
  // A raw stretch holds at most a base block's records, and never reaches past b.
  const auto rawEnd = [&](const Origin& o) { return std::min(b, o.at + kBaseBlock); };
  result.lowAt = FirstRecordOf(values, running.lowFrom, rawEnd(running.lowFrom), running.low, true);
  result.highAt = FirstRecordOf(values, running.highFrom, rawEnd(running.highFrom), running.high, false);
  return result;
}

void FieldSummary::TallyBlock(const double* values, size_t level, int64_t block, const TallyWindow& window,
                              ValueTally& tally) const {
  const std::vector<ValueTally>& blocks = tallies_[level].blocks;
  ValueTally whole = blocks[static_cast<size_t>(block)];
  if (window.negated) whole = {-whole.high, -whole.low, -whole.sum, whole.count};
  if (window.low == window.high) {
    tally.Add(whole);
    return;
  }
  if (whole.high < window.low || whole.low > window.high) return;  // nothing inside
  if (whole.low >= window.low && whole.high <= window.high) {
    tally.Add({whole.low, whole.high, 0, 0});
    return;
  }
  // The block straddles an end of the window: its blocks, or its values, one by one.
  if (level == 0) {
    const int64_t s = block * kTallyBlock;
    tally.Add(TallyValues(values, s, std::min(s + kTallyBlock, count_), window));
    return;
  }
  const int64_t first = block * kFanOut;
  const int64_t last = std::min(first + kFanOut, static_cast<int64_t>(tallies_[level - 1].blocks.size()));
  for (int64_t c = first; c < last; ++c) TallyBlock(values, level - 1, c, window, tally);
}

ValueTally FieldSummary::Tally(const double* values, int64_t a, int64_t b, const TallyWindow& window) const {
  ValueTally tally;
  CoverRange(
      a, b, kTallyBlock, tallies_.size(), [this](size_t level) { return tallies_[level].blockSize; },
      [&](int64_t s, int64_t e) { tally.Add(TallyValues(values, s, e, window)); },
      [&](size_t level, int64_t block) { TallyBlock(values, level, block, window, tally); });
  return tally;
}

double WidestStepOf(const double* values, int64_t a, int64_t b) {
  // In lanes the processor can overlap: one running widest made each step wait for the
  // comparison before it. A NaN step is never wider, in a lane or when they join.
  constexpr int64_t kLanes = 4;
  double lanes[kLanes] = {0, 0, 0, 0};
  int64_t i = a;
  for (; i + kLanes <= b; i += kLanes) {
    for (int64_t l = 0; l < kLanes; ++l) {
      const double step = std::fabs(values[i + l] - values[i + l - 1]);
      lanes[l] = step > lanes[l] ? step : lanes[l];
    }
  }
  double widest = 0;
  for (const double lane : lanes) widest = lane > widest ? lane : widest;
  for (; i < b; ++i) {
    const double step = std::fabs(values[i] - values[i - 1]);
    widest = step > widest ? step : widest;
  }
  return widest;
}

double FieldSummary::WidestStep(const double* values, int64_t a, int64_t b) const {
  double widest = 0;
  // A block's steps are those ending in it: the walk starts at a, the first step's end.
  CoverRange(
      a, b, kBaseBlock, levels_.size(), [this](size_t level) { return levels_[level].blockSize; },
      [&](int64_t s, int64_t e) { widest = std::max(widest, WidestStepOf(values, s, e)); },
      [&](size_t level, int64_t block) { widest = std::max(widest, levels_[level].step[static_cast<size_t>(block)]); });
  return widest;
}

bool FieldSummary::Drawable(const double* values, int64_t a, int64_t b) const {
  return allDrawable_ || Collect(values, a, b).drawable;
}

size_t FieldSummary::Bytes() const {
  size_t bytes = sizeof(*this);
  for (const Level& level : levels_) {
    bytes += (level.low.capacity() + level.high.capacity() + level.step.capacity()) * sizeof(double);
  }
  bytes += firstAt_.capacity() * sizeof(FirstAt);
  for (const TallyLevel& level : tallies_) bytes += level.blocks.capacity() * sizeof(ValueTally);
  return bytes;
}

namespace {

// What a field keeps is read and replaced under a lock of its own (one of a few, picked by
// the field's address): the GUI thread, the drawing threads and printing may all ask for
// a field's summary at once. The lock is held while a missing summary is made, so a
// second asker waits for that one instead of making another.
std::mutex& KeptSummaryLock(const CTavlinField& field) {
  constexpr size_t kLocks = 16;
  static std::array<std::mutex, kLocks> locks;
  return locks[(reinterpret_cast<uintptr_t>(&field) / alignof(CTavlinField)) % kLocks];
}

std::shared_ptr<const FieldSummary> KeptSummaryLocked(const CTavlinField& field) {
  const CTavlinField::DerivedValues& kept = field.Derived;
  if (field.Values() == nullptr || !kept.object || kept.version != field.ValuesVersion()) return nullptr;
  auto summary = std::static_pointer_cast<const FieldSummary>(kept.object);
  return summary->Count() == field.ValueCount() ? summary : nullptr;
}

}  // namespace

std::shared_ptr<const FieldSummary> KeptSummaryOf(const CTavlinField& field) {
  const std::lock_guard lock(KeptSummaryLock(field));
  return KeptSummaryLocked(field);
}

std::shared_ptr<const FieldSummary> SummaryOf(const CTavlinField& field) {
  const double* values = field.Values();
  if (values == nullptr || field.ValueCount() <= 0) return nullptr;
  const std::lock_guard lock(KeptSummaryLock(field));
  if (auto summary = KeptSummaryLocked(field)) return summary;
  CTavlinField::DerivedValues& kept = field.Derived;
  // The version before the values are read: a change while they are read makes the
  // summary stale at once rather than kept as current.
  const uint64_t version = field.ValuesVersion();
  kept.object.reset();  // the old summary's memory first
  auto summary = std::make_shared<const FieldSummary>(values, field.ValueCount());
  kept = {version, summary};
  return summary;
}

// The summaries of a load's long fields, made group by group as the records are written.
// Every followed buffer has the records' count of values, so one count of written records
// per group serves them all.
class LoadSummaries final : public LoadFollower {
 public:
  explicit LoadSummaries(std::vector<LoadedBuffer> buffers) {
    // A field shorter than a group is left to the first drawing that asks (a summary of
    // fewer values than a block has no blocks to take in).
    const SummaryUse& use = ColumnSummaryUse();
    const int64_t shortest = std::max(use.minimumValues, FieldSummary::kGroupRecords);
    for (const LoadedBuffer& buffer : buffers) {
      if (!use.enabled || buffer.count < shortest || buffer.count != buffers.front().count) continue;
      followed_.push_back({buffer, std::shared_ptr<FieldSummary>(new FieldSummary(buffer.count))});
    }
    if (followed_.empty()) return;
    count_ = followed_.front().buffer.count;
    const auto groups = static_cast<size_t>(followed_.front().summary->Groups());
    written_ = std::vector<std::atomic<int64_t>>(groups);
    taken_.assign(groups, 0);
  }

  void Written(int64_t a, int64_t b) override {
    constexpr int64_t kGroup = FieldSummary::kGroupRecords;
    b = std::min(b, count_);
    for (int64_t g = a / kGroup; a < b; ++g) {
      const int64_t end = std::min(b, (g + 1) * kGroup);
      const int64_t records = std::min(kGroup, count_ - g * kGroup);
      // The thread that writes a group's last record takes the group in; the counts it
      // adds to make the records the others wrote visible to it.
      if (written_[static_cast<size_t>(g)].fetch_add(end - a, std::memory_order_acq_rel) + (end - a) == records) {
        // The step into the group, from the record before it, waits for the end: that
        // record may not be written yet.
        for (Followed& followed : followed_) followed.summary->TakeGroup(followed.buffer.values, g, false);
        taken_[static_cast<size_t>(g)] = 1;
      }
      a = end;
    }
  }

  void Finish() override {
    for (Followed& followed : followed_) {
      const CTavlinField& field = *followed.buffer.field;
      if (field.Values() != followed.buffer.values || field.ValueCount() != followed.buffer.count) continue;
      followed.summary->Complete(followed.buffer.values, taken_);
      const std::lock_guard lock(KeptSummaryLock(field));
      field.Derived = {field.ValuesVersion(), std::move(followed.summary)};
    }
    followed_.clear();
  }

 private:
  struct Followed {
    LoadedBuffer buffer;
    std::shared_ptr<FieldSummary> summary;
  };
  std::vector<Followed> followed_;
  int64_t count_ = 0;
  std::vector<std::atomic<int64_t>> written_;  // records written of each group
  std::vector<uint8_t> taken_;                 // whether each group is taken in
};

std::unique_ptr<LoadFollower> SummariesWhileLoading(std::vector<LoadedBuffer> buffers) {
  return std::make_unique<LoadSummaries>(std::move(buffers));
}

SummaryUse& ColumnSummaryUse() {
  static SummaryUse use;
  return use;
}

}  // namespace tavlin
