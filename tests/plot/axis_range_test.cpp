#include "plot/axis_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/tavlin_data.h"
#include "platform/prompts.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"
#include "tests/plot/plot_test_support.h"

namespace tavlin {
namespace {

// Searches start with lo at plus and hi at minus infinity, so the first value that counts replaces
// both.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A dataset of one data set holding the named fields.
struct Data {
  CTavlinDataset set;
  Data() { set.GetOrCreateData(1, 0); }
  // The values are copied into a heap buffer that is handed over to the field, so the caller's
  // vector may go away afterwards.
  void Add(const char* name, const std::vector<double>& values, int type = 1) {
    auto buffer = std::make_unique<double[]>(values.size());
    std::copy(values.begin(), values.end(), buffer.get());
    CTavlinField* field = set.AddField(name, "", static_cast<int64_t>(values.size()), std::move(buffer), 0);
    field->Type = type;
  }
  void AddMatrix(const char* name, int64_t records, int64_t elements) {
    // make_unique zeroes the elements; the tests that use a matrix depend on its dimensions, not
    // on its contents.
    auto buffer = std::make_unique<double[]>(static_cast<size_t>(records * elements));
    set.AddElementField(name, "", records, elements, std::move(buffer), 0);
  }
};

CTavlinTrace* LineTrace(CTavlinPanel& panel, const char* x, const char* y, int records) {
  CTavlinTrace* trace = panel.AddTraceByNames(x, y, "", "");
  trace->FirstPoint = 0;
  // LastPoint is an index, so passing 2 for a field of three records points at the last one. The
  // range search then covers records 0 and 1, and the mean covers all three.
  trace->LastPoint = records;
  return trace;
}

TEST(AxisRange, RoundHalfUp) {
  // Ties go towards plus infinity: -2.5 gives -2, where std::round would give -3.
  const struct { double in, out; } cases[] = {{2.5, 3}, {-2.5, -2}, {-2.6, -3}, {2.49, 2}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfUp(c.in), c.out) << c.in;
}

TEST(AxisRange, AutoscaleRangePicksRoundSteps) {
  const struct {
    double lo, hi;
    double min, max, major, minor;
  } cases[] = {
      {0.3, 97, 0, 100, 20, 5},  // 32.2 has mantissa 3, which becomes 2
      {5, 5, 5, 5, 0.2, 0.05},   // no span: a tenth of the value serves as span
      {-7, 13, -8, 16, 8, 2},    // 20 / 3 = 6.7 gives 8
  };
  // The ends move outwards to multiples of the major step, so -7 to 13 with step 8 becomes -8 to
  // 16. For the pair 5 and 5 only the steps are worked out and the range stays empty. The minor
  // step is a quarter of the major one in these rows.
  for (const auto& c : cases) {
    CTavlinAxis axis;
    axis.AutoscaleRange(4, 4, c.lo, c.hi, 0, 0, true);
    EXPECT_DOUBLE_EQ(axis.Min, c.min) << c.lo;
    EXPECT_DOUBLE_EQ(axis.Max, c.max) << c.lo;
    EXPECT_DOUBLE_EQ(axis.Tick.IncMajor, c.major) << c.lo;
    EXPECT_DOUBLE_EQ(axis.Tick.IncMinor, c.minor) << c.lo;
  }
}

TEST(AxisRange, AutoscaleRangeIgnoresUnusableSpans) {
  // One axis goes through all three calls, so a change made by any of them would show at the end
  // against the default 0 to 100. Unlike 5 and 5 above, 0 and 0 offers no substitute span, as a
  // tenth of zero is still zero.
  CTavlinAxis axis;
  axis.AutoscaleRange(4, 4, 0, kInf, 0, 0, true);
  axis.AutoscaleRange(4, 4, NAN, NAN, 0, 0, false);
  axis.AutoscaleRange(4, 4, 0, 0, 0, 0, false);
  EXPECT_EQ(axis.Min, 0);
  EXPECT_EQ(axis.Max, 100);
}

TEST(AxisRange, ChooseTimeStep) {
  // Both columns are in seconds. Long spans get calendar or clock units, such as 2 days for 10
  // days and 5 minutes for 20. For the two shortest spans the step is simply a quarter: 3 gives
  // 0.75 and 0.5 gives 0.125.
  const struct {
    double span, step;
  } cases[] = {{10 * 86400.0, 172800},
               {100 * 86400.0, 604800},
               {6 * 3600.0, 3600},
               {20 * 60.0, 300},
               {180, 15},
               {50, 10},
               {3, 0.75},
               {0.5, 0.125}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CTavlinAxis::ChooseTimeStep(c.span), c.step) << c.span;
}

TEST(AxisRange, LogAutoscaleEndsOnHalfDecades) {
  // Half decades lie at 10, 31.6, 100, 316 and so on. So 300 ends at 316 (10 to the 2.5), and 0.02
  // goes down to 0.01 because 0.0316 would cut it off. The value 50 ends at 100, and four decades
  // below that is 0.01.
  const struct {
    std::vector<double> y;
    double min, max;
  } cases[] = {
      {{0.02, 300}, 1e-2, std::pow(10.0, 2.5)},
      {{0, 50}, std::pow(10.0, -2.0), std::pow(10.0, 2.0)},  // no positive minimum: four decades
      {{-5, -1}, 1e-4, 1},                                   // no positive value at all
  };
  for (const auto& c : cases) {
    Data data;
    // A third record, because the one at LastPoint is not searched.
    std::vector<double> y = c.y;
    y.push_back(y[0]);
    data.Add("x", {0, 1, 2});
    data.Add("y", y);
    CTavlinPanel panel;
    LineTrace(panel, "x", "y", 2);
    panel.YAxis.Scaling = 1;
    // Without a margin the ends are those of the rounding alone.
    panel.YAxis.RangeMargin = 0;
    SilentPrompter prompts;
    UpdateAxisRange(1, panel, data.set, prompts);
    // The tolerance is relative because the ends come from powers of ten and may differ in the
    // last bits.
    EXPECT_NEAR(panel.YAxis.Min, c.min, c.min * 1e-12);
    EXPECT_NEAR(panel.YAxis.Max, c.max, c.max * 1e-12);
  }
}

TEST(AxisRange, DataRangeSearch) {
  Data data;
  data.Add("x", {1, 2, 3, 4, 5});
  data.Add("y", {1, 2, 1e99, 3, 9});
  CTavlinPanel panel;
  CTavlinTrace* trace = LineTrace(panel, "x", "y", 4);
  panel.YAxis.RangeMargin = 0;
  SilentPrompter prompts;
  // Both are passed by reference and set back before each search below, so that an earlier result
  // cannot pass for a new one.
  double lo = kInf, hi = -kInf;
  // The record at LastPoint is not scanned, the undefined one is skipped.
  GetPanelDataRange(panel, 1, 0, 0, lo, hi, data.set, prompts);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);

