// Opens arbitrary bytes as a CDF and reads everything it describes: variables (as numbers
// or strings, whole records and one value a record), attribute entries. Any input must give
// a status, never a crash or a hang, and both reads of a value the same bits.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/cdf/cdf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavlin::cdf;
  CdfFile file;
  if (!file.OpenBytes(std::vector<uint8_t>(data, data + size))) return 0;
  for (const CdfAttribute& attribute : file.Attributes()) {
    for (const auto* entries : {&attribute.entries, &attribute.z_entries}) {
      for (const auto& [number, entry] : *entries) {
        (void)entry.Text();
        (void)entry.Doubles();
      }
    }
  }
  for (VariableKind kind : {VariableKind::kR, VariableKind::kZ}) {
    for (const CdfVariable& variable : file.Variables(kind)) {
      (void)file.VariableEntry("FILLVAL", variable);
      std::vector<RecordSpan> stored;
      (void)file.FindStoredRecords(variable, stored);
      const int64_t per_record = variable.ValuesPerRecord();
      if (IsCharType(variable.data_type)) {
        std::vector<std::string> strings;
        if (per_record <= (1 << 16)) (void)file.ReadStrings(variable, 0, strings);
        continue;
      }
      // The whole variable when small, else its first records; a read past the last
      // record too, which must give undefined values.
      const int64_t count = std::min<int64_t>(variable.RecordCount() + 2, std::max<int64_t>(1, (1 << 20) / per_record));
      if (per_record > (1 << 20)) continue;
      std::vector<double> values(static_cast<size_t>(count * per_record));
      const bool read = file.ReadDoubles(variable, 0, count, values).ok;
      // The last value of each record alone, as the data model reads a field: the same
      // bits as the whole records give.
      std::vector<double> last(static_cast<size_t>(count));
      const ValueColumn column{static_cast<size_t>(per_record - 1), last};
      if (!file.ReadColumns(variable, 0, count, std::span(&column, 1)).ok || !read) continue;
      for (int64_t r = 0; r < count; ++r) {
        const double whole = values[static_cast<size_t>((r + 1) * per_record - 1)];
        if (std::memcmp(&whole, &last[static_cast<size_t>(r)], sizeof(double)) != 0) std::abort();
      }
    }
  }
  return 0;
}
