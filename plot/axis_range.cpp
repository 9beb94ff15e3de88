// Axis ranges and autoscaling. See docs/axis-ranges.md.
#include "plot/axis_range.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/tavlin_data.h"
#include "platform/worker_rounds.h"
#include "plot/draw/draw_support.h"
#include "plot/draw/field_summary.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The step of a span: a nice number of data units, or a time step of seconds.
double StepFor(double span, int annotations, bool numeric) {
  return numeric ? NiceStep(span / std::max(annotations - 1, 2)) : CTavlinAxis::ChooseTimeStep(span);
}

double MinorStepFor(double step, int minorDivisions, bool numeric) {
  if (!numeric) return CTavlinAxis::ChooseTimeStep(step);
  return minorDivisions >= 2 ? step / minorDivisions : step;
}

// The widened data span of the autoscaling, or 0 when there is no usable span.
double AutoscaleSpan(double dataMin, double dataMax, int marginPercent) {
  double span = dataMax - dataMin;
  if (span <= 1e-32) span = std::fabs(dataMax / 10);
  if (marginPercent != -100) span = span * (marginPercent + 100) / 100;
  return std::isfinite(span) ? span : 0.0;
}

// A step as a leading digit times a power of ten, the digit rounded up from three tenths
// below it, 6 and 7 taken as 8 and 9 as the next power of ten.
struct StepDigits {
  int mantissa = 1;
  int power = 0;
  double Value() const { return mantissa * std::pow(10.0, power); }
};

StepDigits RoundedStep(double s) {
  StepDigits step;
  step.power = s > 0 && std::isfinite(s) ? static_cast<int>(std::log10(s)) : 0;
  if (s < 1) step.power -= 1;
  const double scaled = s / std::pow(10.0, step.power) + 0.7;
  step.mantissa = std::isfinite(scaled) && std::fabs(scaled) < 1e9 ? static_cast<int>(scaled) : 1;
  if (step.mantissa == 0) step.mantissa = 1;
  if (step.mantissa == 6 || step.mantissa == 7) step.mantissa = 8;
  if (step.mantissa == 9) {
    step.mantissa = 1;
    step.power += 1;
  }
  return step;
}

}  // namespace

double NiceStep(double s) {
  StepDigits step = RoundedStep(s);
  if (step.mantissa == 3) step.mantissa = 2;
  return step.Value();
}

double CTavlinAxis::ChooseTimeStep(double x) {
  // Whole units of the span, integer-divided by 4, times the unit.
  const auto quarter = [x](double unit) { return std::trunc(std::trunc(x / unit) / 4) * unit; };
  if (x / 86400 > 4) return std::min(quarter(86400), 604800.0);
  if (x / 3600 > 4) return std::min(quarter(3600), 43200.0);
  if (x / 60 > 4) {
    const double t = quarter(60);
    for (const double cap : {1800.0, 900.0, 600.0, 300.0}) {
      if (t > cap) return cap;
    }
    return t;
  }
  if (x / 30 > 4) return 15;
  if (x / 15 > 4) return quarter(15);
  if (x / 10 > 4) return quarter(10);
  if (x / 5 > 4) return quarter(5);
  const double whole = std::trunc(x);
  return whole != 0 ? whole * 0.25 : x * 0.25;
}

void CTavlinAxis::AutoscaleRange(int annotations, int minorDivisions, double dataMin, double dataMax, int extraSteps,
                                 int marginPercent, bool numeric) {
  const double step = StepFor(AutoscaleSpan(dataMin, dataMax, marginPercent), annotations, numeric);
  if (!UsableStep(step)) return;
  const double k0 = std::floor(dataMin / step);
  const double k1 = std::ceil(dataMax / step);
  if (!std::isfinite(k0) || !std::isfinite(k1)) return;
  const double minor = MinorStepFor(step, minorDivisions, numeric);
  if (Tick.AutoscaleFirstTick) Tick.FirstTick = (k0 + extraSteps) * step;
  if (Tick.AutoscaleMajor) Tick.IncMajor = step;
  if (Tick.AutoscaleMinor) Tick.IncMinor = minor;
  Min = (k0 + extraSteps) * step;
  Max = (k1 + extraSteps) * step;
}

