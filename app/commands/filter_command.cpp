#include "app/commands/filter_command.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
                      int64_t points) {
  switch (request.method) {
    case FilterMethod::Boxcar: return RunningAverage(values, count, points);
    case FilterMethod::Gaussian: {
      const double sigma = parse_leading_double(request.sigma);
      return GaussianFilter(values, count, points, secondStage ? sigma : std::trunc(sigma));
    }
    case FilterMethod::Despike: break;
  }
  return RunningMedian(values, count, points);
}

// How much of the document existed before the command, to take back what it added.
class AdditionLog {
 public:
  explicit AdditionLog(CTavlinDoc& doc) : doc_(doc), dataSets_(doc.Data.Data.size()), modified_(doc.IsModified()) {
    for (const auto& data : doc.Data.Data) fieldCounts_.push_back(data->Fields.size());
    for (const auto& panel : doc.Page.Panels) traceCounts_.push_back(panel->Traces.size());
  }
  void Undo() {
    doc_.Data.Data.resize(dataSets_);
    for (size_t i = 0; i < dataSets_; ++i) doc_.Data.Data[i]->Fields.resize(fieldCounts_[i]);
    for (size_t i = 0; i < traceCounts_.size(); ++i) doc_.Page.Panels[i]->Traces.resize(traceCounts_[i]);
    doc_.SetModifiedFlag(modified_);
  }

 private:
  CTavlinDoc& doc_;
  size_t dataSets_;
  bool modified_;
  std::vector<size_t> fieldCounts_, traceCounts_;
};

// The filtered values of one trace, or nothing after showing why.
std::optional<std::vector<double>> FilterSeries(const FilterRequest& request, const double* t, const double* x,
                                                int64_t count, const std::string& yName, Progress& progress,
                                                Prompter& prompter) {
  const auto refuse = [&](const std::string& message) -> std::optional<std::vector<double>> {
    if (!message.empty()) prompter.Error(message);
    return std::nullopt;
  };
  const PointsPerPeriodResult first = PointsPerPeriod(t, count, parse_leading_double(request.firstFrequency));
  if (!first.message.empty()) return refuse(first.message);
  progress.SetStatus(StageStatus(request.method, false, yName));
  KernelResult smoothed = RunStage(request, false, x, count, first.points);
  if (smoothed.Refused()) return refuse(smoothed.message);
  std::vector<double> result = std::move(smoothed.values);
  if (request.type == FilterType::LowPass) return result;
  for (int64_t i = 0; i < count; ++i) result[static_cast<size_t>(i)] = x[i] - result[static_cast<size_t>(i)];
  if (request.type == FilterType::HighPass) return result;

  const PointsPerPeriodResult second = PointsPerPeriod(t, count, parse_leading_double(request.secondFrequency));
  if (!second.message.empty()) return refuse(second.message);
  progress.SetStatus(StageStatus(request.method, true, yName));
  const bool bandPass = request.type == FilterType::BandPass;
  KernelResult band = RunStage(request, true, bandPass ? result.data() : x, count, second.points);
  if (band.Refused()) return refuse(band.message);
  for (size_t i = 0; i < result.size(); ++i) result[i] = band.values[i] + (bandPass ? 0.0 : result[i]);
  return result;
}

enum class PanelOutcome { Done, Refused, Cancelled };

PanelOutcome FilterPanel(CTavlinDoc& doc, CTavlinPanel& panel, const FilterRequest& request, Progress& progress) {
  const size_t traceCount = panel.Traces.size();  // traces added here are not filtered again
  for (size_t i = 0; i < traceCount; ++i) {
    const CTavlinTrace& trace = *panel.Traces[i];
    if (trace.Selected == 0) continue;
    const std::optional<TraceSeries> series = SeriesOfTrace(doc.Data, trace);
    if (!series) continue;
    std::optional<std::vector<double>> filtered =
        FilterSeries(request, series->time->Values(), series->values->Values(), series->count, trace.DataNameY,
                     progress, doc.Prompts());
    if (!filtered) return PanelOutcome::Refused;
    const std::string name = UniqueLabelledName(doc.Data, FilterFieldPrefix(request.method), trace.DataNameY);
    doc.Data.AddFieldLike(name, *series->values, series->count, ToValueArray(*filtered), 1);
    AddTraceLike(panel, trace, name);
    progress.StepIt();
    if (progress.CheckCancel()) return PanelOutcome::Cancelled;
  }
  return PanelOutcome::Done;
}

}  // namespace

void PickTracesOfPanel(CTavlinPage& page, CTavlinPanel* currentPanel) {
  page.SelectAllTraces(false);
  if (currentPanel == nullptr) return;
  for (const auto& trace : currentPanel->Traces) trace->Selected = 1;
}

bool HasPickedTrace(const CTavlinPanel& panel) {
  return std::any_of(panel.Traces.begin(), panel.Traces.end(), [](const auto& t) { return t->Selected != 0; });
}

std::vector<CTavlinPanel*> PanelsWithPickedTraces(const CTavlinPage& page) {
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
  AdditionLog log(doc);
  int picked = 0;
  for (const CTavlinPanel* panel : panels) {
    picked += static_cast<int>(
        std::count_if(panel->Traces.begin(), panel->Traces.end(), [](const auto& t) { return t->Selected != 0; }));
  }
  progress.SetRange(0, picked);
  progress.SetStep(1);
  progress.SetPos(0);
  for (CTavlinPanel* panel : panels) {
    if (FilterPanel(doc, *panel, request, progress) == PanelOutcome::Cancelled) {
      log.Undo();
      return CommandOutcome::Cancelled;
    }
    doc.UpdatePanel(*panel);
    doc.SetModifiedFlag();
  }
  doc.Host().UpdateAllViews();
  return CommandOutcome::Done;
}

}  // namespace tavlin
