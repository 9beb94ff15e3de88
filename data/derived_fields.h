#pragma once
// Fields a user makes from a data set's own fields ("Data Options..."): an empty field, a
// copy of one field, or a field whose elements are several fields; and a multi-channel
// group's fields merged into one (the spectra layout). Also the names the data dialogs
// show for a data set's file type, and the reordering of files opened together.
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

// A field alone, or a run of consecutive fields of one multi-channel group (the same
// non-zero ElementGroup), named after its first field, with every field of the run (the
// first included) as its channels.
struct FieldRun {
  CTavlinField* field = nullptr;
  std::vector<CTavlinField*> channels;  // empty for a field alone
};
std::vector<FieldRun> FieldRuns(const std::vector<CTavlinField*>& fields);

// A group's channels merged into one field named after the first channel with this behind.
inline constexpr std::string_view kMergedSuffix = "_merged";

// The units of a field merged from a group's channels: theirs when every channel states
// the same, else kMergedUnitsUnknown (a channel axis or matrix of mixed quantities).
inline constexpr const char* kMergedUnitsUnknown = "Number";
std::string MergedUnits(const std::vector<CTavlinField*>& channels);

// How the channels come together: one value per channel (the first of each, a channel axis
// such as the energies of a spectrogram), or one element per channel in every record.
enum class ChannelMerge { kList, kColumns };

// Gives `merged` the first channel's values, then one list value (kList) or one element per
// record (kColumns) for each further channel: each channel counts once, and merging again
// gives the same values. A record a channel lacks, or a list value of an empty channel, is
// undefined. False when memory is short (the field then lacks some of the channels).
bool MergeChannels(CTavlinField& merged, const std::vector<CTavlinField*>& channels, ChannelMerge how);

// "ASCII", "CDF"...; empty for a type without a name.
std::string_view FileTypeName(int fileType);

// Moves entry `from` one place earlier (up) or later; false when it cannot move.
bool MoveEntry(std::vector<std::string>& entries, size_t from, bool up);

}  // namespace tavlin