void CTavlinAxis::AutoscaleTicks(int annotations, int minorDivisions, double dataMin, double dataMax, int extraSteps,
                                 int marginPercent, bool numeric) {
  const double step = StepFor(AutoscaleSpan(dataMin, dataMax, marginPercent), annotations, numeric);
  if (!UsableStep(step)) return;
  const double k0 = std::floor(dataMin / step);
  if (!std::isfinite(k0)) return;
  const double minor = MinorStepFor(step, minorDivisions, numeric);
  if (Tick.AutoscaleFirstTick) Tick.FirstTick = (k0 + extraSteps) * step;
  if (Tick.AutoscaleMajor) Tick.IncMajor = step;
  if (Tick.AutoscaleMinor) Tick.IncMinor = minor;
}

// ------------------------------------------------------------------ data range and mean

namespace {

// The [Start, End] of the opaque markers that meet the panel's X range; records inside
// one are left out of the range searches.
std::vector<std::pair<double, double>> ExcludedIntervals(const CTavlinPanel& panel) {
  std::vector<std::pair<double, double>> intervals;
  for (const auto& marker : panel.Markers) {
    if (marker->IsOpaque && panel.IsMarkerInXRange(marker.get())) intervals.emplace_back(marker->Start, marker->End);
  }
  return intervals;
}

bool IsExcluded(const std::vector<std::pair<double, double>>& intervals, double x) {
  return std::any_of(intervals.begin(), intervals.end(),
                     [x](const auto& interval) { return x > interval.first && x < interval.second; });
}

// Runs tally(a', b') over pieces of [a, b) on the drawing threads when the stretch is long,
// and adds up the pieces' tallies in record order (so that the lowest and highest are those
// a single pass finds).
template <typename TallyPiece>
ValueTally TallyInPieces(int64_t a, int64_t b, const TallyPiece& tally) {
  constexpr int64_t kPiece = int64_t{1} << 18;
  const int64_t pieces = (b - a + kPiece - 1) / kPiece;
  if (pieces <= 1) return a < b ? tally(a, b) : ValueTally{};
  std::vector<ValueTally> parts(static_cast<size_t>(pieces));
  const auto run = [&](size_t k) {
    const int64_t s = a + static_cast<int64_t>(k) * kPiece;
    parts[k] = tally(s, std::min(s + kPiece, b));
  };
  if (!DrawingTasks().TryRun(parts.size(), run)) {
    for (size_t k = 0; k < parts.size(); ++k) run(k);
  }
  ValueTally total;
  for (const ValueTally& part : parts) total.Add(part);
  return total;
}

// The field's summary when a search over `records` of its records should answer from it:
// one kept with the field, or one worth making because the search covers a good part of a
// long field (the drawing of such a page makes the same summary).
std::shared_ptr<const FieldSummary> SummaryForSearch(const CTavlinField& field, int64_t records) {
  const SummaryUse& use = ColumnSummaryUse();
  if (!use.enabled || field.ValueCount() < use.minimumValues || records < use.minimumValues) return nullptr;
  if (auto kept = KeptSummaryOf(field)) return kept;
  return records * 4 >= field.ValueCount() ? SummaryOf(field) : nullptr;
}

// The tally of the field's values[a, b): from its summary, or a pass on the drawing threads.
ValueTally TallyOfField(const CTavlinField& field, int64_t a, int64_t b, const TallyWindow& window) {
  if (a >= b) return {};
  if (auto summary = SummaryForSearch(field, b - a)) return summary->Tally(field.Values(), a, b, window);
  const double* values = field.Values();
  return TallyInPieces(a, b, [&](int64_t s, int64_t e) { return TallyValues(values, s, e, window); });
}

struct RangeAccumulator {
  double& minimum;
  double& maximum;

