/*
 * Copies a time span of a vector's components into a new document and plots them against each
 * other and against time. DefaultHodogramNames and HodogramSpan prepare the field names and the
 * time texts of a request; BuildHodogramDocument turns the texts back into records, has
 * ComputeHodogram make the arrays, moves them into the target's fields and calls
 * LayOutHodogramPage. That order matters: the arrays are complete before the target is changed, so
 * a shortage leaves it empty, and the layout looks its fields up by name, so they must exist
 * first.
 */
#include "app/commands/hodogram_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

#include "analysis/statistics.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

constexpr int kSpanTimeFormat = 12;
constexpr COLORREF kSpanMarkerColor = 15132390;  // RGB(230, 230, 230)

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char outside ASCII can have.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The order of the names decides, not the order of the parts: with "b_x" listed before "Bx", the
// parts bx and b_x give "b_x". The name comes back in its own case, and an empty string means no
// match.
std::string FirstHolding(const std::vector<std::string>& names, std::initializer_list<std::string_view> parts) {
  for (const std::string& name : names) {
    const std::string lower = Lower(name);
    for (std::string_view part : parts) {
      if (lower.find(part) != std::string::npos) return name;
    }
  }
  return {};
}

// The arrays of the new document's fields: the time and the three components over the
// span (the components centred when asked), and the area and magnitude curves.
struct HodogramArrays {
  // Index 0 is the time and 1 to 3 are x, y and z, the order in which BuildHodogramDocument
  // collects the fields.
  std::unique_ptr<double[]> copies[4];
  std::unique_ptr<double[]> area, magnitude;
};

// Nothing when memory is short.
std::optional<HodogramArrays> ComputeHodogram(const std::vector<const CTavlinField*>& fields, int64_t first,
                                              int64_t records, bool subtractAverage) {
  // Needs four non-null fields that each hold first + records values; BuildHodogramDocument makes
  // sure of this before the call.
  HodogramArrays arrays;
  for (size_t i = 0; i < 4; ++i) {
    arrays.copies[i] = TryAllocateArray<double>(static_cast<size_t>(records));
    if (!arrays.copies[i]) return std::nullopt;
    std::copy_n(fields[i]->Values() + first, records, arrays.copies[i].get());
    // The time at index 0 is left as it is. The mean is taken over the copied span only, and
    // before the curves are computed, so area and magnitude follow the centred components.
    if (i > 0 && subtractAverage) SubtractMean(arrays.copies[i].get(), records);
  }
  HodogramQuantities curves;
  // The curves come from x and y alone; z is copied for plotting but does not enter them.
  if (!TryAllocating([&] { curves = Hodogram(arrays.copies[1].get(), arrays.copies[2].get(), records); })) {
    return std::nullopt;
  }
  arrays.area = TryValueArray(curves.area);
  arrays.magnitude = TryValueArray(curves.magnitude);
  if (!arrays.area || !arrays.magnitude) return std::nullopt;
  return arrays;
}

CTavlinPanel& AppendHodogramPanel(CTavlinPage& page, int row, int column) {
  CTavlinPanel& panel = *page.AddPanel();
  panel.GraphType = 0;
  panel.ShowFrameTop = panel.ShowFrameBottom = panel.ShowFrameLeft = panel.ShowFrameRight = 1;
  panel.Delta = 0;
  panel.Row = row;
  panel.Column = column;
  panel.LabelOrientationX = 0;
  panel.LabelOrientationY = 900;
  for (CTavlinAxis* axis : {&panel.XAxis, &panel.YAxis}) {
    axis->SetDefaults(kValueAxis);
    axis->Autorange = 0;
    axis->AnnotationOn = 1;
    axis->AnnotateStyle = 26;
  }
  return panel;
}

void AddCurve(CTavlinPanel& panel, const CTavlinDataset& data, const std::string& x, const std::string& y,
              int64_t records) {
  // Both fields must already be in the data set, since the trace is built from the looked-up field
  // pointers.
  CTavlinTrace& trace = *panel.AddTraceByFields(data.FindField(x), data.FindField(y), nullptr, nullptr);
  trace.DataTypeX = 1;
  trace.DataTypeY = 1;
  trace.FirstPoint = 0;
  trace.LastPoint = static_cast<int>(records - 1);
}

