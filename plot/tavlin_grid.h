#pragma once
// Grid-line settings of an axis: the X set at its major ticks, the Y set at its minor ticks.
#include "data/archive.h"
#include "platform/device_context.h"

namespace tavlin {

class CTavlinGrid {
 public:
  int ShowY = 0;
  int ShowX = 0;
  COLORREF ColorY = 0xC0C0C0;
  COLORREF ColorX = 0xC0C0C0;
  int WidthY = 1;
  int WidthX = 1;
  int StyleY = 0;  // line style index
  int StyleX = 0;
  int Vertical = 1;
  int Horizontal = 1;

  void SetDefaults() { *this = CTavlinGrid(); }
  void CopyGrid(const CTavlinGrid* from) {
    if (from) *this = *from;
  }
  void CopyStyle(const CTavlinGrid* from);
  void SerializeTags(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);
  // The record of the older binary documents; false when it runs short.
  bool SerializeLegacy(CArchive& ar, double version);
};

}  // namespace tavlin
