/*
 * Draws one fixed 1920 x 1080 page on a device context, as a title, six captioned sections and a
 * border. The sections share the context and whatever is selected into it, so each inherits the
 * pen, brush, text colour, background mode and raster operation that the one before left, unless
 * it sets its own. Caption selects the text state it needs and leaves it selected, which is why a
 * section calls it first and sets its own colours and modes afterwards. Coordinates are absolute,
 * so moving one sample means checking its neighbours.
 */
#include "tests/platform/metafile/test_page.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tavlin::test {

namespace {

constexpr COLORREF kRed = MakeRGB(220, 30, 30), kGreen = MakeRGB(20, 150, 40), kBlue = MakeRGB(30, 60, 210),
                   kOrange = MakeRGB(240, 140, 0), kPurple = MakeRGB(130, 40, 170), kYellow = MakeRGB(255, 240, 120);

// By the GDI convention a negative height asks for the character height without internal leading,
// which is why the callers pass values such as -14. Fields not set here keep the defaults of Font.
Font Face(const char* name, int height, int weight = FW_NORMAL) {
  Font font;
  font.faceName = name;
  font.height = height;
  font.weight = weight;
  return font;
}

// Leaves a 14 unit Arial, black, transparent background and left top alignment selected. Nothing
// is restored, so a section that needs other text settings must make them after this call.
void Caption(DeviceContext& dc, Point at, const std::string& text) {
  dc.SelectFont(Face("Arial", -14));
  dc.SetTextColor(0);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  dc.TextOut(at, text);
}

void Pens(DeviceContext& dc) {
  Caption(dc, {40, 90}, "Pens: five dash styles, widths 1 2 4 8, geometric square and flat caps");
  const std::array<std::uint32_t, 5> styles = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  const std::array<COLORREF, 5> colours = {0, kRed, kGreen, kBlue, kPurple};
  for (size_t i = 0; i < styles.size(); ++i) {
    dc.SelectPen(Pen{styles[i], 1, colours[i], -1});
    const int y = 120 + 14 * static_cast<int>(i);
    dc.MoveTo({40, y});
    dc.LineTo({440, y});
  }
  // The shift doubles the width on each pass: 1, 2, 4 and 8 at y 200, 218, 236 and 254.
  for (int i = 0; i < 4; ++i) {
    const int y = 200 + 18 * i;
    dc.SelectPen(Pen::Solid(kBlue, 1 << i));
    dc.MoveTo({40, y});
    dc.LineTo({440, y});
  }
  // Both thick lines run from x 480 to 640. A square cap adds half the pen width at each end, here
  // 7, while a flat cap stops at the end point.
  dc.SelectPen(Pen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 14, kOrange, -1});
  dc.MoveTo({480, 130});
  dc.LineTo({640, 130});
  dc.SelectPen(Pen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 14, kGreen, -1});
  dc.MoveTo({480, 170});
  dc.LineTo({640, 170});
  // Thin verticals through x 480 and 640 mark the true end points, so that the overshoot of the
  // square caps shows against them.
  dc.SelectStockPen(BLACK_PEN);
  dc.MoveTo({480, 130});
  dc.LineTo({480, 190});
  dc.MoveTo({640, 110});
  dc.LineTo({640, 190});
}

void Brushes(DeviceContext& dc) {
  Caption(dc, {40, 290}, "Brushes: solid, six hatches, null, stock greys");
  dc.SelectStockPen(BLACK_PEN);
  // Caption left the background transparent. In opaque mode the gaps between hatch lines take the
  // background colour, so the hatched squares show yellow between blue lines.
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(kYellow);
  dc.SelectBrush(Brush::Solid(kRed));
  dc.Rectangle({40, 320, 110, 390});
  // Relies on the hatch constants being consecutive from 0 to 5. The squares start at x 130, 210
  // and so on to 530, and the last ends at 600, just short of the null brush sample at 610.
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    dc.SelectBrush(Brush::Hatched(hatch, kBlue));
    const int left = 130 + 80 * hatch;
    dc.Rectangle({left, 320, left + 70, 390});
  }
  dc.SelectStockBrush(NULL_BRUSH);
  dc.Rectangle({610, 320, 680, 390});
  const std::array<StockObject, 3> greys = {LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH};
  for (size_t i = 0; i < greys.size(); ++i) {
    const int left = 700 + 80 * static_cast<int>(i);
    dc.FillRect({left, 320, left + 70, 390}, Brush::Stock(greys[i]));
  }
}