// The field names in the target: the requested names without their data index. The page title uses
// the requested names instead.
struct CopiedNames {
  std::string time, x, y, z;
};

void LayOutHodogramPage(CTavlinDoc& target, const HodogramRequest& request, const CopiedNames& n, int64_t records) {
  CTavlinPage& page = target.Page;
  page.Options.TitleString = "Hodogram " + request.names.x + ", " + request.names.y + ", " + request.names.z;
  const CTavlinDataset& data = target.Data;
  // The page is a grid of three columns and three rows: these two panels fill columns 1 and 2 over
  // rows 1 and 2, area and magnitude share column 3, and the components take the whole of row 3.
  for (const auto& [other, column] : {std::pair{&n.y, 1}, std::pair{&n.z, 2}}) {
    CTavlinPanel& panel = AppendHodogramPanel(page, 1, column);
    panel.RowSpan = 2;
    panel.LabelTextX = n.x;
    panel.LabelTextY = *other;
    panel.Title.clear();
    AddCurve(panel, data, n.x, *other, records);
    panel.Traces.back()->MarkEnds = 1;
  }
  // These texts serve as panel title and as field name, so they must match the names under which
  // BuildHodogramDocument adds the two curves.
  for (const auto& [name, row] : {std::pair{"Area", 1}, std::pair{"Magnitude", 2}}) {
    CTavlinPanel& panel = AppendHodogramPanel(page, row, 3);
    // Area sits directly above Magnitude and has the same time axis, so only the lower panel is
    // annotated.
    panel.XAxis.AnnotationOn = row == 2 ? 1 : 0;
    panel.XAxis.AnnotateStyle = 36;
    panel.Title = name;
    AddCurve(panel, data, n.time, name, records);
  }
  CTavlinPanel& components = AppendHodogramPanel(page, 3, 1);
  components.ColumnSpan = 3;
  components.XAxis.AnnotateStyle = 36;
  components.LabelTextX = n.time;
  components.AllowSubset = 1;
  for (const std::string* name : {&n.x, &n.y, &n.z}) AddCurve(components, data, n.time, *name, records);
  components.LabelTextY = components.BuildYLabelText(true);

  const CTavlinField* time = data.FindField(n.time);
  CTavlinMarker span;
  // The marker covers the copied span from first to last record; reading both ends relies on there
  // being at least one record.
  span.Start = time->Values()[0];
  span.End = time->Values()[records - 1];
  span.RegionColor = kSpanMarkerColor;
  span.Data = n.time;
  span.IsTime = 1;
  target.AddMarker(&components, span, true);
}

}  // namespace

HodogramNames DefaultHodogramNames(const std::vector<std::string>& names, HodogramNames chosen) {
  if (!chosen.time.empty() && !chosen.x.empty() && !chosen.y.empty() && !chosen.z.empty()) return chosen;
  chosen.time = FirstHolding(names, {"time", "t"});
  chosen.x = FirstHolding(names, {"bx", "b_x"});
  chosen.y = FirstHolding(names, {"by", "b_y"});
  chosen.z = FirstHolding(names, {"bz", "b_z"});
  std::string* byPosition[] = {&chosen.time, &chosen.x, &chosen.y, &chosen.z};
  // The fallback goes by position: with the names Epoch, A, B and C nothing matches, so they
  // become time, x, y and z in turn. With fewer than four names in the list, a choice can stay
  // empty.
  for (size_t i = 0; i < 4; ++i) {
    if (byPosition[i]->empty() && i < names.size()) *byPosition[i] = names[i];
  }
  return chosen;
}

