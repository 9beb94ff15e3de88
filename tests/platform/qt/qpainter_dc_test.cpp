// Pixel checks of the QPainter device context against the GDI drawing rules. Expected
// text positions come from the Liberation Sans metrics read with fontTools (units per em
// 2048: ascent 1854, descent 434, cap height 1409; "H" inked from x 168 to 1312, advance 1479).
#include "platform/qt/qpainter_dc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/qt/gdi_line.h"
#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kRed = MakeRGB(255, 0, 0);
constexpr COLORREF kGreen = MakeRGB(0, 255, 0);
constexpr COLORREF kBlue = MakeRGB(0, 0, 255);

using Steps = std::function<void(QPainterDC&)>;

// Runs the steps on a white image. The context lives in an inner scope so that painting has ended
// before the image is returned and its pixels are read.
QImage Draw(int width, int height, const Steps& steps) {
  test::EnsureQtApplication();
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainterDC dc(image);
    steps(dc);
  }
  return image;
}

// Converts Qt's pixel order to a COLORREF and drops alpha, so results compare directly with the
// colour constants above.
COLORREF PixelAt(const QImage& image, int x, int y) {
  const QRgb rgb = image.pixel(x, y);
  return MakeRGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// The image as text, a character per pixel and a line per row; '?' marks a colour that
// is not in the key.
std::string Picture(const QImage& image, const std::map<COLORREF, char>& key) {
  std::string text;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const auto found = key.find(PixelAt(image, x, y));
      text += found == key.end() ? '?' : found->second;
    }
    text += '\n';
  }
  return text;
}

// Builds text in the layout that Picture returns, with a newline after the last row as well. A row
// of the wrong length, or a missing row, makes the comparison fail.
std::string Lines(std::initializer_list<std::string_view> rows) {
  std::string text;
  for (std::string_view row : rows) (text += row) += '\n';
  return text;
}

// Blue has no character here, so a blue pixel prints as '?', like any blended colour. Tests that
// draw in blue check single pixels instead.
const std::map<COLORREF, char> kKey{{kWhite, '.'}, {kBlack, '#'}, {kGrey, 'o'}, {kRed, 'r'}, {kGreen, '-'}};

struct PictureCase {
  const char* name;
  int width, height;
  Steps steps;
  std::string expected;
};

// Width and height of a case must match its expected rows, because the whole picture is compared
// as one string.
void ExpectPictures(const std::vector<PictureCase>& cases) {
  for (const PictureCase& c : cases) {
    EXPECT_EQ(Picture(Draw(c.width, c.height, c.steps), kKey), c.expected) << c.name;
  }
}

// Bounds of the pixels darker than mid-grey, as edges: right and bottom one past the ink.
Rect InkBounds(const QImage& image) {
  // Starts inside out, so that the first dark pixel sets all four edges. An image without ink
  // returns {width, height, 0, 0}, which the path test compares against.
  Rect ink{image.width(), image.height(), 0, 0};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The threshold leaves out kGrey, whose grey value is exactly 128, but counts kRed, whose
      // value is 87. A black outline around a grey fill is therefore measured by the outline.
      if (qGray(image.pixel(x, y)) >= 128) continue;
      ink = Rect{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  }
  return ink;
}

// The low byte is red: 0x123456 must come out as red 0x56, green 0x34 and blue 0x12. The three
// pure colours alone would not show bytes being mixed up within a channel.
TEST(QPainterDC, ColorrefsAreBlueGreenRed) {
  for (COLORREF color : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x123456u}) {
    const QImage image = Draw(2, 2, [&](QPainterDC& dc) { dc.FillRect({0, 0, 2, 2}, Brush::Solid(color)); });
    const QRgb rgb = image.pixel(0, 0);
    EXPECT_EQ(qRed(rgb), static_cast<int>(color & 0xFF)) << std::hex << color;
    EXPECT_EQ(qGreen(rgb), static_cast<int>((color >> 8) & 0xFF)) << std::hex << color;
    EXPECT_EQ(qBlue(rgb), static_cast<int>(color >> 16)) << std::hex << color;
  }
}

// The rectangle {2, 1, 8, 6} covers columns 2 to 7 and rows 1 to 5. With the null pen one more
// column and row go at the right and bottom, leaving columns 2 to 6 and rows 1 to 4, while
// FillRect keeps the full area.
TEST(QPainterDC, RectanglesLeaveOutTheirRightAndBottomEdge) {
  const Rect rect{2, 1, 8, 6};
  ExpectPictures({
      {"rectangle", 10, 7,
       [&](QPainterDC& dc) {
         dc.SelectBrush(Brush::Solid(kGrey));
         dc.Rectangle(rect);
       },
       Lines({"..........", "..######..", "..#oooo#..", "..#oooo#..", "..#oooo#..", "..######..", ".........."})},
      {"rectangle given by its other corners", 10, 7,
       [&](QPainterDC& dc) {
         dc.SelectBrush(Brush::Solid(kGrey));
         // The corners are given bottom right first and must yield the same picture as the ordered
         // rectangle.
         dc.Rectangle({8, 6, 2, 1});
       },
       Lines({"..........", "..######..", "..#oooo#..", "..#oooo#..", "..#oooo#..", "..######..", ".........."})},
      {"rectangle with the null pen: one pixel less", 10, 7,
       [&](QPainterDC& dc) {
         dc.SelectStockPen(NULL_PEN);
         dc.SelectBrush(Brush::Solid(kGrey));
         dc.Rectangle(rect);
       },
       Lines({"..........", "..ooooo...", "..ooooo...", "..ooooo...", "..ooooo...", "..........", ".........."})},
      {"rectangle with the null brush", 10, 7,
       [&](QPainterDC& dc) {
         dc.FillRect({0, 0, 10, 7}, Brush::Solid(kGrey));
         dc.SelectStockBrush(NULL_BRUSH);
         dc.Rectangle(rect);
       },
       Lines({"oooooooooo", "oo######oo", "oo#oooo#oo", "oo#oooo#oo", "oo#oooo#oo", "oo######oo", "oooooooooo"})},
      {"fill rectangle", 10, 7, [&](QPainterDC& dc) { dc.FillRect(rect, Brush::Solid(kGrey)); },
       Lines({"..........", "..oooooo..", "..oooooo..", "..oooooo..", "..oooooo..", "..oooooo..", ".........."})},
      {"invert rectangle", 10, 7,
       [&](QPainterDC& dc) {
         // Half of the area is black beforehand, so the inversion is seen in both directions:
         // black turns white and white turns black.
         dc.FillRect({0, 0, 5, 7}, Brush::Solid(kBlack));
         dc.InvertRect(rect);
       },
       Lines({"#####.....", "##...###..", "##...###..", "##...###..", "##...###..", "##...###..", "#####....."})},
      {"polygon: outlined through every vertex", 10, 8,
       [&](QPainterDC& dc) {
         dc.SelectBrush(Brush::Solid(kGrey));
         // Unlike a rectangle's right and bottom edges, the vertices at x = 8 and y = 6 are on the
         // outline. Without a pen the fill stops one short of them, at x = 7 and y = 5.
         const std::vector<Point> corners{{1, 1}, {8, 1}, {8, 6}, {1, 6}};
         dc.Polygon(corners);
       },
       Lines({"..........", ".########.", ".#oooooo#.", ".#oooooo#.", ".#oooooo#.", ".#oooooo#.", ".########.",
              ".........."})},
      {"polygon with the null pen: fill leaves out right and bottom", 10, 8,
       [&](QPainterDC& dc) {
         dc.SelectStockPen(NULL_PEN);
         dc.SelectBrush(Brush::Solid(kGrey));
         const std::vector<Point> corners{{1, 1}, {8, 1}, {8, 6}, {1, 6}};
         dc.Polygon(corners);
       },
       Lines({"..........", ".ooooooo..", ".ooooooo..", ".ooooooo..", ".ooooooo..", ".ooooooo..", "..........",
              ".........."})},
  });
}

