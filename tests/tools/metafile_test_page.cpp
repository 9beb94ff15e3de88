// Draws the metafile test page through the QPainter back end into a PNG, the picture the
// metafile readers' renderings in docs/metafile/ are compared with.
//   metafile_test_page out.png
#include <QApplication>
#include <QImage>
#include <cstdio>

#include "platform/qt/qpainter_dc.h"
// The page's drawing code is the one the metafile tests draw; this tool has no other use
// for the test library, so it takes the source itself.
#include "tests/platform/metafile/test_page.cpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: metafile_test_page out.png\n");
    return 2;
  }
  QApplication application(argc, argv);
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    tavlin::QPainterDC dc(image);
    tavlin::test::DrawMetafileTestPage(dc);
  }
  if (!image.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
