#pragma once
// The minimum-variance commands' engine: the default component choice, the interval, the
// calculation into the document's rotation and the texts that show the result.
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

class CTavlinDoc;
class CTavlinMarker;
class CTavlinPanel;

inline constexpr const char* kMinVarNotTimeSeries = "Can only perform Minimum Variance on time series data";
inline constexpr const char* kMinVarUnapplyQuestion =
    "A minimum variance has already been calculated.\nIt must be unapplied before calculating a new\n"
    "minimum variance.\n\nUnapply current minimum variance?";
inline constexpr const char* kMinVarPreviewHint = "After making selections, click \"Apply\" to \r\npreview.";

struct MinVarChoice {
  std::string x, y, z, time;  // qualified field names
};

// Fills the choice when a component or the time is empty: exact names bx, by, bz, t (any
// case), then names holding bx / b_x (by, bz alike) and time, then the first name for the
// time and the second, third and fourth for the components (empty when there are fewer).
MinVarChoice DefaultMinVarChoice(const std::vector<std::string>& names, MinVarChoice choice);

// The Apply dialog's choice of the components to rotate: an empty one takes the first name
// holding bx / b_x (by, bz alike), else the second, third or fourth name of the list.
MinVarChoice DefaultApplyChoice(const std::vector<std::string>& names, MinVarChoice choice);

// Reads every data set with a data file again ("Reading file %d of %d..."), then resets the
// document's rotation and drops its apply items. Data sets without a file (results) stay,
// and so do the fields computed in the program. When memory is too short to keep those
// through the reading, "Unable to allocate enough memory to perform minimum variance." is
// said and nothing is read or reset.
void ReloadDataFiles(CTavlinDoc& doc);

// Whether the first trace of the panel plots against time (the command needs that).
bool PlotsTimeSeries(const CTavlinPanel* panel);

// The interval's From and To texts: the marker's times, else the times of the current
// panel's first trace at its FirstPoint and LastPoint. Nothing without a trace to read.
struct MinVarInterval {
  std::string from, to;
};
std::optional<MinVarInterval> MinimumVarianceInterval(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                                                      const CTavlinMarker* marker);

// Runs the analysis over the records from the one nearest From up to, not including, the
// one nearest To, and stores the rows l, m, n and the eigenvalues in the document's
// rotation. Returns the description, or nothing (the rotation untouched) when no record
// has three usable values or a field is missing.
std::optional<std::string> CalculateMinimumVariance(CTavlinDoc& doc, const MinVarChoice& choice,
                                                    const MinVarInterval& interval);

// The eigenvectors and eigenvalues of the document's rotation, as the View command shows them.
std::string MinimumVarianceText(const CTavlinDoc& doc);

}  // namespace tavlin