TEST(QPainterDC, LinesLeaveOutTheirEndPixel) {
  auto line = [](Point from, Point to) {
    // The returned steps run after this lambda has ended, so the two points must be captured by
    // value.
    return [=](QPainterDC& dc) {
      dc.MoveTo(from);
      dc.LineTo(to);
    };
  };
  ExpectPictures({
      {"rightwards", 8, 3, line({1, 1}, {6, 1}), Lines({"........", ".#####..", "........"})},
      {"leftwards", 8, 3, line({6, 1}, {1, 1}), Lines({"........", "..#####.", "........"})},
      {"downwards", 3, 6, line({1, 0}, {1, 4}), Lines({".#.", ".#.", ".#.", ".#.", "...", "..."})},
      {"diagonal", 5, 5, line({0, 0}, {4, 4}), Lines({"#....", ".#...", "..#..", "...#.", "....."})},
      {"polyline: corners drawn once, the last point left out", 7, 5,
       [](QPainterDC& dc) {
         // The first segment leaves out (5,1) and the second starts there, so the corner is lit
         // exactly once. Only the final point (5,4) stays white.
         const std::vector<Point> points{{1, 1}, {5, 1}, {5, 4}};
         dc.Polyline(points);
       },
       Lines({".......", ".#####.", ".....#.", ".....#.", "......."})},
      {"line-to moves the current position", 8, 3,
       [](QPainterDC& dc) {
         // The first line lights x = 1 and 2 and leaves the position at x = 3, the pixel it
         // omitted. The red line therefore starts at 3 and lights 3 to 5, with no gap and no
         // overlap.
         dc.MoveTo({1, 1});
         dc.LineTo({3, 1});
         dc.SelectPen(Pen::Solid(kRed));
         dc.LineTo({6, 1});
       },
       Lines({"........", ".##rrr..", "........"})},
  });
}

// Level and upright lines (ticks and frames) are lit as runs: the same pixels as the
// walk of any other line, the end left out, inside the clip box only.
TEST(QPainterDC, LevelAndUprightLinesLightTheWalksPixelsInsideTheClip) {
  // The clip holds columns 3 to 16 and rows 2 to 12. The positions across the line include the
  // first and last row inside, 2 and 12, and their neighbours outside, 1 and 13. Ends run from -2
  // to 19, so lines start or stop beyond the image, run both ways, and have length zero where both
  // ends are -2 or 10.
  const Rect clip{3, 2, 17, 13};
  std::vector<std::pair<Point, Point>> lines;
  for (int a = -2; a < 22; a += 3) {
    for (int b = -2; b < 22; b += 4) {
      for (int across : {1, 2, 7, 12, 13, 19}) {
        lines.push_back({{a, across}, {b, across}});
        lines.push_back({{across, a}, {across, b}});
      }
    }
  }
  for (const auto& [from, to] : lines) {
    const QImage drawn = Draw(20, 20, [&](QPainterDC& dc) {
      dc.IntersectClipRect(clip);
      dc.MoveTo(from);
      dc.LineTo(to);
    });
    QImage walked(20, 20, QImage::Format_RGB32);
    walked.fill(Qt::white);
    WalkGdiLine(from, to, clip, [&](int x, int y, std::int64_t) {
      // The test against the clip keeps the reference picture right, and setPixel within the
      // image, whatever steps the walker visits across the line's direction.
      if (clip.Contains({x, y})) walked.setPixel(x, y, qRgb(0, 0, 0));
    });
    EXPECT_EQ(Picture(drawn, kKey), Picture(walked, kKey))
        << "from " << from.x << "," << from.y << " to " << to.x << "," << to.y;
  }
}

TEST(QPainterDC, NullPenDrawsNoLine) {
  const QImage image = Draw(8, 3, [](QPainterDC& dc) {
    dc.SelectStockPen(NULL_PEN);
    dc.MoveTo({0, 1});
    dc.LineTo({8, 1});
  });
  EXPECT_EQ(Picture(image, kKey), Lines({"........", "........", "........"}));
}

