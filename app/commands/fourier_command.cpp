/*
 * Turns picked traces into spectra and lays them out as the panels of a second document.
 * BuildFourierDocument first scans the traces for fill values, then takes one trace at a time
 * through SpectrumOf and hands the spectrum to a ResultBuilder, which adds the fields, panels and
 * plotted traces; Finish scales and titles the page at the end. The order of kQuantities ties this
 * together: one index selects the spectrum's values, the array copied from them and the panel that
 * shows them. Failures and Cancel go through Abandon, which empties the target, but a memory
 * shortage after a finished trace keeps what is there.
 */
#include "app/commands/fourier_command.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "analysis/singleton_fft.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "platform/progress.h"
#include "platform/try_allocate.h"
#include "plot/draw/plot_text.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

constexpr int kTitleTimeFormat = 12;
constexpr const char* kFourierMemoryMessage = "Unable to allocate enough memory to perform FFT.";

// One output quantity of the transform, in the order its panels are made.
struct Quantity {
  const char* label;
  // A pointer to member, so that one loop can read each output of a FourierSpectrum. An empty
  // vector there means that the output was not made.
  std::vector<double> FourierSpectrum::*values;
  bool logarithmic;
  SpectralQuantity measures;  // what it measures, which decides its units
};

// The position of an entry is its index into arrays and panels_ in ResultBuilder and sets the
// order of the columns, so moving an entry moves its panel. Real, imaginary and phase values can
// be zero or negative, which a logarithmic axis cannot show.
constexpr std::array<Quantity, 7> kQuantities{{
    {"Real", &FourierSpectrum::real, false, SpectralQuantity::kAmplitude},
    {"Imaginary", &FourierSpectrum::imaginary, false, SpectralQuantity::kAmplitude},
    {"Amplitude", &FourierSpectrum::amplitude, true, SpectralQuantity::kAmplitude},
    {"Power Density", &FourierSpectrum::powerDensity, true, SpectralQuantity::kPowerDensity},
    {"Amplitude Density", &FourierSpectrum::amplitudeDensity, true, SpectralQuantity::kAmplitudeDensity},
    {"Phase", &FourierSpectrum::phase, false, SpectralQuantity::kPhase},
    {"Power", &FourierSpectrum::power, true, SpectralQuantity::kPower},
}};

bool IsPhase(const Quantity& quantity) { return quantity.measures == SpectralQuantity::kPhase; }

// The label goes between the data set prefix and the source name, giving Power(Bx) when the prefix
// is empty and the stripped name is Bx. The field and the trace that plots it must both use the
// name built here, since the trace refers to its field by name.
std::string QualifiedResultName(std::string_view sourceName, std::string_view label) {
  return DataSetPrefixOf(sourceName) + std::string(label) + "(" + CTavlinDataset::StripDataIndex(sourceName) + ")";
}

CTavlinPanel& AppendQuantityPanel(CTavlinPage& page, const Quantity& quantity, int column, bool keepPhasePositive) {
  CTavlinPanel& panel = *page.AddPanel();
  panel.GraphType = 0;
  panel.ShowFrameTop = panel.ShowFrameBottom = panel.ShowFrameLeft = panel.ShowFrameRight = 1;
  panel.LabelOrientationY = 900;
  panel.LabelOrientationX = 0;
  panel.Row = 1;
  panel.Column = column;
  // The defaults come first so that the single settings below have the last word.
  panel.YAxis.SetDefaults(quantity.logarithmic ? kLogValueAxis : kValueAxis);
  panel.YAxis.Autorange = 0;
  panel.YAxis.AnnotateStyle = 27;
  // The limits span 360 either way; keepPhasePositive only moves the lower end from -180 to 0.
  if (IsPhase(quantity)) {
    panel.YAxis.Autorange = 2;
    panel.YAxis.Min = keepPhasePositive ? 0 : -180;
    panel.YAxis.Max = keepPhasePositive ? 360 : 180;
  }
  panel.XAxis.SetDefaults(kLogValueAxis);
  panel.XAxis.Autorange = 0;
  panel.XAxis.AnnotationOn = 1;
  panel.XAxis.AnnotateStyle = 17;
  return panel;
}

void AddQuantityTrace(CTavlinPanel& panel, const std::string& frequencyName, const std::string& outputName,
                      size_t count, bool phase) {
  // Bound by name, because ResultBuilder::Add calls this before it has added the frequency field.
  // LastPoint is inclusive: 513 values give points 0 to 512.
  CTavlinTrace& trace = *panel.AddTraceByNames(frequencyName, outputName, "", "");
  trace.DataTypeX = 1;
  trace.DataTypeY = 1;
  trace.FirstPoint = 0;
  trace.LastPoint = static_cast<int>(count) - 1;
  // Phase is drawn as symbols without a line, so a wrap from 180 to -180 leaves no stroke across
  // the panel.
  if (phase) {
    trace.PlotSymbol = 1;
    trace.PlotLine = 0;
    trace.SymbolSize = 2;
  }
}

