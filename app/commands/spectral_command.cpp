/*
 * Computes dynamic spectra and wave quantities from a document's traces and builds a second
 * document of colour panels from them. BuildSpectraDocument drives the work: it counts the
 * segments, runs BuildWaves once if wanted, then BuildTraceSpectra per trace, and ends with the
 * builder's Finish. Both passes hand their numbers to one SpectraBuilder, which stores the fields,
 * links the panels in order and shares one time field among the results. Failures go through
 * Refuse, which empties the target, and a cancelled pass empties it too, so no half-built document
 * remains.
 */
#include "app/commands/spectral_command.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/fill_values.h"
#include "analysis/singleton_fft.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "platform/progress.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

constexpr int kSpectraStyle = 1;
constexpr int kColorBarRight = 3;
// The spectra and wave traces find the segment times by this name, so the field and the traces
// must go on sharing it.
constexpr const char* kTimeFieldName = "Time";

// Also carries time and frequency ranges; as a frequency filter it includes both ends.
struct ColorRange {
  double low = 0, high = 0;
};

// Four decades ending at the half decade above the largest usable value of the bins a
// panel shows: all of them, or those whose frequency lies in `shown` (rows of one value per
// frequency).
ColorRange DecadesBelowLargest(const std::vector<double>& values, const std::vector<double>& frequencies,
                               std::optional<ColorRange> shown) {
  // Starting at 0 leaves negative values out, which the logarithm below could not take.
  double largest = 0;
  const size_t bins = std::max<size_t>(frequencies.size(), 1);
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (shown && frequencies.size() == bins) {
      // The values run through the bins of one segment after another, so the remainder is the bin:
      // with 256 bins, value 600 is bin 88. Without frequencies there is nothing to compare and
      // every usable value counts.
      const double f = frequencies[i % bins];
      if (f < shown->low || f > shown->high) continue;
    }
    if (IsUsable(v)) largest = std::max(largest, v);
  }
  if (largest <= 0) return {1e-4, 1};
  // For a largest value of 20, 2 * log10 is about 2.6, rounded up to 3, so the range ends at
  // 10^1.5 (about 31.6) and starts at 10^-2.5 (about 0.0032).
  const double halfDecades = std::ceil(2 * std::log10(largest));
  return {std::pow(10.0, halfDecades / 2 - 4), std::pow(10.0, halfDecades / 2)};
}

// The times a panel of the result shows: the data's, or with clip the part the segment
// centres cover.
ColorRange PanelTimeRange(double start, double end, double dt, int points, bool clip) {
  if (!clip) return {start, end};
  // With 256 points and a step of 0.5, the panel starts 129 steps (64.5) after `start` and ends
  // 131 steps (65.5) before `end`.
  const int h = points / 2;
  return {start + (h + 1) * dt, end - (h + 3) * dt};
}

// Everything one output needs to become a field and a panel.
struct SpectraOutput {
  std::string name;
  std::string units;
  // Points into the results of the running pass and owns nothing, so the output must not outlive
  // them.
  const std::vector<double>* values;
  bool phase;
};

// Collects the fields and panels of one result document. It keeps references to the request and
// the target and plain pointers to panels, so it must not outlive them, nor go on adding panels
// once the target's contents are deleted.
class SpectraBuilder {
 public:
  SpectraBuilder(const SpectralRequest& request, int64_t segments, CTavlinDoc& target)
      : request_(request), segments_(segments), target_(target) {}

  // The segment centres, once for the whole document.
  void AddSegmentTimes(const std::vector<double>& times) {
    // The wave pass and the trace passes all call this; the first call's times stay and serve the
    // panels of the later ones.
    if (target_.Data.FindField(kTimeFieldName) != nullptr) return;
    CTavlinField* field = target_.Data.AddField(kTimeFieldName, "Seconds", segments_, ToValueArray(times), 1);
    field->Type = 0;
  }

  // Returns the name actually used, which can differ from the one asked for; the traces must refer
  // to the returned one.
  std::string AddFrequencies(const std::string& name, const std::vector<double>& frequencies) {
    const std::string unique = target_.Data.MakeUniqueFieldName(name);
    CTavlinField* field =
        target_.Data.AddField(unique, "Hz", static_cast<int64_t>(frequencies.size()), ToValueArray(frequencies), 1);
    field->ValueLayout = kValueList;
    return unique;
  }