// The row a one-pixel line from x = 0 to 60 leaves: '#' where the pattern is on, gap
// where it is off, up to 60 pixels of a 64 pixel row.
std::string DashedRow(std::vector<int> pattern, char gap) {
  // Even parts are drawn and odd ones are gaps, which holds across repeats because every pattern
  // used has an even number of parts.
  std::string row;
  for (size_t part = 0; row.size() < 60; part = (part + 1) % pattern.size()) {
    row.append(static_cast<size_t>(pattern[part]), part % 2 == 0 ? '#' : gap);
  }
  // The last part may overshoot: 18 on and 6 off gives 18, 24, 42, 48 and then 66, cut back to 60.
  // The four dots added after it are the pixels beyond the line's end.
  row.resize(60);
  return row + "....";
}

TEST(QPainterDC, DashStylesOfOnePixelPensAndTheirGapsByBackgroundMode) {
  struct Case {
    std::uint32_t style;
    std::vector<int> pattern;
  };
  // The solid pattern fills the row with its first part, so its gap of zero is never reached.
  const std::vector<Case> cases{{PS_SOLID, {60, 0}},
                                {PS_DASH, {18, 6}},
                                {PS_DOT, {3, 3}},
                                {PS_DASHDOT, {9, 6, 3, 6}},
                                {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}}};
  for (const Case& c : cases) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
      const QImage image = Draw(64, 3, [&](QPainterDC& dc) {
        dc.SelectPen(Pen{c.style, 1, kBlack});
        dc.SetBkColor(kGreen);
        dc.SetBkMode(mode);
        dc.MoveTo({0, 1});
        dc.LineTo({60, 1});
      });
      // A row of the picture takes 64 characters and a newline, so the middle row, where the line
      // lies, starts at 65.
      const std::string row = Picture(image, kKey).substr(65, 64);
      EXPECT_EQ(row, DashedRow(c.pattern, mode == OPAQUE ? '-' : '.')) << "style " << c.style << " mode " << mode;
    }
  }
}

TEST(QPainterDC, WidePensCoverTheirWidthAndOnlyGeometricOnesAreDashed) {
  struct Case {
    const char* name;
    Pen pen;
    Rect ink;
  };
  // A square cap reaches half the width beyond each end; a round one about as far.
  const std::vector<Case> cases{
      {"geometric square cap", Pen{PS_GEOMETRIC | PS_ENDCAP_SQUARE, 5, kBlack}, {8, 10, 33, 15}},
      {"wide dashed cosmetic pen draws solid", Pen{PS_DASH, 3, kBlack}, {9, 11, 32, 14}},
  };
  for (const Case& c : cases) {
    const QImage image = Draw(40, 24, [&](QPainterDC& dc) {
      dc.SelectPen(c.pen);
      dc.MoveTo({10, 12});
      dc.LineTo({30, 12});
    });
    EXPECT_EQ(InkBounds(image), c.ink) << c.name;
    // An unbroken middle row shows that the dashed style is ignored for the wide cosmetic pen; the
    // bounds alone would not reveal gaps.
    for (int x = 10; x < 30; ++x) EXPECT_EQ(PixelAt(image, x, 12), kBlack) << c.name << " x " << x;
  }
}

// A dense trace stroked as a path with a wide pen lights the pixels that Qt's own stroker
// lights for it (round ends and joins, in the half-pixel shift of wide lines), with
// clipping, several subpaths and a repeated point, but for a few along the edges (Qt's
// rounding of its outline; flat ends alone would miss several per cent).
TEST(QPainterDC, WidePathsLightWhatQtsStrokerLights) {
  std::vector<Point> points;
  uint32_t noise = 7;
  for (int x = 5; x < 195; ++x) {
    for (int k = 0; k < 4; ++k) {
      // A fixed seed and wrapping unsigned arithmetic give the same points on every run. Taking
      // the top byte modulo 60 puts y between 10 and 69, four points to a column, so the strokes
      // overlap heavily.
      noise = noise * 1664525u + 1013904223u;
      points.push_back({x, 10 + static_cast<int>((noise >> 24) % 60)});
    }
  }
  // Ends the path with a line of length zero, which a stroker must handle without a usable
  // direction.
  points.push_back(points.back());
  for (const int width : {2, 3, 6}) {
    const QImage ours = Draw(200, 80, [&](QPainterDC& dc) {
      dc.SelectPen(Pen::Solid(kBlack, width));
      // Cutting out a band in the middle leaves a clip of two parts rather than one rectangle.
      dc.ExcludeClipRect({50, 0, 60, 80});
      dc.BeginPath();
      dc.MoveTo(points[0]);
      for (size_t i = 1; i < points.size(); ++i) {
        // Halfway through, a second subpath starts at the very point that the next call draws to,
        // so it opens with a line of length zero. The reference path below breaks at the same
        // index.
        if (i == points.size() / 2) dc.MoveTo(points[i]);
        dc.LineTo(points[i]);
      }
      dc.EndPath();
      dc.StrokePath();
    });
    QImage qt(200, 80, QImage::Format_RGB32);
    qt.fill(Qt::white);
    {
      QPainter painter(&qt);
      painter.setClipRegion(QRegion(0, 0, 200, 80).subtracted(QRegion(50, 0, 10, 80)));
      // The reference is moved by 15/32 of a pixel, just short of a pixel centre. Without this
      // shift its edges would fall on other pixels than those of the context's wide lines.
      painter.setTransform(QTransform::fromTranslate(0.5 - 1.0 / 32, 0.5 - 1.0 / 32));
      painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath path(QPointF(points[0].x, points[0].y));
      for (size_t i = 1; i < points.size(); ++i) {
        if (i == points.size() / 2) path.moveTo(points[i].x, points[i].y);
        path.lineTo(points[i].x, points[i].y);
      }
      painter.drawPath(path);
    }
    int differing = 0, ink = 0;
    for (int y = 0; y < qt.height(); ++y) {
      for (int x = 0; x < qt.width(); ++x) {
        differing += ours.pixel(x, y) != qt.pixel(x, y);
        ink += PixelAt(qt, x, y) == kBlack;
      }
    }
    // Guards the comparison: a nearly blank reference would otherwise match a context that drew
    // nothing.
    EXPECT_GT(ink, 5000) << "width " << width;
    // The allowance is half a per cent of the inked pixels, which is 25 pixels for 5000.
    EXPECT_LE(differing, ink / 200) << "width " << width;
  }
}