  // A mirrored trace also counts the negative of each value, so the largest value, 3, brings in
  // -3.
  trace->Mirrored = 1;
  lo = kInf, hi = -kInf;
  GetPanelDataRange(panel, 1, 0, 0, lo, hi, data.set, prompts);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 3);

  // Values under an opaque marker do not count; with nothing left the axis keeps its range.
  trace->Mirrored = 0;
  panel.XAxis.Min = 0;
  panel.XAxis.Max = 10;
  panel.Markers.push_back(std::make_unique<CTavlinMarker>());
  panel.Markers.back()->IsOpaque = 1;
  // From 0 to 10 the marker covers all five x values and lies within the X range, which a marker
  // must do to hide anything.
  panel.Markers.back()->Start = 0;
  panel.Markers.back()->End = 10;
  // A range that no data value could produce makes the fallback recognisable.
  panel.YAxis.Min = -1;
  panel.YAxis.Max = 1;
  lo = kInf, hi = -kInf;
  GetPanelDataRange(panel, 1, 0, 0, lo, hi, data.set, prompts);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
}

// The range search of the Y axis over line traces written out one record at a time, apart
// from the code under test, with the mean of the same records (FirstPoint to LastPoint).
struct PlainSearch {
  double low = kInf, high = -kInf;
  double sum = 0;
  int64_t count = 0;

  // Finite numbers of magnitude 1e30 or more are fill values. NaN and the infinities pass this
  // test on purpose and are dealt with later.
  static bool Counts(double v) { return !(std::isfinite(v) && std::fabs(v) >= 1e30); }
  void Count(double v, double windowLow, double windowHigh) {
    if (!Counts(v)) return;
    // Equal window ends mean that there is no window. NaN passes here as well, since both
    // comparisons are false for it.
    if (windowLow != windowHigh && (v < windowLow || v > windowHigh)) return;
    // The argument order matters: with the old end first, std::min and std::max keep it when v is
    // NaN. They also keep the first zero met when a zero of the other sign follows.
    low = std::min(low, v);
    high = std::max(high, v);
  }

