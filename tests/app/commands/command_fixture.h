#pragma once
// Documents for the analysis command tests: a data set per series, each plotted by a
// panel of its own.
#include <string>
#include <vector>

#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "data/readers/text_discovery.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin::test {

// Appends a data set with the fields t (seconds) and y (nT), named with the set's prefix,
// and a panel whose one trace plots y against t over records firstPoint .. lastPoint.
inline CTavlinTrace* AddPlottedSeries(CTavlinDoc& doc, const std::vector<double>& t, const std::vector<double>& y,
                                      int firstPoint, int lastPoint) {
  CTavlinData* data = doc.AppendDataSet("");
  const auto records = static_cast<int64_t>(t.size());
  data->RecordCount = records;
  const std::string prefix = DataSetPrefix(data->DataNumber);
  data->AddFieldWithValues(prefix + "t", "s", records, ToValueArray(t), 0);
  data->AddFieldWithValues(prefix + "y", "nT", records, ToValueArray(y), 0);
  CTavlinTrace* trace = doc.Page.AddPanel()->AddTraceByNames(prefix + "t", prefix + "y", "", "");
  trace->FirstPoint = firstPoint;
  trace->LastPoint = lastPoint;
  return trace;
}

// A headless document whose messages are recorded.
struct DocumentFixture {
  ScriptedPrompter prompts;
  COptions options;
  HeadlessDocumentHost host{DataServices(prompts, options)};
  CTavlinDoc doc{host};
};

inline std::vector<double> FieldValues(const CTavlinDoc& doc, const std::string& name) {
  const CTavlinField* field = doc.Data.FindField(name);
  if (field == nullptr) return {};
  return {field->Values(), field->Values() + field->ValueCount()};
}

}  // namespace tavlin::test
