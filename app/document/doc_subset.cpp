#include "app/document/doc_subset.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/document/tavlin_doc.h"
#include "plot/draw/draw_support.h"
#include "plot/tavlin_page.h"

namespace tavlin {
namespace {

// Records first..last; empty when last < first.
struct RecordRange {
  int64_t first = 0, last = -1;
  int64_t Count() const { return std::max<int64_t>(last - first + 1, 0); }
};

int64_t ElementsOf(const CTavlinField& field) { return std::max<int64_t>(field.DataElements, 1); }

// The records of the data set that the field holds values for.
int64_t RecordsHeld(const CTavlinData& data, const CTavlinField& field) {
  return std::min(data.RecordCount, field.ValueCount() / ElementsOf(field));
}

// The record an end of the interval picks in the field. FindRecord answers 0 when no value
// lies after x; here that means the end runs past the data, and the last record is meant.
int64_t EndRecord(const CTavlinData& data, const CTavlinField& field, int64_t held, double x, int mode) {
  const double lastValue = field.Values()[(held - 1) * ElementsOf(field)];
  if (mode != kSubsetNearest && x >= lastValue) return held - 1;
  return data.FindRecord(x, field.Name, 0, held, mode);
}

// The records of [t0, t1] in one X field: none when the interval misses its values.
RecordRange RangeInField(const CTavlinData& data, const CTavlinField& field, double t0, double t1, int bounds) {
  const int64_t held = RecordsHeld(data, field);
  if (held <= 0 || field.Values() == nullptr) return {};
  const int64_t elements = ElementsOf(field);
  const double firstValue = field.Values()[0], lastValue = field.Values()[(held - 1) * elements];
  if (firstValue <= lastValue && (t1 < firstValue || t0 > lastValue)) return {};
  const int startMode = bounds == kSubsetInterpolated ? kSubsetInside : bounds;
  const int endMode = bounds == kSubsetInterpolated ? kSubsetAfter : bounds;
  return {EndRecord(data, field, held, t0, startMode), EndRecord(data, field, held, t1, endMode)};
}

// The distinct X fields of this data set among the traces of the panels first..last.
std::vector<const CTavlinField*> XFieldsOf(const CTavlinData& data, const CTavlinPage& page, int firstPanel,
                                           int lastPanel) {
  std::vector<const CTavlinField*> fields;
  for (int i = firstPanel; i <= lastPanel; ++i) {
    for (const auto& trace : page.Panels[static_cast<size_t>(i)]->Traces) {
      if (CTavlinDataset::GetDataIndex(trace->DataNameX) != data.DataNumber) continue;
      const CTavlinField* x = data.FindField(trace->DataNameX);
      if (x != nullptr && std::find(fields.begin(), fields.end(), x) == fields.end()) fields.push_back(x);
    }
  }
  return fields;
}

// A copy of the field's records of the range (a value list whole), internal to the document.
void CopyFieldRecords(const CTavlinField& field, RecordRange range, int64_t held, CTavlinData& target) {
  if (field.ValueLayout == kValueList) {
    range = {0, field.ValueCount() - 1};
  } else {
    range.last = std::min(range.last, held - 1);
  }
  const int64_t elements = field.ValueLayout == kValueList ? 1 : ElementsOf(field);
  const int64_t records = field.Values() ? range.Count() : 0;
  int64_t count = 0;
  std::unique_ptr<double[]> values = CTavlinField::NewValueArray(records, elements, count);
  const int64_t copied = values ? records : 0;
  if (values) std::copy_n(field.Values() + range.first * elements, count, values.get());
  target.AddFieldLikeWithLayout(field.Name, field, copied, std::move(values), 1, field.ValueLayout);
}

// Moves every record-bound value of record `to` toward record `toward` by the fraction;
// an undefined value on either side stays as it is.
void InterpolateRecord(CTavlinData& data, int64_t to, int64_t toward, double fraction) {
  for (const auto& field : data.Fields) {
    if (field->ValueLayout == kValueList || field->Values() == nullptr) continue;
    const int64_t elements = ElementsOf(*field);
    if (std::max(to, toward) >= field->ValueCount() / elements) continue;
    double* v = field->Values();
    for (int64_t e = 0; e < elements; ++e) {
      double& value = v[to * elements + e];
      const double other = v[toward * elements + e];
      if (IsUndefinedValue(value) || IsUndefinedValue(other)) continue;
      value += (other - value) * fraction;
    }
  }
}

// Brings the ends of the copied X field to t0 and t1 where they lie inside its first and
// last steps, and every other field with it.
void InterpolateEnds(CTavlinData& data, const std::string& xName, double t0, double t1) {
  const CTavlinField* x = data.FindField(xName);
  if (x == nullptr || x->Values() == nullptr) return;
  const int64_t n = x->ValueCount() / ElementsOf(*x), elements = ElementsOf(*x);
  if (n < 2) return;
  const double* xs = x->Values();
  const double first = xs[0], second = xs[elements];
  const double last = xs[(n - 1) * elements], previous = xs[(n - 2) * elements];
  // Both fractions are taken before any value moves.
  const bool atStart = t0 > first && second > first;
  const bool atEnd = t1 < last && last > previous;
  const double startFraction = atStart ? (t0 - first) / (second - first) : 0;
  const double endFraction = atEnd ? (last - t1) / (last - previous) : 0;
  if (atStart) InterpolateRecord(data, 0, 1, startFraction);
  if (atEnd) InterpolateRecord(data, n - 1, n - 2, endFraction);
}

std::unique_ptr<CTavlinData> SubsetOfDataSet(const CTavlinData& data, const CTavlinPage& page, int firstPanel,
                                             int lastPanel, double t0, double t1, int bounds, const COptions& options) {
  auto subset = std::make_unique<CTavlinData>(options);
  subset->DataNumber = data.DataNumber;
  subset->FileName = data.FileName;
  subset->FileType = data.FileType;
  subset->NeedsLoad = 0;
  subset->PromptTypes = 0;
  const std::vector<const CTavlinField*> xFields = XFieldsOf(data, page, firstPanel, lastPanel);
  RecordRange range{0, data.RecordCount - 1};
  for (const CTavlinField* x : xFields) {
    const RecordRange found = RangeInField(data, *x, t0, t1, bounds);
    range = {std::max(range.first, found.first), std::min(range.last, found.last)};
  }
  for (const auto& field : data.Fields) CopyFieldRecords(*field, range, RecordsHeld(data, *field), *subset);
  subset->RecordCount = range.Count();
  if (bounds == kSubsetInterpolated) {
    for (const CTavlinField* x : xFields) InterpolateEnds(*subset, x->Name, t0, t1);
  }
  return subset;
}

}  // namespace

void ExtractDataSubset(const CTavlinDataset& data, const CTavlinPage& page,
                       std::vector<std::unique_ptr<CTavlinData>>& destination, const CTavlinPanel* first,
                       const CTavlinPanel* last, double t0, double t1, int bounds) {
  if (t1 < t0) std::swap(t0, t1);
  const int panels = static_cast<int>(page.Panels.size());
  const int firstPanel = first ? std::max(page.IndexOfPanel(first), 0) : 0;
  const int lastPanel = last && page.IndexOfPanel(last) >= 0 ? page.IndexOfPanel(last) : panels - 1;
  const COptions defaults;
  const COptions& options = data.Options ? *data.Options : defaults;
  for (const auto& set : data.Data) {
    destination.push_back(SubsetOfDataSet(*set, page, firstPanel, lastPanel, t0, t1, bounds, options));
  }
}

std::unique_ptr<CTavlinDoc> NewDerivedDocument(DocumentHost& host) {
  auto doc = std::make_unique<CTavlinDoc>(host);
  doc->InternalData = 1;
  if (!doc->OnNewDocument()) return nullptr;
  doc->Untitled = 1;
  doc->SetModifiedFlag(true);
  return doc;
}

std::unique_ptr<CTavlinDoc> MakeSubsetDocument(const CTavlinDoc& source, const CTavlinPanel* first,
                                               const CTavlinPanel* last, double t0, double t1) {
  std::unique_ptr<CTavlinDoc> doc = NewDerivedDocument(source.Host());
  if (!doc) return nullptr;
  ExtractDataSubset(source.Data, source.Page, doc->Data.Data, first, last, t0, t1, kSubsetNearest);
  source.CopyLayoutTo(*doc, first, last, std::min(t0, t1), std::max(t0, t1));
  doc->SetTitle("Document" + std::to_string(source.Host().TakeDocumentNumber()));
  return doc;
}

bool PageSubsetInterval(const CTavlinPage& page, double& t0, double& t1) {
  if (page.Panels.empty()) return false;
  t0 = page.Panels.front()->XAxis.Min;
  t1 = page.Panels.front()->XAxis.Max;
  for (const auto& panel : page.Panels) {
    t0 = std::min(t0, panel->XAxis.Min);
    t1 = std::max(t1, panel->XAxis.Max);
  }
  return true;
}

}  // namespace tavlin
