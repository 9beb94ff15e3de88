// Column summaries: the extremes they give against a plain scan of the same records,
// traces drawn with and without them (the recorded calls must be the same), and that no
// change of a field's values leaves an old summary in use.
#include "plot/draw/field_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"
#include "platform/recording_dc.h"
#include "platform/worker_rounds.h"
#include "plot/tavlin_page.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::FirstDifference;
using test::SummariesInUse;

// Random values with what drawing must treat apart: the undefined value, a fill value of
// 1e32, NaN, infinities, repeated extremes and signed zeros, each at the given rate.
std::vector<double> RandomValues(std::mt19937& random, size_t count, int oddOnePer) {
  std::vector<double> values(count);
  const double specials[] = {1e99, -1e99, 1e32, NAN, INFINITY, 0.0, -0.0, 7.0, -7.0};
  for (double& v : values) {
    const auto pick = static_cast<int>(random() % static_cast<unsigned>(oddOnePer));
    v = pick == 0 ? specials[random() % std::size(specials)]
                  : std::round(std::uniform_real_distribution<double>(-7, 7)(random) * 4) / 4;  // many ties
  }
  return values;
}

TEST(FieldSummary, GivesTheExtremesOfAPlainScan) {
  std::mt19937 random(17);
  const struct {
    size_t count;
    int oddOnePer;  // 0: none
  } cases[] = {{63, 0}, {64, 0}, {5000, 0}, {70000, 0}, {70000, 20000}, {20000, 300}, {20000, 5}};
  for (const auto& c : cases) {
    std::vector<double> values =
        c.oddOnePer ? RandomValues(random, c.count, c.oddOnePer) : RandomValues(random, c.count, 1 << 30);
    const FieldSummary summary(values.data(), static_cast<int64_t>(values.size()));
    const double* v = values.data();
    for (int round = 0; round < 3000; ++round) {
      // Ranges of every length from one record to all, starting and ending anywhere.
      const auto n = static_cast<int64_t>(c.count);
      const int64_t length =
          1 + static_cast<int64_t>(random() % static_cast<unsigned>(round % 3 == 0 ? n : std::min<int64_t>(n, 3000)));
      const int64_t a = static_cast<int64_t>(random() % static_cast<unsigned>(n - length + 1));
      const ColumnExtremes expected = FindColumnExtremes(v, v, a, a + length);
      const ColumnExtremes got = summary.Find(v, a, a + length);
      const std::string where =
          std::to_string(c.count) + " values, [" + std::to_string(a) + ", " + std::to_string(a + length) + ")";
      ASSERT_EQ(got.drawable, expected.drawable) << where;
      ASSERT_EQ(summary.Drawable(v, a, a + length), expected.drawable) << where;
      if (!expected.drawable) continue;
      ASSERT_EQ(got.low, expected.low) << where;
      ASSERT_EQ(got.high, expected.high) << where;
      ASSERT_EQ(got.lowAt, expected.lowAt) << where;
      ASSERT_EQ(got.highAt, expected.highAt) << where;
    }
  }
}

// What the range and mean searches count, one value at a time, written out apart from the
// code under test: values of magnitude 1e30 or more that are finite never count; with a
// window only values inside it count; NaN is never lower or higher than anything.
ValueTally PlainTally(const std::vector<double>& values, int64_t a, int64_t b, const TallyWindow& window) {
  ValueTally tally;
  const bool windowed = window.low != window.high;
  for (int64_t j = a; j < b; ++j) {
    const double v = window.negated ? -values[static_cast<size_t>(j)] : values[static_cast<size_t>(j)];
    if (std::isfinite(v) && std::fabs(v) >= 1e30) continue;
    if (windowed && (v < window.low || v > window.high)) continue;
    tally.low = std::min(tally.low, v);
    tally.high = std::max(tally.high, v);
    if (!windowed) {
      tally.sum += v;
      ++tally.count;
    }
  }
  return tally;
}

