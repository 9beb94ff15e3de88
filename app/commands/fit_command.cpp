/*
 * Computes a model for each picked trace, stores it as a new field, optionally with the difference
 * from the data, and plots the last field added. FitTraces shares one TraceFitter and one
 * DocumentAdditions among all panels; FitPanel gets the model from the fitter, has AddModelFields
 * store it, then adds the trace. The fitter returns nothing for both a refusal and a cancel, so
 * its cancelled flag must be read right after each model. A refusal ends one panel, a cancel
 * undoes the whole command.
 */
#include "app/commands/fit_command.h"

#include <algorithm>

#include "analysis/filters.h"
#include "analysis/fits.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "app/view/view_export.h"
#include "core/strutil/strutil.h"
#include "platform/progress.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

// FitPanel completes this with the Y name and "..."; the finished text also heads the parameters
// message of a polynomial fit.
const char* StatusLead(FitMethod method) {
  switch (method) {
    case FitMethod::RunningAverage: return "Calculating running average for ";
    case FitMethod::Polynomial: return "Calculating polynomial fit for ";
    case FitMethod::Taper: return "Calculating taper for ";
    case FitMethod::Gaussian: break;
  }
  return "Calculating gaussing filter for ";
}

// The polynomial and the running average set the bar's range for each trace and step it as
// they go; the others leave it to the command, one step per trace.
bool MovesTheBarItself(FitMethod method) {
  return method == FitMethod::Polynomial || method == FitMethod::RunningAverage;
}

// The message when the new fields of a model cannot be had.
std::string MemoryMessage(FitMethod method) {
  // Shown when the arrays for the new fields cannot be had after the model was computed; a refusal
  // within the model brings its own text.
  switch (method) {
    case FitMethod::RunningAverage: return kRunningAverageMemoryMessage;
    case FitMethod::Polynomial: return kPolynomialFitMemoryMessage;
    case FitMethod::Taper: return OutOfMemoryMessage("taper fit");
    case FitMethod::Gaussian: break;
  }
  return OutOfMemoryMessage("Gaussian filter");
}

std::string CoefficientLines(const std::vector<std::vector<double>>& windows) {
  std::string text;
  for (const auto& coefficients : windows) {
    for (double a : coefficients) text += format_text("%f", a) + " ";
    text += "\n";
  }
  return text;
}

// Coefficients 2 and 0.5 are listed as "a[0]: 2" and "a[1]: 0.5". The cast to int is needed
// because %d does not accept a size_t.
std::string ParametersText(const std::string& status, const LeastSquaresFit& fit) {
  std::string text = status + "\n\nPolynomial fit parameters\n\n" + format_text("Chi^2: %g\n", fit.chiSquare);
  for (size_t k = 0; k < fit.coefficients.size(); ++k) {
    text += format_text("a[%d]: %g\n", static_cast<int>(k), fit.coefficients[k]);
  }
  return text;
}

// Computes one model at a time. It keeps references to the document, request, chooser and
// progress, so all four must outlive it.
class TraceFitter {
 public:
  TraceFitter(CTavlinDoc& doc, const FitRequest& request, const CoefficientsFileChooser& chooseFile, Progress& progress)
      : doc_(doc), request_(request), chooseFile_(chooseFile), progress_(progress) {}

  bool cancelled() const { return cancelled_; }

