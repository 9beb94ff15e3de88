#include "data/derived_fields.h"

#include <algorithm>

#include "data/tavlin_data.h"
#include "platform/progress.h"

namespace tavlin {

namespace {

// Source i's first element of every record into element i of the target's records.
void CopyElement(const CTavlinField& source, double* target, int64_t records, int64_t elements, int64_t i) {
  const double* values = source.Values();
  const int64_t stride = std::max<int64_t>(source.DataElements, 1);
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
  if (sources.empty()) std::fill_n(values, records, kUndefinedValue);
  for (size_t i = 0; i < sources.size(); ++i) {
    progress.SetStatus("Copying field " + std::to_string(i + 1) + " ...");
    CopyElement(*sources[i], values, records, elements, static_cast<int64_t>(i));
    progress.StepIt();
  }
  data.AppendField(std::move(field));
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
  if (up ? from == 0 : from + 1 >= entries.size()) return false;
  std::swap(entries[from], entries[up ? from - 1 : from + 1]);
  return true;
}

}  // namespace tavlin
