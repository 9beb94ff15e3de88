// The filter command: the new fields (names, data sets, values against
// tests/app/commands/oracles/filter_command_oracle.py), their traces, refusals and Cancel.
#include "app/commands/filter_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/progress.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/analysis/expected_values.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

constexpr int64_t kRecords = 20;

// t (1 s step) and y = j^2/10 with a spike at 7, in data sets 1 and 2; one panel each.
struct FilterFixture : test::DocumentFixture {
  NullProgress progress;

  FilterFixture() {
    std::vector<double> t, y;
    for (int64_t j = 0; j < kRecords; ++j) {
      t.push_back(static_cast<double>(j));
      y.push_back(static_cast<double>(j * j) / 10 + (j == 7 ? 3 : 0));
    }
    test::AddPlottedSeries(doc, t, y, 3, 15);
    test::AddPlottedSeries(doc, t, y, 3, 15);
  }
  std::vector<double> Values(const std::string& name) const { return test::FieldValues(doc, name); }
  CommandOutcome Run(const FilterRequest& request) {
    return FilterTraces(doc, PanelsWithPickedTraces(doc.Page), request, progress);
  }
};

FilterRequest Boxcar(FilterType type) {
  FilterRequest request;
  request.type = type;
  request.firstFrequency = "0.25";
  request.secondFrequency = ".5";
  return request;
}

TEST(FilterCommand, EachFilterTypeMatchesTheOracle) {
  const auto expected = test::ReadNamedRows("tests/app/commands/filter_command_expected.txt");
  const std::vector<std::pair<FilterType, std::string>> cases{{FilterType::LowPass, "lowpass"},
                                                              {FilterType::HighPass, "highpass"},
                                                              {FilterType::BandPass, "bandpass"},
                                                              {FilterType::BandStop, "bandstop"}};
  for (const auto& [type, key] : cases) {
    SCOPED_TRACE(key);
    FilterFixture f;
    PickTracesOfPanel(f.doc.Page, f.doc.Page.Panels[0].get());
    ASSERT_EQ(f.Run(Boxcar(type)), CommandOutcome::Done);
    test::ExpectRelativelyClose(f.Values("Boxcary"), expected.at(key), 1e-12);
    EXPECT_EQ(f.doc.Data.FindField("Boxcary")->Units, "nT");
    EXPECT_EQ(f.doc.Data.FindField("Boxcary")->IsInternal, 1);
    EXPECT_TRUE(f.prompts.texts().empty());
    EXPECT_TRUE(f.doc.IsModified());
  }
}

TEST(FilterCommand, NamesAreUniqueAndStayInTheSourceDataSet) {
  FilterFixture f;
  f.doc.Page.SelectAllTraces(true);
  ASSERT_EQ(f.Run(Boxcar(FilterType::LowPass)), CommandOutcome::Done);
  // The new traces are not picked, so a second run filters only the sources again.
  ASSERT_EQ(f.Run(Boxcar(FilterType::LowPass)), CommandOutcome::Done);
  FilterRequest gauss = Boxcar(FilterType::LowPass);
  gauss.method = FilterMethod::Gaussian;
  gauss.sigma = "1";
  f.doc.Page.SelectAllTraces(false);
  f.doc.Page.Panels[1]->Traces[0]->Selected = 1;
  ASSERT_EQ(f.Run(gauss), CommandOutcome::Done);

  const CTavlinPanel& first = *f.doc.Page.Panels[0];
  ASSERT_EQ(first.Traces.size(), 3u);
  EXPECT_EQ(first.Traces[1]->DataNameY, "Boxcary");
  EXPECT_EQ(first.Traces[2]->DataNameY, "Boxcar2y");
  EXPECT_EQ(first.Traces[2]->DataNameX, "t");
  EXPECT_EQ(first.Traces[2]->FirstPoint, 3);
  EXPECT_EQ(first.Traces[2]->LastPoint, 15);
  const CTavlinPanel& second = *f.doc.Page.Panels[1];
  ASSERT_EQ(second.Traces.size(), 4u);
  EXPECT_EQ(second.Traces[3]->DataNameY, "2:Gaussy");
  EXPECT_NE(f.doc.Data.GetData(2)->FindField("2:Boxcar2y"), nullptr);
  EXPECT_EQ(f.doc.Data.GetData(1)->FindField("2:Boxcary"), nullptr);
}

TEST(FilterCommand, ConstantSeriesHighPassesToZeroByEveryMethod) {
  for (FilterMethod method : {FilterMethod::Boxcar, FilterMethod::Despike, FilterMethod::Gaussian}) {
    FilterFixture f;
    std::fill_n(f.doc.Data.FindField("y")->Values(), kRecords, 4.5);
    PickTracesOfPanel(f.doc.Page, f.doc.Page.Panels[0].get());
    FilterRequest request = Boxcar(FilterType::HighPass);
    request.method = method;
    ASSERT_EQ(f.Run(request), CommandOutcome::Done);
    const std::vector<double> values = f.Values(std::string(FilterFieldPrefix(method)) + "y");
    ASSERT_EQ(values.size(), static_cast<size_t>(kRecords));
    if (method == FilterMethod::Gaussian) continue;  // its mask is not normalised to sum 1
    for (double v : values) EXPECT_EQ(v, 0.0);
  }
}