  PlainSearch(const CTavlinPanel& panel, const Data& data, double windowLow, double windowHigh) {
    std::vector<std::pair<double, double>> excluded;
    for (const auto& marker : panel.Markers) {
      if (marker->IsOpaque && panel.IsMarkerInXRange(marker.get())) excluded.emplace_back(marker->Start, marker->End);
    }
    const auto inExcluded = [&](double x) {
      // The comparisons are strict, so a record exactly on a marker's edge still counts.
      return std::any_of(excluded.begin(), excluded.end(), [x](const auto& e) { return x > e.first && x < e.second; });
    };
    const auto valuesOf = [&](const std::string& name) {
      // An empty name or an unknown field gives an empty vector, which the loops below treat as no
      // records.
      const CTavlinField* field = name.empty() ? nullptr : data.set.FindField(name);
      return field ? std::vector<double>(field->Values(), field->Values() + field->ValueCount())
                   : std::vector<double>();
    };
    for (const auto& trace : panel.Traces) {
      const std::vector<double> x = valuesOf(trace->DataNameX), y = valuesOf(trace->DataNameY);
      const std::vector<double> up = valuesOf(trace->BarShow ? trace->BarPositiveName : "");
      const std::vector<double> down = valuesOf(trace->BarShow ? trace->BarNegativeName : "");
      const auto n = static_cast<int64_t>(y.size());
      // The end is held to the last index and is itself excluded, so the last record of a field is
      // never searched for the range.
      int64_t start = std::min<int64_t>(trace->FirstPoint, n), end = std::min<int64_t>(trace->LastPoint, n - 1);
      // When both points coincide, the record before them is searched: 12345 and 12345 look at
      // record 12344. A first point beyond the last still finds nothing.
      if (start == end && end > 0) start = end - 1;
      for (int64_t j = std::max<int64_t>(start, 0); j < end; ++j) {
        const double v = y[static_cast<size_t>(j)];
        // A hidden or undefined value takes its error bars with it.
        if (inExcluded(x[static_cast<size_t>(j)]) || !Counts(v)) continue;
        Count(v, windowLow, windowHigh);
        if (trace->Mirrored) Count(-v, windowLow, windowHigh);
        // A relative bar is a length whose sign is ignored; otherwise the field holds the end of
        // the bar itself. A fill value in the bar field needs no check here, because adding 1e32
        // to v gives a number that Count drops.
        if (!up.empty())
          Count(trace->BarPositiveRelative ? v + std::fabs(up[static_cast<size_t>(j)]) : up[static_cast<size_t>(j)],
                windowLow, windowHigh);
        if (!down.empty())
          Count(trace->BarNegativeRelative ? v - std::fabs(down[static_cast<size_t>(j)]) : down[static_cast<size_t>(j)],
                windowLow, windowHigh);
      }
      // The mean includes LastPoint and takes no notice of the window, mirroring or bars. It has
      // no special case for equal points either, so 12345 and 12345 average record 12345 itself.
      for (int64_t j = std::max(trace->FirstPoint, 0); j <= std::min<int64_t>(trace->LastPoint, n - 1); ++j) {
        const double v = y[static_cast<size_t>(j)];
        if (!Counts(v) || (!excluded.empty() && inExcluded(x[static_cast<size_t>(j)]))) continue;
        sum += v;
        ++count;
      }
    }
  }
};

// Random values with fill values, the undefined value, signed zeros (and with `nonFinite`
// NaN and infinities) and runs of fill values longer than several blocks.
std::vector<double> ValuesWithFills(std::mt19937& random, size_t count, bool nonFinite) {
  std::vector<double> values(count);
  const double specials[] = {1e99, -2e99, 1e32, -1e31, 0.0, -0.0, NAN, INFINITY, -INFINITY};
  // The last three specials are NaN and the infinities, so leaving them off the end of the list
  // keeps the field finite.
  const size_t kinds = nonFinite ? std::size(specials) : std::size(specials) - 3;
  for (double& v : values) {
    // About one value in 200 is special. The others are multiples of an eighth, whose sums are
    // exact in a double at these counts, so the mean does not depend on the order of adding.
    v = random() % 200 == 0 ? specials[random() % kinds]
                            : std::round(std::uniform_real_distribution<double>(-50, 50)(random) * 8) / 8;
  }
  // Each gap fills records 3000 to 39999 of a stretch of 90000. The loop condition keeps the last
  // gap inside the vector.
  for (size_t gap = 0; gap + 40000 < count; gap += 90000) std::fill_n(values.begin() + gap + 3000, 37000, 1e32);
  return values;
}

