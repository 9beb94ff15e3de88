#include "app/models/spectra_layout_editor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "data/tavlin_data.h"

namespace tavlin {

namespace {

// The fill of memory that was never written (every byte 0xCD), as older files may hold it.
constexpr double kUnwrittenFill = -6.2774385622041925e66;
// A third of a decade.
constexpr double kBinRatio = 2.154434690032;
constexpr int kBinCount = 60;
constexpr int kLowEdges = 31;   // min / r^0 ... min / r^30
constexpr int kHighEdges = 29;  // max / r^28 ... max / r^0
constexpr double kKeptFraction = 0.98;
constexpr int kLogScaling = 1;

// Values that take part in the guess: present, finite, not a fill value or undefined.
bool Counts(double value) { return std::isfinite(value) && value != kUnwrittenFill && std::fabs(value) < 1e30; }

bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

constexpr int kColorBarRight = 3;
// Positive values spanning this factor or more are coloured on a logarithmic scale.
constexpr double kLogColoursFrom = 100;
// The most decades a logarithmic colour range spans below its top.
constexpr double kWidestLogRange = 1e12;

// What the colours of a new trace follow: the extremes of the values that count, and the
// smallest positive one.
struct ValueSpan {
  bool found = false;
  double low = 0, high = 0, lowPositive = 0;
};

ValueSpan SpanOf(const CTavlinField& field) {
  const double* values = field.Values();
  const int64_t count = values ? field.ValueCount() : 0;
  ValueSpan span;
  for (int64_t i = 0; i < count; ++i) {
    const double v = values[i];
    if (!Counts(v)) continue;
    span.low = span.found ? std::min(span.low, v) : v;
    span.high = span.found ? std::max(span.high, v) : v;
    if (v > 0) span.lowPositive = span.lowPositive > 0 ? std::min(span.lowPositive, v) : v;
    span.found = true;
  }
  return span;
}

// The colours of a new spectra trace: a range that holds every value the trace shows, on a
// logarithmic scale when no value is negative and the positive ones span two decades or
// more (zero then stays blank), and a colour bar at the right that states the range.
void ChooseSpectraColours(const CTavlinField& z, CTavlinTrace& trace) {
  const ValueSpan span = SpanOf(z);
  if (!span.found) return;
  const bool logarithmic = span.low >= 0 && span.lowPositive > 0 && span.high / span.lowPositive >= kLogColoursFrom;
  trace.DataScale = logarithmic ? kLogScaling : 0;
  trace.MinVal = logarithmic ? std::max(span.lowPositive, span.high / kWidestLogRange) : span.low;
  trace.MaxVal = span.high;
  if (trace.MinVal == trace.MaxVal) {  // one value: in the middle of the colours
    trace.MinVal -= 1;
    trace.MaxVal += 1;
  }
  trace.ColorBarPlace = kColorBarRight;
}

}  // namespace

bool GuessColorRange(const CTavlinField& field, double& minimum, double& maximum) {
  const double* values = field.Values();
  const int64_t count = values ? field.ValueCount() : 0;
  bool found = false;
  double low = 0.0;
  double high = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    if (!Counts(values[i])) continue;
    low = found ? std::min(low, values[i]) : values[i];
    high = found ? std::max(high, values[i]) : values[i];
    found = true;
  }
  if (!found) return false;
  // Edges step down from the minimum and, from bin 31 on, up to the maximum.
  std::array<double, kBinCount> edges{};
  double power = 1.0;
  for (int i = 0; i < kLowEdges; ++i, power *= kBinRatio) edges[static_cast<size_t>(i)] = low / power;
  power = 1.0;
  for (int k = 0; k < kHighEdges; ++k, power *= kBinRatio) edges[static_cast<size_t>(kBinCount - 1 - k)] = high / power;
  std::array<int64_t, kBinCount> bins{};
  int64_t counted = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (!Counts(values[i])) continue;
    for (size_t j = 0; j < edges.size(); ++j) {
      if (values[i] < edges[j]) {
        ++bins[j];
        ++counted;
        break;
      }
    }
  }
  if (counted > 0) {
    const auto exceeds = [counted](int64_t running) {
      return static_cast<double>(running) / static_cast<double>(counted) > kKeptFraction;
    };
    int64_t running = 0;
    for (size_t k = 0; k < bins.size(); ++k) {
      running += bins[k];
      if (exceeds(running)) {
        high = edges[k];
        break;
      }
    }
    running = 0;
    for (size_t l = bins.size(); l-- > 0;) {
      running += bins[l];
      if (exceeds(running)) {
        low = edges[l];
        break;
      }
    }
  }
  minimum = low;
  maximum = high;
  return true;
}

