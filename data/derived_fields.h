#pragma once
// Fields a user makes from a data set's own fields ("Data Options..."): an empty field, a
// copy of one field, or a field whose elements are several fields. Also the names the data
// dialogs show for a data set's file type, and the reordering of files opened together.
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CTavlinData;
class CTavlinField;
class Progress;

// Appends a field of the data set's record count with one element per source (one when
// there is none): element i of record j is source i's value at record j, the undefined
// value where there is no source or the source has no such record. False, with nothing
// added, when the values cannot be had (no records, or memory is short).
bool CreateDerivedField(CTavlinData& data, std::string_view name, const std::vector<const CTavlinField*>& sources,
                        Progress& progress);

// "ASCII", "CDF"...; empty for a type without a name.
std::string_view FileTypeName(int fileType);

// Moves entry `from` one place earlier (up) or later; false when it cannot move.
bool MoveEntry(std::vector<std::string>& entries, size_t from, bool up);

}  // namespace tavlin
