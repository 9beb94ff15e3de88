// Face names map onto installed families; the family names are those fc-list reports
// for Debian's fonts-liberation2 and fonts-urw-base35.
#include "platform/qt/qt_fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <string>

#include "platform/qt/qpainter_dc.h"
#include "tests/platform/qt/qt_test_app.h"

namespace tavlin {
namespace {

TEST(QtFonts, FaceNamesResolveToInstalledMetricCompatibleFamilies) {
  test::EnsureQtApplication();
  struct Case {
    const char* face;
    const char* family;
  };
  // The last: a name that no alias takes goes to fontconfig as it is (a family that the
  // setup installs, so that fontconfig finds it on every machine).
  for (const Case& c : {Case{"Times New Roman", "Liberation Serif"}, Case{"Arial", "Liberation Sans"},
                        Case{"Courier New", "Liberation Mono"}, Case{"Symbol", "Standard Symbols PS"},
                        Case{"ARIAL", "Liberation Sans"}, Case{"Nimbus Roman", "Nimbus Roman"}}) {
    const Font font{.height = -20, .faceName = c.face};
    EXPECT_EQ(FontFamilyFor(c.face), c.family);
    // Qt adds the foundry, " [URW ]", to a family that several foundries offer.
    const std::string resolved = QFontInfo(ToQFont(font, nullptr)).family().toStdString();
    EXPECT_EQ(resolved.substr(0, resolved.find(" [")), c.family) << c.face;
  }
}

TEST(QtFonts, StylesAndWeightsCarryOver) {
  test::EnsureQtApplication();
  const QFont bold = ToQFont(Font{.height = -12, .weight = FW_BOLD, .italic = true, .underline = true}, nullptr);
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_TRUE(bold.italic());
  EXPECT_TRUE(bold.underline());
  EXPECT_EQ(bold.pixelSize(), 12);
  EXPECT_EQ(ToQFont(Font{.height = 0, .weight = FW_DONTCARE}, nullptr).weight(), QFont::Normal);
}

TEST(QtFonts, SymbolFaceDrawsLatinLettersAsGreek) {
  // The symbol font puts alpha at "a": 631/1000 em wide, where Liberation Sans's "a" is
  // 1139/2048 em (fontTools).
  test::EnsureQtApplication();
  QImage image(10, 10, QImage::Format_RGB32);
  QPainterDC dc(image);
  dc.SelectFont(Font{.height = -100, .charSet = SYMBOL_CHARSET, .faceName = "Symbol"});
  EXPECT_NEAR(dc.GetTextExtent("a").cx, 63.1, 1);
  dc.SelectFont(Font{.height = -100, .faceName = "Arial"});
  EXPECT_NEAR(dc.GetTextExtent("a").cx, 55.6, 1);
}

}  // namespace
}  // namespace tavlin