  // Stores one row of `bins` values per segment, so `values` must hold segments * bins numbers in
  // that order: with 128 bins, segment 2 starts at element 256.
  std::string AddMatrix(const std::string& name, const std::string& units, const std::vector<double>& values,
                        int64_t bins) {
    const std::string unique = target_.Data.MakeUniqueFieldName(name);
    CTavlinField* field = target_.Data.AddElementField(unique, units, segments_, bins, ToValueArray(values), 1);
    field->ValueLayout = kElementsPerRecord;
    return unique;
  }

  CTavlinPanel& AppendPanel() {
    CTavlinPanel& panel = *target_.Page.AddPanel();
    // Every panel of the builder comes through here, which makes a chain: each one is aligned to
    // the one added after it, so the order of the calls is the order of the links.
    if (previous_ != nullptr) previous_->AlignPanel = &panel;
    previous_ = &panel;
    return panel;
  }

  // A spectra trace of the output against the segment times and the frequency bins.
  CTavlinTrace& AddSpectraTrace(CTavlinPanel& panel, const std::string& frequencyName, const std::string& output) {
    CTavlinTrace& trace = *panel.AddTraceByNames(kTimeFieldName, frequencyName, output, "");
    trace.PlotStyle = kSpectraStyle;
    trace.ColorBarPlace = kColorBarRight;
    trace.FirstPoint = 0;
    trace.LastPoint = static_cast<int>(segments_ - 1);
    trace.TraceName = output;
    return trace;
  }

  // The X axis of a result panel: the panel's times, unannotated until the bottom panel.
  static void SetTimeAxis(CTavlinPanel& panel, int autorange, ColorRange times, int dataType) {
    // The defaults come first because the settings below are meant to replace them. AddWavePanel
    // and Finish turn the annotation on again where it is wanted.
    panel.XAxis.SetDefaults(kTimeAxis);
    panel.XAxis.Autorange = autorange;
    panel.XAxis.Min = times.low;
    panel.XAxis.Max = times.high;
    panel.XAxis.RangeMargin = 0;
    panel.XAxis.AnnotationOn = 0;
    panel.XAxis.AnnotateStyle = panel.AutoAnnotationStyle(0, dataType);
  }

  void SetFrequencyAxis(CTavlinAxis& axis, const std::vector<double>& frequencies) const {
    axis.SetDefaults(kValueAxis);
    axis.AnnotateStyle = 28;
    axis.RangeMargin = 0;
    axis.Autorange = 2;
    // The limits asked for win over the bins; otherwise the axis runs from the first bin to the
    // last, and with no bins it keeps its default limits.
    if (request_.keepFrequencies) {
      axis.Min = request_.lowFrequency;
      axis.Max = request_.highFrequency;
    } else if (!frequencies.empty()) {
      axis.Min = frequencies.front();
      axis.Max = frequencies.back();
    }
  }

  void AddSpectraPanel(const SpectraOutput& output, const std::string& frequencyName,
                       const std::vector<double>& frequencies, ColorRange times, int sourceTypeX) {
    // Phases are angles with a fixed range of one full turn, so their colours do not depend on the
    // data; the other quantities are scaled to their largest value.
    const ColorRange colors = output.phase ? ColorRange{request_.spectra.keepPhasePositive ? 0.0 : -180.0,
                                                        request_.spectra.keepPhasePositive ? 360.0 : 180.0}
                                           : DecadesBelowLargest(*output.values, frequencies, KeptFrequencies());
    CTavlinPanel& panel = AppendPanel();
    SetTimeAxis(panel, 2, times, sourceTypeX);
    SetFrequencyAxis(panel.YAxis, frequencies);
    panel.ZAxis.AnnotateStyle = 28;
    panel.ZAxis.Scaling = 1;
    panel.ZAxis.RangeMargin = 0;
    panel.ZAxis.Autorange = 2;
    panel.ZAxis.Min = colors.low;
    panel.ZAxis.Max = colors.high;
    CTavlinTrace& trace = AddSpectraTrace(panel, frequencyName, output.name);
    trace.DataTypeX = 0;
    trace.DataScale = output.phase ? 0 : 1;
    trace.BarAnnotateStyle = output.phase ? 26 : 28;
    // The kept frequencies bound the Y axis (above) and the bins drawn (the trace's range
    // limit); the colours stay those of the values shown.
    trace.MinVal = colors.low;
    trace.MaxVal = colors.high;
    SetRangeLimit(trace);
    panel.LabelTextX = panel.XDataNames();
    panel.LabelTextY = panel.YDataNames();
    // Remembered for Finish, which turns on the time annotation of the bottom spectra panel.
    lastSpectraPanel_ = &panel;
  }

