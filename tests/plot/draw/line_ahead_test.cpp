// Lines reduced ahead on several threads, each cut in parts reduced apart, draw the page
// exactly as lines reduced while drawing: the recorded calls of whole pages must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/tavlin_data.h"
#include "platform/recording_dc.h"
#include "platform/worker_rounds.h"
#include "plot/draw/field_summary.h"
#include "plot/draw/lines_ahead.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/tavlin_page.h"
#include "tests/plot/plot_test_support.h"

namespace tavlin {
namespace {

using test::FirstDifference;

// Lines reduced ahead for any page of two lines or more while alive, or never.
class AheadInUse {
 public:
  explicit AheadInUse(bool enabled) {
    LineAheadUse& use = LinesReducedAhead();
    saved_ = {use.enabled, use.minimumRecords, use.minimumProcessors, use.minimumPartRecords};
    use.enabled = enabled;
    use.minimumRecords = 0;
    use.minimumProcessors = 1;
    use.minimumPartRecords = 997;  // lines cut in parts, at column starts between blocks
  }
  ~AheadInUse() {
    LineAheadUse& use = LinesReducedAhead();
    use.enabled = saved_.enabled;
    use.minimumRecords = saved_.records;
    use.minimumProcessors = saved_.processors;
    use.minimumPartRecords = saved_.partRecords;
  }

 private:
  struct {
    bool enabled;
    int64_t records;
    size_t processors;
    int64_t partRecords;
  } saved_{};
};

// Three stacked panels over 30,000 records of a time field with a gap, of noisy values
// with undefined ones: two traces in the first panel, one in each other.
struct StackedPage {
  static constexpr int64_t kRecords = 30000;
  CTavlinDataset data;
  CTavlinPage page;

  StackedPage() {
    std::mt19937 random(11);
    data.GetOrCreateData(1, kRecords);
    auto time = std::make_unique<double[]>(kRecords);
    for (int64_t i = 0; i < kRecords; ++i) time[i] = static_cast<double>(i) + (i >= 20000 ? 50 : 0);
    data.AddField("t", "s", kRecords, std::move(time), 0)->Type = 0;
    for (const char* name : {"a", "b", "c", "d"}) {
      auto values = std::make_unique<double[]>(kRecords);
      for (int64_t i = 0; i < kRecords; ++i) {
        values[i] = random() % 700 == 0 ? 1e99 : std::uniform_real_distribution<double>(-7, 7)(random);
      }
      data.AddField(name, "", kRecords, std::move(values), 0);
    }
    const std::vector<std::vector<const char*>> panels = {{"a", "b"}, {"c"}, {"d"}};
    for (size_t k = 0; k < panels.size(); ++k) {
      CTavlinPanel* panel = page.AddPanel();
      const int top = static_cast<int>(k) * 200;
      panel->BoundsRect = {0, top, 600, top + 200};
      panel->FrameRect = {60, top + 10, 560, top + 170};
      for (const char* y : panels[k]) {
        CTavlinTrace* trace = panel->AddTraceByNames("t", y, "", "");
        trace->DataTypeX = 0;
        trace->LastPoint = static_cast<int>(kRecords - 1);
      }
      panel->XAxis.Min = 0;
      panel->XAxis.Max = kRecords + 50;
      panel->YAxis.Min = -8;
      panel->YAxis.Max = 8;
    }
    page.PageRect = {0, 0, 600, 600};
  }

  CTavlinPanel& Panel(size_t k) { return *page.Panels[k]; }

  std::string Drawn(bool ahead) {
    AheadInUse use(ahead);
    RecordingDC dc;
    page.DrawPage(dc, data, {600, 600});
    return dc.Text();
  }

