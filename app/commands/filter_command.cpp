/*
 * Smooths the picked traces of each given panel in one or two kernel stages and adds every result
 * as a new field with a new trace. FilterTraces walks the panels, FilterPanel the traces, and
 * FilterSeries combines the stages according to the filter type. A PanelOutcome travels back up: a
 * refusal ends only its panel, while a cancel makes FilterTraces undo the additions to all panels.
 * The undo record therefore has to exist before the first panel is filtered.
 */
#include "app/commands/filter_command.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/filters.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "platform/progress.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

// The progress text of a filter stage; the Gaussian's reads differently in the second stage.
std::string StageStatus(FilterMethod method, bool secondStage, const std::string& yName) {
  // Despike leaves the switch and takes the final return, so every method value gets a text.
  // RunStage, MemoryMessage and FilterFieldPrefix follow the same pattern.
  switch (method) {
    case FilterMethod::Boxcar: return "Calculating running average for " + yName + "...";
    case FilterMethod::Gaussian:
      return (secondStage ? "Calculating gaussian filter for " : "Calculating gaussing filter for ") + yName + "...";
    case FilterMethod::Despike: break;
  }
  return "Despiking with Median Filter for " + yName + "...";
}

// The first stage takes the whole part of the sigma text, the second its full value.
KernelResult RunStage(const FilterRequest& request, bool secondStage, const double* values, int64_t count,
                      int64_t points, FilterProgress& progress) {
  switch (request.method) {
    case FilterMethod::Boxcar: return RunningAverage(values, count, points, &progress);
    case FilterMethod::Gaussian: {
      // A band filter with sigma "2.7" uses 2 in its first stage and 2.7 in its second.
      const double sigma = parse_leading_double(request.sigma);
      return GaussianFilter(values, count, points, secondStage ? sigma : std::trunc(sigma), &progress);
    }
    case FilterMethod::Despike: break;
  }
  return RunningMedian(values, count, points, &progress);
}

// What a filter says when the memory for its result is short.
const char* MemoryMessage(FilterMethod method) {
  switch (method) {
    case FilterMethod::Boxcar: return kRunningAverageMemoryMessage;
    case FilterMethod::Gaussian: return kGaussianMaskMessage;
    case FilterMethod::Despike: break;
  }
  return kRunningMedianMemoryMessage;
}

// Refused keeps the fields and traces already added for earlier traces of the panel; Cancelled
// discards them.
enum class PanelOutcome { Done, Refused, Cancelled };

// The filtered values of one trace; none after a refusal (shown) or after Cancel.
struct SeriesResult {
  std::vector<double> values;
  PanelOutcome outcome = PanelOutcome::Done;
};

// One filter stage under the progress window, with its own status text and bar.
SeriesResult FilterStage(const FilterRequest& request, bool secondStage, const double* input, int64_t count,
                         int64_t points, const std::string& yName, Progress& progress, Prompter& prompter) {
  FilterProgress shown{&progress, StageStatus(request.method, secondStage, yName)};
  KernelResult filtered = RunStage(request, secondStage, input, count, points, shown);
  // The cancel flag is tested before the result, so a cancelled stage ends without an error
  // message whatever the kernel returned.
  if (shown.cancelled) return {{}, PanelOutcome::Cancelled};
  if (filtered.Refused()) {
    // A refusal with an empty message is passed on silently.
    if (!filtered.message.empty()) prompter.Error(filtered.message);
    return {{}, PanelOutcome::Refused};
  }
  return {std::move(filtered.values), PanelOutcome::Done};
}

// The number of points per period of a frequency text, or nothing after showing why.
std::optional<int64_t> StagePoints(const std::string& frequency, const double* t, int64_t count, Prompter& prompter) {
  const PointsPerPeriodResult points = PointsPerPeriod(t, count, parse_leading_double(frequency));
  // An empty message is the sign of success here; the point count is used only then.
  if (points.message.empty()) return points.points;
  prompter.Error(points.message);
  return std::nullopt;
}