  void Take(const ValueTally& tally) {
    minimum = std::min(minimum, tally.low);
    maximum = std::max(maximum, tally.high);
  }
};

// The field whose record count bounds the search: the trace's own, or with an index axis
// the field of the other axis (line traces) or the matrix (spectra). Null with `skip` set
// for traces that contribute nothing.
const CTavlinField* CountingField(const CTavlinTrace& trace, int axis, const CTavlinDataset& data, bool& skip) {
  skip = false;
  if (!trace.DataIndexFlag(axis)) return data.FindField(trace.DataName(axis));
  switch (trace.PlotStyle) {
    case 0: return data.FindField(trace.DataName(axis == 0 ? 1 : 0));
    case 1: return data.FindField(trace.DataNameZ);
    default: skip = true; return nullptr;
  }
}

void FinishRange(const CTavlinAxis& axis, double& minimum, double& maximum) {
  const auto unusable = [](double v) { return !std::isfinite(v) || std::fabs(v) >= 1e30; };
  if (unusable(maximum)) maximum = axis.Max;
  if (unusable(minimum)) minimum = axis.Min;
  const double d = maximum - minimum;
  if (d != 0) {
    maximum += d * axis.RangeMargin;
    minimum -= d * axis.RangeMargin;
  } else {
    maximum = axis.Max;
    minimum = axis.Min;
  }
}

enum class ScanResult { kScanned, kIndexRange, kSkipped, kMissing };

// What one trace's search reads: its values, the X values of the interval test and the
// arrays of its bars.
struct TraceArrays {
  const CTavlinField* values = nullptr;
  const CTavlinField* xs = nullptr;
  const CTavlinField* positive = nullptr;
  const CTavlinField* negative = nullptr;
};

// One record at a time: needed when markers leave records out or bars add values.
ValueTally TallyRecords(const CTavlinTrace& trace, const TraceArrays& arrays,
                        const std::vector<std::pair<double, double>>& excluded, const TallyWindow& window,
                        int64_t start, int64_t end) {
  const double* v = arrays.values->Values();
  const double* x = arrays.xs->Values();
  const double* positive = arrays.positive ? arrays.positive->Values() : nullptr;
  const double* negative = arrays.negative ? arrays.negative->Values() : nullptr;
  return TallyInPieces(start, end, [&](int64_t s, int64_t e) {
    ValueTally tally;
    for (int64_t j = s; j < e; ++j) {
      if (!excluded.empty() && j < arrays.xs->ValueCount() && IsExcluded(excluded, x[j])) continue;
      const double value = v[j];
      if (IsUndefinedValue(value)) continue;
      tally.Count(value, window);
      if (trace.Mirrored) tally.Count(-value, window);
      if (positive && j < arrays.positive->ValueCount()) {
        const double w = positive[j];
        tally.Count(trace.BarPositiveRelative ? value + std::fabs(w) : w, window);
      }
      if (negative && j < arrays.negative->ValueCount()) {
        const double w = negative[j];
        tally.Count(trace.BarNegativeRelative ? value - std::fabs(w) : w, window);
      }
    }
    return tally;
  });
}

// Counts one trace's values into the accumulator.
ScanResult ScanTrace(const CTavlinTrace& trace, int axis, const CTavlinDataset& data,
                     const std::vector<std::pair<double, double>>& excluded, const TallyWindow& window,
                     RangeAccumulator& range) {
  bool skip = false;
  const CTavlinField* counting = CountingField(trace, axis, data, skip);
  if (skip) return ScanResult::kSkipped;
  if (counting == nullptr) return ScanResult::kMissing;
  const int64_t records = counting->DataPoints;
  int64_t start = 0, end = 0;
  if (trace.PlotStyle == 0) {
    start = std::min<int64_t>(trace.FirstPoint, records);
    end = std::min<int64_t>(trace.LastPoint, records - 1);
  } else if (trace.DataIndexFlag(axis)) {
    // The counting field is the spectra matrix: an index axis spans its elements (Y) or
    // its records (X).
    range.minimum = 0;
    range.maximum = static_cast<double>(axis == 1 ? counting->DataElements : counting->DataPoints);
    return ScanResult::kIndexRange;
  } else if (axis == 1) {
    end = counting->DataElements * counting->DataPoints;
  } else {
    start = std::min<int64_t>(trace.FirstPoint, records - 1);
    end = std::min<int64_t>(static_cast<int64_t>(trace.LastPoint) + 1, records);
  }
  if (start == end && end > 0) start = end - 1;
  start = std::max<int64_t>(start, 0);

  TraceArrays arrays{data.FindField(trace.DataName(axis)), data.FindField(trace.DataNameX)};
  if (arrays.values == nullptr || arrays.xs == nullptr || arrays.values->Values() == nullptr ||
      arrays.xs->Values() == nullptr) {
    return ScanResult::kMissing;
  }
  const auto withValues = [&](const std::string& name) {
    const CTavlinField* field = name.empty() ? nullptr : data.FindField(name);
    return field != nullptr && field->Values() != nullptr ? field : nullptr;
  };
  if (axis == 1 && trace.BarShow) {
    arrays.positive = withValues(trace.BarPositiveName);
    arrays.negative = withValues(trace.BarNegativeName);
  }
  end = std::min(end, arrays.values->ValueCount());
  if (!excluded.empty() || arrays.positive || arrays.negative) {
    range.Take(TallyRecords(trace, arrays, excluded, window, start, end));
    return ScanResult::kScanned;
  }
  // Each value and, mirrored, its negative: the lowest and highest of the two tallies
  // are those of a pass that takes both record by record.
  range.Take(TallyOfField(*arrays.values, start, end, window));
  if (trace.Mirrored) range.Take(TallyOfField(*arrays.values, start, end, {window.low, window.high, true}));
  return ScanResult::kScanned;
}

}  // namespace