void Shapes(DeviceContext& dc) {
  Caption(dc, {40, 420}, "Polyline, polygon, rectangle, ellipse, fill, invert, stroked path, R2_NOT line");
  dc.SelectPen(Pen::Solid(kPurple, 2));
  std::vector<Point> wave;
  // The y axis points down, so the sine is subtracted to make the wave rise first. Dividing by
  // 20.0 keeps the fraction that integer division would lose. Steps of 4 up to and including 200
  // give 51 points.
  for (int x = 0; x <= 200; x += 4) wave.push_back({40 + x, 500 - static_cast<int>(40 * std::sin(x / 20.0))});
  dc.Polyline(wave);
  dc.SelectPen(Pen::Solid(0, 1));
  dc.SelectBrush(Brush::Solid(kGreen));
  // The first element names its type because a bare inner brace there would be taken as the
  // initialiser of the array inside std::array. The points visit every second tip, so the edges
  // cross and the centre depends on the polygon fill mode.
  const std::array<Point, 5> star = {Point{330, 450}, {370, 550}, {270, 490}, {390, 490}, {290, 550}};
  dc.Polygon(star);
  dc.SelectBrush(Brush::Solid(kOrange));
  dc.Rectangle({420, 450, 520, 550});
  dc.SelectBrush(Brush::Solid(kBlue));
  dc.Ellipse({540, 450, 680, 550});
  dc.FillRect({700, 450, 800, 550}, Brush::Solid(kPurple));
  // Covers the right half of the purple square and as much empty page again, so inversion is seen
  // on both.
  dc.InvertRect({750, 480, 850, 520});
  dc.SelectPen(Pen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 6, kRed, -1});
  // Lines between BeginPath and EndPath are collected, not drawn. StrokePath then draws them as
  // one figure with the selected pen, so the corners get its mitre joins.
  dc.BeginPath();
  dc.MoveTo({880, 540});
  dc.LineTo({920, 460});
  dc.LineTo({960, 540});
  dc.LineTo({1000, 460});
  dc.EndPath();
  dc.StrokePath();
  dc.SelectPen(Pen::Solid(0, 5));
  // Under R2_NOT the line inverts what lies beneath and the pen's colour plays no part. The mode
  // stays in force until changed, so it must go back to R2_COPYPEN or the later sections would
  // invert as well.
  dc.SetROP2(R2_NOT);
  dc.MoveTo({690, 500});
  dc.LineTo({860, 500});
  dc.SetROP2(R2_COPYPEN);
}

void Fonts(DeviceContext& dc) {
  Caption(dc, {40, 590}, "Fonts: faces, weight, slant, underline, strike-out, escapement");
  dc.SetTextColor(kBlue);
  struct Sample {
    const char* face;
    int weight;
    bool italic, underline, strikeOut;
    const char* text;
  };
  const std::array<Sample, 6> samples = {Sample{"Arial", FW_NORMAL, false, false, false, "Arial regular"},
                                         {"Arial", FW_BOLD, false, false, false, "Arial bold"},
                                         {"Arial", FW_NORMAL, true, false, false, "Arial italic"},
                                         {"Times New Roman", FW_NORMAL, false, true, false, "Times underlined"},
                                         {"Courier New", FW_NORMAL, false, false, true, "Courier struck"},
                                         {"Arial", FW_NORMAL, false, false, false, "Umlaut \xC3\xA4 and \xE2\x82\xAC"}};
  // Three samples to a row: index 4 lands in column 1 of row 1, at 270, 660.
  for (size_t i = 0; i < samples.size(); ++i) {
    Font font = Face(samples[i].face, -22, samples[i].weight);
    font.italic = samples[i].italic;
    font.underline = samples[i].underline;
    font.strikeOut = samples[i].strikeOut;
    dc.SelectFont(font);
    dc.TextOut({40 + 230 * static_cast<int>(i % 3), 620 + 40 * static_cast<int>(i / 3)}, samples[i].text);
  }
  Font rotated = Face("Arial", -20);
  // Angles are in tenths of a degree, counter-clockwise, so 900 is upright. GDI's default graphics
  // mode expects escapement and orientation to be equal, hence both are set together.
  rotated.escapement = rotated.orientation = 900;
  dc.SelectFont(rotated);
  dc.TextOut({760, 720}, "Up 90");
  rotated.escapement = rotated.orientation = 450;
  dc.SelectFont(rotated);
  dc.TextOut({820, 720}, "Slanted 45");
}

