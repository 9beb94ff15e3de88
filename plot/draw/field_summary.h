#pragma once
// The column summary of a field: for aligned blocks of records at several sizes (64,
// 1024, 16384, ... records), the lowest and highest value of each block, or that some
// value of it cannot be drawn, and where in each block of 64 they first occur. The lowest
// and highest of any record range, with the first record of each, then come from a few
// whole blocks and the raw values of the partial blocks at its ends, instead of a pass
// over the range. For blocks of 1024 records and up it also keeps what the axis range and
// mean searches need: the lowest and highest value that counts as data, and the sum and
// count of those values. Made once per version of the field's values and kept with the
// field. See docs/line-reduction.md and docs/axis-ranges.md.
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/load_follower.h"
#include "plot/draw/line_reduction.h"

namespace tavlin {

class CTavlinField;

// Only values within [low, high] count, unless the two are equal (no window); with a
// window only the lowest and highest are found (sum and count stay 0). With `negated`
// the values' negatives are tallied instead.
struct TallyWindow {
  double low = 0, high = 0;
  bool negated = false;
};

// The values of a stretch that count as data (fill values, of magnitude 1e30 or more, do
// not): the lowest and highest of them, first occurrence kept among equal ones and NaN
// never lower or higher, and their sum and count (NaN and infinities included).
struct ValueTally {
  double low = INFINITY, high = -INFINITY;
  double sum = 0;
  int64_t count = 0;

  // Takes in a tally of the stretch that follows this one.
  void Add(const ValueTally& next) {
    if (next.low < low) low = next.low;
    if (next.high > high) high = next.high;
    sum += next.sum;
    count += next.count;
  }
  // Counts v when it is data (and inside the window, when there is one; the window's
  // `negated` is left to the caller).
  void Count(double v, const TallyWindow& window);
};

// The tally of values[a, b) one by one, as the searches did before the summaries.
ValueTally TallyValues(const double* values, int64_t a, int64_t b, const TallyWindow& window = {});

// An allocator whose vectors leave new elements default-initialised: a summary's arrays
// are written whole by the threads that make it, and zeroing them first on one thread
// cost more than making them (each first write into a fresh page is a page fault).
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using WrittenLaterVector = std::vector<T, DefaultInitAllocator<T>>;

class FieldSummary {
 public:
  static constexpr int64_t kBaseBlock = 64;  // records of a block of the first level
  static constexpr int64_t kFanOut = 16;     // blocks of a level in one of the next
  static_assert((kBaseBlock & (kBaseBlock - 1)) == 0 && (kFanOut & (kFanOut - 1)) == 0, "blocks of powers of two");

  // The summary of values[0, count), made by several threads when the field is long.
  FieldSummary(const double* values, int64_t count);
  // The records of a group, whose blocks a summary made during a load takes in at once.
  static constexpr int64_t kGroupRecords = kBaseBlock * kFanOut;

  int64_t Count() const { return count_; }
  // The same as FindColumnExtremes over one field: the lowest and highest of
  // values[a, b) with the first record of each, and whether every value there is
  // drawable. `values` must be the array the summary was made from; 0 <= a < b <= Count().
  ColumnExtremes Find(const double* values, int64_t a, int64_t b) const;
  // Whether every value of values[a, b) is drawable (the drawable of Find, for less).
  bool Drawable(const double* values, int64_t a, int64_t b) const;
  // The widest |values[i] - values[i - 1]| for i in [a, b) (NaN steps left out), 0 for
  // none: for a time field, whether a gap of GapSpan lies in a column. 1 <= a.
  double WidestStep(const double* values, int64_t a, int64_t b) const;
  // The same as TallyValues(values, a, b, window), from whole blocks and the raw values
  // of the partial blocks at the ends (and of blocks that straddle a window's ends).
  // `values` must be the array the summary was made from; 0 <= a <= b <= Count().
  ValueTally Tally(const double* values, int64_t a, int64_t b, const TallyWindow& window = {}) const;
  // Memory held, in bytes.
  size_t Bytes() const;

