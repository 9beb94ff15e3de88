/*
 * Directs field names to the data sets of a document. A prefix such as "2:" selects the data set
 * by its DataNumber, and a name without one belongs to data set 1. The chosen set is then searched
 * for the whole name, prefix included, and the adding methods store it the same way. They create
 * the data set first if its number is not there yet.
 */
#include <algorithm>

#include "core/strutil/strutil.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

// A qualified name "n:Name" begins with a digit and has a colon.
bool IsQualified(std::string_view name) {
  return !name.empty() && name.front() >= '0' && name.front() <= '9' && name.find(':') != std::string_view::npos;
}

}  // namespace

// "2:Time" is looked up in data set 2. "2Time" has no colon, so it counts as unqualified and gives
// 1.
int CTavlinDataset::GetDataIndex(std::string_view name) {
  if (!IsQualified(name)) return 1;
  return parse_leading_int(name.substr(0, name.find(':')));
}

std::string CTavlinDataset::StripDataIndex(std::string_view name) {
  if (!IsQualified(name)) return std::string(name);
  // Cuts at the first colon only: "2:a:b" becomes "a:b".
  return std::string(name.substr(name.find(':') + 1));
}

CTavlinData* CTavlinDataset::GetData(int number) const {
  // Numbers from 1 up are valid, so a name such as "0:Time" finds no data set.
  if (number <= 0) return nullptr;
  for (const auto& data : Data) {
    if (data->DataNumber == number) return data.get();
  }
  return nullptr;
}

CTavlinData* CTavlinDataset::GetDataForName(std::string_view name) const { return GetData(GetDataIndex(name)); }

CTavlinField* CTavlinDataset::FindField(std::string_view name) const {
  const CTavlinData* data = GetDataForName(name);
  // The prefix is not stripped, so a field is found only if its own Name carries it.
  return data == nullptr ? nullptr : data->FindField(name);
}

// The pointers are borrowed: they end when their field or data set is deleted.
std::vector<CTavlinField*> CTavlinDataset::AllFields() const {
  std::vector<CTavlinField*> fields;
  for (const auto& data : Data) {
    for (const auto& field : data->Fields) fields.push_back(field.get());
  }
  return fields;
}

double* CTavlinDataset::GetFieldValues(std::string_view name) const {
  CTavlinField* field = FindField(name);
  return field == nullptr ? nullptr : field->Values();
}

// The record count is used only for a new data set. An existing one keeps its RecordCount,
// whatever the caller passes.
CTavlinData* CTavlinDataset::GetOrCreateData(int number, int64_t records) {
  if (CTavlinData* data = GetData(number)) return data;
  auto data = Options != nullptr ? std::make_unique<CTavlinData>(*Options) : std::make_unique<CTavlinData>();
  data->DataNumber = number;
  data->RecordCount = records;
  Data.push_back(std::move(data));
  return Data.back().get();
}

CTavlinField* CTavlinDataset::AddField(std::string_view name, std::string_view units, int64_t records,
                                       std::unique_ptr<double[]> values, int internal) {
  return GetOrCreateData(GetDataIndex(name), records)
      ->AddFieldWithValues(name, units, records, std::move(values), internal);
}

CTavlinField* CTavlinDataset::AddElementField(std::string_view name, std::string_view units, int64_t records,
                                              int64_t elements, std::unique_ptr<double[]> values, int internal) {
  return GetOrCreateData(GetDataIndex(name), records)
      ->AddElementFieldWithValues(name, units, records, elements, std::move(values), internal);
}

CTavlinField* CTavlinDataset::AddFieldLike(std::string_view name, const CTavlinField& model, int64_t records,
                                           std::unique_ptr<double[]> values, int internal) {
  return GetOrCreateData(GetDataIndex(name), records)->AddFieldLike(name, model, records, std::move(values), internal);
}

void CTavlinDataset::DeleteAll() { Data.clear(); }

// Gaps are not filled: with data sets 1 and 3 the next is 4. An empty collection gives 1.
int CTavlinDataset::NextDataNumber() const {
  int largest = 0;
  for (const auto& data : Data) largest = std::max(largest, data->DataNumber);
  return largest + 1;
}

// Tries the base itself, then base1, base2 and so on, until no data set has a field of that exact
// name. With "Bx" and "Bx1" taken, the result is "Bx2".
std::string CTavlinDataset::MakeUniqueFieldName(std::string_view base) const {
  const auto taken = [this](std::string_view name) {
    return std::any_of(Data.begin(), Data.end(), [name](const auto& data) { return data->FindField(name) != nullptr; });
  };
  std::string candidate(base);
  for (int suffix = 1; taken(candidate); ++suffix) candidate = std::string(base) + std::to_string(suffix);
  return candidate;
}

}  // namespace tavlin
