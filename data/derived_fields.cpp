/*
 * Builds new fields out of existing ones and sorts consecutive fields into channel groups. Values
 * lie record by record, element i of record j at j * elements + i, and one column-copying helper
 * fills that layout for a derived field as well as for a merge into columns. Records a source
 * lacks become the undefined value. A new array is filled completely before a field or the data
 * set takes it over.
 */
#include "data/derived_fields.h"

#include <algorithm>

#include "data/tavlin_data.h"
#include "data/value_buffer.h"
#include "platform/progress.h"

namespace tavlin {

namespace {

// Source i's first element of every record into element i of the target's records.
void CopyElement(const CTavlinField& source, double* target, int64_t records, int64_t elements, int64_t i) {
  const double* values = source.Values();
  // A field may state zero elements; counting at least one keeps the division below valid.
  const int64_t stride = std::max<int64_t>(source.DataElements, 1);
  // Counts the whole records really held: 10 values at 3 elements give 3 records even when
  // DataPoints says 4. Without values it is 0, so the null pointer is not read.
  const int64_t held = values ? std::min(source.DataPoints, source.ValueCount() / stride) : 0;
  for (int64_t j = 0; j < records; ++j) target[j * elements + i] = j < held ? values[j * stride] : kUndefinedValue;
}

}  // namespace

bool CreateDerivedField(CTavlinData& data, std::string_view name, const std::vector<const CTavlinField*>& sources,
                        Progress& progress) {
  const int64_t records = data.RecordCount;
  const int64_t elements = std::max<int64_t>(static_cast<int64_t>(sources.size()), 1);
  progress.SetRange(0, static_cast<int>(elements));
  progress.SetPos(0);
  progress.SetStatus("Initializing...");
  auto field = std::make_unique<CTavlinField>();
  field->Name = name;
  double* values = field->AllocateValues(records, elements);
  if (!values) return false;
  // Without sources the loop below does not run, so the single element is filled here.
  if (sources.empty()) std::fill_n(values, records, kUndefinedValue);
  for (size_t i = 0; i < sources.size(); ++i) {
    progress.SetStatus("Copying field " + std::to_string(i + 1) + " ...");
    CopyElement(*sources[i], values, records, elements, static_cast<int64_t>(i));
    progress.StepIt();
  }
  data.AppendField(std::move(field));
  return true;
}

// Null entries are skipped without ending a run, while a field of group 0 ends it: groups 5, 5, 0,
// 5 give three runs. Since runGroup starts at 0, runs.back() is not reached while runs is empty.
std::vector<FieldRun> FieldRuns(const std::vector<CTavlinField*>& fields) {
  std::vector<FieldRun> runs;
  int runGroup = 0;
  for (CTavlinField* field : fields) {
    if (!field) continue;
    const int group = field->ElementGroup;
    if (group != 0 && group == runGroup) {
      runs.back().channels.push_back(field);
      continue;
    }
    runs.push_back({field, {}});
    if (group != 0) runs.back().channels.push_back(field);
    runGroup = group;
  }
  return runs;
}

std::string MergedUnits(const std::vector<CTavlinField*>& channels) {
  if (channels.empty() || channels.front()->Units.empty()) return kMergedUnitsUnknown;
  const std::string& units = channels.front()->Units;
  const bool agree =
      std::all_of(channels.begin(), channels.end(), [&](const CTavlinField* c) { return c->Units == units; });
  return agree ? units : kMergedUnitsUnknown;
}

namespace {

// The merged field's records widened by one element per further channel, in one pass
// (widening once per channel would copy the whole matrix again for each of them).
bool AppendChannelColumns(CTavlinField& merged, const std::vector<CTavlinField*>& channels) {
  const int64_t records = merged.RecordsHeld();
  const int64_t own = std::max<int64_t>(merged.DataElements, 1);
  // The first channel keeps its own elements and the others add one apiece: 3 elements and 4
  // channels give 6, channel k = 1 landing in element 3.
  const int64_t elements = own + static_cast<int64_t>(channels.size()) - 1;
  int64_t count = 0;
  std::unique_ptr<double[]> widened = CTavlinField::NewValueArray(records, elements, count);
  if (!widened && records > 0) return false;
  const double* values = merged.Values();
  for (int64_t r = 0; r < records; ++r) std::copy_n(values + r * own, own, widened.get() + r * elements);
  for (size_t k = 1; k < channels.size(); ++k) {
    CopyElement(*channels[k], widened.get(), records, elements, own + static_cast<int64_t>(k) - 1);
  }
  // The old array has to last until here, because the copies above read it; the counts then follow
  // to describe the new one.
  merged.AdoptValues(std::move(widened), count);
  merged.DataPoints = records;
  merged.DataElements = elements;
  merged.ValueLayout = kElementsPerRecord;
  return true;
}

}  // namespace

bool MergeChannels(CTavlinField& merged, const std::vector<CTavlinField*>& channels, ChannelMerge how) {
  if (channels.empty()) return true;
  const CTavlinField& first = *channels.front();
  if (&merged != &first) {
    std::unique_ptr<double[]> values = NewValueBuffer(first.ValueCount());
    if (!values && first.ValueCount() > 0) return false;
    std::copy_n(first.Values(), first.ValueCount(), values.get());
    merged.AdoptValues(std::move(values), first.ValueCount());
    merged.DataPoints = first.DataPoints;
    merged.DataElements = first.DataElements;
    merged.ValueLayout = first.ValueLayout;
  }
  if (channels.size() == 1) return true;
  if (how == ChannelMerge::kColumns) return AppendChannelColumns(merged, channels);
  for (size_t k = 1; k < channels.size(); ++k) merged.AppendListValue(*channels[k]);
  return true;
}

std::string_view FileTypeName(int fileType) {
  switch (fileType) {
    case 0: return "UPPER_FLATFILE";
    case 1: return "LOWER_FLATFILE";
    case 2: return "PDS_LABEL";
    case kFileTypeAscii: return "ASCII";
    case kFileTypeZtb: return "FILE_ZTB_VECTOR_POS";
    case kFileTypeCdf: return "CDF";
    default: return {};
  }
}

bool MoveEntry(std::vector<std::string>& entries, size_t from, bool up) {
  if (from >= entries.size()) return false;
  // With three entries, index 0 cannot go up and index 2 cannot go down; the list then stays as it
  // was.
  if (up ? from == 0 : from + 1 >= entries.size()) return false;
  std::swap(entries[from], entries[up ? from - 1 : from + 1]);
  return true;
}

}  // namespace tavlin
