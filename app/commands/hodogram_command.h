#pragma once
// The hodogram command: a time span of a three-component vector copied into a new document
// whose page plots X against Y and Z, the swept area, the magnitude and the components.
#include <optional>
#include <string>
#include <vector>

#include "app/commands/fourier_command.h"

namespace tavlin {

struct HodogramNames {
  std::string time, x, y, z;
};

// The dialog's first choice: when any name is empty, all four are chosen again from the
// list (lower case): the first name holding "time" or "t", "bx" or "b_x", "by" or "b_y",
// "bz" or "b_z"; a name still empty takes the entry at its position (time first).
HodogramNames DefaultHodogramNames(const std::vector<std::string>& names, HodogramNames chosen);

struct HodogramRequest {
  HodogramNames names;
  std::string from, to;  // time texts
  bool subtractAverage = true;
};

// The span of the command: the marker's times (else the current panel's X axis) within the
// times of the panel's first trace. Nothing, after the message, when that trace does not
// plot against time; nothing silently without a trace.
std::optional<HodogramRequest> HodogramSpan(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                                            const CTavlinMarker* selectedMarker);

// Fills `target` (a fresh document). Names that are no fields, a span without records, or
// memory too short for the copies and curves ("Unable to allocate enough memory to perform
// hodogram.") are shown through the source's prompter and leave the target empty (Failed).
CommandOutcome BuildHodogramDocument(const CTavlinDoc& source, const HodogramRequest& request, CTavlinDoc& target);

}  // namespace tavlin