  // An empty result means no limit, which makes DecadesBelowLargest look at all bins.
  std::optional<ColorRange> KeptFrequencies() const {
    if (!request_.keepFrequencies) return std::nullopt;
    return ColorRange{request_.lowFrequency, request_.highFrequency};
  }

  void SetRangeLimit(CTavlinTrace& trace) const {
    trace.RangeLimit = request_.keepFrequencies ? 1 : 0;
    trace.RangeMin = request_.lowFrequency;
    trace.RangeMax = request_.highFrequency;
  }

  // A wave output's panel, laid out as the spectra panels are: the panel's times (annotated,
  // which leaves its colour bar room for its title), the frequency bins, and the output's
  // 0 .. 1 coloured linearly over all of it, so that pages compare and differences at the
  // level of rounding never fill the colour table.
  void AddWavePanel(const std::string& output, const std::string& frequencyName, const std::vector<double>& frequencies,
                    ColorRange times, int sourceTypeX) {
    CTavlinPanel& panel = AppendPanel();
    SetTimeAxis(panel, 2, times, sourceTypeX);
    // Must follow SetTimeAxis, which turns the annotation off.
    panel.XAxis.AnnotationOn = 1;
    SetFrequencyAxis(panel.YAxis, frequencies);
    panel.ZAxis.AnnotateStyle = 28;
    panel.ZAxis.RangeMargin = 0;
    panel.ZAxis.Autorange = 2;
    CTavlinTrace& trace = AddSpectraTrace(panel, frequencyName, output);
    trace.DataTypeX = 0;
    trace.DataScale = 0;
    trace.BarAnnotateStyle = 27;
    panel.ZAxis.Min = trace.MinVal = 0;
    panel.ZAxis.Max = trace.MaxVal = 1;
    SetRangeLimit(trace);
    panel.LabelTextY = panel.YDataNames();
  }

  void AddSourcePanel(const CTavlinField& x, const CTavlinField& y, int64_t first, int64_t count, ColorRange times) {
    // The "2:" keeps these copies apart from the results: they hold `count` values, the results
    // one record per segment. StripDataIndex first takes off the index of the source's own name.
    const std::string xName = "2:" + CTavlinDataset::StripDataIndex(x.Name);
    const std::string yName = "2:" + CTavlinDataset::StripDataIndex(y.Name);
    const auto slice = [&](const CTavlinField& field) {
      // Expects `first` + `count` to lie within both fields; BuildTraceSpectra limits the count to
      // the records they share.
      std::vector<double> values(static_cast<size_t>(count));
      std::copy(field.Values() + first, field.Values() + first + count, values.begin());
      return values;
    };
    // A field already copied for an earlier trace is reused, so traces against the same time share
    // one copy.
    if (target_.Data.FindField(xName) == nullptr) {
      CTavlinField* field = target_.Data.AddField(xName, x.Units, count, ToValueArray(slice(x)), 1);
      field->Type = x.Type;
    }
    if (target_.Data.FindField(yName) == nullptr) {
      CTavlinField* field = target_.Data.AddField(yName, y.Units, count, ToValueArray(slice(y)), 1);
      field->Type = y.Type;
      field->ValueLayout = kValueList;
    }
    CTavlinPanel& panel = AppendPanel();
    CTavlinTrace& trace = *panel.AddTraceByNames(xName, yName, "", "");
    trace.DataTypeX = x.Type;
    trace.FirstPoint = 0;
    trace.LastPoint = static_cast<int>(count - 1);
    SetTimeAxis(panel, 1, times, trace.DataTypeX);
    panel.YAxis.SetDefaults(y.Type == 0 ? kTimeAxis : kValueAxis);
    panel.YAxis.AnnotateStyle = 28;
    panel.YAxis.Autorange = 0;
    panel.LabelTextX = panel.XDataNames();
    panel.LabelTextY = panel.YDataNames();
  }

