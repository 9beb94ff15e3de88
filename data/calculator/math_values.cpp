/*
 * Looks up named values and lent columns by a linear scan in the order they were added; a missing
 * name gives null, or 0 through Get.
 */
#include "data/calculator/math_values.h"

#include <algorithm>

namespace tavlin {

void MathValueTable::Set(std::string_view name, double value) {
  if (double* existing = FindValue(name)) {
    *existing = value;
  } else {
    // A separate allocation per entry keeps pointers from FindValue valid when the vector grows.
    entries_.push_back(std::make_unique<Entry>(Entry{std::string(name), value}));
  }
}

const MathValueTable::Entry* MathValueTable::Find(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (entry->name == name) return entry.get();
  }
  return nullptr;
}

double MathValueTable::Get(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry ? entry->value : 0;
}

bool MathValueTable::Has(std::string_view name) const { return Find(name) != nullptr; }

double* MathValueTable::FindValue(std::string_view name) {
  const Entry* entry = Find(name);
  return entry ? &const_cast<Entry*>(entry)->value : nullptr;
}

void MathColumnTable::Add(std::string name, std::span<double> values) { columns_.push_back({std::move(name), values}); }

int64_t MathColumnTable::RecordCount() const {
  if (columns_.empty()) return 0;
  size_t shortest = columns_.front().values.size();
  // Lengths 10 and 7 give 7, so every record has a value in each column.
  for (const Column& column : columns_) shortest = std::min(shortest, column.values.size());
  return static_cast<int64_t>(shortest);
}

double* MathColumnTable::FindColumn(std::string_view name) {
  for (const Column& column : columns_) {
    // The span is const but its elements are not, so callers can write into the owner's array.
    if (column.name == name) return column.values.data();
  }
  return nullptr;
}

}  // namespace tavlin