void Alignments(DeviceContext& dc) {
  Caption(dc, {1100, 90}, "Alignment: a cross marks each reference point");
  struct Sample {
    unsigned align;
    const char* text;
  };
  const std::array<Sample, 3> samples = {Sample{TA_LEFT | TA_TOP, "left top"},
                                         {TA_CENTER | TA_BASELINE, "center baseline"},
                                         {TA_RIGHT | TA_BOTTOM, "right bottom"}};
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(kYellow);
  dc.SetTextColor(kRed);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The samples share x 1400, so the text starts at, is centred on, or ends at the same vertical
    // line.
    const Point at{1400, 150 + 60 * static_cast<int>(i)};
    dc.SelectFont(Face("Arial", -24));
    dc.SetTextAlign(samples[i].align);
    dc.TextOut(at, samples[i].text);
    dc.SelectPen(Pen::Solid(kGreen, 1));
    dc.MoveTo({at.x - 8, at.y});
    // LineTo leaves out its end point, so ending at +9 draws up to +8 and keeps the cross
    // symmetrical around the reference point.
    dc.LineTo({at.x + 9, at.y});
    dc.MoveTo({at.x, at.y - 8});
    dc.LineTo({at.x, at.y + 9});
  }
  // The extent depends on the selected font, so the font of the samples is selected before
  // measuring.
  const Size extent = [&] {
    dc.SelectFont(Face("Arial", -24));
    return dc.GetTextExtent("left top");
  }();
  dc.SelectPen(Pen::Solid(kGreen, 1));
  dc.SelectStockBrush(NULL_BRUSH);
  // Rectangle excludes its right and bottom edges, so the added 1 puts the outline just beyond the
  // measured width and height.
  dc.Rectangle({1400, 150, 1400 + extent.cx + 1, 150 + extent.cy + 1});  // the measured box of "left top"
  dc.SetTextAlign(TA_LEFT | TA_TOP);
}

void Clipping(DeviceContext& dc) {
  Caption(dc, {1100, 400}, "Clipping: intersect, exclude, save and restore, reset");
  // Saves the state before clipping, so that RestoreDC(level) undoes both clip changes and the pen
  // and brush selected below.
  const int level = dc.SaveDC();
  dc.IntersectClipRect({1100, 430, 1400, 600});
  dc.ExcludeClipRect({1200, 480, 1300, 550});
  dc.SelectStockPen(NULL_PEN);
  dc.SelectBrush(Brush::Hatched(HS_DIAGCROSS, kRed));
  dc.SetBkMode(TRANSPARENT);
  // Reaches beyond the clip rectangle on all four sides, so its straight edges and the hole in the
  // middle come from the clip.
  dc.Ellipse({1050, 400, 1450, 650});
  dc.RestoreDC(level);
  dc.IntersectClipRect({1500, 430, 1600, 600});
  dc.ResetClip();
  dc.SelectBrush(Brush::Solid(kGreen));
  dc.SelectStockPen(BLACK_PEN);
  dc.Rectangle({1500, 430, 1700, 600});  // whole: the clip was reset
}

}  // namespace

void DrawMetafileTestPage(DeviceContext& dc) {
  dc.SelectFont(Face("Arial", -32, FW_BOLD));
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut({960, 20}, "Tavlin metafile test page");
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  Pens(dc);
  Brushes(dc);
  Shapes(dc);
  Fonts(dc);
  Alignments(dc);
  Clipping(dc);
  dc.SelectStockPen(BLACK_PEN);
  dc.SelectStockBrush(NULL_BRUSH);
  // The null brush matters here: this is drawn last and a filled rectangle would cover the page.
  // The excluded right and bottom edges put the border on column 1919 and row 1079.
  dc.Rectangle({0, 0, 1920, 1080});  // the page's edge
}

}  // namespace tavlin::test
