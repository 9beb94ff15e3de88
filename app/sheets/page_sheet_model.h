#pragma once
// What the page sheet offers besides plain values (the font faces, the units of the
// read-out tolerance) and how a run of it ends: the options kept or put back, and the
// panels brought up to date either way.
#include <array>
#include <string_view>

#include "plot/tavlin_options.h"

namespace tavlin {

class CTavlinDoc;

// The faces of the font drop-downs (which also take a typed face).
inline constexpr std::array<std::string_view, 5> kPageFontFaces = {"Times New Roman", "Courier", "Arial", "Helvetica",
                                                                   "Symbol"};
// The units of the variable read-out tolerance.
inline constexpr std::array<std::string_view, 5> kToleranceUnits = {"seconds", "minutes", "hours", "days", "<none>"};

// A run of the page sheet: remembers the options as they were, and at the end keeps the
// edit (marking the document modified) or puts every option back.
class PageOptionsEdit {
 public:
  explicit PageOptionsEdit(CTavlinDoc& document);
  CTavlinOptions& options() const;
  // Keeps the edit or restores the options; then the panels are updated.
  void Finish(bool accepted);

 private:
  CTavlinDoc& document_;
  CTavlinOptions backup_;
};

}  // namespace tavlin
