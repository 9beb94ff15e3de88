// Draws a page of every device-context feature through the QPainter back end into a PNG
// (or a PDF when the name ends in .pdf), for a reviewer to look at.
//   dc_test_page out.png|out.pdf
#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/qt/qpainter_dc.h"

namespace {

using tavlin::Brush;
using tavlin::Font;
using tavlin::Pen;
using tavlin::Point;
using tavlin::Rect;

// Draws each style twice: on the left in opaque mode, where the gaps of a broken line take the
// pale yellow background colour, and on the right in transparent mode, where the page shows
// through.
void DrawLines(tavlin::DeviceContext& dc) {
  const std::array styles{tavlin::PS_SOLID, tavlin::PS_DASH, tavlin::PS_DOT, tavlin::PS_DASHDOT, tavlin::PS_DASHDOTDOT};
  dc.SetBkColor(tavlin::MakeRGB(255, 255, 160));
  for (size_t i = 0; i < styles.size(); ++i) {
    const int y = 20 + static_cast<int>(i) * 12;
    dc.SelectPen(Pen{styles[i], 1, tavlin::MakeRGB(0, 0, 160)});
    dc.SetBkMode(tavlin::OPAQUE);
    dc.MoveTo({20, y});
    dc.LineTo({200, y});
    dc.SetBkMode(tavlin::TRANSPARENT);
    dc.MoveTo({220, y});
    dc.LineTo({400, y});
  }
  // A square cap runs half the pen width past each end; the flat cap of the next pen stops at the
  // end point.
  dc.SelectPen(Pen{tavlin::PS_GEOMETRIC | tavlin::PS_ENDCAP_SQUARE, 7, tavlin::MakeRGB(200, 0, 0)});
  dc.MoveTo({20, 100});
  dc.LineTo({200, 130});
  dc.SelectPen(Pen{tavlin::PS_GEOMETRIC | tavlin::PS_DASH | tavlin::PS_ENDCAP_FLAT, 4, tavlin::MakeRGB(0, 120, 0)});
  dc.MoveTo({220, 110});
  dc.LineTo({400, 110});
}

void DrawShapes(tavlin::DeviceContext& dc) {
  for (int hatch = tavlin::HS_HORIZONTAL; hatch <= tavlin::HS_DIAGCROSS; ++hatch) {
    const int left = 20 + hatch * 64;
    dc.SelectPen(Pen::Stock(tavlin::BLACK_PEN));
    dc.SelectBrush(Brush::Hatched(hatch, tavlin::MakeRGB(0, 0, 200)));
    // Opaque mode fills the gaps between hatch lines with the background colour, which is still
    // the one DrawLines set, so the order in DrawPage matters.
    dc.SetBkMode(hatch % 2 == 0 ? tavlin::OPAQUE : tavlin::TRANSPARENT);
    dc.Rectangle({left, 150, left + 56, 206});
  }
  dc.SetBkMode(tavlin::OPAQUE);
  dc.SelectBrush(Brush::Solid(tavlin::MakeRGB(180, 220, 255)));
  dc.Ellipse({20, 220, 140, 290});
  // The outline crosses itself, so the fill mode decides whether the star's middle is filled.
  const std::vector<Point> star{{220, 290}, {250, 220}, {280, 290}, {205, 245}, {295, 245}};
  dc.Polygon(star);
  dc.SelectStockBrush(tavlin::NULL_BRUSH);
  dc.Rectangle({320, 220, 400, 290});
  dc.InvertRect({360, 240, 420, 270});
  // R2_NOT inverts what lies under the line whatever the pen colour. Copy mode is put back
  // afterwards because DrawText strokes its cross in red.
  dc.SetROP2(tavlin::R2_NOT);
  dc.MoveTo({300, 255});
  dc.LineTo({430, 255});
  dc.SetROP2(tavlin::R2_COPYPEN);
}

void DrawText(tavlin::DeviceContext& dc) {
  const Point origin{220, 400};
  dc.SelectPen(Pen::Solid(tavlin::MakeRGB(255, 0, 0)));
  dc.MoveTo({origin.x - 200, origin.y});
  dc.LineTo({origin.x + 200, origin.y});
  dc.MoveTo({origin.x, origin.y - 90});
  dc.LineTo({origin.x, origin.y + 90});
  dc.SetBkMode(tavlin::TRANSPARENT);
  const std::array<std::pair<unsigned, const char*>, 3> aligns{
      std::pair{tavlin::TA_LEFT | tavlin::TA_TOP, "left top"},
      std::pair{tavlin::TA_CENTER | tavlin::TA_BASELINE, "centre baseline"},
      std::pair{tavlin::TA_RIGHT | tavlin::TA_BOTTOM, "right bottom"}};
  // The three texts share one origin, the crossing of the red lines, so each one's offset from it
  // shows its alignment.
  for (const auto& [align, text] : aligns) {
    dc.SelectFont(Font{.height = -16, .faceName = "Arial"});
    dc.SetTextAlign(align);
    dc.TextOut(origin, text);
  }
  dc.SetTextAlign(tavlin::TA_LEFT | tavlin::TA_TOP);
  // Escapement counts tenths of a degree counter-clockwise, so 900 makes the text read upwards.
  dc.SelectFont(Font{.height = -18, .escapement = 900, .faceName = "Times New Roman"});
  dc.TextOut({430, 460}, "Vertical B (nT)");
  dc.SetBkMode(tavlin::OPAQUE);
  dc.SetBkColor(tavlin::MakeRGB(255, 255, 160));
  const std::array faces{"Times New Roman", "Arial", "Courier New", "Symbol"};
  for (size_t i = 0; i < faces.size(); ++i) {
    dc.SelectFont(Font{.height = -20, .faceName = faces[i]});
    // The two escaped bytes are the UTF-8 micro sign; T is no hex digit, so the escape ends before
    // it.
    dc.TextOut({20, 500 + static_cast<int>(i) * 26}, std::string(faces[i]) + ": abg Bx \xC2\xB5T");
  }
}

void DrawPage(tavlin::DeviceContext& dc) {
  DrawLines(dc);
  DrawShapes(dc);
  DrawText(dc);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes its own options out of argc and argv here, so the count is checked afterwards.
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dc_test_page out.png|out.pdf\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  if (path.endsWith(QStringLiteral(".pdf"))) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // At 96 dots per inch an A4 sheet is about 794 by 1123 units, so coordinates chosen for the
    // 460 by 620 image fit on it.
    printer.setResolution(96);
    tavlin::QPainterDC dc(printer);
    DrawPage(dc);
    return 0;
  }
  QImage image(460, 620, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block destroys the device context before the image is saved, so drawing is over by
    // then.
    tavlin::QPainterDC dc(image);
    DrawPage(dc);
  }
  return image.save(path) ? 0 : 1;
}