// Lines handed over as a run light what the same lines one at a time light, in a path
// and outside one, with thin and wide pens, repeated points and breaks included.
TEST(QPainterDC, PolylineToDrawsWhatLineToEachDraws) {
  // The point (10,10) repeats within the first run. The pair at (61,5) is split: the first run
  // ends on one and the second run begins with the other, after a move to (20,60).
  const std::vector<Point> run{{10, 10}, {10, 10}, {60, 40}, {61, 5}, {61, 5}, {120, 70}, {5, 70}};
  for (const int width : {1, 3}) {
    for (const bool inPath : {false, true}) {
      const auto draw = [&](bool atOnce) {
        return Draw(130, 80, [&](QPainterDC& dc) {
          dc.SelectPen(Pen::Solid(kBlack, width));
          if (inPath) dc.BeginPath();
          dc.MoveTo({2, 3});
          if (atOnce) {
            dc.PolylineTo(std::span(run).first(4));
            dc.MoveTo({20, 60});
            dc.PolylineTo(std::span(run).subspan(4));
          } else {
            for (const Point& p : std::span(run).first(4)) dc.LineTo(p);
            dc.MoveTo({20, 60});
            for (const Point& p : std::span(run).subspan(4)) dc.LineTo(p);
          }
          if (inPath) {
            dc.EndPath();
            dc.StrokePath();
          }
        });
      };
      const QImage oneByOne = draw(false);
      EXPECT_EQ(draw(true), oneByOne) << "width " << width << (inPath ? ", in a path" : "");
      // The steep segment from (60,40) to (61,5) passes x = 60.57 at this row. Finding ink there
      // shows that the two equal pictures are not both empty.
      EXPECT_EQ(PixelAt(oneByOne, 61, 20), kBlack) << "width " << width;
    }
  }
}

TEST(QPainterDC, WideFramesAreCentredOnTheOutlineUnlessInsideTheFrame) {
  struct Case {
    std::uint32_t style;
    Rect ink;
  };
  // The outline runs through columns 2 to 11. A pen of width 3 centred on it reaches one pixel
  // outside, columns 1 to 12, while the inside-frame style holds all ink within the given
  // rectangle.
  for (const Case& c : {Case{PS_SOLID, {1, 1, 13, 13}}, Case{PS_INSIDEFRAME, {2, 2, 12, 12}}}) {
    for (bool ellipse : {false, true}) {
      const QImage image = Draw(14, 14, [&](QPainterDC& dc) {
        dc.SelectPen(Pen{c.style, 3, kBlack});
        dc.SelectStockBrush(NULL_BRUSH);
        if (ellipse) {
          dc.Ellipse({2, 2, 12, 12});
        } else {
          dc.Rectangle({2, 2, 12, 12});
        }
      });
      EXPECT_EQ(InkBounds(image), c.ink) << "style " << c.style << (ellipse ? " ellipse" : " rectangle");
    }
  }
}

TEST(QPainterDC, GeometricDashesScaleWithTheWidth) {
  // PS_DASH of a geometric pen is 3 widths on, 1 off; flat caps keep the lengths.
  const QImage image = Draw(64, 9, [](QPainterDC& dc) {
    // Width 4 gives 12 pixels on and 4 off, so the 48 pixels hold three whole periods. Caps that
    // extend the dashes would eat into the gaps, and an opaque background would colour them.
    dc.SelectPen(Pen{PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 4, kBlack});
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo({0, 4});
    dc.LineTo({48, 4});
  });
  std::string row;
  for (int x = 0; x < 48; ++x) row += PixelAt(image, x, 4) == kBlack ? '#' : '.';
  EXPECT_EQ(row, "############....############....############....");
}

TEST(QPainterDC, HatchesRepeatEveryEightPixelsFromTheDeviceOrigin) {
  struct Case {
    int hatch;
    std::function<bool(int, int)> onLine;
  };
  const std::vector<Case> cases{
      {HS_HORIZONTAL, [](int, int y) { return y % 8 == 3; }},
      {HS_VERTICAL, [](int x, int) { return x % 8 == 4; }},
      {HS_FDIAGONAL, [](int x, int y) { return x % 8 == y % 8; }},
      {HS_BDIAGONAL, [](int x, int y) { return (x + y) % 8 == 7; }},
      {HS_CROSS, [](int x, int y) { return y % 8 == 3 || x % 8 == 4; }},
      {HS_DIAGCROSS, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
  };
  // The corner (3,5) is not a multiple of 8. A hatch that started from the rectangle instead of
  // the device origin would be shifted and fail.
  const Rect area{3, 5, 27, 29};
  for (const Case& c : cases) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
      const QImage image = Draw(32, 32, [&](QPainterDC& dc) {
        dc.SetBkColor(kGreen);
        dc.SetBkMode(mode);
        dc.FillRect(area, Brush::Hatched(c.hatch, kRed));
      });
      int wrong = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          const COLORREF expected = !area.Contains({x, y}) ? kWhite
                                    : c.onLine(x, y)       ? kRed
                                    : mode == OPAQUE       ? kGreen
                                                           : kWhite;
          // Wrong pixels are counted and reported once with the whole picture, rather than as up
          // to 1024 separate failures.
          wrong += PixelAt(image, x, y) != expected;
        }
      }
      EXPECT_EQ(wrong, 0) << "hatch " << c.hatch << " mode " << mode << "\n" << Picture(image, kKey);
    }
  }
}