TEST(AxisRange, SearchesGiveWhatAPassOverEveryRecordGives) {
  // A fixed seed gives the same data on each run, so a failure can be repeated.
  std::mt19937 random(43);
  const size_t n = 600000;  // several pieces of the drawing threads' passes
  Data data;
  std::vector<double> x(n);
  // With x equal to the record index, marker edges can be read as record numbers.
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
  data.Add("x", x, 0);
  for (const char* name : {"y", "z", "up", "down"}) data.Add(name, ValuesWithFills(random, n, false));
  data.Add("odd", ValuesWithFills(random, n, true));
  struct Case {
    const char* what;
    int first, last;
    double windowLow = 0, windowHigh = 0;
    int mirrored = 0;
    bool bars = false;
    bool marker = false;
    std::vector<const char*> fields = {"y", "z"};
  };
  const Case cases[] = {
      {"whole", 0, static_cast<int>(n - 1)},
      {"inside blocks", 1500, 543211},
      {"one block", 70000, 70900},
      {"single record", 4097, 4098},
      {"first after last", 5000, 100},
      {"last is first", 12345, 12345},
      {"inside a fill gap", 4000, 39000},
      {"window", 17, 599000, -3.5, 12.25},
      {"window outside the values", 0, 599999, 1000, 2000},
      {"mirrored", 999, 500001, 0, 0, 1},
      {"mirrored in a window", 999, 500001, -40, 5, 1},
      {"bars", 100, 400000, 0, 0, 0, true},
      {"marker", 100, 400000, 0, 0, 0, false, true},
      {"NaN and infinities", 20, 20000, 0, 0, 0, false, false, {"odd"}},
      {"NaN and infinities in a window", 20, 590000, -10, 10, 1, false, false, {"odd", "y"}},
  };
  for (const bool summarised : {true, false}) {
    // The object stays in scope for all cases of a round. Both rounds are held to the same plain
    // search, so the summaries must not change any result.
    test::SummariesInUse use(summarised);
    for (const Case& c : cases) {
      CTavlinPanel panel;
      panel.YAxis.RangeMargin = 0;
      panel.YAxis.Min = -1;
      panel.YAxis.Max = 1;
      panel.XAxis.Min = 0;
      panel.XAxis.Max = static_cast<double>(n);
      for (const char* y : c.fields) {
        CTavlinTrace* trace = LineTrace(panel, "x", y, c.last);
        trace->FirstPoint = c.first;
        trace->Mirrored = c.mirrored;
        trace->BarShow = c.bars;
        // The bar fields are named in every case but must count only where BarShow is set.
        trace->BarPositiveName = "up";
        trace->BarNegativeName = "down";
        trace->BarNegativeRelative = 1;
      }
      if (c.marker) {
        panel.Markers.push_back(std::make_unique<CTavlinMarker>());
        panel.Markers.back()->IsOpaque = 1;
        // The edges lie between records, so records 2501 to 300000 are hidden.
        panel.Markers.back()->Start = 2500.5;
        panel.Markers.back()->End = 300000.5;
      }
      const PlainSearch expected(panel, data, c.windowLow, c.windowHigh);
      SilentPrompter prompts;
      double lo = kInf, hi = -kInf;
      GetPanelDataRange(panel, 1, c.windowLow, c.windowHigh, lo, hi, data.set, prompts);
      const std::string where = std::string(c.what) + (summarised ? ", summarised" : "");
      // Ends that are no values become the axis's, and so do both when they meet.
      const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e30; };
      double plainLow = usable(expected.low) ? expected.low : -1;
      double plainHigh = usable(expected.high) ? expected.high : 1;
      if (plainHigh == plainLow) plainLow = -1, plainHigh = 1;
      EXPECT_EQ(lo, plainLow) << where;
      EXPECT_EQ(hi, plainHigh) << where;
      // Plus and minus zero compare equal, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(lo), std::signbit(plainLow)) << where;
      double mean = 0;
      GetPanelDataMean(panel, 1, mean, data.set);
      const double plainMean = expected.count > 0 ? expected.sum / static_cast<double>(expected.count) : 0;
      if (std::isfinite(plainMean)) {
        EXPECT_NEAR(mean, plainMean, 1e-12 * (1 + std::fabs(plainMean))) << where;
      } else {
        // A mean that is not finite has no distance to measure; it is only checked that both sides
        // agree on being NaN.
        EXPECT_EQ(std::isnan(mean), std::isnan(plainMean)) << where;
      }
    }
  }
}

