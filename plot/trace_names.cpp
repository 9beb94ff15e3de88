/*
 * Translates between small integer codes and the names shown for them. Each kind has one constant
 * table in which an entry's position is its code, and both directions read that table, so
 * reordering entries changes what existing codes mean.
 */
#include "plot/trace_names.h"

#include <array>
#include <span>

#include "core/strutil/file_lookup.h"

namespace tavlin {

namespace {

constexpr std::array<const char*, 5> kLineStyles = {"solid", "dashed", "dotted", "dot-dash", "dot-dot-dash"};
constexpr std::array<const char*, 7> kSymbols = {"circle", "square", "diamond", "triangle", "cross", "bar", "none"};
constexpr std::array<const char*, 5> kRelations = {">", ">=", "<", "<=", "~"};
constexpr std::array<const char*, 3> kJoinStyles = {"arrow", "error bar", "line"};
constexpr std::array<const char*, 5> kNudgeUnits = {"sec.", "min.", "hrs.", "days", "records"};

// The sign is tested before the cast, because -1 as size_t would become a huge number; index 5 of
// a five-entry table already gives the fallback.
std::string NameAt(std::span<const char* const> table, int index, const char* fallback) {
  return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : fallback;
}

int IndexOf(std::span<const char* const> table, std::string_view name, int fallback) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (EqualIgnoringCase(name, table[i])) return static_cast<int>(i);
  }
  return fallback;
}

}  // namespace

std::string LineStyleName(int index) { return NameAt(kLineStyles, index, "solid"); }
std::string SymbolName(int index) { return NameAt(kSymbols, index, "circle"); }
std::string RelationName(int index) { return NameAt(kRelations, index, ""); }
std::string JoinStyleName(int index) { return NameAt(kJoinStyles, index, ""); }
std::string NudgeUnitName(int index) { return NameAt(kNudgeUnits, index, ""); }
int LineStyleFromName(std::string_view name) { return IndexOf(kLineStyles, name, 0); }
int SymbolFromName(std::string_view name) { return IndexOf(kSymbols, name, 0); }
// Falls back to -1 because 0 is a real answer here (">"); RelationName(-1) then gives "".
int RelationFromName(std::string_view name) { return IndexOf(kRelations, name, -1); }

}  // namespace tavlin