TEST(QPainterDC, RasterOperationsCombinePenAndPixel) {
  struct Case {
    int rop2;
    COLORREF overWhite, overBlue;
  };
  // A red pen over white and over blue, combined bit by bit.
  const std::vector<Case> cases{
      {R2_COPYPEN, kRed, kRed},
      {R2_NOT, kBlack, MakeRGB(255, 255, 0)},
      {R2_XORPEN, MakeRGB(0, 255, 255), MakeRGB(255, 0, 255)},
      {R2_MERGEPEN, kWhite, MakeRGB(255, 0, 255)},
      {R2_MASKPEN, kRed, kBlack},
      {R2_BLACK, kBlack, kBlack},
      {R2_NOP, kWhite, kBlue},
  };
  for (const Case& c : cases) {
    const QImage image = Draw(24, 3, [&](QPainterDC& dc) {
      // The blue half is laid down before the operation is set. The line then crosses both
      // colours, and x = 5 and x = 15 sample one each.
      dc.FillRect({12, 0, 24, 3}, Brush::Solid(kBlue));
      dc.SelectPen(Pen::Solid(kRed));
      dc.SetROP2(c.rop2);
      dc.MoveTo({0, 1});
      dc.LineTo({20, 1});
    });
    EXPECT_EQ(PixelAt(image, 5, 1), c.overWhite) << "rop " << c.rop2;
    EXPECT_EQ(PixelAt(image, 15, 1), c.overBlue) << "rop " << c.rop2;
    EXPECT_EQ(PixelAt(image, 20, 1), kBlue) << "rop " << c.rop2;  // the end pixel
    EXPECT_EQ(PixelAt(image, 5, 0), kWhite) << "rop " << c.rop2;
  }
}

TEST(QPainterDC, InvertingLinesTouchEachPixelOnce) {
  // A pixel that a polyline reached twice (a corner) or a dotted line over an opaque
  // background reached twice (dot and gap) would come back white.
  const QImage image = Draw(12, 7, [](QPainterDC& dc) {
    dc.SetROP2(R2_NOT);
    // The outline stops just before (1,2), which stays white. In row 3 the dotted line inverts
    // columns 2 to 8 in dots and gaps alike, so the row comes out solid between the two sides. The
    // red of the pen plays no part in R2_NOT.
    const std::vector<Point> points{{1, 1}, {9, 1}, {9, 5}, {1, 5}, {1, 2}};
    dc.Polyline(points);
    dc.SelectPen(Pen{PS_DOT, 1, kRed});
    dc.MoveTo({2, 3});
    dc.LineTo({9, 3});
  });
  EXPECT_EQ(Picture(image, kKey), Lines({"............", ".#########..", ".........#..", ".#########..", ".#.......#..",
                                         ".#########..", "............"}));
}

TEST(QPainterDC, DevicesThatCannotCombineColoursInvertAsOnWhitePaper) {
  test::EnsureQtApplication();
  // A picture records drawing commands and has no pixels to combine with. Inverting must therefore
  // paint black, the inverse of white paper, even with a red pen. The record is replayed onto a
  // white image to make the result readable.
  QPicture picture;  // recorded like a PDF page: no raster operations
  {
    QPainterDC dc(picture);
    dc.ExcludeClipRect({0, 0, 1, 1});  // a picture has no edges: this leaves the rest
    dc.InvertRect({2, 1, 6, 3});
    dc.SelectPen(Pen::Solid(kRed));
    dc.SetROP2(R2_NOT);
    dc.MoveTo({0, 4});
    dc.LineTo({8, 4});
  }
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawPicture(0, 0, picture);
  }
  EXPECT_EQ(Picture(image, kKey), Lines({"........", "..####..", "..####..", "........", "########", "........"}));
}