TEST(AxisRange, IndexAxesOfSpectraSpanTheMatrix) {
  Data data;
  data.Add("t", {1, 2, 3});
  data.Add("e", {10, 20});
  data.AddMatrix("flux", 3, 2);
  // The values themselves would give 1 to 3 for t and 10 to 20 for e. An index axis starts at 0
  // instead and ends at the number of records (3) or of elements (2).
  const struct {
    int axis;
    bool xIndex, yIndex;
    double hi;
  } cases[] = {{0, true, false, 3}, {1, false, true, 2}, {1, true, true, 2}};
  for (const auto& c : cases) {
    CTavlinPanel panel;
    CTavlinTrace* trace = panel.AddTraceByNames("t", "e", "flux", "");
    trace->PlotStyle = 1;
    trace->XIndex = c.xIndex;
    trace->YIndex = c.yIndex;
    SilentPrompter prompts;
    double lo = kInf, hi = -kInf;
    GetPanelDataRange(panel, c.axis, 0, 0, lo, hi, data.set, prompts);
    EXPECT_EQ(lo, 0) << c.axis;
    EXPECT_EQ(hi, c.hi) << c.axis;
  }
}

TEST(AxisRange, MissingFieldIsReported) {
  Data data;
  data.Add("x", {1, 2});
  CTavlinPanel panel;
  LineTrace(panel, "x", "nothing", 2);
  ScriptedPrompter prompts;
  double lo = kInf, hi = -kInf;
  GetPanelDataRange(panel, 1, 0, 0, lo, hi, data.set, prompts);
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_EQ(prompts.asked()[0].text, "Data error: Field (nothing) does not exist.");
  // What was found is finished like any result: the axis range widened by its margin.
  EXPECT_EQ(lo, panel.YAxis.Min - 5);
}

// A prompter that notes, at each question, the Y range of the last panel of a page.
class RangeWitness : public Prompter {
 public:
  // Only a reference is kept, so the page must outlive the prompter, and it needs a panel before
  // the first question.
  explicit RangeWitness(const CTavlinPage& page) : page_(page) {}
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon) override {
    texts.emplace_back(text);
    lastPanelMax.push_back(page_.Panels.back()->YAxis.Max);
    // Answering at once lets the update run to its end without a user.
    return FirstButtonOf(buttons);
  }
  std::vector<std::string> texts;
  std::vector<double> lastPanelMax;

 private:
  const CTavlinPage& page_;
};

// The message of a missing field waits until every panel is updated, and comes once
// however many searches meet it.
TEST(AxisRange, UpdatesShowTheirMessagesOnceAfterwards) {
  Data data;
  data.Add("x", {1, 2, 3});
  data.Add("y", {5, 50, 7});
  CTavlinPage page;
  // The panels with the missing field come first. A message shown during their search would find
  // the last panel still at its default maximum of 100.
  for (const char* y : {"nothing", "nothing", "y"}) LineTrace(*page.AddPanel(), "x", y, 2);
  page.Panels.back()->YAxis.RangeMargin = 0;
  RangeWitness prompts(page);
  UpdateAllPanels(page, data.set, prompts);
  EXPECT_EQ(prompts.texts, std::vector<std::string>{"Data error: Field (nothing) does not exist."});
  // A single entry shows that one question was asked, and 60 that it came after the last panel was
  // updated from the values 5 and 50.
  EXPECT_EQ(prompts.lastPanelMax, std::vector<double>{60});
  EXPECT_EQ(page.Panels.back()->YAxis.Max, 60);
}

