// Field names of CDF variables. Outside the THEMIS rules a variable of n elements gives
// the fields name, name1, ... name<n-1>; THEMIS files (and STEREO's sta files) name the
// elements of a vector after the labels of a companion "_labl" variable.
#include "data/readers/cdf_columns.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/strutil/strutil.h"
#include "core/strutil/utf8.h"

namespace tavlin {

namespace {

using cdf::CdfFile;
using cdf::CdfVariable;

enum class ValueClass { kFloat, kDouble, kTime, kOther };

ValueClass ClassOf(int32_t type) {
  switch (type) {
    case cdf::kFloat:
    case cdf::kReal4: return ValueClass::kFloat;
    case cdf::kDouble:
    case cdf::kReal8: return ValueClass::kDouble;
    case cdf::kEpoch:
    case cdf::kEpoch16:
    case cdf::kTimeTt2000: return ValueClass::kTime;
    default: return ValueClass::kOther;
  }
}

bool IsThemis(const CdfFile& file) {
  const cdf::CdfAttribute* attribute = file.FindAttribute("Mission_group");
  if (!attribute || !attribute->global) return false;
  const auto entry = attribute->entries.find(0);
  return entry != attribute->entries.end() && entry->second.data_type == cdf::kChar && entry->second.Text() == "THEMIS";
}

// A label as a part of a field name: up to its first character that is not a letter,
// digit, blank, comma or '_', and at most limit characters.
std::string LabelPart(std::string_view label, size_t limit) {
  const auto end = std::find_if(label.begin(), label.end(), [](char c) {
    const char letter = ascii_upper(c);
    const bool alphanumeric = (letter >= 'A' && letter <= 'Z') || (c >= '0' && c <= '9');
    return !(alphanumeric || c == ' ' || c == ',' || c == '_');
  });
  return std::string(label.substr(0, std::min<size_t>(static_cast<size_t>(end - label.begin()), limit)));
}

// name for the first element; name followed by j + base for element j of the others.
std::string Numbered(std::string_view name, size_t j, size_t base) {
  return j == 0 ? std::string(name) : std::string(name) + std::to_string(j + base);
}

class Namer {
 public:
  Namer(CdfFile& file, cdf::VariableKind kind, std::string_view instrument, bool themis)
      : file_(file), kind_(kind), instrument_(instrument), themis_(themis) {}

  // Name of element j of a float variable (a number field).
  std::string FloatName(const CdfVariable& variable, size_t j) {
    const std::string& name = variable.name;
    if (themis_ && instrument_ == "fgm") {
      const size_t cut = name.find('_', 5);
      if (cut != std::string::npos) {
        const std::string suffix = "_" + name.substr(cut + 1, 3);
        if (suffix == "_bto") return Numbered(name, j, 0);
        if (const auto label = Label(name.substr(0, cut) + "_labl", j)) return LabelPart(*label, 6) + suffix;
      }
    } else if (instrument_ == "sta" || (themis_ && instrument_ == "mag")) {
      if (const auto label = Label(name + "_labl", j)) {
        std::string part = LabelPart(*label, 34);
        std::erase(part, ',');
        return name + "_" + part;
      }
    }
    return Numbered(name, j, 0);
  }

  // Name of element j of a double variable; time set when it holds THEMIS times.
  std::string DoubleName(const CdfVariable& variable, size_t j, bool& time) {
    const std::string& name = variable.name;
    if (instrument_ == "esa" || instrument_ == "sst" || instrument_ == "mom") {
      const size_t last = name.rfind('_');
      time = last != std::string::npos && name.substr(last + 1, 4) == "time";
      if (const auto label = Label(name + "_labl", j)) {
        return LabelPart(*label, 49) + "_" + (name.size() > 4 ? name.substr(4, 4) : std::string());
      }
      return Numbered(name, j, 1);
    }
    // Elsewhere a double is a time only in a THEMIS file; in any other file it is a number.
    time = themis_;
    return Numbered(name, j, 0);
  }

