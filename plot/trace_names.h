#pragma once
// The name tables of line styles, plot symbols, relations, join styles and nudge units
// that the trace and threshold dialogs list.
#include <string>
#include <string_view>

namespace tavlin {

std::string LineStyleName(int index);  // "solid" outside 0..4
std::string SymbolName(int index);     // "circle" outside 0..6
std::string RelationName(int index);   // "" outside 0..4
std::string JoinStyleName(int index);  // "" outside 0..2
std::string NudgeUnitName(int index);  // "" outside 0..4
// Names compared without regard to case; 0 when nothing matches.
int LineStyleFromName(std::string_view name);
int SymbolFromName(std::string_view name);
// -1 when nothing matches.
int RelationFromName(std::string_view name);

}  // namespace tavlin