// The navigation's steps come from the update: a major step per scroll, a window per large scroll.
TEST(AxisRange, UpdateLeavesTheScrollSteps) {
  Data data;
  data.Add("t", {0, 1800, 3600}, 0);
  data.Add("y", {1, 2, 3});
  CTavlinPanel panel;
  CTavlinTrace* trace = LineTrace(panel, "t", "y", 2);
  trace->DataTypeX = 0;
  panel.XAxis.SetDefaults(kTimeAxis);
  // The range is set after SetDefaults, which puts Min back to its default.
  panel.XAxis.Min = 0;
  panel.XAxis.Max = 3600;
  SilentPrompter prompts;
  UpdatePanel(panel, data.set, prompts);
  EXPECT_EQ(panel.XAxis.Tick.IncMajor, 600);
  EXPECT_EQ(panel.XAxis.ScrollStep, 600);
  // A large scroll moves by the whole window, 3600 - 0, and a small one by the major step of 600.
  EXPECT_EQ(panel.XAxis.LargeScrollStep, 3600);
  EXPECT_EQ(panel.XAxis.InUse, 1);
  EXPECT_EQ(panel.XAxis.AnnotationStep, panel.XAxis.Annotate);
}

TEST(AxisRange, FixedWidthCentredOnMean) {
  Data data;
  data.Add("x", {1, 2, 3, 4});
  data.Add("y", {2, 4, 9, 0});
  CTavlinPanel panel;
  LineTrace(panel, "x", "y", 3);
  panel.YAxis.Autorange = 1;
  panel.YAxis.CenterOpts = 0;
  // Half the width goes to each side of the mean: 3.75 - 5 = -1.25 and 3.75 + 5 = 8.75. The
  // default margin is left in place and must not widen the result.
  panel.YAxis.RangeWidth = 10;
  SilentPrompter prompts;
  UpdateAxisRange(1, panel, data.set, prompts);
  // The mean of 2, 4, 9 and 0 (FirstPoint to LastPoint inclusive) is 3.75.
  EXPECT_DOUBLE_EQ(panel.YAxis.Min, -1.25);
  EXPECT_DOUBLE_EQ(panel.YAxis.Max, 8.75);
}

TEST(AxisRange, SameYRangeGivesEveryPanelTheSameSteps) {
  Data data;
  // The record at LastPoint is not part of the search.
  data.Add("x", {0, 1, 2});
  data.Add("a", {0, 10, 99});
  data.Add("b", {3, 40, 99});
  CTavlinPage page;
  // The searched values span 10 in the first panel and 37 in the second, so the first one has to
  // take over the steps of its neighbour.
  for (const char* y : {"a", "b"}) {
    CTavlinPanel* panel = page.AddPanel();
    LineTrace(*panel, "x", y, 2);
    panel->YAxis.RangeMargin = 0;
    panel->PanelShift = 0;
  }
  page.Options.SetSameYRange = 1;
  page.Options.MajorTickDiv = 4;
  page.Options.MinorTickDiv = 4;
  SilentPrompter prompts;
  UpdateAllPanels(page, data.set, prompts);
  // The wider span is 37: 37 / 4 = 9.25 gives the step 10.
  const CTavlinAxis& a = page.Panels[0]->YAxis;
  const CTavlinAxis& b = page.Panels[1]->YAxis;
  EXPECT_EQ(a.Tick.IncMajor, 10);
  EXPECT_EQ(b.Tick.IncMajor, 10);
  // The panels must agree in the length of their range; the ends are checked one by one below.
  EXPECT_EQ(a.Max - a.Min, b.Max - b.Min);
  EXPECT_EQ(a.Min, 0);
  EXPECT_EQ(b.Min, 0);
  EXPECT_EQ(b.Max, 50);
  EXPECT_EQ(a.Tick.IncMinor, 5);  // 10 is not divisible by 4, by 3 neither, so 2 divisions
}

TEST(AxisRange, EqualScalingWidensY) {
  CTavlinPanel panel;
  // X shows 100 units on 400 pixels, or 0.25 per pixel, so 200 pixels of height need 50 units.
  // Centred on the old middle of Y, 5, that gives -20 to 30.
  panel.FrameRect = {0, 0, 400, 200};
  panel.XAxis.Min = 0, panel.XAxis.Max = 100;
  panel.YAxis.Min = 0, panel.YAxis.Max = 10;
  panel.XAxis.Tick.IncMajor = 25;
  panel.ApplyEqualScaling(0);
  EXPECT_DOUBLE_EQ(panel.YAxis.Min, -20);
  EXPECT_DOUBLE_EQ(panel.YAxis.Max, 30);
  // Y takes over the major step of X, so that the grid comes out square.
  EXPECT_EQ(panel.YAxis.Tick.IncMajor, 25);
}

}  // namespace
}  // namespace tavlin