  void Finish(const CTavlinDoc& source) {
    // The spectra panels were made without time annotation; turning it on for the last one labels
    // the stack once, at its foot.
    if (lastSpectraPanel_ != nullptr) lastSpectraPanel_->XAxis.AnnotationOn = 1;
    const std::string& path = source.GetPathName();
    // The separator is "/" if the path has one, else the backslash. "/data/run.v2.dat" gives the
    // path "/data/Spectra-run.v2.dat" and, cut at the last dot, the page title "Dynamic Spectra:
    // run.v2".
    const size_t slash = path.find_last_of(path.find('/') != std::string::npos ? "/" : "\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (!file.empty()) {
      target_.SetPathName(folder + "Spectra-" + file);
      const std::string& resultPath = target_.GetPathName();
      target_.SetTitle(resultPath.substr(resultPath.find_last_of('/') + 1));
    } else {
      target_.SetTitle("Spectra");
    }
    // For a name without a dot, `dot` is npos and substr keeps the whole name.
    target_.Page.Options.TitleString = "Dynamic Spectra: " + file.substr(0, dot);
  }

 private:
  const SpectralRequest& request_;
  int64_t segments_;
  CTavlinDoc& target_;
  // These two point to panels that the target's page holds, and stay null until a panel of their
  // kind is added.
  CTavlinPanel* previous_ = nullptr;
  CTavlinPanel* lastSpectraPanel_ = nullptr;
};

// A field that passes has at least one value, which the callers rely on when they clamp an index
// to `records` - 1.
const CTavlinField* LoadedField(const CTavlinDoc& doc, const std::string& name) {
  const CTavlinField* field = doc.Data.FindField(name);
  return field != nullptr && field->Values() != nullptr && field->ValueCount() > 0 ? field : nullptr;
}

// A name without data and a search with a negative result both give record 0, so callers can use
// the result as an index without a further test.
int64_t RecordOf(const CTavlinDoc& doc, const std::string& timeName, double time) {
  const CTavlinData* data = doc.Data.GetDataForName(timeName);
  return data == nullptr ? 0 : std::max<int64_t>(data->SearchRecord(time, timeName, 0, data->RecordCount), 0);
}

// Says the message through the source's prompts and empties the target. The builder's panel
// pointers no longer hold after this, so callers must return at once.
CommandOutcome Refuse(const CTavlinDoc& source, CTavlinDoc& target, const std::string& message) {
  source.Prompts().Error(message);
  target.DeleteContents();
  return CommandOutcome::Failed;
}