 private:
  // Text j of record 0 of the character variable of that name, when there is one.
  std::optional<std::string> Label(const std::string& labelName, size_t j) {
    const std::optional<std::vector<std::string>>& texts = Labels(labelName);
    if (!texts) return std::nullopt;
    return j < texts->size() ? (*texts)[j] : std::string();
  }

  // The texts of record 0 of the character variable of that name, read once for all the
  // elements it names (no more than a variable gives fields): nothing when there is none,
  // or it cannot be read.
  const std::optional<std::vector<std::string>>& Labels(const std::string& labelName) {
    const auto known = labels_.find(labelName);
    if (known != labels_.end()) return known->second;
    std::optional<std::vector<std::string>>& texts = labels_[labelName];
    const CdfVariable* labels = file_.FindVariable(labelName, kind_);
    if (labels && cdf::IsCharType(labels->data_type)) {
      texts.emplace();
      if (!file_.ReadStrings(*labels, 0, *texts, kMaxCdfFieldsPerVariable)) texts.reset();
    }
    return texts;
  }

  CdfFile& file_;
  cdf::VariableKind kind_;
  std::string instrument_;
  bool themis_;
  std::map<std::string, std::optional<std::vector<std::string>>> labels_;
};

// The longest units text taken from a file: a page shows it in axis titles and read-outs.
constexpr size_t kMaxUnitsLength = 64;

// The units a number field of the variable carries: the text of its UNITS entry (ISTP
// files state one for every variable), else "Number". A blank entry, which ISTP files use
// for dimensionless values, counts as none.
std::string NumberUnits(const CdfFile& file, const CdfVariable& variable) {
  const cdf::CdfEntry* entry = file.VariableEntry("UNITS", variable);
  std::string units = entry ? LegacyTextToUtf8(entry->Text()) : std::string();
  std::replace_if(
      units.begin(), units.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }, ' ');
  trim_blanks(units);
  if (units.size() > kMaxUnitsLength) {
    size_t cut = kMaxUnitsLength;
    while (cut > 0 && (static_cast<unsigned char>(units[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    units.resize(cut);
    trim_blanks(units);
  }
  return units.empty() ? std::string("Number") : units;
}

// The fields of one variable: one per element of its first dimension (taking the first
// value of each row), or one for a time.
void AddColumns(const CdfFile& file, const CdfVariable& variable, Namer& namer, bool themis, std::string_view prefix,
                std::vector<CdfColumn>& columns) {
  const ValueClass valueClass = ClassOf(variable.data_type);
  if (variable.max_record < 0 || valueClass == ValueClass::kOther || (valueClass == ValueClass::kTime && themis)) {
    return;
  }
  const size_t elements =
      valueClass == ValueClass::kTime || variable.dims.empty() ? 1 : static_cast<size_t>(variable.dims.front());
  const size_t row = static_cast<size_t>(variable.ValuesPerRecord()) / std::max<size_t>(elements, 1);
  const std::string numberUnits = NumberUnits(file, variable);
  for (size_t j = 0; j < std::min(elements, kMaxCdfFieldsPerVariable); ++j) {
    CdfColumn column;
    column.variable = &variable;
    column.value = j * row;
    bool time = valueClass == ValueClass::kTime;
    std::string name = valueClass == ValueClass::kFloat    ? namer.FloatName(variable, j)
                       : valueClass == ValueClass::kDouble ? namer.DoubleName(variable, j, time)
                                                           : variable.name;
    column.name = std::string(prefix) + name;
    std::replace(column.name.begin(), column.name.end(), ' ', '_');
    column.type = time ? 0 : 1;
    column.units = time ? "Seconds" : numberUnits;
    column.unixSeconds = time && valueClass == ValueClass::kDouble;
    if (valueClass == ValueClass::kTime) column.timeFormat = 12;
    columns.push_back(std::move(column));
  }
}

// The fields of a variable of 4 or more elements share a group number; the counter moves
// on by one after such a variable and after each field of a smaller one.
void NumberGroups(std::vector<CdfColumn>& columns) {
  int counter = 1;
  for (size_t begin = 0; begin < columns.size();) {
    size_t end = begin;
    while (end < columns.size() && columns[end].variable == columns[begin].variable) ++end;
    if (end - begin >= 4) {
      for (size_t k = begin; k < end; ++k) columns[k].group = counter;
      ++counter;
    } else {
      counter += static_cast<int>(end - begin);
    }
    begin = end;
  }
}

// The records a variable gives the data set: those a sparse variable stores (its other
// records only stand for pad values or repeat the one before), else every record up to its
// last, as far as the file stores them (a damaged file may claim billions it does not hold).
cdf::CdfStatus RecordsOf(CdfFile& file, const CdfVariable& variable, std::vector<cdf::RecordSpan>& runs) {
  runs.clear();
  if (variable.sparse_records != cdf::kNotSparse && variable.record_varies) {
    return file.FindStoredRecords(variable, runs);
  }
  int64_t last = -1;
  const cdf::CdfStatus status = file.FindLastStoredRecord(variable, last);
  last = std::min(variable.max_record, last);
  if (last >= 0) runs.push_back({0, last});
  return status;
}

// The records of any of the runs, as sorted runs that neither overlap nor touch.
std::vector<cdf::RecordSpan> Union(std::vector<cdf::RecordSpan> runs) {
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<cdf::RecordSpan> merged;
  for (const cdf::RecordSpan& run : runs) {
    if (!merged.empty() && run.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, run.last);
    } else {
      merged.push_back(run);
    }
  }
  return merged;
}

}  // namespace

bool CdfPlan::HasDataColumns(bool onlyReachable) const {
  return std::any_of(columns.begin(), columns.end(), [onlyReachable](const CdfColumn& column) {
    return ClassOf(column.variable->data_type) != ValueClass::kTime && (column.reachable || !onlyReachable);
  });
}

std::string CdfInstrumentCode(std::string_view basePath) {
  const size_t slash = basePath.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? basePath : basePath.substr(slash + 1);
  const size_t first = name.find('_');
  const size_t second = first == std::string_view::npos ? first : name.find('_', first + 1);
  return second == std::string_view::npos ? std::string() : std::string(name.substr(second + 1, 3));
}

CdfPlan PlanCdfColumns(CdfFile& file, std::string_view instrument, std::string_view prefix) {
  CdfPlan plan;
  plan.kind = file.Variables(cdf::VariableKind::kZ).empty() ? cdf::VariableKind::kR : cdf::VariableKind::kZ;
  plan.themis = IsThemis(file);
  Namer namer(file, plan.kind, instrument, plan.themis);
  // A variable whose one record stands for all gives the data set records only in a file
  // of such variables: elsewhere it would add a record 0 to the records of sparse ones. A
  // file whose record-varying variables hold no record (the skeleton of a mission's files)
  // has no records, however many constants it holds.
  std::vector<cdf::RecordSpan> varying, invariant;
  bool anyVarying = false;
  for (const CdfVariable& variable : file.Variables(plan.kind)) {
    anyVarying = anyVarying || variable.record_varies;
    std::vector<cdf::RecordSpan> runs;
    const cdf::CdfStatus status = RecordsOf(file, variable, runs);
    if (!status && plan.indexError.empty()) plan.indexError = status.message;
    std::vector<cdf::RecordSpan>& records = variable.record_varies ? varying : invariant;
    records.insert(records.end(), runs.begin(), runs.end());
    const size_t before = plan.columns.size();
    AddColumns(file, variable, namer, plan.themis, prefix, plan.columns);
    if (status || before == plan.columns.size()) continue;
    for (size_t k = before; k < plan.columns.size(); ++k) plan.columns[k].reachable = false;
    if (plan.unreachableReason.empty()) plan.unreachableReason = status.message;
  }
  plan.storedRecords = Union(anyVarying ? std::move(varying) : std::move(invariant));
  for (const cdf::RecordSpan& run : plan.storedRecords) plan.recordCount += run.Count();
  if (plan.storedRecords.size() == 1 && plan.storedRecords.front().first == 0) plan.storedRecords.clear();
  NumberGroups(plan.columns);
  return plan;
}

}  // namespace tavlin