void GetPanelDataRange(const CTavlinPanel& panel, int axis, double windowLow, double windowHigh, double& minimum,
                       double& maximum, const CTavlinDataset& data, Prompter& prompter) {
  const CTavlinAxis& a = panel.Axis(axis);
  if (data.Data.empty()) {
    if (std::isinf(minimum)) minimum = a.Min;
    if (std::isinf(maximum)) maximum = a.Max;
    return;
  }
  const auto excluded = ExcludedIntervals(panel);
  const TallyWindow window{windowLow, windowHigh};
  RangeAccumulator range{minimum, maximum};
  for (const auto& trace : panel.Traces) {
    const ScanResult result = ScanTrace(*trace, axis, data, excluded, window, range);
    if (result == ScanResult::kIndexRange) return;
    if (result == ScanResult::kMissing) {
      prompter.Warn("Data error: Field (" + trace->DataName(axis) + ") does not exist.");
      break;
    }
  }
  FinishRange(a, minimum, maximum);
}

void GetPanelDataMean(const CTavlinPanel& panel, int axis, double& mean, const CTavlinDataset& data) {
  const CTavlinAxis& a = panel.Axis(axis);
  const auto excluded = ExcludedIntervals(panel);
  ValueTally total;
  for (const auto& trace : panel.Traces) {
    const CTavlinField* values = data.FindField(trace->DataName(axis));
    const CTavlinField* xs = data.FindField(trace->DataNameX);
    if (values == nullptr || values->Values() == nullptr) continue;
    if (!excluded.empty() && (xs == nullptr || xs->Values() == nullptr)) continue;
    int64_t last = std::min<int64_t>(trace->LastPoint, values->ValueCount() - 1);
    if (!excluded.empty()) last = std::min(last, xs->ValueCount() - 1);
    const int64_t first = std::max(trace->FirstPoint, 0);
    if (excluded.empty()) {
      total.Add(TallyOfField(*values, first, last + 1, {}));
      continue;
    }
    const double* v = values->Values();
    const double* x = xs->Values();
    total.Add(TallyInPieces(first, last + 1, [&](int64_t s, int64_t e) {
      ValueTally tally;
      for (int64_t j = s; j < e; ++j) {
        if (!IsExcluded(excluded, x[j])) tally.Count(v[j], {});
      }
      return tally;
    }));
  }
  mean = total.count > 0 ? total.sum / static_cast<double>(total.count) : (a.Max + a.Min) * 0.5;
}

