/*
 * Runs the Qt view over a generated ten-hour series and checks what leaves it: the painted page,
 * printed PDFs, metafiles, the clipboard and the print dialog. Most tests change the document or
 * the view, force a paint with grab(), then compare PageImage, RenderCount or the panel frames
 * with the values taken before. Files go to the fixture's temporary folder and are read back as
 * bytes or text, so the checks rest on what was really written. Several tests also compare the
 * first panel's start time, because output must not scroll the document the view is showing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/view/ui/page_printer.h"
#include "app/view/ui/print_dlg.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/metafile/wmf_dc.h"
#include "plot/draw/panel_draw_internal.h"
#include "tests/app/view/ui/pdf_reading.h"
#include "tests/app/view/view_test_document.h"
#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::kMarch2008;
using test::PageDocument;
using test::PdfPages;
using test::PdfPageText;
using test::SeriesShape;

// Ten hours at 1 s, an hour a page with a 10-minute overlap: pages start every 50 min.
struct ViewFixture : ::testing::Test {
  // Members are destroyed in reverse order, so the view goes before the document it was built on.
  // Keep doc above view.
  PageDocument doc;
  std::unique_ptr<CTavlinView> view;
  test::TempDir dir;

  // The Qt application has to exist before the widget is created. The options are set before the
  // view is built and shown, so its first paint already uses them.
  void SetUp() override {
    test::EnsureQtApplication();
    BuildSeries(doc, SeriesShape{});
    doc.page.Options.PanelShift = 1;
    doc.page.Options.ShowFooter = 0;  // the footer's clock time would look like a label
    doc.page.Options.TitleString = "Ten hours";
    view = std::make_unique<CTavlinView>(doc);
    view->resize(800, 500);
    view->show();
  }

  // Prints through the same request the screen uses and returns the PDF's path. The print range is
  // all pages, which leaves subset as the one thing that narrows the job: 0 prints every sheet, 1
  // the odd ones. The result is checked with EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value.
  std::filesystem::path PrintPdf(const std::string& name, int subset) {
    const std::filesystem::path path = dir / name;
    QPrinter printer(QPrinter::HighResolution);
    PagePrinter::PrepareDefaults(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path.string()));
    printer.setPrintRange(QPrinter::AllPages);
    const PagePrinter pages(doc, view->Request());
    EXPECT_TRUE(pages.Print(printer, pages.JobFor(printer, subset), nullptr));
    return path;
  }
};

// Window start, end and the label just after the end of each printed page (Python
// datetime from 2008-03-01 00:00 plus (page - 1) x 3000 s).
struct PageLabels {
  int page;
  const char* first;
  const char* last;
  const char* beyond;
};
// Page 4 as an example: 3 x 3000 s = 9000 s, so it starts at 02:30, ends an hour later at 03:30,
// and 03:40 must be absent. Page 11 ends at 09:20, short of the ten hours, which is why a twelfth
// page follows; that one runs on to 10:10.
constexpr PageLabels kPageLabels[] = {
    {1, "00:00", "01:00", "01:10"},  {2, "00:50", "01:50", "02:00"},  {3, "01:40", "02:40", "02:50"},
    {4, "02:30", "03:30", "03:40"},  {5, "03:20", "04:20", "04:30"},  {6, "04:10", "05:10", "05:20"},
    {7, "05:00", "06:00", "06:10"},  {8, "05:50", "06:50", "07:00"},  {9, "06:40", "07:40", "07:50"},
    {10, "07:30", "08:30", "08:40"}, {11, "08:20", "09:20", "09:30"}, {12, "09:10", "10:10", "10:20"},
};

// The count is asserted first, since reading the text of a page that was not printed would only
// add noise. Looking for the label beyond the end catches a page whose window is too long, which
// the first two labels alone would let through.
TEST_F(ViewFixture, PrintedPdfHasAPagePerWindowShowingItsTimes) {
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  const std::filesystem::path pdf = PrintPdf("ten-hours.pdf", 0);
  ASSERT_EQ(PdfPages(pdf), 12);
  for (const PageLabels& labels : kPageLabels) {
    const QString text = PdfPageText(pdf, labels.page);
    EXPECT_TRUE(text.contains(labels.first)) << labels.page;
    EXPECT_TRUE(text.contains(labels.last)) << labels.page;
    EXPECT_FALSE(text.contains(labels.beyond)) << labels.page;
  }
  // Printing steps through twelve windows, yet the document must still stand at its first one and
  // must not be marked as changed.
  EXPECT_EQ(doc.page.Panels[0]->XAxis.Min, kMarch2008);
  EXPECT_EQ(doc.modified, 0);
}

TEST_F(ViewFixture, TwoUpSheetsAndOddSubsets) {
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  doc.page.Options.PageUp = 2;
  // Twelve pages at two a sheet make six sheets. The sheets overlap in time just as pages do:
  // sheet 2 runs from 01:40 to 03:30, and 00:50, the start of page 2, belongs to sheet 1.
  const std::filesystem::path twoUp = PrintPdf("two-up.pdf", 0);
  ASSERT_EQ(PdfPages(twoUp), 6);
  // Sheet 2 holds pages 3 and 4.
  const QString second = PdfPageText(twoUp, 2);
  EXPECT_TRUE(second.contains("01:40"));
  EXPECT_TRUE(second.contains("03:30"));
  EXPECT_FALSE(second.contains("00:50"));

  // The subset counts sheets, not the pages on them. PageUp is still 2, so the second page of this
  // PDF is sheet 3, holding pages 5 and 6.
  const std::filesystem::path odd = PrintPdf("odd.pdf", 1);
  ASSERT_EQ(PdfPages(odd), 3);                         // sheets 1, 3, 5
  EXPECT_TRUE(PdfPageText(odd, 2).contains("03:20"));  // sheet 3 starts with page 5
}

TEST_F(ViewFixture, MovingTheCrossHairDoesNotRedrawThePage) {
  // The first grab gets the page drawn, so the count taken after it is a steady base. Later grabs
  // paint the widget again but may reuse the page image.
  view->grab();
  const int drawn = view->RenderCount();
  view->SetCrossHair(Point{300, 200});
  view->grab();
  view->SetCrossHair(Point{310, 205});
  view->grab();
  EXPECT_EQ(view->RenderCount(), drawn);
  // A real change of window must still cause one redraw, which shows that the counter works. The
  // step is 3000 s, the hour less its 10-minute overlap.
  view->OnNextPage();
  view->grab();
  EXPECT_EQ(view->RenderCount(), drawn + 1);
  EXPECT_EQ(doc.page.Panels[0]->XAxis.Min, kMarch2008 + 3000);
}

// The cross-hair and a marker band look as an inverting pen draws them over the page (Qt
// composing white in Difference mode, the crossing pixels inverted twice), and the page
// image is left as it was drawn.
TEST_F(ViewFixture, InvertedMarksShowAsAnInvertingPenAndLeaveThePageImageAsItWas) {
  view->grab();
  // A deep copy, so that painting marks into the view's own image by mistake would show up in the
  // last comparison.
  const QImage page = view->PageImage().copy();
  const Rect& first = doc.page.Panels[0]->FrameRect;
  const Point at{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
  // The band reaches 30 pixels left and 12 right of the cross-hair, so the vertical line runs
  // through it. Difference with white turns a channel value of 200 into 55 and, where line and
  // band cross, 55 back into 200.
  const CTavlinView::MarkerBand band{at.x - 30, at.x + 12, first};
  // In this mode the vertical line goes through every panel, while the expected image gets a
  // horizontal line in the first panel alone.
  view->TrackingMode = 2;
  view->SetMarkerBands({band});
  view->SetCrossHair(at);
  // The grab is brought to RGB32 because comparing two QImages takes their formats into account as
  // well as their pixels.
  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);

  QImage expected = page.copy();
  QPainter pen(&expected);
  pen.setCompositionMode(QPainter::CompositionMode_Difference);
  // A pen of width 0 is one device pixel wide whatever the scale. drawLine includes both its end
  // points, hence the - 1 on bottom and right, which lie just outside the frame.
  pen.setPen(QPen(Qt::white, 0));
  pen.fillRect(QRect(band.left, first.top, band.right - band.left, first.Height()), Qt::white);
  for (const auto& panel : doc.page.Panels) {
    const Rect& f = panel->FrameRect;
    pen.drawLine(at.x, f.top, at.x, f.bottom - 1);
  }
  pen.drawLine(first.left, at.y, first.right - 1, at.y);
  pen.end();
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(view->PageImage(), page);
}

// The screen's page has its lines reduced on the drawing threads while its image is
// filled, and draws them: the same picture as lines reduced while drawing.
TEST_F(ViewFixture, ThePageTakesTheLinesReducedWhileItsImageIsFilled) {
  // These settings are shared beyond this test, so they are saved here and put back at the end.
  // Keep the checks in between as EXPECT: a failing ASSERT would return early and leave the
  // changed values to later tests.
  LineAheadUse& use = LinesReducedAhead();
  const LineAheadUse saved{use.enabled, use.minimumRecords, use.minimumProcessors, use.minimumPartRecords};
  // With both thresholds at their lowest, reducing ahead also takes place for a short series and
  // on a machine with one processor.
  use.minimumRecords = 0;
  use.minimumProcessors = 1;
  view->grab();
  const QImage ahead = view->PageImage();
  const uint64_t before = use.linesDrawn;
  // OnUpdate makes the page stale. Without it the next grab would reuse the finished image and
  // linesDrawn would not move.
  view->OnUpdate();
  view->grab();
  EXPECT_EQ(use.linesDrawn - before, 2u);  // a line a panel
  EXPECT_EQ(view->PageImage(), ahead);
  // Now the lines are reduced while drawing, and the picture has to match the earlier one pixel
  // for pixel.
  use.enabled = false;
  view->OnUpdate();
  view->grab();
  EXPECT_EQ(view->PageImage(), ahead);
  use.enabled = saved.enabled;
  use.minimumRecords = saved.minimumRecords;
  use.minimumProcessors = saved.minimumProcessors;
}

// The image must double exactly and carry the ratio, so that it still covers the same widget area.
// The panel frame is laid out again at the higher resolution and gets a leeway of 4 pixels. A
// second view without the override supplies the ordinary resolution to compare with.
TEST_F(ViewFixture, HighDensityScreenDrawsAtItsOwnResolution) {
  view->grab();
  const QSize normal = view->PageImage().size();
  const int normalFrame = doc.page.Panels[0]->FrameRect.Width();
  view->SetPixelRatioOverride(2);
  view->grab();
  EXPECT_EQ(view->PageImage().size(), normal * 2);
  EXPECT_EQ(view->PageImage().devicePixelRatio(), 2);
  EXPECT_EQ(view->ScreenCaps().logPixelsY, 2 * CTavlinView(doc).ScreenCaps().logPixelsY);
  EXPECT_NEAR(doc.page.Panels[0]->FrameRect.Width(), 2 * normalFrame, 4);
}

// Painting may note a problem but must not ask about it: a message box runs its own event loop,
// which has no place inside a paint event. The prompt therefore appears once the queued events are
// processed.
TEST_F(ViewFixture, IncompleteVariablesAreToldAfterThePaint) {
  CTavlinVariable variable;
  variable.Field = "missing";
  doc.page.AddVariableCopy(&variable);
  view->OnUpdate();
  view->grab();
  EXPECT_TRUE(doc.prompts.asked().empty());
  QApplication::processEvents();
  EXPECT_EQ(doc.prompts.texts(), std::vector<std::string>{kVariablesIncompleteMessage});
}

// The format flag picks .emf or .wmf for a name typed without an extension. The contents are
// checked too: an EMF header takes at least 88 bytes and has its signature at offset 40, and a
// placeable WMF opens with its key in a 22-byte header. The sizes are asserted first so that the
// reads stay inside the data.
TEST_F(ViewFixture, MetafileNamesGetTheirExtensionAndWmfIsRealWmf) {
  const DeviceCaps screen = view->ScreenCaps();
  ASSERT_TRUE(view->ExportMetafile(QString::fromStdString((dir / "plain").string()), false, screen));
  const std::string emf = test::ReadFileBytes(dir / "plain.emf");
  ASSERT_GT(emf.size(), 88u);
  EXPECT_EQ(emf.substr(40, 4), " EMF");
  ASSERT_TRUE(view->ExportMetafile(QString::fromStdString((dir / "picture").string()), true, screen));
  const std::string wmf = test::ReadFileBytes(dir / "picture.wmf");
  ASSERT_GT(wmf.size(), 22u);
  std::uint32_t key = 0;
  std::memcpy(&key, wmf.data(), 4);
  EXPECT_EQ(key, kPlaceableKey);
  // Each export is written to a temporary beside its file and renamed: none is left over.
  std::set<std::string> names;
  // Names are gathered in a set because a directory is listed in no fixed order.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"picture.wmf", "plain.emf"}));
  EXPECT_EQ(doc.page.Panels[0]->XAxis.Min, kMarch2008);
}

TEST_F(ViewFixture, ClipboardHoldsEmfAndPng) {
  ASSERT_TRUE(view->CopyToClipboard(view->ScreenCaps()));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("image/x-emf"));
  EXPECT_EQ(mime->data("image/x-emf").mid(40, 4), QByteArray(" EMF"));
  EXPECT_TRUE(mime->hasImage());

  // Another client reads both back (only on an X display, e.g. under xvfb-run).
  if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xclip").isEmpty()) return;
  // Starts xclip without blocking, since this same process has to serve the clipboard data. If
  // xclip cannot start, the output is empty and the comparisons below fail.
  const auto readBack = [](const QString& target) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
    // The clipboard owner answers through the event loop while xclip waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; }, 30000));
    return xclip.readAllStandardOutput();
  };
  EXPECT_EQ(readBack("image/x-emf").mid(40, 4), QByteArray(" EMF"));
  // The hex escape ends after 89 because P is not a hex digit, so the literal is the four bytes
  // that open every PNG file.
  EXPECT_TRUE(readBack("image/png").startsWith("\x89PNG"));
}

// The dialog is never shown; reject and accept are called directly. The subset is taken over from
// the list on accept alone: after reject it is still 2, although the list already stands at index
// 1, and the later accept picks up that 1.
TEST_F(ViewFixture, PrintDialogShowsTheSubsetAndCancelKeepsIt) {
  QPrinter printer;
  CXPrintDialog dialog(&printer, 2);
  EXPECT_EQ(dialog.SubsetList()->currentText(), "Even pages");
  dialog.SubsetList()->setCurrentIndex(1);
  dialog.reject();
  EXPECT_EQ(dialog.PageSubset(), 2);
  dialog.accept();
  EXPECT_EQ(dialog.PageSubset(), 1);
}

}  // namespace
}  // namespace tavlin
