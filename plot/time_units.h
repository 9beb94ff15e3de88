#pragma once
// Time units, typed durations, tick steps of time spans, date-line texts and shortened
// path texts. (The nearest element of an ascending array is NearestIndex of the data
// model.)
#include <string>
#include <string_view>

namespace tavlin {

// Unit codes: 0 seconds, 1 minutes, 2 hours, 3 days (4 also seconds).
double ConvertTimeUnits(double value, int fromUnit, int toUnit);
// Names "seconds", "minutes", "hours", "days" (any case); any other name, "<none>"
// included, converts nothing on its side.
double ConvertTimeUnitsByName(double value, std::string_view fromUnit, std::string_view toUnit);
double ConvertTimeUnitsFromName(double value, std::string_view fromUnit, int toUnit);
int TimeUnitFromName(std::string_view name);
// The unit in which a value given in `unit` reads best; other codes come back unchanged.
int BestTimeUnit(double value, int unit);
// "1.5 hours" gives 5400; a number alone is seconds; no number gives 0.
double ParseDuration(std::string_view text);
// A step of about a quarter of the span, in whole days, hours or minutes, or 30, 15, 10
// or 5 seconds where the span allows.
double NiceTimeStep(double span);
// The format with the first "%year", "%hour", "%min", "%sec", "%doy", "%dow", "%day" and
// "%mon" replaced by the fields of the time.
std::string FormatTimeText(std::string_view format, double t);
// A long path with its middle folders replaced by "...".
std::string CompactPathText(std::string_view path, size_t maximum);

}  // namespace tavlin
