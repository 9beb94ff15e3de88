#pragma once
// The commands over every trace of the current panel: the time derivative (new fields and
// traces) and the statistics table (nothing changed).
#include <optional>
#include <string>
#include <vector>

#include "app/commands/fourier_command.h"

namespace tavlin {

// For every line or highlight trace of the panel, last to first: a field d(Y)/d(X) named
// Y + "_d" + X (made unique) in the data set of Y, and a trace of it against the same X.
// "Select a panel." without a panel (Failed); "Cannot do derivatives of Spectra." for each
// spectra trace, which is skipped. When memory runs short, nothing is added and "Unable to
// allocate enough memory to perform derivative." said (Failed).
CommandOutcome DifferentiateTraces(CTavlinDoc& doc, CTavlinPanel* currentPanel);

// For every trace the panel holds at the start: its Y field (Z for a spectra trace) with the
// mean of its usable values subtracted from them, as a field named after the source with
// "_SubAvg" appended (made unique) in the same data set, and a line trace of it against the
// same X. A field without a usable value has no mean and gets nothing. "Select a panel."
// without a panel (Failed). When memory runs short, nothing is added and "Unable to allocate
// enough memory to perform average subtraction." said (Failed).
CommandOutcome SubtractAverages(CTavlinDoc& doc, CTavlinPanel* currentPanel);

// One row of the statistics table, as shown.
struct StatisticsRow {
  std::string trace, points, average, deviation, minimum, maximum, description;
};

// One row per trace of the panel, in trace order: the Y field over the plotted records
// (FirstPoint .. LastPoint) of a line or highlight trace, the whole Z field of a spectra
// trace, every element of every record. Points is the number of records in that range; the
// average, deviation and extremes leave fill values out. Nothing, after "Select a panel.",
// without a panel.
std::optional<std::vector<StatisticsRow>> TraceStatistics(const CTavlinDoc& doc, const CTavlinPanel* currentPanel);

}  // namespace tavlin
