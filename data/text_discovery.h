#pragma once
// Column discovery of delimited and Tecplot text files.
#include <string>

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

}  // namespace tavlin