  // Drawn with the lines of `started` started ahead of the drawing, as the view starts
  // them before it fills its image.
  std::string DrawnStartedAhead(StackedPage& started) {
    AheadInUse use(true);
    const PageLinesAhead ahead(started.page, started.data);
    RecordingDC dc;
    page.DrawPage(dc, data, {600, 600});
    return dc.Text();
  }
};

TEST(LinesReducedAhead, DrawThePageAsLinesReducedWhileDrawing) {
  const struct {
    const char* name;
    uint64_t linesAhead;  // the lines drawn from the threads' reductions
    std::function<void(StackedPage&)> set;
  } cases[] = {
      {"whole records", 4, {}},
      {"a window starting and ending between records", 4,
       [](StackedPage& p) {
         for (const auto& panel : p.page.Panels) {
           panel->XAxis.Min = 1234.5;
           panel->XAxis.Max = 25432.25;
         }
       }},
      {"mirrored, nudged, dashed and logarithmic traces", 5,
       [](StackedPage& p) {
         p.Panel(0).Traces[1]->Mirrored = 1;
         p.Panel(0).Traces[1]->Nudge = 3;
         p.Panel(1).Traces[0]->LineStyle = 1;
         p.Panel(2).YAxis.Scaling = 1;
         p.Panel(2).YAxis.Min = 0.5;
       }},
      {"a trace that spans its gaps is reduced ahead like the others", 4,
       [](StackedPage& p) {
         p.Panel(1).Traces[0]->GapSpan = 1;
         p.Panel(1).Traces[0]->GapTolerance = 10;
       }},
      {"one line only is left to the drawing", 0,
       [](StackedPage& p) {
         p.Panel(0).Traces.clear();
         p.Panel(1).Traces.clear();
       }},
  };
  for (const bool summaries : {false, true}) {
    const SummaryUse saved = ColumnSummaryUse();
    ColumnSummaryUse() = {summaries, 0, 0};
    for (const auto& c : cases) {
      StackedPage page;
      if (c.set) c.set(page);
      const std::string whileDrawing = page.Drawn(false);
      const uint64_t before = LinesReducedAhead().linesDrawn;
      const std::string ahead = page.Drawn(true);
      EXPECT_GT(whileDrawing.size(), 10000u) << c.name;
      EXPECT_EQ(FirstDifference(ahead, whileDrawing), "") << c.name << (summaries ? ", summarised" : "");
      EXPECT_EQ(LinesReducedAhead().linesDrawn - before, c.linesAhead) << c.name;
    }
    ColumnSummaryUse() = saved;
  }
}

// However many processors share out the parts of the lines, the page is the one drawn
// from lines reduced while drawing: here a trace that spans its gaps, whose parts may
// start at the column after its gap, with column summaries.
TEST(LinesReducedAhead, DrawThePageAlikeForAnyNumberOfProcessors) {
  const SummaryUse saved = ColumnSummaryUse();
  ColumnSummaryUse() = {true, 0, 0};
  StackedPage page;
  page.Panel(0).Traces.clear();
  page.Panel(1).Traces[0]->GapSpan = 1;
  page.Panel(1).Traces[0]->GapTolerance = 10;
  const std::string whileDrawing = page.Drawn(false);
  ASSERT_GT(whileDrawing.size(), 10000u);
  for (size_t processors = 1; processors <= 16; ++processors) {
    const AssumedProcessors assumed(processors);
    const uint64_t before = LinesReducedAhead().linesDrawn;
    EXPECT_EQ(FirstDifference(page.Drawn(true), whileDrawing), "") << processors << " processors";
    EXPECT_EQ(LinesReducedAhead().linesDrawn - before, 2u) << processors << " processors";
  }
  ColumnSummaryUse() = saved;
}

// Lines started before the drawing draw the same page; those of another page (here
// showing another window) are not taken for this one's.
TEST(LinesReducedAhead, StartedBeforeTheDrawingDrawThePageAsEver) {
  StackedPage page, zoomed;
  for (const auto& panel : zoomed.page.Panels) {
    panel->XAxis.Min = 5000;
    panel->XAxis.Max = 9000;
  }
  for (const auto& [started, linesAhead] : {std::pair{&page, 4u}, {&zoomed, 0u}}) {
    const uint64_t before = LinesReducedAhead().linesDrawn;
    const std::string ahead = page.DrawnStartedAhead(*started);
    EXPECT_EQ(LinesReducedAhead().linesDrawn - before, linesAhead);
    EXPECT_GT(ahead.size(), 10000u);
    EXPECT_EQ(FirstDifference(ahead, page.Drawn(false)), "");
  }
}

TEST(LinesReducedAhead, FollowAChangeOfTheValuesBetweenDrawings) {
  StackedPage page;
  const std::string first = page.Drawn(true);
  // A value beyond the Y range moves the drawn line: the next drawing must show it.
  page.data.FindField("c")->Values()[15000] = 1e6;
  const std::string changed = page.Drawn(true);
  EXPECT_NE(changed, first);
  EXPECT_EQ(FirstDifference(changed, page.Drawn(false)), "");
}

}  // namespace
}  // namespace tavlin