CommandOutcome BuildWaves(const CTavlinDoc& source, const SpectralRequest& request, int64_t segments,
                          SpectraBuilder& builder, CTavlinDoc& target, const SegmentReport& report) {
  const CTavlinTrace& first = *request.firstTrace;
  const CTavlinField* t = LoadedField(source, first.DataNameX);
  const CTavlinField* components[3] = {LoadedField(source, request.xName), LoadedField(source, request.yName),
                                       LoadedField(source, request.zName)};
  if (t == nullptr || components[0] == nullptr || components[1] == nullptr || components[2] == nullptr) {
    return Refuse(source, target, "The fields of the wave analysis are not loaded.");
  }
  const double* tv = t->Values();
  // The four fields are read side by side, so the shortest sets the number of records.
  const int64_t records = std::min(
      {t->ValueCount(), components[0]->ValueCount(), components[1]->ValueCount(), components[2]->ValueCount()});
  const auto at = [&](int64_t i) { return tv[std::clamp<int64_t>(i, 0, records - 1)]; };
  const double start = request.markerOnly ? request.markerStart : at(first.FirstPoint);
  const double end = request.markerOnly ? request.markerEnd : at(first.LastPoint);
  const int64_t i = RecordOf(source, first.DataNameX, start);
  // The running average widens the bins summed into each spectral matrix; three at least.
  const WaveOptions options{.points = request.spectra.points,
                            .shift = request.spectra.shift,
                            .polarization = request.polarization,
                            .coherence = request.coherence,
                            .ellipticity = request.ellipticity,
                            .average = std::max(request.spectra.runningAverage, 3)};
  const WaveAnalysis waves =
      ComputeWaveAnalysis(tv, components[0]->Values(), components[1]->Values(), components[2]->Values(), records, i,
                          segments, options, AvailableMemoryBytes(), report);
  // The target is left as it is here; BuildSpectraDocument empties it for this outcome.
  if (waves.cancelled) return CommandOutcome::Cancelled;
  if (!waves.message.empty()) return Refuse(source, target, waves.message);
  const int h = request.spectra.points / 2;
  std::vector<double> times(static_cast<size_t>(segments), kUndefinedValue);
  for (int64_t s = 0; s < segments; ++s) {
    // With `i` at 1000, a shift of 64 and 256 points, segment 2 is centred on record 1000 + 128 +
    // 128 = 1256. A centre past the last record leaves that time undefined.
    const int64_t centre = i + s * request.spectra.shift + h;
    if (centre < records) times[static_cast<size_t>(s)] = tv[centre];
  }
  builder.AddSegmentTimes(times);
  const ColorRange range = PanelTimeRange(start, end, at(i + 1) - at(i), request.spectra.points, request.clip);
  const std::string frequencyName = builder.AddFrequencies("Frequency", waves.frequencies);
  // These are pointers into the request and `waves`, which both live until the loop below has
  // stored the values.
  const std::pair<bool, std::pair<const std::string*, const std::vector<double>*>> outputs[3] = {
      {request.polarization, {&request.polarizationName, &waves.polarization}},
      {request.coherence, {&request.coherenceName, &waves.coherence}},
      {request.ellipticity, {&request.ellipticityName, &waves.ellipticity}}};
  for (const auto& [wanted, output] : outputs) {
    if (!wanted) continue;
    const std::string name = builder.AddMatrix(*output.first, "", *output.second, h);
    builder.AddWavePanel(name, frequencyName, waves.frequencies, range, t->Type);
  }
  return CommandOutcome::Done;
}

// Returns false after Refuse has emptied the target. The FFT object comes from the caller, so the
// traces share one.
bool BuildTraceSpectra(const CTavlinDoc& source, const SpectralRequest& request, const CTavlinTrace& trace,
                       int64_t segments, SpectraBuilder& builder, CTavlinDoc& target, CSingletonFFT& fft) {
  const CTavlinField* x = LoadedField(source, trace.DataNameX);
  const CTavlinField* y = LoadedField(source, trace.DataNameY);
  if (x == nullptr || y == nullptr) {
    Refuse(source, target, "The data of " + trace.DataNameY + " against " + trace.DataNameX + " are not loaded.");
    return false;
  }
  const int64_t records = std::min(x->ValueCount(), y->ValueCount());
  const auto at = [&](int64_t i) { return x->Values()[std::clamp<int64_t>(i, 0, records - 1)]; };
  const double start = request.markerOnly ? request.markerStart : at(trace.FirstPoint);
  const double end = request.markerOnly ? request.markerEnd : at(trace.LastPoint);
  const int64_t i = RecordOf(source, trace.DataNameX, start);
  // The record found for the end time is not counted, and the count cannot go past the shared
  // records, which keeps AddSourcePanel within both arrays.
  const int64_t count = std::clamp<int64_t>(RecordOf(source, trace.DataNameX, end) - i, 0, records - i);
  DynamicSpectra spectra = ComputeDynamicSpectra(x->Values(), y->Values(), records, i, segments, start, end,
                                                 request.spectra, fft, AvailableMemoryBytes());
  if (!spectra.message.empty()) {
    Refuse(source, target, spectra.message);
    return false;
  }
  const std::string yName = CTavlinDataset::StripDataIndex(trace.DataNameY);
  const std::string frequencyName = builder.AddFrequencies("Frequency(" + yName + ")", spectra.frequencies);
  const ColorRange range = PanelTimeRange(start, end, at(i + 1) - at(i), request.spectra.points, request.clip);
  // The source panel is added before the spectra made from it, so it precedes them on the page and
  // in the chain of aligned panels.
  if (request.includeSource && count > 0) builder.AddSourcePanel(*x, *y, i, count, range);
  builder.AddSegmentTimes(spectra.times);
  const auto units = [&](SpectralQuantity quantity) { return SpectralUnits(quantity, y->Units); };
  const SpectraOutput outputs[4] = {
      {"Power(" + yName + ")", units(SpectralQuantity::kPower), &spectra.power, false},
      {"Amplitude(" + yName + ")", units(SpectralQuantity::kAmplitude), &spectra.amplitude, false},
      {"Phase(" + yName + ")", units(SpectralQuantity::kPhase), &spectra.phase, true},
      {"Density(" + yName + ")", units(SpectralQuantity::kPowerDensity), &spectra.powerDensity, false}};
  for (const SpectraOutput& output : outputs) {
    if (output.values->empty()) continue;
    // The copy takes the unique name from AddMatrix, because the trace looks its values up by
    // name.
    SpectraOutput made = output;
    made.name = builder.AddMatrix(output.name, output.units, *output.values, spectra.bins);
    builder.AddSpectraPanel(made, frequencyName, spectra.frequencies, range, x->Type);
  }
  return true;
}

}  // namespace