// Equal values with the same sign (the first of equal zeros is the one kept).
::testing::AssertionResult SameValue(double got, double expected) {
  if (got == expected && std::signbit(got) == std::signbit(expected)) return ::testing::AssertionSuccess();
  if (std::isnan(got) && std::isnan(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " against " << expected;
}

TEST(FieldSummary, TalliesAreThoseOfAPassOverTheValues) {
  std::mt19937 random(29);
  const struct {
    size_t count;
    int oddOnePer;  // fill values, NaN, infinities and signed zeros: one value in so many
    bool gaps;      // runs of fill values longer than a block
  } cases[] = {{1, 1 << 30, false},     {1023, 1 << 30, false}, {1024, 7, false},
               {70000, 1 << 30, false}, {70000, 500, false},    {300000, 50, true}};
  for (const auto& c : cases) {
    std::vector<double> values = RandomValues(random, c.count, c.oddOnePer);
    if (c.gaps) {
      // Fill values over the whole of some blocks of every level.
      std::fill(values.begin() + 1000, values.begin() + 20000, 1e32);
      std::fill(values.begin() + 65536, values.begin() + 2 * 65536, -1e99);
    }
    const FieldSummary summary(values.data(), static_cast<int64_t>(values.size()));
    const auto n = static_cast<int64_t>(c.count);
    const TallyWindow windows[] = {{}, {}, {-3, 3}, {-7.5, 7.5}, {0, 0.25}, {-1e40, 1e40}};
    for (int round = 0; round < 1500; ++round) {
      // Empty ranges, single records, ranges that start and end inside blocks, whole ones.
      const int64_t length =
          round % 10 == 0 ? round % 20 == 0 ? 0 : 1 : static_cast<int64_t>(random() % static_cast<unsigned>(n + 1));
      const int64_t a = static_cast<int64_t>(random() % static_cast<unsigned>(n - length + 1));
      TallyWindow window = windows[static_cast<size_t>(round) % std::size(windows)];
      window.negated = round % 3 == 0;
      const ValueTally expected = PlainTally(values, a, a + length, window);
      const ValueTally got = summary.Tally(values.data(), a, a + length, window);
      const ValueTally plain = TallyValues(values.data(), a, a + length, window);
      double widest = 0;
      for (int64_t i = std::max<int64_t>(a, 1); i < a + length; ++i) {
        const double step = std::fabs(values[static_cast<size_t>(i)] - values[static_cast<size_t>(i - 1)]);
        if (step > widest) widest = step;
      }
      ASSERT_TRUE(SameValue(summary.WidestStep(values.data(), std::max<int64_t>(a, 1), a + length), widest))
          << a << " " << a + length;
      const std::string where = std::to_string(c.count) + " values, [" + std::to_string(a) + ", " +
                                std::to_string(a + length) + "), window " + std::to_string(window.low) + " " +
                                std::to_string(window.high) + (window.negated ? " negated" : "");
      for (const ValueTally& tally : {got, plain}) {
        ASSERT_TRUE(SameValue(tally.low, expected.low)) << where;
        ASSERT_TRUE(SameValue(tally.high, expected.high)) << where;
        ASSERT_EQ(tally.count, expected.count) << where;
        // Sums of blocks add in another order: equal to rounding, NaN and infinities alike.
        if (std::isfinite(expected.sum)) {
          ASSERT_NEAR(tally.sum, expected.sum, 1e-9 * (1 + std::fabs(expected.sum))) << where;
        } else {
          ASSERT_TRUE(SameValue(tally.sum, expected.sum)) << where;
        }
      }
    }
  }
}

// Made on threads as on a machine of 1 to 16 processors, the summary of a field long
// enough for eight answers alike: the same extremes, first records, widest steps and
// tallies, sums to the last bit.
TEST(FieldSummary, IsTheSameMadeOnAnyNumberOfProcessors) {
  std::mt19937 random(53);
  constexpr int64_t n = (int64_t{1} << 19) + 77;
  std::vector<double> values = RandomValues(random, n, 1 << 30);
  values[n - 1] = NAN;  // the whole field cannot be drawn
  values[2] = 1e32;     // nor the range from record 1
  const double* v = values.data();
  const std::pair<int64_t, int64_t> ranges[] = {{0, n}, {1, n - 1}, {4097, 333333}, {65536, 65536 * 5}};
  std::vector<uint64_t> one;
  for (size_t processors = 1; processors <= 16; ++processors) {
    const AssumedProcessors assumed(processors);
    const FieldSummary summary(v, n);
    std::vector<uint64_t> answers;  // the bits of each
    for (const auto& [a, b] : ranges) {
      const ColumnExtremes e = summary.Find(v, a, b);
      const ValueTally t = summary.Tally(v, a, b);
      for (const double d : {e.low, e.high, summary.WidestStep(v, a + 1, b), t.low, t.high, t.sum}) {
        answers.push_back(std::bit_cast<uint64_t>(d));
      }
      for (const int64_t k : {e.lowAt, e.highAt, static_cast<int64_t>(e.drawable), t.count}) {
        answers.push_back(static_cast<uint64_t>(k));
      }
    }
    if (processors == 1) one = answers;
    EXPECT_EQ(answers, one) << processors << " processors";
  }
}

TEST(FieldSummary, IsSmallBesideTheField) {
  const std::vector<double> values(1 << 20, 1.0);
  const FieldSummary summary(values.data(), static_cast<int64_t>(values.size()));
  EXPECT_LE(summary.Bytes(), values.size() * sizeof(double) / 16);
}

// One panel 300 units wide showing a trace of y against x.
struct TracePage {
  CTavlinDataset data;
  CTavlinPage page;
  CTavlinPanel* panel = nullptr;
  CTavlinTrace* trace = nullptr;

  TracePage(const std::vector<double>& x, const std::vector<double>& y, int xType) {
    const auto n = static_cast<int64_t>(x.size());
    data.GetOrCreateData(1, n);
    for (const auto& [name, values] : {std::pair{"x", &x}, std::pair{"y", &y}}) {
      auto copy = std::make_unique<double[]>(values->size());
      std::copy(values->begin(), values->end(), copy.get());
      data.AddField(name, "", n, std::move(copy), 0);
    }
    data.FindField("x")->Type = xType;
    panel = page.AddPanel();
    panel->BoundsRect = {0, 0, 400, 300};
    panel->FrameRect = {50, 20, 350, 280};
    trace = panel->AddTraceByNames("x", "y", "", "");
    trace->DataTypeX = xType;
    trace->FirstPoint = 0;
    trace->LastPoint = static_cast<int>(n - 1);
    panel->XAxis.Min = x.front();
    panel->XAxis.Max = x.back();
    panel->YAxis.Min = -8;
    panel->YAxis.Max = 8;
  }

  std::string Drawn(bool summarised) {
    SummariesInUse use(summarised);
    RecordingDC dc;
    panel->DrawTraces(dc, data, page.Options, {400, 300});
    return dc.Text();
  }
};

std::vector<double> Times(size_t count, double start, double step) {
  std::vector<double> x(count);
  for (size_t i = 0; i < count; ++i) x[i] = start + static_cast<double>(i) * step;
  return x;
}

TEST(FieldSummary, TracesDrawTheSameWithAndWithoutIt) {
  std::mt19937 random(5);
  const size_t n = 40000;  // three levels of blocks
  const struct {
    const char* name;
    int oddOnePer;
    int xType;
    std::function<void(TracePage&)> set;
  } cases[] = {
      {"time X, plain values", 0, 0, {}},
      {"undefined and fill values break the line", 500, 0, {}},
      {"a window starting and ending inside blocks", 0, 0,
       [](TracePage& p) {
         p.panel->XAxis.Min = 1000.3;
         p.panel->XAxis.Max = 31234.9;
       }},
      {"a window a few records per column", 2000, 0,
       [](TracePage& p) {
         p.panel->XAxis.Min = 20100.5;
         p.panel->XAxis.Max = 21300.5;
       }},
      {"logarithmic Y with zeros and negatives", 300, 0,
       [](TracePage& p) {
         p.panel->YAxis.Scaling = 1;
         p.panel->YAxis.Min = 0.25;
         p.panel->YAxis.Max = 8;
       }},
      {"mirrored and nudged", 1000, 0,
       [](TracePage& p) {
         p.trace->Mirrored = 1;
         p.trace->Nudge = 7;
         p.trace->NudgeUnits = 0;
       }},
      {"gaps spanned", 500, 0,
       [](TracePage& p) {
         p.trace->GapSpan = 1;
         p.trace->GapTolerance = 0.5;
       }},
      {"record-indexed X", 500, 1, [](TracePage& p) { p.trace->XIndex = 1; }},
      {"dashed", 0, 0, [](TracePage& p) { p.trace->LineStyle = 2; }},
  };
  for (const auto& c : cases) {
    std::vector<double> x = Times(n, 0, 1);
    // A time gap of a hundred records.
    for (size_t i = 20000; i < n; ++i) x[i] += 100;
    TracePage page(x, RandomValues(random, n, c.oddOnePer ? c.oddOnePer : 1 << 30), c.xType);
    if (c.set) c.set(page);
    const std::string plain = page.Drawn(false);
    EXPECT_GT(plain.size(), 1000u) << c.name;
    EXPECT_EQ(FirstDifference(page.Drawn(true), plain), "") << c.name;
  }
}

// With GapSpan a time line goes a column at a time where a column's records spread over
// no more than the tolerance: the picture must be the one drawn record by record (a
// numeric X goes record by record).
TEST(FieldSummary, SpannedGapsDrawByColumnAsRecordByRecord) {
  std::mt19937 random(11);
  const struct {
    const char* name;
    double tolerance;
    int oddOnePer;
    size_t records = 40000;
    int mirrored = 0;
    size_t jumpEvery = 0;  // a step of 8 instead of 1 at every so many records
  } cases[] = {
      {"columns narrower than the tolerance", 500, 0},
      {"columns wider than the tolerance, no step wider", 5, 300},
      {"steps wider than the tolerance in some columns", 5, 300, 40000, 0, 997},
      {"a step as wide as the tolerance is no gap", 8, 0, 40000, 0, 211},
      {"undefined and fill values skipped", 500, 300},
      {"every step a gap", 0.5, 0},
      {"a few records per column", 500, 200, 1500},
      {"mirrored", 500, 1000, 40000, 1},
  };
  for (const auto& c : cases) {
    std::vector<double> x = Times(c.records, 0, 1);
    // A gap wider than the tolerance halfway.
    for (size_t i = c.records / 2; i < c.records; ++i) x[i] += 5000;
    for (size_t i = c.jumpEvery; c.jumpEvery > 0 && i < c.records; i += c.jumpEvery) {
      for (size_t j = i; j < c.records; ++j) x[j] += 7;
    }
    const std::vector<double> y = RandomValues(random, c.records, c.oddOnePer ? c.oddOnePer : 1 << 30);
    const auto drawn = [&](int xType, bool summarised) {
      TracePage page(x, y, xType);
      page.trace->GapSpan = 1;
      page.trace->GapTolerance = c.tolerance;
      page.trace->Mirrored = c.mirrored;
      return page.Drawn(summarised);
    };
    const std::string recordByRecord = drawn(1, false);
    EXPECT_GT(recordByRecord.size(), 1000u) << c.name;
    EXPECT_EQ(FirstDifference(drawn(0, false), recordByRecord), "") << c.name;
    EXPECT_EQ(FirstDifference(drawn(0, true), recordByRecord), "") << c.name;
  }
}

// A progress window that repaints the page at every check, as the window does while a
// load lets it.
class RepaintingProgress : public NullProgress {
 public:
  explicit RepaintingProgress(std::function<void()> repaint) : repaint_(std::move(repaint)) {}
  bool CheckCancel() override {
    repaint_();
    return false;
  }

 private:
  std::function<void()> repaint_;
};

// Every way a field's values change makes the next drawing follow them.
TEST(FieldSummary, NoChangeOfTheValuesLeavesItStale) {
  const size_t n = 30000;
  const struct {
    const char* name;
    std::function<void(CTavlinDataset&, CTavlinField&)> change;
  } cases[] = {
      {"written through Values()", [](CTavlinDataset&, CTavlinField& y) { y.Values()[12345] = 7.5; }},
      {"written through a kept pointer, then told",
       [](CTavlinDataset& data, CTavlinField& y) {
         double* kept = data.GetFieldValues("y");
         (void)SummaryOf(y);  // a repaint while the writer holds the array
         kept[777] = -7.5;
         y.ValuesChanged();
       }},
      {"a new array",
       [](CTavlinDataset&, CTavlinField& y) {
         auto values = std::make_unique<double[]>(static_cast<size_t>(y.ValueCount()));
         std::fill_n(values.get(), y.ValueCount(), 1.0);
         y.AdoptValues(std::move(values), y.ValueCount());
       }},
      {"records set undefined", [](CTavlinDataset& data, CTavlinField&) { data.GetData(1)->SetUndefinedAt(4000); }},
      {"rotated",
       [](CTavlinDataset& data, CTavlinField&) {
         const double swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
         data.AddFieldLike("z", *data.FindField("y"), 30000, std::make_unique<double[]>(30000), 0);
         data.GetData(1)->RotateFields(0, 30000, swap, "y", true, "z", true, "y", false);
       }},
      {"copied over", [](CTavlinDataset& data, CTavlinField& y) { y = *data.FindField("x"); }},
  };
  std::mt19937 random(9);
  for (const auto& c : cases) {
    TracePage page(Times(n, 0, 1), RandomValues(random, n, 1 << 30), 0);
    page.Drawn(true);  // makes the summaries
    CTavlinField& y = *page.data.FindField("y");
    c.change(page.data, y);
    EXPECT_EQ(FirstDifference(page.Drawn(true), page.Drawn(false)), "") << c.name;
  }
}

// Drawing threads and printing ask for the summaries of the same fields at once: every
// asker gets the one summary of the field's values, made once.
TEST(FieldSummary, AskedForFromSeveralThreadsAtOnce) {
  constexpr size_t kThreads = 8;
  constexpr int64_t n = 1 << 20;
  TracePage page(Times(n, 0, 1), Times(n, -1, 0.5), 0);
  const CTavlinField& x = *page.data.FindField("x");
  const CTavlinField& y = *page.data.FindField("y");
  std::vector<std::shared_ptr<const FieldSummary>> gotX(kThreads), gotY(kThreads);
  std::latch start(static_cast<std::ptrdiff_t>(kThreads));
  {
    std::vector<std::jthread> askers;
    for (size_t t = 0; t < kThreads; ++t) {
      askers.emplace_back([&, t] {
        start.arrive_and_wait();
        // Half of them ask for x first and half for y: a build of one field never waits
        // for the other's.
        if (t % 2 == 0) gotX[t] = SummaryOf(x);
        gotY[t] = SummaryOf(y);
        if (t % 2 == 1) gotX[t] = SummaryOf(x);
        (void)KeptSummaryOf(t % 2 ? x : y);
      });
    }
  }
  for (size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(gotX[t], gotX[0]) << "thread " << t;
    EXPECT_EQ(gotY[t], gotY[0]) << "thread " << t;
  }
  EXPECT_EQ(KeptSummaryOf(x), gotX[0]);
  ASSERT_NE(gotY[0], nullptr);
  const ColumnExtremes extremes = gotY[0]->Find(y.Values(), 0, n);
  EXPECT_EQ(extremes.low, -1.0);
  EXPECT_EQ(extremes.high, -1.0 + 0.5 * static_cast<double>(n - 1));
}

// A reload into the same buffers that repaints between its rounds: the repaint after it
// shows the file's new values, not a summary of the half-read ones.
TEST(FieldSummary, ARepaintDuringAReloadDoesNotOutliveIt) {
  test::TempDir dir;
  const auto path = dir / "day.txt";
  const auto write = [&](double scale) {
    std::ofstream out(path);
    for (int i = 0; i < 200000; ++i) out << i << ' ' << std::sin(i * 0.001) * scale << '\n';
  };
  write(1);
  SilentPrompter prompts;
  COptions options;
  DataServices services(prompts, options);
  CTavlinDataset data;
  CTavlinData* set = data.GetOrCreateData(1, 0);
  set->SetDataPath(path.string());
  ASSERT_EQ(set->ReadColumnNames(services, false), 1);
  ASSERT_EQ(set->LoadData(services, "", -1, -1), 1);
  ASSERT_GE(set->Fields.size(), 2u);
  set->Fields[0]->Type = 0;

  CTavlinPage page;
  CTavlinPanel* panel = page.AddPanel();
  panel->BoundsRect = {0, 0, 400, 300};
  panel->FrameRect = {50, 20, 350, 280};
  CTavlinTrace* trace = panel->AddTraceByNames(set->Fields[0]->Name, set->Fields[1]->Name, "", "");
  trace->DataTypeX = 0;
  trace->LastPoint = 199999;
  panel->XAxis.Min = 0;
  panel->XAxis.Max = 199999;
  panel->YAxis.Min = -3;
  panel->YAxis.Max = 3;
  const auto drawn = [&](bool summarised) {
    SummariesInUse use(summarised);
    RecordingDC dc;
    panel->DrawTraces(dc, data, page.Options, {400, 300});
    return dc.Text();
  };
  const std::string before = drawn(true);

  write(2);
  int repaints = 0;
  services.SetProgressFactory([&] {
    return std::make_unique<RepaintingProgress>([&] {
      ++repaints;
      drawn(true);
    });
  });
  ASSERT_EQ(set->LoadData(services, "", 0, -1), 1);
  EXPECT_GT(repaints, 0);
  const std::string after = drawn(true);
  EXPECT_NE(after, before);
  EXPECT_EQ(FirstDifference(after, drawn(false)), "");
}

// The summary a load makes as it writes the records, group by group from several threads
// in any order, with some records never reported (left to the end), answers every search
// exactly as the summary made at once from the same values. Records not yet written hold
// other values, as a fresh buffer would.
TEST(FieldSummary, MadeWhileALoadWritesTheRecordsAsAtOnce) {
  std::mt19937 random(41);
  constexpr int64_t n = 300'001;  // a last group of one record
  std::vector<double> values = RandomValues(random, n, 50);
  std::fill(values.begin() + 70'000, values.begin() + 140'000, 1e32);
  CTavlinField field, replaced;
  for (CTavlinField* f : {&field, &replaced}) {
    auto buffer = std::make_unique<double[]>(n);
    std::fill_n(buffer.get(), n, 1e300);
    f->AdoptValues(std::move(buffer), n);
  }
  double* written = field.Values();
  const auto write = [&](int64_t a, int64_t b) { std::copy(values.begin() + a, values.begin() + b, written + a); };
  std::unique_ptr<LoadFollower> follower =
      SummariesWhileLoading({{&field, field.Values(), n}, {&replaced, replaced.Values(), n}});
  // Pieces of uneven length, half of them ending at a group's end, a few never reported.
  std::vector<std::pair<int64_t, int64_t>> pieces;
  for (int64_t a = 0; a < n;) {
    constexpr int64_t kGroup = FieldSummary::kGroupRecords;
    const int64_t length = 1 + static_cast<int64_t>(random() % 3000);
    const int64_t b = std::min<int64_t>(n, random() % 2 ? a + length : (a + length + kGroup - 1) / kGroup * kGroup);
    pieces.emplace_back(a, b);
    a = b;
  }
  std::shuffle(pieces.begin(), pieces.end(), random);
  const std::vector<std::pair<int64_t, int64_t>> unreported(pieces.end() - 5, pieces.end());
  pieces.resize(pieces.size() - 5);
  {
    constexpr size_t kThreads = 4;
    std::vector<std::jthread> writers;
    for (size_t t = 0; t < kThreads; ++t) {
      writers.emplace_back([&, t] {
        for (size_t k = t; k < pieces.size(); k += kThreads) {
          write(pieces[k].first, pieces[k].second);
          follower->Written(pieces[k].first, pieces[k].second);
        }
      });
    }
  }
  for (const auto& [a, b] : unreported) write(a, b);
  // Fields shorter than a group are left to the first drawing that asks, even where the
  // summaries are used for the shortest fields.
  {
    SummariesInUse everywhere(true);
    CTavlinField small;
    small.AdoptValues(std::make_unique<double[]>(40), 40);
    std::fill_n(small.Values(), 40, 2.5);
    std::unique_ptr<LoadFollower> smallFollower = SummariesWhileLoading({{&small, small.Values(), 40}});
    smallFollower->Written(0, 40);
    smallFollower->Finish();
    EXPECT_EQ(KeptSummaryOf(small), nullptr);
    ASSERT_NE(SummaryOf(small), nullptr);
    EXPECT_EQ(SummaryOf(small)->Find(small.Values(), 0, 40).high, 2.5);
  }
  // A field whose values changed before the load ended keeps nothing of it.
  auto other = std::make_unique<double[]>(n);
  replaced.AdoptValues(std::move(other), n);
  follower->Finish();
  EXPECT_EQ(KeptSummaryOf(replaced), nullptr);
  const std::shared_ptr<const FieldSummary> kept = KeptSummaryOf(field);
  ASSERT_NE(kept, nullptr);
  const FieldSummary whole(values.data(), n);
  const double* v = values.data();
  EXPECT_EQ(kept->Bytes(), whole.Bytes());
  // The first block of each group: its widest step starts at the record before the group.
  for (int64_t s = FieldSummary::kGroupRecords; s < n; s += FieldSummary::kGroupRecords) {
    const int64_t e = std::min(n, s + FieldSummary::kBaseBlock);
    ASSERT_TRUE(SameValue(kept->WidestStep(v, s, e), whole.WidestStep(v, s, e))) << s;
  }
  const TallyWindow windows[] = {{}, {-3, 3}, {-1e40, 1e40}};
  for (int round = 0; round < 3000; ++round) {
    const int64_t a = static_cast<int64_t>(random() % static_cast<unsigned>(n));
    const int64_t b = a + 1 + static_cast<int64_t>(random() % static_cast<unsigned>(n - a));
    const std::string where = "[" + std::to_string(a) + ", " + std::to_string(b) + ")";
    const ColumnExtremes got = kept->Find(v, a, b), expected = whole.Find(v, a, b);
    ASSERT_EQ(got.drawable, expected.drawable) << where;
    ASSERT_TRUE(SameValue(got.low, expected.low)) << where;
    ASSERT_TRUE(SameValue(got.high, expected.high)) << where;
    ASSERT_EQ(got.lowAt, expected.lowAt) << where;
    ASSERT_EQ(got.highAt, expected.highAt) << where;
    ASSERT_EQ(kept->Drawable(v, a, b), whole.Drawable(v, a, b)) << where;
    ASSERT_TRUE(
        SameValue(kept->WidestStep(v, std::max<int64_t>(a, 1), b), whole.WidestStep(v, std::max<int64_t>(a, 1), b)))
        << where;
    const TallyWindow& window = windows[static_cast<size_t>(round) % std::size(windows)];
    const ValueTally tally = kept->Tally(v, a, b, window), wholeTally = whole.Tally(v, a, b, window);
    ASSERT_TRUE(SameValue(tally.low, wholeTally.low)) << where;
    ASSERT_TRUE(SameValue(tally.high, wholeTally.high)) << where;
    ASSERT_TRUE(SameValue(tally.sum, wholeTally.sum)) << where;
    ASSERT_EQ(tally.count, wholeTally.count) << where;
  }
}

// Passes what a load tells on to another follower, counting the records reported written.
class CountingFollower : public LoadFollower {
 public:
  CountingFollower(std::unique_ptr<LoadFollower> next, std::atomic<int64_t>& written)
      : next_(std::move(next)), written_(written) {}
  void Written(int64_t a, int64_t b) override {
    written_ += b - a;
    next_->Written(a, b);
  }
  void Finish() override { next_->Finish(); }

 private:
  std::unique_ptr<LoadFollower> next_;
  std::atomic<int64_t>& written_;
};

// A text load with the summaries' follower reports every record as it writes it and
// leaves each long field its summary of the loaded values; a load that stops before its
// end leaves none.
TEST(FieldSummary, ATextLoadLeavesItsFieldsTheirSummaries) {
  test::TempDir dir;
  constexpr int kRecords = 200'000;
  {
    std::ofstream out(dir / "day.txt");
    for (int i = 0; i < kRecords; ++i) out << i << ' ' << std::sin(i * 0.001) << '\n';
    std::ofstream bad(dir / "bad.txt");
    for (int i = 0; i < kRecords; ++i) bad << i << ' ' << (i % 1000 == 999 ? "x y" : std::to_string(i)) << '\n';
  }
  SilentPrompter prompts;
  COptions options;
  options.MaxErrors = 50;
  DataServices services(prompts, options);
  std::atomic<int64_t> written = 0;
  services.SetLoadFollowerFactory([&written](std::vector<LoadedBuffer> buffers) {
    return std::make_unique<CountingFollower>(SummariesWhileLoading(std::move(buffers)), written);
  });
  for (const char* name : {"day.txt", "bad.txt"}) {
    written = 0;
    CTavlinData set;
    set.SetDataPath((dir / name).string());
    ASSERT_EQ(set.ReadColumnNames(services, false), 1) << name;
    const bool complete = std::string(name) == "day.txt";
    ASSERT_EQ(set.LoadData(services, "", -1, -1), complete ? 1 : 0) << name;
    if (complete) {
      EXPECT_EQ(written, kRecords);
    }
    for (const auto& field : set.Fields) {
      const std::shared_ptr<const FieldSummary> kept = KeptSummaryOf(*field);
      if (!complete) {
        EXPECT_EQ(kept, nullptr) << name;
        continue;
      }
      ASSERT_NE(kept, nullptr) << field->Name;
      const double* v = field->Values();
      const ColumnExtremes expected = FindColumnExtremes(v, v, 0, kRecords);
      const ColumnExtremes got = kept->Find(v, 0, kRecords);
      EXPECT_EQ(got.low, expected.low) << field->Name;
      EXPECT_EQ(got.high, expected.high) << field->Name;
      EXPECT_EQ(got.highAt, expected.highAt) << field->Name;
    }
  }
}

}  // namespace
}  // namespace tavlin