// What the transform of one trace adds to the result document. panelOfQuantity holds the
// panels made for the first trace (null where that output was not made).
class ResultBuilder {
 public:
  ResultBuilder(const FourierRequest& request, CTavlinDoc& target) : request_(request), target_(target) {}

  // False, with nothing added, when memory is short for the new fields. The outputs' units
  // follow from those of the transformed field (yField).
  bool Add(const CTavlinTrace& trace, const CTavlinField& yField, const FourierSpectrum& spectrum) {
    // Every copy is made before the document is touched, so a failed allocation can return with
    // nothing to undo. An output that was not made leaves a null pointer, which the second loop
    // skips.
    std::array<std::unique_ptr<double[]>, kQuantities.size()> arrays;
    for (size_t q = 0; q < kQuantities.size(); ++q) {
      const std::vector<double>& values = spectrum.*kQuantities[q].values;
      if (!values.empty() && !(arrays[q] = TryValueArray(values))) return false;
    }
    std::unique_ptr<double[]> frequencyArray = TryValueArray(spectrum.frequencies);
    if (!frequencyArray) return false;
    const std::string frequencyName = QualifiedResultName(trace.DataNameX, "Frequency");
    // Counts only the outputs that exist and starts again for each trace: with just Real and Phase
    // present, they take columns 1 and 2.
    int column = 0;
    for (size_t q = 0; q < kQuantities.size(); ++q) {
      const Quantity& quantity = kQuantities[q];
      if (!arrays[q]) continue;
      const std::string name = QualifiedResultName(trace.DataNameY, quantity.label);
      const auto count = (spectrum.*quantity.values).size();
      const CTavlinField* field = target_.Data.AddField(name, SpectralUnits(quantity.measures, yField.Units),
                                                        static_cast<int64_t>(count), std::move(arrays[q]), 1);
      ++column;
      CTavlinPanel* panel = panels_[q];
      // The first trace makes the panel of an output and later traces are drawn into it, unless
      // separate panels are asked for. The axis label is set only when a panel is made, so a
      // shared panel carries the first trace's name.
      if (panel == nullptr || request_.separatePanels) {
        panel = &AppendQuantityPanel(target_.Page, quantity, column, request_.options.keepPhasePositive);
        panel->LabelTextY = NameWithUnits(name, field->Units);
        if (panels_[q] == nullptr) panels_[q] = panel;
      }
      AddQuantityTrace(*panel, frequencyName, name, count, IsPhase(quantity));
    }
    CTavlinField* frequencies = target_.Data.AddField(
        frequencyName, "Hz", static_cast<int64_t>(spectrum.frequencies.size()), std::move(frequencyArray), 1);
    frequencies->ValueLayout = kValueList;
    if (!titles_.empty()) titles_ += ", ";
    titles_ += trace.DataNameY;
    ++added_;
    // Overwritten by each trace, so the title shows the times of the last one added.
    startTime_ = spectrum.startTime;
    endTime_ = spectrum.endTime;
    return true;
  }

  bool Empty() const { return added_ == 0; }

  // Call once, after the last successful Add: a shared panel can be scaled to its values only when
  // all its traces are in, and without a trace the title would show the initial zero times.
  void Finish() {
    for (const auto& panel : target_.Page.Panels) FitPanelToTraceValues(*panel, target_.Data);
    target_.Page.Options.TitleString = "Fourier Transform of " + titles_ +
                                       "\\nTime: " + time_to_text(startTime_, kTitleTimeFormat) + " -to- " +
                                       time_to_text(endTime_, kTitleTimeFormat);
    target_.UpdateAllPanels();
    target_.SetTitle("FFT");
  }

 private:
  const FourierRequest& request_;
  CTavlinDoc& target_;
  // Plain pointers into the page, which owns its panels through smart pointers; emptying the
  // target makes them invalid.
  std::array<CTavlinPanel*, kQuantities.size()> panels_{};
  std::string titles_;
  int added_ = 0;
  double startTime_ = 0, endTime_ = 0;
};

// The message refusing a trace whose sampled records hold a fill value, empty when they
// hold none (or the range is one the transform refuses for itself).
std::string FillValueRefusal(const CTavlinDoc& source, const FourierRequest& request, const CTavlinTrace& trace) {
  const CTavlinField* xField = source.Data.FindField(trace.DataNameX);
  const CTavlinField* yField = source.Data.FindField(trace.DataNameY);
  // Missing or unloaded fields are not refused here; the transform loop of BuildFourierDocument
  // reports them with its own message.
  if (xField == nullptr || yField == nullptr || xField->Values() == nullptr || yField->Values() == nullptr) return {};
  const int64_t records = std::min(xField->ValueCount(), yField->ValueCount());
  // The range includes both ends: with 100 records, a last of 99 is checked here, while 100 is
  // left for FourierTransform to refuse.
  if (request.first < 0 || request.first > request.last || request.last >= records) return {};
  const SampledRecords sampled =
      FourierSampledRecords(request.first, request.last, request.pointsInFft, request.options.step);
  const int64_t fill = FirstUnusableRecord(yField->Values(), sampled);
  if (fill < 0) return {};
  return "The range of " + trace.DataNameY + " holds a fill value at " +
         time_to_text(xField->Values()[fill], kTitleTimeFormat) +
         ". Its spectrum would be the spectrum of the fill: choose a range without fill values.";
}

