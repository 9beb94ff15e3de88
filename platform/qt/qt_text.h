#pragma once
// The engine's UTF-8 text as Qt text.
#include <QString>
#include <string_view>

namespace tavlin {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tavlin