// ------------------------------------------------------------------------ axis updates

namespace {

void DataExtremes(const CTavlinPanel& panel, int axis, const CTavlinDataset& data, Prompter& prompter, double& lo,
                  double& hi) {
  const CTavlinAxis& a = panel.Axis(axis);
  lo = kInfinity;
  hi = -kInfinity;
  GetPanelDataRange(panel, axis, a.AutoMin, a.AutoMax, lo, hi, data, prompter);
}

// Ends on half powers of the base; four powers below the top when nothing is positive. A
// maximum without a logarithm becomes 1 (base 10) or e.
void AutoscaleLogRange(CTavlinAxis& a, double lo, double hi, double base) {
  const double fallback = base == 10.0 ? 1.0 : kNaturalLogBase;
  const double logBase = std::log(base);
  const auto logOf = [logBase](double v) { return std::log(v) / logBase; };
  const double low = std::max(lo, 0.0);
  const double high = hi <= 0 || !std::isfinite(hi) ? fallback : hi;
  const double top = std::ceil(2 * logOf(high)) / 2;
  a.Max = std::pow(base, top);
  a.Min = low != 0 ? std::pow(base, std::floor(2 * logOf(low)) / 2) : std::pow(base, top - 4);
}

void Autoscale(int axis, CTavlinPanel& panel, bool numeric, const CTavlinDataset& data, Prompter& prompter) {
  CTavlinAxis& a = panel.Axis(axis);
  CTavlinTick& t = a.Tick;
  double lo = 0, hi = 0;
  DataExtremes(panel, axis, data, prompter, lo, hi);
  if (a.Scaling == 1) {
    AutoscaleLogRange(a, lo, hi, 10.0);
  } else if (a.Scaling == 2) {
    AutoscaleLogRange(a, lo, hi, kNaturalLogBase);
  } else if (numeric) {
    const int margin = (lo != a.Min || hi != a.Max) ? panel.RangeShift : 0;
    a.AutoscaleRange(t.NumMajor, t.NumMinor, lo, hi, panel.PanelShift, margin, numeric);
    if (a.BoundRange && a.AutoMin != a.AutoMax) {
      const bool raise = a.Min < a.AutoMin;
      const bool lower = a.Max > a.AutoMax;
      if (raise) a.Min = a.AutoMin;
      if (lower) a.Max = a.AutoMax;
      if (raise || lower) a.AutoscaleTicks(t.NumMajor, t.NumMinor, a.Min, a.Max, panel.PanelShift, 0, numeric);
    }
  }
  a.RangeWidth = a.Max - a.Min;
}

void CentreFixedWidth(CTavlinPanel& panel, bool numeric, const CTavlinDataset& data, Prompter& prompter) {
  CTavlinAxis& a = panel.YAxis;
  const CTavlinTick& t = a.Tick;
  double centre = 0;
  if (a.CenterOpts == 2 || a.CenterOpts == 3) {
    double lo = 0, hi = 0;
    DataExtremes(panel, 1, data, prompter, lo, hi);
    centre = (lo + hi) / 2;
  } else {
    GetPanelDataMean(panel, 1, centre, data);
  }
  a.Min = centre - a.RangeWidth / 2;
  a.Max = centre + a.RangeWidth / 2;
  a.AutoscaleTicks(t.NumMajor, t.NumMinor, a.Min, a.Max, panel.PanelShift, panel.RangeShift, numeric);
  if (a.CenterOpts == 1 || a.CenterOpts == 3) {
    const double s = t.AutoscaleMinor ? a.RangeWidth / 10 : t.IncMinor;
    if (s > 0 && std::isfinite(s)) {
      a.Min = RoundHalfUp(a.Min / s) * s;
      a.Max = a.Min + a.RangeWidth;
    }
  }
}

// The record window of every trace whose X field exists follows the X range.
void FollowTimeWindow(CTavlinPanel& panel, const CTavlinDataset& data) {
  for (const auto& trace : panel.Traces) {
    const CTavlinData* set = data.GetDataForName(trace->DataNameX);
    if (set == nullptr || set->FindField(trace->DataNameX) == nullptr) continue;
    const std::string name = CTavlinDataset::StripDataIndex(trace->DataNameX);
    const int64_t first = set->SearchRecord(panel.XAxis.Min - trace->NudgeSeconds, name, 0, set->RecordCount);
    const int64_t last = set->SearchRecord(panel.XAxis.Max - trace->NudgeSeconds, name, 0, set->RecordCount);
    const int64_t lastRecord = std::max<int64_t>(set->RecordCount - 1, 0);
    trace->FirstPoint = static_cast<int>(first < 0 ? 0 : first);
    trace->LastPoint = static_cast<int>(std::min<int64_t>(last < 0 ? lastRecord : last, INT32_MAX));
  }
}

}  // namespace