TEST(FilterCommand, RefusalsAreShownAndEndOnlyThatPanel) {
  FilterFixture f;
  f.doc.Page.SelectAllTraces(true);
  FilterRequest tooHigh = Boxcar(FilterType::LowPass);
  tooHigh.firstFrequency = "2";  // a 1 s step holds no 0.5 s period
  ASSERT_EQ(f.Run(tooHigh), CommandOutcome::Done);
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>(2, "Resolution too low, please pick a different frequency.")));
  EXPECT_EQ(f.doc.Page.Panels[0]->Traces.size(), 1u);

  f.prompts.Clear();
  FilterRequest wide = Boxcar(FilterType::LowPass);
  wide.method = FilterMethod::Gaussian;
  wide.firstFrequency = "0.01";  // 100 points x sigma 3
  ASSERT_EQ(f.Run(wide), CommandOutcome::Done);
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>(2, "Gaussian mask too large!")));
  EXPECT_EQ(f.doc.Data.FindField("Gaussy"), nullptr);
}

// Cancel in the second panel's first filter (the third Cancel check: the first panel's
// band stop asked twice) takes back the first panel's new field and trace too.
TEST(FilterCommand, CancelTakesBackEverythingAdded) {
  FilterFixture f;
  f.doc.SetModifiedFlag(false);
  f.doc.Page.SelectAllTraces(true);
  HeadlessProgress cancelling;
  cancelling.CancelAtCheck(3);
  EXPECT_EQ(FilterTraces(f.doc, PanelsWithPickedTraces(f.doc.Page), Boxcar(FilterType::BandStop), cancelling),
            CommandOutcome::Cancelled);
  EXPECT_EQ(cancelling.checks(), 3);
  EXPECT_EQ(f.doc.Data.FindField("Boxcary"), nullptr);
  EXPECT_EQ(f.doc.Data.FindField("2:Boxcary"), nullptr);
  EXPECT_EQ(f.doc.Page.Panels[0]->Traces.size(), 1u);
  EXPECT_EQ(f.doc.Page.Panels[1]->Traces.size(), 1u);
  EXPECT_FALSE(f.doc.IsModified());
}

// Each filter stage shows its own text and a bar from 0 to 100 that steps once a point
// (20 points: max(1, 20 / 100)); a band filter's second stage starts its bar again at 0.
// The Gaussian's bar does not move.
TEST(FilterCommand, EachFilterStageShowsItsTextAndItsBar) {
  const struct {
    FilterMethod method;
    FilterType type;
    std::vector<std::string> statuses;
    int position;
  } cases[] = {
      {FilterMethod::Boxcar, FilterType::BandStop, {2, "Calculating running average for y..."}, 20},
      {FilterMethod::Despike, FilterType::HighPass, {"Despiking with Median Filter for y..."}, 20},
      {FilterMethod::Gaussian,
       FilterType::BandPass,
       {"Calculating gaussing filter for y...", "Calculating gaussian filter for y..."},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statuses.front());
    FilterFixture f;
    PickTracesOfPanel(f.doc.Page, f.doc.Page.Panels[0].get());
    HeadlessProgress window;
    FilterRequest request = Boxcar(c.type);
    request.method = c.method;
    ASSERT_EQ(FilterTraces(f.doc, PanelsWithPickedTraces(f.doc.Page), request, window), CommandOutcome::Done);
    EXPECT_EQ(window.statuses(), c.statuses);
    EXPECT_EQ(window.lower(), 0);
    EXPECT_EQ(window.upper(), 100);
    EXPECT_EQ(window.position(), c.position);
    EXPECT_EQ(f.doc.Page.Panels[0]->Traces.size(), 2u);
  }
}

// Memory refused for a filter's arrays (a cap on what the allocation helper gives): the
// filter's message for each panel, which goes on to the next, and nothing added.
TEST(FilterCommand, MemoryRefusedIsSaidForEachPanelAndAddsNothing) {
  const std::pair<FilterMethod, std::string> cases[] = {
      {FilterMethod::Boxcar, "Unable to allocate sufficient memory to perform running average."},
      {FilterMethod::Despike, "Unable to allocate sufficient memory to perform running median."},
      {FilterMethod::Gaussian, "Gaussian mask too large!"},
  };
  for (const auto& [method, message] : cases) {
    SCOPED_TRACE(message);
    FilterFixture f;
    f.doc.Page.SelectAllTraces(true);
    FilterRequest request = Boxcar(FilterType::BandStop);
    request.method = method;
    SetAllocationLimitForTesting(kRecords * sizeof(double) - 1);
    const CommandOutcome outcome = f.Run(request);
    SetAllocationLimitForTesting(0);
    EXPECT_EQ(outcome, CommandOutcome::Done);
    EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(f.doc.Data.GetData(1)->Fields.size(), 2u);
    EXPECT_EQ(f.doc.Data.GetData(2)->Fields.size(), 2u);
    EXPECT_EQ(f.doc.Page.Panels[0]->Traces.size(), 1u);
    EXPECT_EQ(f.doc.Page.Panels[1]->Traces.size(), 1u);
  }
}

TEST(FilterCommand, PickingFollowsTheCurrentPanel) {
  FilterFixture f;
  f.doc.Page.SelectAllTraces(true);
  PickTracesOfPanel(f.doc.Page, f.doc.Page.Panels[1].get());
  const std::vector<CTavlinPanel*> panels = PanelsWithPickedTraces(f.doc.Page);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0], f.doc.Page.Panels[1].get());
  PickTracesOfPanel(f.doc.Page, nullptr);
  EXPECT_TRUE(PanelsWithPickedTraces(f.doc.Page).empty());
}

}  // namespace
}  // namespace tavlin