SpectraLayoutEditor::SpectraLayoutEditor(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks)
    : PanelTreeEditor(session, prompter, std::move(hooks)), tree_(FieldRuns(session.fields)) {}

CTavlinField* SpectraLayoutEditor::FieldAt(TreeItem item) const {
  if (!InRange(item.root, tree_.size())) return nullptr;
  const FieldTreeEntry& entry = tree_[static_cast<size_t>(item.root)];
  if (item.child < 0) return entry.field;
  return InRange(item.child, entry.channels.size()) ? entry.channels[static_cast<size_t>(item.child)] : nullptr;
}

void SpectraLayoutEditor::SelectField(FieldAxis axis, TreeItem item) {
  fieldSelection_[axis] = FieldAt(item) ? item : TreeItem{};
}

bool SpectraLayoutEditor::CheckSelections() {
  static constexpr std::array<std::string_view, 3> kMessages = {layout_text::kSelectX, layout_text::kSelectY,
                                                                layout_text::kSelectZ};
  for (const FieldAxis axis : {kX, kY, kZ}) {
    if (!FieldAt(fieldSelection_[axis])) {
      Prompts().Warn(kMessages[axis]);
      return false;
    }
  }
  return true;
}

CTavlinField* SpectraLayoutEditor::MergeGroup(FieldAxis axis) {
  const FieldTreeEntry group = tree_[static_cast<size_t>(fieldSelection_[axis].root)];
  const CTavlinField& first = *group.field;
  LayoutSession& session = Session();
  if (!session.addField) return group.field;  // no document to hold a merged field
  CTavlinField* merged = session.addField(first.Name + std::string(kMergedSuffix), MergedUnits(group.channels));
  if (!merged) return nullptr;
  MergeChannels(*merged, group.channels, axis == kY ? ChannelMerge::kList : ChannelMerge::kColumns);
  // A group merged before gives the same field again: its item is reused.
  const auto known = std::find_if(tree_.begin(), tree_.end(), [&](const auto& e) { return e.field == merged; });
  if (known == tree_.end()) {
    session.fields.push_back(merged);
    tree_.push_back({merged, {}});
  }
  const auto item = std::find_if(tree_.begin(), tree_.end(), [&](const auto& e) { return e.field == merged; });
  fieldSelection_[axis] = {static_cast<int>(item - tree_.begin()), -1};
  return merged;
}

CTavlinField* SpectraLayoutEditor::ChosenField(FieldAxis axis) {
  const TreeItem item = fieldSelection_[axis];
  const bool isGroup = item.IsRoot() && !tree_[static_cast<size_t>(item.root)].channels.empty();
  return isGroup ? MergeGroup(axis) : FieldAt(item);
}

void SpectraLayoutEditor::AddTrace() {
  if (!CheckSelections()) return;
  CTavlinField* y = ChosenField(kY);
  CTavlinField* z = y ? ChosenField(kZ) : nullptr;
  if (!y || !z) return;
  const CTavlinField& x = *FieldAt(fieldSelection_[kX]);
  const CTavlinTrace* reference = ReferenceTrace();
  bool made = false;
  CTavlinPanel* panel = TargetPanel(made);
  y->Type = 2;
  z->Type = 1;
  CTavlinTrace* trace = panel->AddTraceByFields(&x, y, z, nullptr);
  trace->PlotStyle = 1;
  trace->DataTypeY = 2;
  trace->DataTypeZ = 1;
  trace->ColorTableID = 0;
  PlaceTrace(*panel, *trace, x, reference);
  panel->YAxis.Scaling = kLogScaling;
  panel->ZAxis.Scaling = kLogScaling;
  ChooseSpectraColours(*z, *trace);
  FinishAddTraces(*panel, made);
  fieldSelection_[kY] = tree_.empty() ? TreeItem{} : TreeItem{0, -1};
}

void SpectraLayoutEditor::AddVariables() {
  const CTavlinField* x = FieldAt(fieldSelection_[kX]);
  const CTavlinField* y = FieldAt(fieldSelection_[kY]);
  if (!x) {
    Prompts().Warn(layout_text::kSelectX);
  } else if (!y) {
    Prompts().Warn(layout_text::kSelectY);
  } else {
    AddVariablesFor(*x, {y});
  }
}

}  // namespace tavlin