namespace {

// Messages of a range update wait until the update is over: a message box opened halfway
// lets the window paint a page whose ranges are half updated. Each text is shown once.
class HeldMessages : public Prompter {
 public:
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override {
    const bool seen = std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.text == text; });
    if (!seen) held_.push_back({std::string(text), buttons, icon});
    return FirstButtonOf(buttons);
  }
  void ShowTo(Prompter& prompter) const {
    for (const Held& h : held_) prompter.Ask(h.text, h.buttons, h.icon);
  }

 private:
  struct Held {
    std::string text;
    PromptButtons buttons;
    PromptIcon icon;
  };
  std::vector<Held> held_;
};

template <typename Update>
void ShowingMessagesAfter(Prompter& prompter, Update update) {
  HeldMessages held;
  update(held);
  held.ShowTo(prompter);
}

void UpdateAxisRangeHolding(int axis, CTavlinPanel& panel, const CTavlinDataset& data, Prompter& prompter) {
  if (panel.Traces.empty()) return;
  CTavlinAxis& a = panel.Axis(axis);
  CTavlinTick& t = a.Tick;
  const bool numeric = panel.Traces.front()->DataType(axis) != 0;
  // A locked Y range stays as it is, whatever the axis's own range mode: only its ticks
  // are worked out again, as for a fixed range.
  const bool locked = axis == 1 && panel.LockedYRange != 0;
  if (a.Autorange == 0 && !locked) {
    Autoscale(axis, panel, numeric, data, prompter);
  } else if (a.Autorange == 1 && axis == 1 && !locked) {
    CentreFixedWidth(panel, numeric, data, prompter);
  } else {
    if (axis == 0 && !numeric) FollowTimeWindow(panel, data);
    a.AutoscaleTicks(t.NumMajor, t.NumMinor, a.Min, a.Max, panel.PanelShift, panel.RangeShift, numeric);
  }
  a.RangeChanged = 1;
  if (t.AutoscaleFirstTick) t.FirstTick = 0;
  if (t.AutoscaleAnnotate) {
    a.Annotate = t.IncMajor;
    a.FirstAnnotation = t.FirstTick;
  }
  // What the view reads back: the annotation in use, one major step per scroll and one
  // window per large (Ctrl) scroll.
  a.AnnotationOrigin = a.FirstAnnotation;
  a.AnnotationStep = a.Annotate;
  a.InUse = 1;
  a.ScrollStep = t.IncMajor;
  a.LargeScrollStep = a.Max - a.Min;
}

void UpdatePanelHolding(CTavlinPanel& panel, const CTavlinDataset& data, Prompter& prompter) {
  UpdateAxisRangeHolding(0, panel, data, prompter);
  UpdateAxisRangeHolding(1, panel, data, prompter);
  if (panel.EqualScaling) panel.ApplyEqualScaling(0);
}