TEST(QPainterDC, ClipsAreExcludedIntersectedResetAndRestored) {
  Rect intersected, restored, reset;
  const QImage image = Draw(10, 10, [&](QPainterDC& dc) {
    // Punches a hole into the clip before saving. GetClipBox reports just the bounds, so the hole
    // does not show in the boxes below and must be checked by painting.
    dc.ExcludeClipRect({2, 2, 5, 5});
    dc.SaveDC();
    dc.IntersectClipRect({0, 0, 7, 7});
    intersected = dc.GetClipBox();
    dc.FillRect({0, 0, 10, 10}, Brush::Solid(kGrey));
    // Undoes the most recent save: the intersection goes, so the black rows 8 and 9 can be
    // painted, but the earlier hole stays.
    dc.RestoreDC(-1);
    restored = dc.GetClipBox();
    dc.FillRect({0, 8, 10, 10}, Brush::Solid(kBlack));
    dc.FillRect({3, 3, 4, 4}, Brush::Solid(kBlack));  // still excluded
    dc.ResetClip();
    reset = dc.GetClipBox();
    // The reset also drops the hole, so the pixel that refused black a moment ago now takes red.
    dc.FillRect({3, 3, 4, 4}, Brush::Solid(kRed));
  });
  EXPECT_EQ(intersected, (Rect{0, 0, 7, 7}));
  EXPECT_EQ(restored, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(reset, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(Picture(image, kKey), Lines({"ooooooo...", "ooooooo...", "oo...oo...", "oo.r.oo...", "oo...oo...",
                                         "ooooooo...", "ooooooo...", "..........", "##########", "##########"}));
}

TEST(QPainterDC, EllipsesFitTheRectangleWithoutItsRightAndBottomEdge) {
  const QImage image = Draw(12, 10, [](QPainterDC& dc) {
    dc.SelectBrush(Brush::Solid(kGrey));
    dc.Ellipse({1, 1, 11, 9});
  });
  // The bounds measure the black outline. The grey fill lies exactly on the ink threshold and does
  // not count.
  EXPECT_EQ(InkBounds(image), (Rect{1, 1, 11, 9}));
  EXPECT_EQ(PixelAt(image, 6, 5), kGrey);
  EXPECT_EQ(PixelAt(image, 1, 1), kWhite);  // a corner of the box, outside the ellipse
}

TEST(QPainterDC, PathsAreStrokedWithTheCurrentPenOnlyWhenAsked) {
  auto draw = [](bool stroke) {
    return Draw(30, 30, [=](QPainterDC& dc) {
      dc.BeginPath();
      dc.MoveTo({5, 5});
      dc.LineTo({20, 5});
      dc.LineTo({20, 20});
      dc.EndPath();
      // The pen is selected after the path has ended, so red strokes show that the pen at the time
      // of stroking counts, not the one at the time of recording.
      dc.SelectPen(Pen{PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, kRed});
      if (stroke) dc.StrokePath();
    });
  };
  // Without StrokePath nothing is inked, and the bounds come back in their inside-out starting
  // form.
  EXPECT_EQ(InkBounds(draw(false)), (Rect{30, 30, 0, 0}));
  const QImage stroked = draw(true);
  EXPECT_EQ(PixelAt(stroked, 12, 5), kRed);
  // This pixel lies two to the right of and two above the corner at (20,5). A bevelled or round
  // join of width 5 would not reach it.
  EXPECT_EQ(PixelAt(stroked, 22, 3), kRed);  // the mitred outer corner joins the two lines
  // The stroke covers rows 3 to 7 around y = 5, so row 8 is the first one below it.
  EXPECT_EQ(PixelAt(stroked, 12, 8), kWhite);
}

// --- text -----------------------------------------------------------------------------

constexpr double kEm = 40;  // pixel size of the fonts below
// At 40 pixels per em these come to about 36.2 for the ascent, 8.5 for the descent, 27.5 for the
// cap height, 3.3 and 25.6 for the ink edges and 28.9 for the advance.
constexpr double kAscent = 1854 * kEm / 2048;
constexpr double kDescent = 434 * kEm / 2048;
constexpr double kCapHeight = 1409 * kEm / 2048;
constexpr double kInkLeft = 168 * kEm / 2048;  // of "H" from its origin
constexpr double kInkRight = 1312 * kEm / 2048;
constexpr double kAdvance = 1479 * kEm / 2048;

// The negative default asks for a character height, so the em is 40 pixels and the metrics above
// apply unchanged. A positive height would mean the whole cell.
Font Arial(int height = -static_cast<int>(kEm), int escapement = 0) {
  return Font{.height = height, .escapement = escapement, .faceName = "Arial"};
}

// The reference point sits in the middle of the image, which leaves room for the letter on each
// side whatever the alignment or turn.
QImage DrawText(unsigned align, int escapement = 0) {
  return Draw(200, 200, [=](QPainterDC& dc) {
    dc.SelectFont(Arial(-static_cast<int>(kEm), escapement));
    dc.SetTextAlign(align);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut({100, 100}, "H");
  });
}

// Ink edges are whole pixels while the metrics are fractions, and the threshold may drop a faint
// edge pixel. The tolerance of 1.5 absorbs both and is still far below the shifts between
// alignments.
void ExpectInkNear(const Rect& ink, double left, double top, double right, double bottom, const std::string& name) {
  EXPECT_NEAR(ink.left, left, 1.5) << name;
  EXPECT_NEAR(ink.top, top, 1.5) << name;
  EXPECT_NEAR(ink.right, right, 1.5) << name;
  EXPECT_NEAR(ink.bottom, bottom, 1.5) << name;
}

TEST(QPainterDC, TextIsPlacedByTheAlignedSideOfItsCell) {
  struct Case {
    const char* name;
    unsigned align;
    // For right top, dx is -28.9, so the ink starts near 100 - 28.9 + 3.3 = 74.4 and its top lies
    // near 100 + 36.2 - 27.5 = 108.7. Bottom alignment puts the baseline one descent above the
    // point, at 91.5.
    double dx, baseline;  // origin of the "H" relative to the reference point
  };
  const std::vector<Case> cases{
      {"left top", TA_LEFT | TA_TOP, 0, kAscent},           {"centre top", TA_CENTER | TA_TOP, -kAdvance / 2, kAscent},
      {"right top", TA_RIGHT | TA_TOP, -kAdvance, kAscent}, {"left baseline", TA_LEFT | TA_BASELINE, 0, 0},
      {"left bottom", TA_LEFT | TA_BOTTOM, 0, -kDescent},
  };
  for (const Case& c : cases) {
    const Rect ink = InkBounds(DrawText(c.align));
    ExpectInkNear(ink, 100 + c.dx + kInkLeft, 100 + c.baseline - kCapHeight, 100 + c.dx + kInkRight, 100 + c.baseline,
                  c.name);
  }
}

TEST(QPainterDC, TextAtTheCurrentPositionMovesItPastTheText) {
  Point after;
  Size extent;
  const QImage image = Draw(200, 200, [&](QPainterDC& dc) {
    dc.SelectFont(Arial());
    // With TA_UPDATECP the text starts at the current position, set by the MoveTo below.
    // Afterwards x has advanced by the text's extent and y is unchanged.
    dc.SetTextAlign(TA_UPDATECP | TA_LEFT | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo({100, 100});
    dc.TextOut({0, 0}, "H");  // the point is ignored
    after = dc.State().position;
    extent = dc.GetTextExtent("H");
  });
  EXPECT_EQ(after, (Point{100 + extent.cx, 100}));
  ExpectInkNear(InkBounds(image), 100 + kInkLeft, 100 + kAscent - kCapHeight, 100 + kInkRight, 100 + kAscent,
                "current position");
}

TEST(QPainterDC, EscapementNineHundredTurnsTextToRunUpwards) {
  // Turned a quarter counter-clockwise: the text runs up from the reference point and
  // the cell, top first, lies to its right.
  const Rect ink = InkBounds(DrawText(TA_LEFT | TA_TOP, 900));
  // Escapement counts tenths of a degree. After the turn a distance along the text is subtracted
  // from y, and a distance down the cell is added to x: the ink runs from x = 108.7 to 136.2 and
  // from y = 74.4 to 96.7.
  ExpectInkNear(ink, 100 + kAscent - kCapHeight, 100 - kInkRight, 100 + kAscent, 100 - kInkLeft, "escapement 900");
}

TEST(QPainterDC, OpaqueTextFillsItsCellWithTheBackgroundColour) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Size cell;
    const QImage image = Draw(80, 60, [&](QPainterDC& dc) {
      dc.SelectFont(Arial());
      dc.SetTextColor(kRed);
      dc.SetBkColor(kGreen);
      dc.SetBkMode(mode);
      dc.TextOut({10, 5}, "H");
      cell = dc.GetTextExtent("H");
    });
    const COLORREF background = mode == OPAQUE ? kGreen : kWhite;
    EXPECT_EQ(PixelAt(image, 10, 5), background) << mode;
    // The cell's last pixel must have the background colour, and the one just past its right edge
    // must not. Together they pin the filled width to the measured extent.
    EXPECT_EQ(PixelAt(image, 10 + cell.cx - 1, 5 + cell.cy - 1), background) << mode;
    EXPECT_EQ(PixelAt(image, 10 + cell.cx, 5), kWhite) << mode;
    // The letter starts at x = 10 and its ink about 3.3 further on, so x = 15 lies within the
    // stem. Row 25 is between the cap top, near 13.7, and the baseline, near 41.2.
    EXPECT_EQ(PixelAt(image, 10 + 5, 5 + 20), kRed) << mode;  // inside the left stem
  }
}

TEST(QPainterDC, FontHeightsAreCharacterHeightsWhenNegativeAndCellHeightsWhenPositive) {
  test::EnsureQtApplication();
  QImage image(10, 10, QImage::Format_RGB32);
  QPainterDC dc(image);
  dc.SelectFont(Arial(-static_cast<int>(kEm)));
  const Size character = dc.GetTextExtent("H");
  EXPECT_NEAR(character.cx, kAdvance, 1);
  EXPECT_NEAR(character.cy, kAscent + kDescent, 1.5);
  dc.SelectFont(Arial(45));
  // A height of 45 has to cover ascent and descent together, so the em comes out at about 40.3
  // pixels rather than 45.
  EXPECT_NEAR(dc.GetTextExtent("H").cy, 45, 1);
  // Text is UTF-8: one character, not the two that its bytes would be in Latin-1.
  dc.SelectFont(Arial());
  // The two bytes encode the single character U+00B5, whose advance is 1180 units, or about 23
  // pixels.
  EXPECT_NEAR(dc.GetTextExtent("\xC2\xB5").cx, 1180 * kEm / 2048, 1);
}

TEST(QPainterDC, FontWidthScalesTheAverageCharacterWidth) {
  // Liberation Sans's average character width is 1187/2048 em (OS/2 table): 23.2 pixels
  // at 40; asking for 46 doubles the text.
  test::EnsureQtApplication();
  QImage image(10, 10, QImage::Format_RGB32);
  QPainterDC dc(image);
  dc.SelectFont(Arial());
  // Ten letters are measured rather than one, so that rounding to whole pixels hardly affects the
  // ratio.
  const double natural = dc.GetTextExtent("HHHHHHHHHH").cx;
  dc.SelectFont(Font{.height = -40, .width = 46, .faceName = "Arial"});
  // The expected ratio is 46 / 23.18, about 1.98.
  EXPECT_NEAR(dc.GetTextExtent("HHHHHHHHHH").cx / natural, 46 / (1187 * kEm / 2048), 0.03);
}

TEST(QPainterDC, FontsAreKeptBySaveAndRestore) {
  test::EnsureQtApplication();
  QImage image(10, 10, QImage::Format_RGB32);
  QPainterDC dc(image);
  dc.SelectFont(Arial(-20));
  const int level = dc.SaveDC();
  // Widths measured in one font are not those of the next (nor after a restore).
  EXPECT_NEAR(dc.GetTextExtent("H").cx, 1479 * 20.0 / 2048, 1);
  dc.SelectFont(Arial(-40));
  EXPECT_NEAR(dc.GetTextExtent("H").cx, 1479 * 40.0 / 2048, 1);
  ASSERT_TRUE(dc.RestoreDC(level));
  EXPECT_NEAR(dc.GetTextExtent("H").cx, 1479 * 20.0 / 2048, 1);
}

// Widths are kept from one context to the next (a repaint measures the same labels): by
// the font they were measured in, never another's.
TEST(QPainterDC, WidthsKeptAcrossContextsAreThoseOfTheirFont) {
  test::EnsureQtApplication();
  QImage image(10, 10, QImage::Format_RGB32);
  // Each call makes a new context, so a width reused between calls has outlived the context that
  // measured it.
  const auto widthIn = [&](const Font& font) {
    QPainterDC dc(image);
    dc.SelectFont(font);
    return dc.GetTextExtent("HHHH").cx;
  };
  const int small = widthIn(Arial(-20));
  EXPECT_NEAR(widthIn(Arial(-40)), 2 * small, 2);
  // Liberation Mono, Courier New's metric twin: every advance 1229/2048 em.
  EXPECT_NEAR(widthIn(Font{.height = -20, .faceName = "Courier New"}), 4 * 1229 * 20.0 / 2048, 2);
  EXPECT_EQ(widthIn(Arial(-20)), small);
  EXPECT_NEAR(small, 4 * 1479 * 20.0 / 2048, 2);
}

// Level text on an image is drawn from its glyphs laid out once and kept: the pixels are
// those Qt draws the text with each time (on a pixmap, where the context draws it anew),
// the first time and from what was kept, in each of several fonts taken in turn.
TEST(QPainterDC, TextDrawnFromItsKeptLayoutIsQtsOwnText) {
  test::EnsureQtApplication();
  const std::vector<Font> fonts{Arial(-13), Font{.height = -11, .faceName = "Times New Roman"},
                                Font{.height = -20, .weight = 700, .faceName = "Courier New"}, Arial(-27)};
  const std::vector<std::string> texts{"-14", "04:00", "BX[nT]", "2008-Mar-15", "Magnetometer day mag_day"};
  const auto draw = [&](QPaintDevice& device) {
    QPainterDC dc(device);
    // A new pixmap has undefined contents, so both devices are painted white before the
    // comparison.
    dc.FillRect({0, 0, 400, 300}, Brush::Solid(kWhite));
    dc.SetBkMode(TRANSPARENT);
    // The second pass repeats the texts 200 pixels to the right after all the other fonts have
    // been used, so layouts kept from the first pass must be found again under the right font.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t f = 0; f < fonts.size(); ++f) {
        dc.SelectFont(fonts[f]);
        for (size_t t = 0; t < texts.size(); ++t) {
          dc.TextOut({static_cast<int>(5 + 200 * pass + 9 * t), static_cast<int>(10 + 70 * f + 13 * t)}, texts[t]);
        }
      }
    }
  };
  QImage image(400, 300, QImage::Format_RGB32);
  draw(image);
  QPixmap pixmap(400, 300);
  draw(pixmap);
  // Image equality also compares the format, and a pixmap may convert to another one, so it is
  // brought to the image's format first.
  EXPECT_EQ(image, pixmap.toImage().convertToFormat(QImage::Format_RGB32));
  // The first text starts at x = 5. Two blank images would be equal too, but their ink bounds
  // would start at 400.
  EXPECT_LT(InkBounds(image).left, 10);  // something was drawn
}

