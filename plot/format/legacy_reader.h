#pragma once
// Reads the fixed records of the older binary documents field by field. The first short
// read makes the reader fail; later reads then take nothing, so a record reader checks
// once at its end.
#include <cstddef>
#include <string>

#include "data/archive.h"
#include "platform/device_context.h"

namespace tavlin {

class LegacyReader {
 public:
  explicit LegacyReader(CArchive& ar) : ar_(ar) {}

  LegacyReader& Int(int& value);
  LegacyReader& Double(double& value);
  LegacyReader& IntAsDouble(double& value);
  LegacyReader& Color(COLORREF& value);
  LegacyReader& Text(std::string& value);
  // left, top, right, bottom.
  LegacyReader& RectValue(Rect& value);
  LegacyReader& Skip(size_t bytes);
  // An archived list of strings, read and dropped.
  LegacyReader& SkipStringList();

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

 private:
  CArchive& ar_;
  bool ok_ = true;
};

}  // namespace tavlin