void EqualizeYScalesHolding(CTavlinPage& page, const CTavlinDataset& data, Prompter& prompter);

}  // namespace

void UpdateAxisRange(int axis, CTavlinPanel& panel, const CTavlinDataset& data, Prompter& prompter) {
  ShowingMessagesAfter(prompter, [&](Prompter& held) { UpdateAxisRangeHolding(axis, panel, data, held); });
}

void UpdatePanel(CTavlinPanel& panel, const CTavlinDataset& data, Prompter& prompter) {
  ShowingMessagesAfter(prompter, [&](Prompter& held) { UpdatePanelHolding(panel, data, held); });
}

void UpdateAllPanels(CTavlinPage& page, const CTavlinDataset& data, Prompter& prompter) {
  ShowingMessagesAfter(prompter, [&](Prompter& held) {
    for (const auto& panel : page.Panels) UpdatePanelHolding(*panel, data, held);
    if (page.Options.SetSameYRange) EqualizeYScalesHolding(page, data, held);
  });
}

void EqualizeYScales(CTavlinPage& page, const CTavlinDataset& data, Prompter& prompter) {
  ShowingMessagesAfter(prompter, [&](Prompter& held) { EqualizeYScalesHolding(page, data, held); });
}

namespace {

// Minor divisions of the common step: at most 10, dividing 10 x mantissa, at least 2.
int CommonMinorDivisions(int minorTickDiv, int mantissa) {
  int w = std::clamp(minorTickDiv, 1, 10);
  while (w != 2 && (10 * mantissa) % w != 0) --w;
  return std::max(w, 2);
}

void EqualizeYScalesHolding(CTavlinPage& page, const CTavlinDataset& data, Prompter& prompter) {
  struct Included {
    CTavlinPanel* panel;
    double lo, hi;
    double start = 0;
  };
  std::vector<Included> included;
  double widest = 0;
  for (const auto& panel : page.Panels) {
    if (panel->YAxis.Autorange != 0 || panel->LockedYRange != 0) continue;
    Included entry{panel.get(), 0, 0};
    DataExtremes(*panel, 1, data, prompter, entry.lo, entry.hi);
    widest = std::max(widest, (panel->RangeShift + 100) / 100.0 * (entry.hi - entry.lo));
    included.push_back(entry);
  }
  if (included.empty()) return;
  if (!(widest >= 1e-32)) widest = std::max(std::fabs(included.back().hi) / 10, 1e-5);
  widest /= std::max(page.Options.MajorTickDiv, 2);
  if (!std::isfinite(widest)) return;
  // The common step keeps a leading 3, which NiceStep would make a 2.
  const StepDigits common = RoundedStep(widest);
  const double o = common.Value();
  double steps = 0;
  for (Included& entry : included) {
    entry.start = std::trunc(entry.lo / o) - (entry.lo < 0 ? 1 : 0);
    const double end = std::trunc(entry.hi / o) + (entry.hi > 0 ? 1 : 0);
    steps = std::max(steps, end - entry.start);
  }
  const int shift = page.Panels.back()->PanelShift;
  const int w = CommonMinorDivisions(page.Options.MinorTickDiv, common.mantissa);
  for (Included& entry : included) {
    entry.start += shift;
    CTavlinAxis& a = entry.panel->YAxis;
    if (a.Tick.AutoscaleFirstTick) a.Tick.FirstTick = entry.start * o;
    if (a.Tick.AutoscaleMajor) a.Tick.IncMajor = o;
    if (a.Tick.AutoscaleMinor) a.Tick.IncMinor = o / w;
    if (a.Tick.AutoscaleAnnotate) {
      a.Annotate = o;
      a.FirstAnnotation = entry.start * o;
    }
    a.Min = entry.start * o;
    a.Max = (entry.start + steps) * o;
  }
}

}  // namespace

}  // namespace tavlin
