/*
 * Turns a device-context font description into a QFont measured in pixels. The face name goes
 * through a small alias table, then style, size and width are applied in that order, because the
 * later steps measure the font built so far.
 */
#include "platform/qt/qt_fonts.h"

#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cmath>

namespace tavlin {

namespace {

struct FaceAlias {
  std::string_view face;
  std::string_view family;
};

constexpr std::array kFaceAliases{
    FaceAlias{"Times New Roman", "Liberation Serif"},
    FaceAlias{"Arial", "Liberation Sans"},
    FaceAlias{"Courier New", "Liberation Mono"},
    FaceAlias{"Symbol", "Standard Symbols PS"},
};

constexpr int kDefaultPixelSize = 16;

// Folds only A to Z, so the result does not depend on the locale. The size check comes first
// because std::equal reads as many characters from b as a has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The weight passes through unscaled. FW_DONTCARE, which is 0, is caught first, since the clamp
// would turn it into 100, the thinnest weight.
QFont::Weight WeightOf(int gdiWeight) {
  if (gdiWeight == FW_DONTCARE) return QFont::Normal;
  return static_cast<QFont::Weight>(std::clamp(gdiWeight, 100, 900));
}

// Em size whose ascent + descent is cellHeight: the cell grows in proportion to the em.
int EmForCellHeight(QFont font, int cellHeight, const QPaintDevice* device) {
  font.setPixelSize(cellHeight);
  const QFontMetricsF metrics(font, device);
  const double cell = metrics.ascent() + metrics.descent();
  if (cell <= 0) return cellHeight;
  // With cellHeight 20 and a measured cell of 23, the em is 400 / 23, rounded to 17. The floor of
  // 1 keeps the size valid for setPixelSize.
  return std::max(1, static_cast<int>(std::lround(cellHeight * cellHeight / cell)));
}

}  // namespace

std::string FontFamilyFor(std::string_view faceName) {
  for (const FaceAlias& alias : kFaceAliases) {
    if (SameName(alias.face, faceName)) return std::string(alias.family);
  }
  return std::string(faceName);
}

QFont ToQFont(const Font& font, const QPaintDevice* device) {
  QFont result(QString::fromStdString(FontFamilyFor(font.faceName)));
  result.setWeight(WeightOf(font.weight));
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  result.setStrikeOut(font.strikeOut);
  // GDI places characters by their advance widths alone.
  result.setKerning(false);
  if (font.height < 0) {
    result.setPixelSize(-font.height);
  } else if (font.height > 0) {
    result.setPixelSize(EmForCellHeight(result, font.height, device));
  } else {
    result.setPixelSize(kDefaultPixelSize);
  }
  if (font.width > 0) {
    // Measured after the pixel size is set, since the stretch is a percentage of the natural width
    // at that size: width 6 against a natural 8 gives 75. A width of zero or less keeps the
    // natural proportions.
    const double natural = QFontMetricsF(result, device).averageCharWidth();
    if (natural > 0)
      result.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * font.width / natural)), 1, 4000));
  }
  return result;
}

}  // namespace tavlin
