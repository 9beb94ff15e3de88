/*
 * Slides the marked part of one field along each requested field and stores the coefficients as
 * new fields, with a panel for each on request. CorrelateFields checks its inputs, turns the
 * marker's times into record numbers, then for each field runs the kernel, names the result and
 * adds it. One DocumentAdditions spans the whole loop, so a cancel or a memory shortage at the
 * third field also takes back the first two.
 */
#include "app/commands/correlation_command.h"

#include <algorithm>

#include "analysis/kernel_progress.h"
#include "analysis/statistics.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "platform/progress.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

constexpr size_t kMaxSources = 4;

// Plots the new field against the source trace's X over the same records, with the X axis copied
// from the current panel. The Y axis starts from defaults, since coefficients have another scale
// than the source values.
void AddCorrelationPanel(CTavlinDoc& doc, const CTavlinPanel& currentPanel, const CTavlinTrace& source,
                         const std::string& name) {
  CTavlinPanel& panel = *doc.Page.AddPanel();
  panel.XAxis.CopyAxis(&currentPanel.XAxis, true);
  panel.YAxis.SetDefaults(kValueAxis);
  panel.YAxis.AnnotateStyle = 28;
  panel.YAxis.Autorange = 0;
  CTavlinTrace& trace = *panel.AddTraceByNames(source.DataNameX, name, "", "");
  trace.DataTypeX = 1;
  trace.FirstPoint = source.FirstPoint;
  trace.LastPoint = source.LastPoint;
  panel.LabelTextX = panel.XDataNames();
  panel.LabelTextY = panel.YDataNames();
}

}  // namespace

std::vector<std::string> CorrelationSources(const CTavlinPanel& panel) {
  std::vector<std::string> names;
  for (size_t i = 0; i < std::min(panel.Traces.size(), kMaxSources); ++i) names.push_back(panel.Traces[i]->DataNameY);
  return names;
}

std::vector<std::string> CorrelationCandidates(const CTavlinDoc& doc) { return DocumentFieldNames(doc); }

CommandOutcome CorrelateFields(CTavlinDoc& doc, CTavlinPanel& currentPanel, const CTavlinMarker* marker,
                               const CorrelationRequest& request) {
  // The first trace showing the source field decides which time field the marker is searched in.
  const auto sourceTrace = std::find_if(currentPanel.Traces.begin(), currentPanel.Traces.end(),
                                        [&](const auto& trace) { return trace->DataNameY == request.source; });
  const CTavlinField* source = doc.Data.FindField(request.source);
  const CTavlinData* timeData =
      sourceTrace == currentPanel.Traces.end() ? nullptr : doc.Data.GetDataForName((*sourceTrace)->DataNameX);
  // A missing source trace leaves timeData null, so this test also guards the use of sourceTrace
  // below.
  if (marker == nullptr || source == nullptr || source->Values() == nullptr || timeData == nullptr) {
    doc.Prompts().Warn("Mark the segment to correlate with a marker first.");
    return CommandOutcome::Failed;
  }
  const std::string& timeName = (*sourceTrace)->DataNameX;
  const int64_t first = timeData->SearchRecord(marker->Start, timeName, 0, timeData->RecordCount);
  const int64_t last = timeData->SearchRecord(marker->End, timeName, 0, timeData->RecordCount);
  const CorrelationSettings settings{request.shift, request.upper, request.lower};
  DocumentAdditions additions(doc);
  const std::unique_ptr<Progress> window = doc.Services().MakeProgress();
  for (const std::string& otherName : request.others) {
    const CTavlinField* other = doc.Data.FindField(otherName);
    const CTavlinData* otherData = doc.Data.GetDataForName(otherName);
    if (other == nullptr || other->Values() == nullptr || otherData == nullptr) continue;
    // Limits the kernel to records that the data set counts and the array really has.
    const int64_t count = std::min(otherData->RecordCount, other->ValueCount());
    KernelProgress progress{window.get(), "Correlating " + request.source + " with " + otherName + "..."};
    std::unique_ptr<double[]> values = TryKernelValueArray([&] {
      return SlidingCorrelation(source->Values(), source->ValueCount(), first, last - first, other->Values(), count,
                                settings, &progress);
    });
    // Tested before the values, so a cancelled run ends as Cancelled without a memory warning,
    // whatever the kernel returned.
    if (progress.cancelled) {
      additions.Undo();
      return CommandOutcome::Cancelled;
    }
    if (!values) {
      additions.Undo();
      doc.Prompts().Warn(OutOfMemoryMessage("correlation"));
      return CommandOutcome::Failed;
    }
    // The data-set prefix comes first so that the result lands beside the other field: "2:Bx" with
    // the prefix "cor-" asks for "2:cor-Bx".
    const std::string name = doc.Data.MakeUniqueFieldName(DataSetPrefixOf(otherName) + request.prefix +
                                                          CTavlinDataset::StripDataIndex(otherName));
    doc.Data.AddField(name, "", count, std::move(values), 1);
    // The new panel gets its own trace list, so sourceTrace, an iterator into the current panel's
    // list, stays valid for the next field.
    if (request.addPanel) AddCorrelationPanel(doc, currentPanel, **sourceTrace, name);
  }
  doc.SetModifiedFlag();
  return CommandOutcome::Done;
}

}  // namespace tavlin
