#pragma once
// A background threshold of a trace: where the plotted value stands in the relation to
// Value, the background is set in Color.
#include <string>

#include "data/archive.h"
#include "platform/device_context.h"
#include "platform/prompts.h"

namespace tavlin {

class CTavlinThreshold {
 public:
  int Relat = 2;  // index into ">", ">=", "<", "<=", "~"
  double Value = 0.0;
  COLORREF Color = 0xE6E6E6;  // marker gray

  // "When %s %g; color: %s".
  std::string DescribeThreshold(Prompter& prompter) const;
  void CopyThreshold(const CTavlinThreshold* from);
  void CopyStyle(const CTavlinThreshold* from);

  void SerializeTags(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);
};

}  // namespace tavlin
