#pragma once
// The fields of a CDF file: which variables give fields, under which names, and which
// value of a record each field takes. Column discovery makes the fields from this plan and
// the record reader fills them by it, so that both follow the same rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdf/cdf_file.h"

namespace tavlin {

class CTavlinData;
class DataServices;

struct CdfColumn {
  std::string name;  // with the data-set prefix, every blank made "_"
  std::string units;
  int type = 1;  // 0 time, 1 number
  int timeFormat = 16;
  int group = 0;  // shared by the fields of a variable of 4 or more elements
  const cdf::CdfVariable* variable = nullptr;
  size_t value = 0;          // the value of a record (row-major) the field takes
  bool unixSeconds = false;  // a THEMIS double time: seconds since 1970
  bool reachable = true;     // false: the variable's index is damaged, it reaches no record
};

// The most fields one variable gives: the first elements of a larger one. A file can
// declare millions of elements a record, and a field each would be beyond any use while
// making discovery take minutes.
inline constexpr size_t kMaxCdfFieldsPerVariable = 4096;

// What discovery and reading decide alike about a file.
struct CdfPlan {
  cdf::VariableKind kind = cdf::VariableKind::kZ;  // zVariables when the file has any
  bool themis = false;                             // the first global entry of "Mission_group" is the text THEMIS
  // The data set's records: the last record stored + 1 of the variables of that kind, or,
  // when sparse variables leave records that no variable stores, the records stored.
  int64_t recordCount = 0;
  // The file's records that the data set's are, in order; empty when they are the
  // records [0, recordCount) themselves.
  std::vector<cdf::RecordSpan> storedRecords;
  std::vector<CdfColumn> columns;
  std::string indexError;  // the library's reason for the first variable whose index is damaged
  // The same for the first variable whose columns are not reachable ("" when none).
  std::string unreachableReason;

  // True when a float or double variable gives a field (else the file has no data columns),
  // or, with onlyReachable, one whose index is sound.
  bool HasDataColumns(bool onlyReachable = false) const;
};

// The instrument code of a THEMIS-style file name (tha_l2_fgm_... gives fgm): the three
// characters after the second '_' of the file name in basePath.
std::string CdfInstrumentCode(std::string_view basePath);

// The plan of an open file for a data set whose fields carry prefix.
CdfPlan PlanCdfColumns(cdf::CdfFile& file, std::string_view instrument, std::string_view prefix);

// Column discovery of a CDF data set (file type 6): 1 when fields were made, else 0
// (reported).
int DiscoverCdfColumns(CTavlinData& data, const DataServices& services, const std::string& prefix);

}  // namespace tavlin