 private:
  struct Level {
    int64_t blockSize;
    WrittenLaterVector<double> low, high;  // low is NaN when a value of the block is not drawable
    WrittenLaterVector<double> step;       // the widest step from a value to the next within the field
  };
  // Where in each block of the first level its lowest and highest value first occur.
  struct FirstAt {
    uint8_t low, high;
  };
  // Where the running lowest or highest was first reached: a block of a level, or a
  // record of a raw stretch (level -1).
  struct Origin {
    int level = -1;
    int64_t at = 0;  // the block's index, or the record
  };
  struct Running;
  static constexpr int64_t kTallyBlock = kGroupRecords;  // records of a tally of the first level
  struct TallyLevel {
    int64_t blockSize;
    std::vector<ValueTally> blocks;
  };

  friend class LoadSummaries;
  // A summary of `count` values whose groups are yet to be taken in.
  explicit FieldSummary(int64_t count);
  int64_t Groups() const;
  // Takes in group g: its blocks of the first level and its tally; without
  // `stepIntoGroup`, the widest step of its first block leaves out the step from the
  // record before the group (AddStepIntoGroup adds it). Threads may take in different
  // groups at once.
  void TakeGroup(const double* values, int64_t g, bool stepIntoGroup);
  void AddStepIntoGroup(const double* values, int64_t g);
  // Takes in the groups not `taken` (all when it is empty) and the steps into those that
  // were, then makes the levels above.
  void Complete(const double* values, const std::vector<uint8_t>& taken);
  void BuildBaseLevel(const double* values, const std::vector<uint8_t>& taken);
  void BuildUpperLevels();
  void BuildUpperTallies();
  // Tallies block `block` of tally level `level` into `tally`, going down to its blocks
  // (and at the first level to its values) when it straddles an end of the window.
  void TallyBlock(const double* values, size_t level, int64_t block, const TallyWindow& window,
                  ValueTally& tally) const;
  Running Collect(const double* values, int64_t a, int64_t b) const;
  void TakeRaw(const double* values, int64_t a, int64_t b, Running& running) const;
  void TakeBlock(int level, int64_t block, Running& running) const;
  // The first record holding `value` in the block, or in the raw stretch from origin.at
  // to end.
  int64_t FirstRecordOf(const double* values, Origin origin, int64_t end, double value, bool lowest) const;

  int64_t count_;
  std::vector<Level> levels_;
  WrittenLaterVector<FirstAt> firstAt_;  // one per block of the first level
  std::vector<TallyLevel> tallies_;      // blocks of 1024, 16384, ... records
  bool allDrawable_ = false;
};

// WidestStep over values[a, b) one by one.
double WidestStepOf(const double* values, int64_t a, int64_t b);

// The summary of the field's current values, made (and kept with the field) when there is
// none for this version of them. Null when the field has no values.
std::shared_ptr<const FieldSummary> SummaryOf(const CTavlinField& field);
// The summary kept with the field for this version of its values, without making one.
std::shared_ptr<const FieldSummary> KeptSummaryOf(const CTavlinField& field);

// Makes the summaries of a load's long fields while it writes their records (a
// DataServices load follower): each group of records is taken in by the thread that
// wrote its last record, and the summaries are kept with the fields when the load ends.
std::unique_ptr<LoadFollower> SummariesWhileLoading(std::vector<LoadedBuffer> buffers);

// When drawing uses column summaries: for fields of at least minimumValues values, in
// record windows of at least recordsPerColumn records per device column on average (with
// fewer, a summary saves little over reading the records). Process-wide; tests lower the
// bounds or switch the summaries off to compare the two ways of drawing.
struct SummaryUse {
  bool enabled = true;
  int64_t minimumValues = 1 << 16;
  int64_t recordsPerColumn = 16;
};
SummaryUse& ColumnSummaryUse();

}  // namespace tavlin
