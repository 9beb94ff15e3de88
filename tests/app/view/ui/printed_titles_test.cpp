// A printed page read back from its PDF: the hourly OMNI file (a real public sample) in
// three panels, one of them holding three traces under the stacked title
// "BR[nT], BT[nT], BN[nT]", printed through the print path to a PDF file, whose words
// poppler's pdftotext places and whose frames are found in the page rendered by pdftoppm.
// Whichever panel holds the stacked title, every Y title lies within its own frame and over
// no other text, and the footer's words stand a space apart, as measured on the printer.
#include <gtest/gtest.h>

#include <QPrinter>
#include <algorithm>
#include <string>
#include <vector>

#include "app/view/ui/page_printer.h"
#include "app/view/ui/tavlin_view.h"
#include "tests/app/view/title_page.h"
#include "tests/app/view/ui/pdf_reading.h"
#include "tests/app/view/view_test_document.h"
#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::PdfWord;

// A frame's left side: its extent down the page and where it stands, in points.
struct Span {
  double top = 0, bottom = 0, left = 0;
};

// The left sides of the panels' frames: the runs of dark pixels, longer than any stroke of
// a character, down the leftmost column that has such runs.
std::vector<Span> FrameSides(const test::GreyPage& page) {
  const int longest = static_cast<int>(40 / page.pointsPerPixel);  // points
  for (int x = 0; x < page.width / 2; ++x) {
    std::vector<Span> sides;
    for (int y = 0; y < page.height;) {
      if (!page.Dark(x, y)) {
        ++y;
        continue;
      }
      const int top = y;
      while (y < page.height && page.Dark(x, y)) ++y;
      if (y - top >= longest) {
        sides.push_back({top * page.pointsPerPixel, y * page.pointsPerPixel, x * page.pointsPerPixel});
      }
    }
    if (!sides.empty()) return sides;
  }
  return {};
}

struct PrintedOmniPage : ::testing::Test {
  test::PageDocument doc;
  test::TempDir dir;

  void SetUp() override {
    test::EnsureQtApplication();
    test::LoadOmni(doc);
    doc.page.Options.TitleString = "OMNI, September 2024";
    doc.page.Options.FooterString = "Printed on December 13, 2026";
  }

  // One panel per list of fields, top to bottom, each over the whole month with the Y
  // title its traces make.
  void AddPanels(const std::vector<std::vector<std::string>>& panels) {
    const CTavlinField* time = doc.data.FindField("Epoch");
    ASSERT_NE(time, nullptr);
    for (const auto& fields : panels) test::AddTimePanel(doc, *time, fields);
    doc.UpdateAllPanels();
  }

  // mode: the printer as File > Print makes it, or at the screen's resolution, as the
  // batch printing of several files made it.
  std::filesystem::path Print(const std::string& name, QPrinter::PrinterMode mode) {
    CTavlinView view(doc);
    view.resize(1000, 700);
    const std::filesystem::path path = dir / name;
    QPrinter printer(mode);
    PagePrinter::PrepareDefaults(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path.string()));
    const PagePrinter pages(doc, view.Request());
    EXPECT_TRUE(pages.Print(printer, pages.JobFor(printer, 0), nullptr));
    return path;
  }
};

TEST_F(PrintedOmniPage, YTitlesKeepToTheirFramesAndTheFooterToItsSpacing) {
  if (!test::HasPoppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::vector<std::string> magnetic{"BR", "BT", "BN"};
  const struct {
    const char* order;
    std::vector<std::vector<std::string>> panels;
  } cases[] = {{"V / B / N", {{"V"}, magnetic, {"N"}}}, {"B / V / N", {magnetic, {"V"}, {"N"}}}};
  constexpr double kTolerance = 1.0;  // points: a pixel of the rendering and the rounding of positions
  for (const QPrinter::PrinterMode mode : {QPrinter::HighResolution, QPrinter::ScreenResolution})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.order) +
                   (mode == QPrinter::HighResolution ? ", high resolution" : ", screen resolution"));
      doc.page.Panels.clear();
      AddPanels(c.panels);
      const std::filesystem::path pdf =
          Print(std::string(c.order).replace(1, 3, "-").replace(3, 3, "-") + std::to_string(int(mode)) + ".pdf", mode);
      const std::vector<PdfWord> words = test::PdfWords(pdf, 1);
      const std::vector<Span> frames = FrameSides(test::RenderPdfPage(pdf, 1, 144, dir / "page"));
      ASSERT_EQ(frames.size(), 3u);

      std::vector<const PdfWord*> titleWords;
      for (const PdfWord& w : words) {
        if (w.Upright() && w.text.find('[') != std::string::npos) titleWords.push_back(&w);
      }
      std::string titles;
      for (const PdfWord* w : titleWords) titles += w->text + " ";
      EXPECT_NE(titles.find("BR[nT], BT[nT], BN[nT]"), std::string::npos) << titles;
      EXPECT_NE(titles.find("V[km/s]"), std::string::npos) << titles;
      for (const PdfWord* title : titleWords) {
        SCOPED_TRACE(title->text);
        const bool inAFrame = std::any_of(frames.begin(), frames.end(), [&](const Span& f) {
          return title->top >= f.top - kTolerance && title->bottom <= f.bottom + kTolerance;
        });
        EXPECT_TRUE(inAFrame) << title->top << " to " << title->bottom;
        for (const PdfWord& other : words) {
          if (&other == title) continue;
          EXPECT_FALSE(title->Overlaps(other, kTolerance)) << "over " << other.text;
        }
      }

      // "Printed on December 13, 2026": the words a space apart (a quarter of the 12-point
      // face's em), on one line.
      std::vector<const PdfWord*> footer;
      for (const PdfWord& w : words) {
        if (w.top > frames.back().bottom + 30) footer.push_back(&w);
      }
      ASSERT_EQ(footer.size(), 5u);
      for (size_t i = 1; i < footer.size(); ++i) {
        EXPECT_NEAR(footer[i]->left - footer[i - 1]->right, 3.0, 0.5) << footer[i]->text;
        EXPECT_NEAR(footer[i]->top, footer[0]->top, 0.1);
      }
    }
}