// Low pass is the first smoothing itself, high pass the input minus it. Band pass smooths that
// remainder again; band stop adds a second smoothing of the input to it. With an input value of 10
// and a first stage of 7, high pass gives 3; if the second stage of a band stop gives 4, the
// result is 3 + 4 = 7.
SeriesResult FilterSeries(const FilterRequest& request, const double* t, const double* x, int64_t count,
                          const std::string& yName, Progress& progress, Prompter& prompter) {
  const std::optional<int64_t> first = StagePoints(request.firstFrequency, t, count, prompter);
  if (!first) return {{}, PanelOutcome::Refused};
  SeriesResult result = FilterStage(request, false, x, count, *first, yName, progress, prompter);
  if (result.outcome != PanelOutcome::Done || request.type == FilterType::LowPass) return result;
  std::vector<double>& r = result.values;
  // Works in place: from here on r holds the high-pass remainder, which both band filters build
  // on.
  for (int64_t i = 0; i < count; ++i) r[static_cast<size_t>(i)] = x[i] - r[static_cast<size_t>(i)];
  if (request.type == FilterType::HighPass) return result;

  // The second frequency is read only for band filters, so its text cannot make a low or high pass
  // fail.
  const std::optional<int64_t> second = StagePoints(request.secondFrequency, t, count, prompter);
  if (!second) return {{}, PanelOutcome::Refused};
  const bool bandPass = request.type == FilterType::BandPass;
  // Band pass reads r while the stage runs, so r must stay unchanged until the stage returns.
  SeriesResult band = FilterStage(request, true, bandPass ? r.data() : x, count, *second, yName, progress, prompter);
  if (band.outcome != PanelOutcome::Done || bandPass) return band;
  for (size_t i = 0; i < r.size(); ++i) r[i] += band.values[i];
  return result;
}

PanelOutcome FilterPanel(CTavlinDoc& doc, CTavlinPanel& panel, const FilterRequest& request, Progress& progress) {
  const size_t traceCount = panel.Traces.size();  // traces added here are not filtered again
  for (size_t i = 0; i < traceCount; ++i) {
    // The reference is to the trace object, not to its slot in Traces, which grows when
    // AddTraceLike adds the result.
    const CTavlinTrace& trace = *panel.Traces[i];
    if (trace.Selected == 0) continue;
    const std::optional<TraceSeries> series = SeriesOfTrace(doc.Data, trace);
    // A trace without a usable series is skipped and the rest of the panel goes on; this is not a
    // refusal.
    if (!series) continue;
    SeriesResult filtered = FilterSeries(request, series->time->Values(), series->values->Values(), series->count,
                                         trace.DataNameY, progress, doc.Prompts());
    if (filtered.outcome != PanelOutcome::Done) return filtered.outcome;
    // The array is obtained before the field is added, so a memory shortage leaves no field
    // without values and no trace without a field.
    std::unique_ptr<double[]> values = TryValueArray(filtered.values);
    if (!values) {
      doc.Prompts().Error(MemoryMessage(request.method));
      return PanelOutcome::Refused;
    }
    // The name is chosen after the fields of earlier traces are in, so two traces of the same Y
    // field get different names. The new trace finds its field by this same name.
    const std::string name = UniqueLabelledName(doc.Data, FilterFieldPrefix(request.method), trace.DataNameY);
    doc.Data.AddFieldLike(name, *series->values, series->count, std::move(values), 1);
    AddTraceLike(panel, trace, name);
  }
  return PanelOutcome::Done;
}

}  // namespace

void PickTracesOfPanel(CTavlinPage& page, CTavlinPanel* currentPanel) {
  // Clearing covers the whole page and comes first; done later, it would wipe out the new picks.
  page.SelectAllTraces(false);
  if (currentPanel == nullptr) return;
  for (const auto& trace : currentPanel->Traces) trace->Selected = 1;
}

bool HasPickedTrace(const CTavlinPanel& panel) {
  // Any nonzero Selected counts as picked; a panel without traces gives false.
  return std::any_of(panel.Traces.begin(), panel.Traces.end(), [](const auto& t) { return t->Selected != 0; });
}

std::vector<CTavlinPanel*> PanelsWithPickedTraces(const CTavlinPage& page) {
  // The pointers are borrowed from the page and hold only while its panels exist.
  std::vector<CTavlinPanel*> panels;
  for (const auto& panel : page.Panels) {
    if (HasPickedTrace(*panel)) panels.push_back(panel.get());
  }
  return panels;
}

const char* FilterFieldPrefix(FilterMethod method) {
  switch (method) {
    case FilterMethod::Boxcar: return "Boxcar";
    case FilterMethod::Gaussian: return "Gauss";
    case FilterMethod::Despike: break;
  }
  return "Median";
}

CommandOutcome FilterTraces(CTavlinDoc& doc, const std::vector<CTavlinPanel*>& panels, const FilterRequest& request,
                            Progress& progress) {
  // One record spans all panels, so a cancel in the third also takes back what the first two
  // gained.
  DocumentAdditions additions(doc);
  for (CTavlinPanel* panel : panels) {
    // Only a cancel stops the loop. A refused panel is still updated below, since its earlier
    // traces may have produced results, and the next panel is then filtered.
    if (FilterPanel(doc, *panel, request, progress) == PanelOutcome::Cancelled) {
      additions.Undo();
      return CommandOutcome::Cancelled;
    }
    doc.UpdatePanel(*panel);
    doc.SetModifiedFlag();
  }
  doc.Host().UpdateAllViews();
  return CommandOutcome::Done;
}

}  // namespace tavlin
