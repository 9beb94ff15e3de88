#pragma once
// Column discovery of delimited and Tecplot text files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "data/readers/text_source.h"

namespace tavlin {

class CTavlinData;
class DataServices;

enum class TextDiscovery { kFailed, kFound, kKeptFields };

// "n:" for data set n of 2 or more; "" for data set 1.
std::string DataSetPrefix(int dataNumber);

// Builds the data set's fields from the names in the file (the first line of plain text,
// the VARIABLES statement of Tecplot text). Plain text keeps fields it already has.
TextDiscovery DiscoverTextColumns(CTavlinData& data, const DataServices& services, const std::string& prefix,
                                  bool reuse);

// For a data set of text whose file names its columns (the first line of plain text, the
// VARIABLES statement of Tecplot text): nothing when every field still finds its name at
// the items it reads, or when the file has none of their names (columns taken over from
// another file); else where each field finds its name now (a newer version of the file,
// a document reopened over it), so that no field is filled from another column.
std::optional<TextColumnPlacement> PlaceMovedTextColumns(const CTavlinData& data);

// The node count of a Tecplot finite-element zone in point form (ZONETYPE=FE... or
// F=FEPOINT with N= or NODES=): its data lines are that many node lines, and the element
// connectivity lines after them are not records. -1 for any other file.
int64_t TecplotFiniteElementNodes(const std::filesystem::path& path);

}  // namespace tavlin