  // The model of one series, or nothing after saying why (when there is something to say).
  std::optional<std::vector<double>> Model(const double* t, const double* y, int64_t count, const std::string& status) {
    const bool moving = request_.movingWindow;
    // Without a moving window the window is the whole series: 500 records give a window of 500.
    const int64_t window = moving ? request_.window : count;
    FilterProgress filter{&progress_, status};
    switch (request_.method) {
      // The kernel runs before the body of Filtered, which gets the filter by reference and so
      // sees the final cancel flag.
      case FitMethod::RunningAverage: return Filtered(RunningAverage(y, count, window, &filter), filter);
      case FitMethod::Taper: return Kernel(TaperFit(y, count, window));
      // The degree of the request serves as the sigma of the Gaussian.
      case FitMethod::Gaussian: return Filtered(GaussianFilter(y, count, window, request_.degree, &filter), filter);
      case FitMethod::Polynomial: break;
    }
    // Coefficients are saved only for a moving window; a fit of the whole series can show its
    // parameters in a message instead.
    const bool save = moving && request_.saveCoefficients;
    PolynomialFitResult fit = PolynomialFit(t, y, count, window, request_.degree, save, progress_);
    // Set before the test for empty values, so a fit cancelled without a result is still reported
    // as cancelled.
    cancelled_ = fit.cancelled;
    if (fit.values.empty()) return Refuse(fit.message);
    // Without a saved file the model is dropped too. The cancel flag stays false, so FitPanel
    // treats this as a refusal and nothing already added is undone.
    if (save && !SaveCoefficients(fit.windowCoefficients)) return std::nullopt;
    if (!moving && request_.showParameters) doc_.Prompts().Inform(ParametersText(status, fit.wholeSeries));
    // The move is written out because a member of a local variable is not moved implicitly on
    // return.
    return std::move(fit.values);
  }

 private:
  std::optional<std::vector<double>> Refuse(const std::string& message) {
    if (!message.empty()) doc_.Prompts().Warn(message);
    return std::nullopt;
  }
  std::optional<std::vector<double>> Filtered(KernelResult result, const FilterProgress& filter) {
    cancelled_ = filter.cancelled;
    return Kernel(std::move(result));
  }
  std::optional<std::vector<double>> Kernel(KernelResult result) {
    if (result.Refused()) return Refuse(result.message);
    return std::move(result.values);
  }
  bool SaveCoefficients(const std::vector<std::vector<double>>& windows) {
    // A chooser that is not set counts as no path chosen and is not called.
    const std::optional<std::string> path = chooseFile_ ? chooseFile_() : std::nullopt;
    if (!path) return false;
    const std::string text = CoefficientLines(windows);
    if (!WriteFileAtomically(*path, std::vector<std::uint8_t>(text.begin(), text.end()), nullptr)) {
      doc_.Prompts().Warn("Unable to open output file:\n\t" + *path);
      return false;
    }
    return true;
  }

  CTavlinDoc& doc_;
  const FitRequest& request_;
  const CoefficientsFileChooser& chooseFile_;
  Progress& progress_;
  // Rewritten by each model except the taper, which leaves it false for the whole run, as the
  // method does not change between traces.
  bool cancelled_ = false;
};

// The model field and, with the perturbation, the difference field: the name of the last one
// added, empty (and nothing added) when memory is short.
std::string AddModelFields(CTavlinDoc& doc, const CTavlinTrace& trace, const CTavlinField& yField, int64_t count,
                           const std::vector<double>& model, const FitRequest& request) {
  const std::string label = FitFieldLabel(request.method);
  // Both arrays are obtained before any field is added; otherwise a shortage for the difference
  // would leave the model field behind alone.
  std::unique_ptr<double[]> modelValues = TryValueArray(model);
  std::unique_ptr<double[]> difference;
  if (request.perturbation) {
    difference = TryAllocateArray<double>(static_cast<size_t>(count));
    if (difference) {
      // Data minus model: a value of 10 with a model of 7 gives 3.
      for (int64_t r = 0; r < count; ++r) difference[r] = yField.Values()[r] - model[static_cast<size_t>(r)];
    }
  }
  if (!modelValues || (request.perturbation && !difference)) return {};
  std::string shown = UniqueLabelledName(doc.Data, label, trace.DataNameY);
  doc.Data.AddFieldLike(shown, yField, count, std::move(modelValues), 1);
  if (request.perturbation) {
    // The returned name is now that of the difference, so the new trace plots the difference and
    // not the model.
    shown = UniqueLabelledName(doc.Data, label + "Diff", trace.DataNameY);
    doc.Data.AddFieldLike(shown, yField, count, std::move(difference), 1);
  }
  return shown;
}

enum class PanelOutcome { Done, Refused, Cancelled };

