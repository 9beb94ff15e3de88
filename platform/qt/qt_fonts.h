#pragma once
// Fonts of the device context on Qt: face names and GDI heights turned into QFonts.
#include <QFont>
#include <string>
#include <string_view>

#include "platform/device_context.h"

class QPaintDevice;

namespace tavlin {

// The installed family that stands in for a face name: the Windows core fonts map onto
// the metric-compatible Liberation fonts and "Symbol" onto the URW symbol font, so text
// keeps its widths and line breaks; other names go to fontconfig as they are.
std::string FontFamilyFor(std::string_view faceName);

// A QFont sized in pixels of device: a negative height is the character height (the em
// size), a positive one the cell height (ascent + descent), zero the default size.
QFont ToQFont(const Font& font, const QPaintDevice* device);

}  // namespace tavlin