std::optional<HodogramRequest> HodogramSpan(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                                            const CTavlinMarker* selectedMarker) {
  if (currentPanel == nullptr || currentPanel->Traces.empty()) return std::nullopt;
  const CTavlinTrace& first = *currentPanel->Traces.front();
  if (first.DataTypeX != 0) {
    doc.Prompts().Warn("A Hodogram can be created only for time series data.\nThe current data is not a time series.");
    return std::nullopt;
  }
  const CTavlinField* time = doc.Data.FindField(first.DataNameX);
  if (time == nullptr || time->Values() == nullptr || time->ValueCount() == 0) return std::nullopt;
  // The span is clipped to the loaded times: data from 0 to 100 with a marker from 20 to 130 gives
  // 20 to 100. Only the texts are filled in; the field names of the request stay empty.
  const double start = selectedMarker != nullptr ? selectedMarker->Start : currentPanel->XAxis.Min;
  const double end = selectedMarker != nullptr ? selectedMarker->End : currentPanel->XAxis.Max;
  HodogramRequest request;
  request.from = time_to_text(std::max(time->Values()[0], start), kSpanTimeFormat);
  request.to = time_to_text(std::min(time->Values()[time->ValueCount() - 1], end), kSpanTimeFormat);
  return request;
}

CommandOutcome BuildHodogramDocument(const CTavlinDoc& source, const HodogramRequest& request, CTavlinDoc& target) {
  const HodogramNames& names = request.names;
  std::vector<std::string> invalid;
  std::vector<const CTavlinField*> fields;
  for (const std::string* name : {&names.time, &names.x, &names.y, &names.z}) {
    const CTavlinField* field = source.Data.FindField(*name);
    if (field == nullptr) invalid.push_back(*name);
    // An unknown name is reported by name below, while a field without values is kept as null, so
    // that fields always has four entries in order.
    fields.push_back(field != nullptr && field->Values() != nullptr ? field : nullptr);
  }
  if (!invalid.empty()) {
    source.Prompts().Warn("One or more field names is invalid: " + JoinTexts(invalid, ", "));
    return CommandOutcome::Failed;
  }
  const CTavlinData* timeData = source.Data.GetDataForName(names.time);
  int64_t available = INT64_MAX;
  // A null field counts as zero values, which makes the interval check below refuse the request
  // before the pointer is used.
  for (const CTavlinField* field : fields) available = std::min(available, field ? field->ValueCount() : 0);
  // A negative search result is replaced by the fallback given: the first record for the start,
  // the last one for the end.
  const auto record = [&](const std::string& text, int64_t missing) {
    const int64_t found = timeData->SearchRecord(text_to_time_named(text), names.time, 0, timeData->RecordCount);
    return found < 0 ? missing : found;
  };
  const int64_t d = record(request.from, 0);
  // Cut to the shortest field: with 1000 records, one field of 800 values and no match for the
  // end, 999 becomes 799; a start at 100 then gives 700 records.
  const int64_t e = std::min(record(request.to, timeData->RecordCount - 1), available - 1);
  if (available <= 0 || e < d) {
    source.Prompts().Warn("The interval from " + request.from + " to " + request.to + " holds no records.");
    return CommandOutcome::Failed;
  }
  const int64_t records = e - d + 1;
  CopiedNames copied{CTavlinDataset::StripDataIndex(names.time), CTavlinDataset::StripDataIndex(names.x),
                     CTavlinDataset::StripDataIndex(names.y), CTavlinDataset::StripDataIndex(names.z)};
  std::optional<HodogramArrays> arrays = ComputeHodogram(fields, d, records, request.subtractAverage);
  if (!arrays) {
    source.Prompts().Warn(OutOfMemoryMessage("hodogram"));
    return CommandOutcome::Failed;
  }
  target.Data.GetOrCreateData(1, records);
  const std::string* copiedNames[4] = {&copied.time, &copied.x, &copied.y, &copied.z};
  for (size_t i = 0; i < 4; ++i) {
    CTavlinField model;
    model.CopyAttributes(fields[i]);
    // The source's attributes are kept except for the shape, because each copy holds exactly one
    // value per record.
    model.DataElements = 1;
    model.ValueLayout = kOneValuePerRecord;
    target.Data.AddFieldLike(*copiedNames[i], model, records, std::move(arrays->copies[i]), 1);
  }
  target.Data.AddField("Area", "", records, std::move(arrays->area), 1);
  target.Data.AddField("Magnitude", "", records, std::move(arrays->magnitude), 1);
  LayOutHodogramPage(target, request, copied, records);
  target.UpdateAllPanels();
  target.SetTitle("Hodogram");
  return CommandOutcome::Done;
}

}  // namespace tavlin