// The spectrum of a trace's fields, nothing when memory ran out on the way.
std::optional<FourierSpectrum> SpectrumOf(const CTavlinField& xField, const CTavlinField& yField,
                                          const FourierRequest& request, CSingletonFFT& fft) {
  // X and Y may differ in length, so only the records that both have are offered to the transform.
  const int64_t records = std::min(xField.ValueCount(), yField.ValueCount());
  FourierSpectrum spectrum;
  // A refused transform comes back as text in spectrum.message, so an empty result stands for a
  // memory shortage alone and the caller can tell the two apart.
  const bool transformed = TryAllocating([&] {
    spectrum = FourierTransform(xField.Values(), yField.Values(), records, request.first, request.last,
                                request.pointsInFft, request.options, fft);
  });
  if (!transformed) return std::nullopt;
  return spectrum;
}

// Hands back the outcome it is given, so a caller can empty the target and leave in one statement.
CommandOutcome Abandon(CTavlinDoc& target, CommandOutcome outcome) {
  target.DeleteContents();
  return outcome;
}

}  // namespace

void PickFirstTraceOfPanel(CTavlinDoc& doc, CTavlinPanel* currentPanel) {
  doc.Page.SelectAllTraces(false);
  if (currentPanel != nullptr && !currentPanel->Traces.empty()) currentPanel->Traces.front()->Selected = 1;
}

RecordRange FourierRecordRange(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                               const CTavlinMarker* selectedMarker) {
  const CTavlinPanel* panel = currentPanel != nullptr   ? currentPanel
                              : doc.Page.Panels.empty() ? nullptr
                                                        : doc.Page.Panels.front().get();
  if (selectedMarker != nullptr && panel != nullptr && !panel->Traces.empty()) {
    const std::string& xName = panel->Traces.front()->DataNameX;
    const CTavlinData* data = doc.Data.GetDataForName(xName);
    // When the marker's X data set is not found, control falls through to the displayed records of
    // the page's first trace, which need not be on the current panel.
    if (data != nullptr) {
      return {data->SearchRecord(selectedMarker->Start, xName, 0, data->RecordCount),
              data->SearchRecord(selectedMarker->End, xName, 0, data->RecordCount)};
    }
  }
  if (doc.Page.Panels.empty() || doc.Page.Panels.front()->Traces.empty()) return {};
  const CTavlinTrace& first = *doc.Page.Panels.front()->Traces.front();
  return {first.FirstPoint, first.LastPoint};
}

CommandOutcome BuildFourierDocument(const CTavlinDoc& source, const FourierRequest& request, CTavlinDoc& target,
                                    Progress& progress) {
  if (request.traces.empty()) return CommandOutcome::Cancelled;
  Prompter& prompter = source.Prompts();
  progress.SetRange(0, static_cast<int>(request.traces.size()));
  progress.SetStep(1);
  progress.SetPos(0);
  progress.SetStatus("Initializing...");
  // A pass of its own ahead of the transforms, so that a fill value in the last trace is refused
  // before time is spent on the others.
  for (const CTavlinTrace* trace : request.traces) {
    const std::string refusal = FillValueRefusal(source, request, *trace);
    if (!refusal.empty()) {
      prompter.Error(refusal);
      return Abandon(target, CommandOutcome::Failed);
    }
  }
  CSingletonFFT fft;
  ResultBuilder builder(request, target);
  for (const CTavlinTrace* trace : request.traces) {
    progress.SetStatus("Performing FFT on " + trace->DescribeTrace(false, prompter));
    const CTavlinField* xField = source.Data.FindField(trace->DataNameX);
    const CTavlinField* yField = source.Data.FindField(trace->DataNameY);
    if (xField == nullptr || yField == nullptr || xField->Values() == nullptr || yField->Values() == nullptr) {
      prompter.Error("The data of " + trace->DataNameY + " against " + trace->DataNameX + " are not loaded.");
      return Abandon(target, CommandOutcome::Failed);
    }
    const std::optional<FourierSpectrum> spectrum = SpectrumOf(*xField, *yField, request, fft);
    if (spectrum && !spectrum->message.empty()) {
      prompter.Error(spectrum->message);
      return Abandon(target, CommandOutcome::Failed);
    }
    // Add is tried only when there is a spectrum, and both shortages end here. With three traces
    // and a shortage on the third, two are already added, so the loop stops, Finish completes the
    // page and the outcome is Done; a shortage on the first gives Failed.
    if (!spectrum || !builder.Add(*trace, *yField, *spectrum)) {
      // The result keeps the spectra of the traces done before.
      prompter.Error(kFourierMemoryMessage);
      if (builder.Empty()) return Abandon(target, CommandOutcome::Failed);
      break;
    }
    progress.StepIt();
    // Asked after each trace, the last included, so a late Cancel still discards all the spectra.
    if (progress.CheckCancel()) return Abandon(target, CommandOutcome::Cancelled);
  }
  builder.Finish();
  return CommandOutcome::Done;
}

}  // namespace tavlin
