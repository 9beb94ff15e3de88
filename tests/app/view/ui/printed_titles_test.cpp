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
#include "tests/app/view/ui/pdf_reading.h"
#include "tests/app/view/view_test_document.h"
#include "tests/data/loading_support.h"
#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::PdfWord;

// A frame side's extent down the page, in points.
struct Span {
  double top = 0, bottom = 0;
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
      if (y - top >= longest) sides.push_back({top * page.pointsPerPixel, y * page.pointsPerPixel});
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
    test::LoadingHarness loading;
    auto data = loading.Open(test::SharedFixture("cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf"));
    ASSERT_EQ(data->ReadColumnNames(loading.services, false), 1);
    ASSERT_EQ(data->LoadData(loading.services, "", -1, -1), 1);
    doc.data.Data.push_back(std::move(data));
    doc.page.Options.TitleString = "OMNI, September 2024";
    doc.page.Options.FooterString = "Printed on December 13, 2026";
  }

  // One panel per list of fields, top to bottom, each over the whole month with the Y
  // title its traces make.
  void AddPanels(const std::vector<std::vector<std::string>>& panels) {
    const CTavlinField* time = doc.data.FindField("Epoch");
    ASSERT_NE(time, nullptr);
    for (const auto& fields : panels) {
      CTavlinPanel* panel = doc.page.AddPanel();
      panel->XAxis.SetDefaults(kTimeAxis);
      panel->XAxis.Min = time->Values()[0];
      panel->XAxis.Max = time->Values()[time->DataPoints - 1];
      for (const std::string& name : fields) {
        CTavlinTrace* trace = panel->AddTraceByFields(time, doc.data.FindField(name), nullptr, nullptr);
        ASSERT_NE(trace, nullptr);
        trace->DataTypeX = 0;
      }
      panel->LabelTextY = panel->BuildYLabelText(true);
      SetTraceRecordWindows(*panel, doc.data);
    }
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

}  // namespace
}  // namespace tavlin