SpectralRange SpectralAnalysisRange(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                                    const CTavlinMarker* selectedMarker) {
  SpectralRange range;
  // The early returns hand the range back before `valid` is set, so a caller must test it before
  // using the records.
  if (currentPanel == nullptr || currentPanel->Traces.empty()) return range;
  const std::string& xName = currentPanel->Traces.front()->DataNameX;
  const CTavlinData* data = doc.Data.GetDataForName(xName);
  if (data == nullptr || LoadedField(doc, xName) == nullptr) return range;
  range.start = selectedMarker != nullptr ? selectedMarker->Start : currentPanel->XAxis.Min;
  range.end = selectedMarker != nullptr ? selectedMarker->End : currentPanel->XAxis.Max;
  // A negative search result is raised to 0, so that both ends are usable record numbers.
  range.first = std::max<int64_t>(data->SearchRecord(range.start, xName, 0, data->RecordCount), 0);
  range.last = std::max<int64_t>(data->SearchRecord(range.end, xName, 0, data->RecordCount), 0);
  range.valid = true;
  return range;
}

std::string SpectralPointsNote(int64_t points) {
  return "Note: Selected region contains " + std::to_string(points) + " point" + (points == 1 ? "" : "s") + ".";
}

// An empty text means the limits can be used. Equal limits are refused too, since they leave no
// width to show; without `keep` the limits are not looked at.
std::string CheckKeptFrequencies(bool keep, double low, double high) {
  if (keep && low >= high) return "The minimum range must be less than the maximum range.\n\nPlease try again.";
  return {};
}

// Lists the missing parts in a fixed order; an empty text means there are none. Time, X, Y and Z
// are needed for whichever quantity is wanted: coherence without a name and an empty Y give
// "Coherence, Y".
std::string MissingWaveFields(const SpectralRequest& request) {
  if (!request.WantsWaves()) return {};
  std::vector<std::string> missing;
  if (request.polarization && request.polarizationName.empty()) missing.emplace_back("% Polarization");
  if (request.coherence && request.coherenceName.empty()) missing.emplace_back("Coherence");
  if (request.ellipticity && request.ellipticityName.empty()) missing.emplace_back("Ellipticity");
  const std::pair<const char*, const std::string*> components[] = {
      {"Time", &request.timeName}, {"X", &request.xName}, {"Y", &request.yName}, {"Z", &request.zName}};
  for (const auto& [label, name] : components) {
    if (name->empty()) missing.emplace_back(label);
  }
  if (missing.empty()) return {};
  return "Not all required fields have been completed.\nMissing fields are: " + JoinTexts(missing, ", ");
}

