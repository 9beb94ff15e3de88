#pragma once
// One entry of the page's variable table: the value of a field at the time shown, with
// label, units, number format, unit symbol and colour.
#include <string>

#include "data/archive.h"
#include "platform/device_context.h"

namespace tavlin {

class CTavlinVariable {
 public:
  std::string Field;    // qualified name of the field shown
  std::string Control;  // field that selects the record; "" for the trace's X field
  std::string Name;
  std::string Units;
  int Format = 27;  // annotation style ("f2")
  int Symbol = 0;   // 0 none, 1 degree, 2 apostrophe, 3 double quote
  int IncludeUnits = 0;
  COLORREF Color = 0;

  void CopyVariable(const CTavlinVariable* from) {
    if (from) *this = *from;
  }
  void CopyColor(const CTavlinVariable* from) {
    if (from) Color = from->Color;
  }
  void SerializeTags(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);
  // The record of the older binary documents; false when it runs short.
  bool SerializeLegacy(CArchive& ar, double version);
};

}  // namespace tavlin