// --- devices --------------------------------------------------------------------------

TEST(QPainterDC, ImageCapsComeFromTheImage) {
  test::EnsureQtApplication();
  QImage image(200, 100, QImage::Format_RGB32);
  image.setDotsPerMeterX(4000);  // 101.6 dots per inch
  image.setDotsPerMeterY(2000);
  QPainterDC dc(image);
  EXPECT_FALSE(dc.IsPrinting());
  // Sizes follow from pixels and resolution: 200 pixels at 4000 per metre are 50 mm, and so are
  // 100 pixels at 2000 per metre. The resolutions 101.6 and 50.8 dots per inch are rounded to 102
  // and 51.
  const std::map<int, int> expected{
      {TECHNOLOGY, DT_RASDISPLAY}, {HORZRES, 200},   {VERTRES, 100},  {HORZSIZE, 50}, {VERTSIZE, 50},
      {LOGPIXELSX, 102},           {LOGPIXELSY, 51}, {BITSPIXEL, 32}, {PLANES, 1}};
  for (const auto& [index, value] : expected) EXPECT_EQ(dc.GetDeviceCaps(index), value) << "index " << index;
}

TEST(QPainterDC, DrawsOnAWidgetThroughItsPaintEvent) {
  test::EnsureQtApplication();
  // Qt lets a widget be painted only during its paint event, so the context is made there and the
  // capabilities are stored for checking afterwards.
  struct Canvas : QWidget {
    Size caps;
    void paintEvent(QPaintEvent*) override {
      QPainterDC dc(*this);
      caps = {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
      dc.FillRect({1, 1, 3, 2}, Brush::Solid(kRed));
    }
  } canvas;
  canvas.resize(5, 3);
  QImage image(5, 3, QImage::Format_RGB32);
  image.fill(Qt::white);
  // Empty render flags keep Qt from painting the widget's own background, so the white that the
  // image was filled with remains around the red.
  canvas.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(canvas.caps, (Size{5, 3}));
  EXPECT_EQ(Picture(image, kKey), Lines({".....", ".rr..", "....."}));
}

TEST(QPainterDC, BorrowedPainterKeepsItsClipAsTheWidestAndGetsItsStateBack) {
  test::EnsureQtApplication();
  QImage image(8, 3, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setClipRect(0, 0, 4, 3);
  painter.setPen(Qt::blue);
  {
    // The context borrows a painter that already has a clip and a pen. The inner scope ends it, so
    // that the checks below see the painter as handed back.
    QPainterDC dc(painter);
    dc.IntersectClipRect({2, 0, 8, 3});
    // Resetting returns to the clip that the painter came with, columns 0 to 3, and not to the
    // whole image of 8 columns.
    dc.ResetClip();
    EXPECT_EQ(dc.GetClipBox(), (Rect{0, 0, 4, 3}));
    dc.SetROP2(R2_NOT);
    dc.FillRect({0, 1, 8, 2}, Brush::Solid(kBlack));
  }
  EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
  EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
  EXPECT_EQ(painter.clipBoundingRect(), QRectF(0, 0, 4, 3));
  // Painting is ended before the image is read.
  painter.end();
  EXPECT_EQ(Picture(image, kKey), Lines({"........", "####....", "........"}));
}

TEST(QPainterDC, PdfPrinterIsAPrintingRasterPrinterOfItsPageAndResolution) {
  test::EnsureQtApplication();
  test::TempDir dir;
  const std::string path = (dir / "page.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Full page makes the device span the whole sheet. With margins taken off, the sizes expected
  // below would be too large.
  printer.setFullPage(true);
  printer.setResolution(300);
  {
    QPainterDC dc(printer);
    ASSERT_TRUE(dc.IsActive());
    EXPECT_TRUE(dc.IsPrinting());
    // A4 is 210 x 297 mm: 2480 x 3508 pixels at 300 dots per inch.
    const std::map<int, int> expected{
        {TECHNOLOGY, DT_RASPRINTER}, {HORZRES, 2480},   {VERTRES, 3508}, {HORZSIZE, 210}, {VERTSIZE, 297},
        {LOGPIXELSX, 300},           {LOGPIXELSY, 300}, {PLANES, 1}};
    // One unit of tolerance covers rounding: 210 mm at 300 dots per inch is 2480.3 pixels, and 297
    // mm is 3507.9.
    for (const auto& [index, value] : expected) EXPECT_NEAR(dc.GetDeviceCaps(index), value, 1) << "index " << index;
    dc.Rectangle({100, 100, 1000, 500});
    dc.TextOut({120, 120}, "Page");
  }
  // The file is read after the context has gone out of scope, once the document has been finished
  // and written out.
  EXPECT_EQ(test::ReadFileBytes(path).substr(0, 5), "%PDF-");
}

TEST(QPainterDC, PdfThatCannotBeWrittenLeavesAnInactiveContext) {
  test::EnsureQtApplication();
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QStringLiteral("/nonexistent-folder/page.pdf"));
  // Painting cannot begin because the output folder does not exist. The constructor reports this
  // through IsActive, so callers must ask before relying on any output.
  QPainterDC dc(printer);
  EXPECT_FALSE(dc.IsActive());
  dc.Rectangle({1, 1, 10, 10});  // does nothing, and does not crash
  dc.TextOut({1, 1}, "x");
}

}  // namespace
}  // namespace tavlin
