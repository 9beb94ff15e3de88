// Draws a page file (tag text with Data blocks and a Page block) through the QPainter
// back end into a PNG, or into the readable log of the recording context.
//   plot_page page.txt out.png [width height]
//   plot_page page.txt out.log [width height]
#include <QApplication>
#include <QImage>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/qt/qpainter_dc.h"
#include "platform/recording_dc.h"
#include "tests/tools/page_file.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: plot_page page.txt out.png|out.log [width height]\n");
    return 2;
  }
  const int width = argc == 5 ? std::atoi(argv[3]) : 800;
  const int height = argc == 5 ? std::atoi(argv[4]) : 600;
  if (width <= 0 || height <= 0 || width > 20000 || height > 20000) {
    std::fprintf(stderr, "plot_page: the size must be 1 to 20000 pixels\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "plot_page: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  tavlin::pagefile::LoadedPage loaded(bytes, {width, height});
  if (!loaded.read) {
    std::fprintf(stderr, "plot_page: %s holds no Page block\n", argv[1]);
    return 1;
  }
  const std::string out = argv[2];
  if (out.size() > 4 && out.substr(out.size() - 4) == ".log") {
    tavlin::RecordingDC dc;
    loaded.page.DrawPage(dc, loaded.data, {width, height});
    std::ofstream(out, std::ios::binary) << dc.Text();
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    tavlin::QPainterDC dc(image);
    loaded.page.DrawPage(dc, loaded.data, {width, height});
  }
  if (!image.save(QString::fromStdString(out))) {
    std::fprintf(stderr, "plot_page: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