PanelOutcome FitPanel(CTavlinDoc& doc, CTavlinPanel& panel, const FitRequest& request, TraceFitter& fitter,
                      DocumentAdditions& additions, Progress& progress) {
  // Counted before the loop, so traces appended while it runs are not fitted in turn.
  const size_t traceCount = panel.Traces.size();
  for (size_t i = 0; i < traceCount; ++i) {
    const CTavlinTrace& trace = *panel.Traces[i];
    if (trace.Selected == 0) continue;
    const std::optional<TraceSeries> series = SeriesOfTrace(doc.Data, trace);
    if (!series) continue;
    const CTavlinField* yField = series->values;
    const int64_t count = series->count;
    const std::string status = StatusLead(request.method) + trace.DataNameY + "...";
    progress.SetStatus(status);
    std::optional<std::vector<double>> model = fitter.Model(series->time->Values(), yField->Values(), count, status);
    // Must precede the test for a missing model: a cancelled model is missing as well and would
    // pass for a refusal, skipping the undo.
    if (fitter.cancelled()) return PanelOutcome::Cancelled;
    if (!model) return PanelOutcome::Refused;
    const std::string shown = AddModelFields(doc, trace, *yField, count, *model, request);
    if (shown.empty()) {
      doc.Prompts().Warn(MemoryMessage(request.method));
      return PanelOutcome::Refused;
    }
    if (request.addToPanel) {
      AddTraceLike(panel, trace, shown).DataTypeX = 0;
    } else {
      CTavlinTrace kept;  // the source's names and records outlive the panel's traces
      kept.DataNameX = trace.DataNameX;
      kept.FirstPoint = trace.FirstPoint;
      kept.LastPoint = trace.LastPoint;
      // The old traces go first, since setting them aside after the new one was added would take
      // that along. They go through the same object that a cancel calls Undo on. From here on
      // `trace` must not be used.
      additions.SetAsideTraces(panel);
      AddTraceLike(panel, kept, shown);
    }
    if (!MovesTheBarItself(request.method)) progress.StepIt();
    // When replacing, only the first picked trace with a series is fitted. The panel's old traces
    // are gone by now: with three counted and one left, the next index would be past the end.
    if (!request.addToPanel) return PanelOutcome::Done;
    // The taper gets no progress object, so this is where a cancel during its run is noticed.
    if (progress.CheckCancel()) return PanelOutcome::Cancelled;
  }
  return PanelOutcome::Done;
}

}  // namespace

// The label starts the field name, and "Diff" is appended for the perturbation: a polynomial fit
// uses "Poly" and "PolyDiff".
const char* FitFieldLabel(FitMethod method) {
  switch (method) {
    case FitMethod::RunningAverage: return "Avg";
    case FitMethod::Polynomial: return "Poly";
    case FitMethod::Taper: return "Taper";
    case FitMethod::Gaussian: break;
  }
  return "Gaussian";
}

CommandOutcome FitTraces(CTavlinDoc& doc, const std::vector<CTavlinPanel*>& panels, const FitRequest& request,
                         const CoefficientsFileChooser& chooseFile, Progress& progress) {
  TraceFitter fitter(doc, request, chooseFile, progress);
  DocumentAdditions additions(doc);
  progress.SetRange(0, static_cast<int>(panels.size()));
  progress.SetStep(1);
  progress.SetPos(0);
  for (size_t i = 0; i < panels.size(); ++i) {
    if (FitPanel(doc, *panels[i], request, fitter, additions, progress) == PanelOutcome::Cancelled) {
      additions.Undo();
      // Undo comes first so that the panels are updated with their restored traces. The range
      // includes panel i, which may have changed before the cancel: a cancel at i = 2 updates
      // panels 0, 1 and 2.
      for (size_t j = 0; j <= i; ++j) doc.UpdatePanel(*panels[j]);
      doc.Host().UpdateAllViews();
      return CommandOutcome::Cancelled;
    }
    // A refused panel gets here too, because its earlier traces may already have models.
    doc.UpdatePanel(*panels[i]);
    doc.SetModifiedFlag();
  }
  doc.Host().UpdateAllViews();
  return CommandOutcome::Done;
}

}  // namespace tavlin
