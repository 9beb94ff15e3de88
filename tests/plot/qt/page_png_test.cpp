// Pages drawn through the QPainter back end, compared with reviewed pictures within a
// small tolerance (anti-aliased text may move a few pixels between font versions).
// Regenerate with TAVLIN_UPDATE_GOLDEN=1 after looking at the new pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "platform/qt/qpainter_dc.h"
#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"
#include "tests/tools/page_file.h"

namespace tavlin {
namespace {

constexpr int kWidth = 800, kHeight = 600;

QImage DrawPageFile(const std::string& name) {
  const std::string text = test::ReadFileBytes(test::SourcePath("tests/plot/pages/" + name + ".txt"));
  pagefile::LoadedPage loaded(text, {kWidth, kHeight});
  EXPECT_TRUE(loaded.read);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainterDC dc(image);
  loaded.page.DrawPage(dc, loaded.data, {kWidth, kHeight});
  return image;
}

// The share of pixels whose colour differs by more than a little in any channel.
double DifferingShare(const QImage& a, const QImage& b) {
  int64_t differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
          std::abs(qBlue(p) - qBlue(q)) > 40) {
        ++differing;
      }
    }
  }
  return static_cast<double>(differing) / (a.width() * a.height());
}

TEST(PagePng, MatchesTheReviewedPictures) {
  test::EnsureQtApplication();
  for (const char* name : {"lines", "highlight", "spectra"}) {
    QImage image = DrawPageFile(name);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    const auto golden = test::SourcePath(std::string("tests/plot/qt/golden/") + name + ".png");
    if (std::getenv("TAVLIN_UPDATE_GOLDEN")) {
      ASSERT_TRUE(image.save(QString::fromStdString(golden.string())));
    }
    QImage expected(QString::fromStdString(golden.string()));
    ASSERT_FALSE(expected.isNull()) << name;
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), image.size()) << name;
    EXPECT_LT(DifferingShare(image, expected), 0.005) << name;
  }
}

// The tolerance is not so wide that a missing trace would pass.
TEST(PagePng, ToleranceCatchesAMissingTrace) {
  test::EnsureQtApplication();
  const QImage full = DrawPageFile("lines");
  QImage blank(kWidth, kHeight, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_GT(DifferingShare(full, blank), 0.005);
}

}  // namespace
}  // namespace tavlin