// The words of level lines in reading order, a line's words left to right: a word joins
// the line whose height it shares for more than half its own (a raised exponent, which
// poppler may take as a word of its own, joins its line).
std::string ReadingOrder(std::vector<const PdfWord*> words) {
  std::sort(words.begin(), words.end(), [](const PdfWord* a, const PdfWord* b) { return a->top < b->top; });
  std::vector<std::vector<const PdfWord*>> lines;
  for (const PdfWord* w : words) {
    const auto shared = [&](const PdfWord* other) {
      return std::min(w->bottom, other->bottom) - std::max(w->top, other->top) > (w->bottom - w->top) / 2;
    };
    if (lines.empty() || std::none_of(lines.back().begin(), lines.back().end(), shared)) lines.emplace_back();
    lines.back().push_back(w);
  }
  std::string text;
  for (auto& line : lines) {
    std::sort(line.begin(), line.end(), [](const PdfWord* a, const PdfWord* b) { return a->left < b->left; });
    for (const PdfWord* w : line) text += w->text;
  }
  return text;
}

// The pages of six stacked traces and of a spectrogram's colour bar
// (tests/app/view/title_page.h) printed and read back: each title shows every name whole
// with its units, in words at least as tall as the tick numbers', within its frame's
// height and over no other word; the colour bar's units keep their exponents.
TEST_F(PrintedOmniPage, LongTitlesKeepTheirSizeEveryNameWithItsUnitsAndTheirFrames) {
  if (!test::HasPoppler()) GTEST_SKIP() << "poppler-utils not installed";
  test::AddHopeLikeFields(doc);
  constexpr double kTolerance = 1.0;  // points
  const QRegularExpression number(R"(^[-+0-9.e]+$)"), letter("[A-Za-z]");
  const auto isNumber = [&](const PdfWord& w) { return number.match(QString::fromStdString(w.text)).hasMatch(); };
  for (const test::TitlePage& page : test::kTitlePages) {
    test::ShowTitlePage(doc, page);
    for (const QPrinter::PrinterMode mode : {QPrinter::HighResolution, QPrinter::ScreenResolution}) {
      SCOPED_TRACE(std::string(page.name) + (mode == QPrinter::HighResolution ? ", high" : ", screen") + " resolution");
      const std::filesystem::path pdf = Print(page.name + std::to_string(int(mode)) + ".pdf", mode);
      const std::vector<PdfWord> words = test::PdfWords(pdf, 1);
      const std::vector<Span> frames = FrameSides(test::RenderPdfPage(pdf, 1, 144, dir / "page"));
      ASSERT_EQ(frames.size(), page.yTitles.size());
      double smallest = 1e9;
      for (const PdfWord& w : words) {
        if (isNumber(w) && w.right <= frames[0].left) smallest = std::min(smallest, w.bottom - w.top);
      }
      // Y titles: the words with letters left of a frame. The colour bar's title: the words
      // right of the last frame's left side in its height (the frame holds no text), less
      // the bar's end labels (numbers with a point).
      std::vector<std::string> yTitles(frames.size());
      std::vector<const PdfWord*> barTitle;
      for (const PdfWord& w : words) {
        const double middle = (w.top + w.bottom) / 2;
        const auto frame = std::find_if(frames.begin(), frames.end(),
                                        [&](const Span& f) { return middle > f.top && middle < f.bottom; });
        if (frame == frames.end()) continue;
        const bool yTitle = w.right <= frame->left && QString::fromStdString(w.text).contains(letter);
        const bool inBarTitle = !page.barTitle.empty() && frame == frames.end() - 1 && w.left > frame->left &&
                                !(isNumber(w) && w.text.find('.') != std::string::npos);
        if (!yTitle && !inBarTitle) continue;
        SCOPED_TRACE(w.text);
        if (yTitle) yTitles[static_cast<size_t>(frame - frames.begin())] += w.text;
        if (inBarTitle) barTitle.push_back(&w);
        EXPECT_GE(yTitle ? w.right - w.left : w.bottom - w.top, smallest - 0.1);
        EXPECT_GE(w.top, frame->top - kTolerance);
        EXPECT_LE(w.bottom, frame->bottom + kTolerance);
        for (const PdfWord& other : words) EXPECT_TRUE(&other == &w || !w.Overlaps(other, kTolerance)) << other.text;
      }
      EXPECT_EQ(yTitles, page.yTitles);
      EXPECT_EQ(ReadingOrder(barTitle), page.barTitle);
    }
  }
}

}  // namespace
}  // namespace tavlin