// Mirrors StoreSpectralSettings: a setting added to one must be added to the other. Parts of the
// request not set here, such as the frequency limits, stay as they were.
void LoadSpectralSettings(const COptions& settings, SpectralRequest& request) {
  request.spectra.points = settings.FFTPer;
  request.spectra.shift = settings.FFTShift;
  request.spectra.runningAverage = settings.FFTAverage;
  request.includeSource = settings.SpectraIncludeOriginal != 0;
  request.clip = settings.SpectraClip != 0;
}

void StoreSpectralSettings(const SpectralRequest& request, COptions& settings) {
  settings.FFTPer = request.spectra.points;
  settings.FFTShift = request.spectra.shift;
  settings.FFTAverage = request.spectra.runningAverage;
  settings.SpectraIncludeOriginal = request.includeSource ? 1 : 0;
  settings.SpectraClip = request.clip ? 1 : 0;
}

CommandOutcome BuildSpectraDocument(const CTavlinDoc& source, const SpectralRequest& request,
                                    const SpectralRange& range, CTavlinDoc& target, Progress& progress) {
  progress.SetStatus("Initializing...");
  progress.SetRange(1, 100);
  progress.SetPos(1);
  const int64_t segments = SegmentCount(range.last - range.first, request.spectra.points, request.spectra.shift);
  if (segments <= 0) return Refuse(source, target, kTooFewSegmentsMessage);
  if (request.traces.empty() && !request.WantsWaves()) return CommandOutcome::Cancelled;
  // Data set 1 is made before the builder adds fields, with one record per segment, the length
  // AddSegmentTimes and AddMatrix use.
  target.Data.GetOrCreateData(1, segments);
  target.Page.Options.IntraPanelSpacing = 3.0;
  SpectraBuilder builder(request, segments, target);
  CSingletonFFT fft;
  // BuildWaves reads its time field from the first trace, so without one the pass is left out.
  const bool waves = request.WantsWaves() && request.firstTrace != nullptr;
  // One step of the bar per pass: the wave quantities, then each trace's spectra. Cancel
  // leaves the new document empty, as if it had never been opened.
  const int steps = std::max<int>(static_cast<int>(request.traces.size()) + (waves ? 1 : 0), 1);
  // The bar stands at the share of the work done: `done` passes and part of the next.
  int done = 0;
  const auto position = [&](int64_t part, int64_t whole) {
    // With three steps, one done and 50 of 100 parts of the next, 99 * 150 / 300 is 49 in whole
    // numbers and the bar stands at 50. Taking `whole` as at least 1 in the divisor avoids a
    // division by zero.
    return 1 + static_cast<int>(99 * (done * whole + part) / (steps * std::max<int64_t>(whole, 1)));
  };
  const auto cancelled = [&] {
    if (!progress.CheckCancel()) return false;
    target.DeleteContents();
    return true;
  };
  if (waves) {
    progress.SetPos(position(0, 1));
    progress.SetStatus("Performing Wave calculation on " + request.xName + ", " + request.yName + ", " + request.zName);
    // The wave pass is the long one: the bar moves on as its segments are done, and Cancel
    // is heard between them.
    const SegmentReport report = [&](int64_t segmentsDone, int64_t total) {
      progress.SetPos(position(segmentsDone, total));
      return progress.CheckCancel();
    };
    const CommandOutcome outcome = BuildWaves(source, request, segments, builder, target, report);
    // After a failure Refuse has already emptied the target; after a cancel it is emptied here.
    if (outcome == CommandOutcome::Cancelled) target.DeleteContents();
    if (outcome != CommandOutcome::Done) return outcome;
    ++done;
  }
  for (const CTavlinTrace* trace : request.traces) {
    progress.SetPos(position(0, 1));
    progress.SetStatus("Performing Spectra calculation on " + trace->DescribeTrace(false, source.Prompts()));
    if (!BuildTraceSpectra(source, request, *trace, segments, builder, target, fft)) return CommandOutcome::Failed;
    // Cancel is heard between traces and not within one, as the trace pass is given no report to
    // call.
    if (cancelled()) return CommandOutcome::Cancelled;
    ++done;
  }
  target.Data.GetOrCreateData(1, segments)->RecordCount = segments;
  target.UpdateAllPanels();
  // Comes after all passes, because it needs to know which spectra panel ended up at the bottom.
  builder.Finish(source);
  return CommandOutcome::Done;
}

}  // namespace tavlin
