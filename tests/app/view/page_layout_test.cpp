#include "app/view/page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/view/print_pages.h"
#include "app/view/view_drawing.h"
#include "app/view/view_export.h"
#include "platform/recording_dc.h"
#include "plot/draw/draw_support.h"
#include "tests/app/view/title_page.h"
#include "tests/app/view/view_test_document.h"
#include "tests/plot/draw/drawn_texts.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::DrawnText;
using test::PageDocument;
using test::SeriesShape;

DeviceCaps Screen96() { return DeviceCaps{}; }  // 1920 x 1080 at 96 dpi

// Letter paper at 600 dpi (8 x 11 inches printable).
DeviceCaps Printer600() { return test::Printer600({4800, 6600}, {203, 279}, true); }
// The same in landscape.
DeviceCaps Landscape600() { return test::Printer600({6600, 4800}, {279, 203}, true); }

struct LayoutFixture : ::testing::Test {
  PageDocument doc;
  ViewGeometry view;

  void Build(int panels) {
    SeriesShape shape;
    shape.panels = panels;
    BuildSeries(doc, shape);
  }
  void LayOut(const DeviceCaps& caps, bool forOutput = false) {
    RecordingDC dc(caps);
    LayoutPage(doc.page, dc, view, forOutput, doc.data, doc.prompts);
  }
  CTavlinPanel& Panel(int i) { return *doc.page.Panels[static_cast<size_t>(i)]; }
  // The texts of the sheet laid out and drawn on the device, characters of one line joined.
  std::vector<DrawnText> DrawnSheet(const DeviceCaps& caps, Size area) {
    RecordingDC dc(caps);
    SheetRequest request;
    request.view.client = area;
    request.view.currentPage = caps.printing ? 1 : 0;
    if (caps.printing) request.outputRect = {0, 0, area.cx, area.cy};
    request.view.pageExtent = PageExtentFor(area, 1, MeasurePage(dc, doc.page.Options, request.view));
    LayoutPage(doc.page, dc, request.view, caps.printing, doc.data, doc.prompts);
    dc.Clear();
    DrawSheet(dc, doc.page, doc.data, request);
    return test::JoinedTexts(test::DrawnTexts(dc.Text()));
  }
};

TEST(PageExtentTest, TwoPagesHalveTheWidthFourHalveBoth) {
  PageMeasures measures;
  measures.title = 60;
  measures.footer = 40;
  measures.marginLeft = 10;
  measures.marginRight = 10;
  const struct {
    int pages;
    Size expected;
  } cases[] = {{1, {980, 700}}, {2, {490, 700}}, {4, {490, 350}}};
  for (const auto& c : cases) EXPECT_EQ(PageExtentFor({1000, 800}, c.pages, measures), c.expected) << c.pages;
}

TEST(PageMeasuresTest, MarginsOnlyOnPaperAndTheGutterAlternates) {
  CTavlinOptions o;
  o.PageMarginTop = 0.5;
  o.PageMarginLeft = 1.0;
  o.GutterWidth = 36;  // half an inch
  o.AltGutter = 1;
  ViewGeometry view;
  RecordingDC screen(Screen96());
  const PageMeasures onScreen = MeasurePage(screen, o, view);
  EXPECT_EQ(onScreen.marginTop, 0);
  EXPECT_EQ(onScreen.marginLeft, 0);
  EXPECT_EQ(onScreen.topGutter, 0);  // DisplayGutter is off

  RecordingDC printer(Printer600());
  view.currentPage = 1;
  const PageMeasures odd = MeasurePage(printer, o, view);
  EXPECT_EQ(odd.marginTop, 300);
  EXPECT_EQ(odd.marginLeft, 600);
  EXPECT_EQ(odd.topGutter, 300);
  EXPECT_EQ(odd.bottomGutter, 0);
  EXPECT_EQ(odd.printedGutterShift, 0);
  view.currentPage = 2;
  const PageMeasures even = MeasurePage(printer, o, view);
  EXPECT_EQ(even.topGutter, 0);
  EXPECT_EQ(even.bottomGutter, 300);
  EXPECT_EQ(even.printedGutterShift, 300);
  // Title: ceil(600 / 72 x (18 + 14)) = ceil(266.67); footer: 2 x ceil(600 / 72 x 12).
  EXPECT_EQ(even.title, 267);
  EXPECT_EQ(even.footer, 200);
}

TEST_F(LayoutFixture, ScreenHasNoColumnGapWhilePaperGetsSixtyPoints) {
  Build(2);
  Panel(1).Row = 1;
  Panel(1).Column = 2;
  view.pageExtent = view.client = {1800, 900};
  LayOut(Screen96());
  const int screenStep = Panel(1).BoundsRect.left - Panel(0).BoundsRect.left;
  // Column width W = (1800 - Lm 67 - right room 107) / 2 with f = 96/72 and s = 900/1080.
  EXPECT_EQ(screenStep, (1800 - 56 - 89) / 2);

  doc.page.Options.PageMarginLeft = doc.page.Options.PageMarginRight = 0.5;
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  const int paperStep = Panel(1).BoundsRect.left - Panel(0).BoundsRect.left;
  // Gap u = ceil(600/72 x 60) = 500, Lm = ceil(600/72 x 50) = 417, margins 300 + 300.
  const int width = (4800 - 500 - 417 - 600) / 2;
  EXPECT_EQ(paperStep, 500 + width);
  EXPECT_EQ(Panel(0).BoundsRect.left, 300 + Panel(0).LeftMarginWidth(600 / 72.0, 1, 1) + 417);
}

TEST_F(LayoutFixture, ProportionalHeightsFollowYSpansAndLeaveThicknessAlone) {
  Build(2);
  doc.page.Options.Proportional = 1;
  Panel(0).PanelThickness = 5;
  Panel(1).PanelThickness = 1;
  Panel(0).YAxis.Min = 0;
  Panel(0).YAxis.Max = 10;
  Panel(1).YAxis.Min = 0;
  Panel(1).YAxis.Max = 30;
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  const double first = Panel(0).BoundsRect.Height();
  const double second = Panel(1).BoundsRect.Height();
  EXPECT_NEAR(second / first, 3.0, 0.01);
  EXPECT_EQ(Panel(0).PanelThickness, 5);
  EXPECT_EQ(Panel(1).PanelThickness, 1);
  EXPECT_LE(Panel(0).BoundsRect.bottom + Panel(0).XLabelHeight, Panel(1).BoundsRect.top);
}

TEST_F(LayoutFixture, RowGridIgnoresLineThickness) {
  Build(2);
  doc.page.Options.Proportional = 0;
  Panel(0).PanelThickness = 3;  // a thick frame line, not a taller panel
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  EXPECT_NEAR(Panel(0).BoundsRect.Height(), Panel(1).BoundsRect.Height(), 1);
  EXPECT_LE(Panel(0).BoundsRect.bottom + Panel(0).XLabelHeight, Panel(1).BoundsRect.top + 1);
}

TEST_F(LayoutFixture, FixedLeftKeepsTheComputedWidth) {
  Build(1);
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  const int width = Panel(0).BoundsRect.Width();
  Panel(0).UseFixedLeft = 1;
  Panel(0).FixedLeft = 72;  // one inch
  LayOut(Printer600());
  EXPECT_EQ(Panel(0).BoundsRect.left, 600);
  EXPECT_EQ(Panel(0).BoundsRect.Width(), width);
}

TEST_F(LayoutFixture, FixedSizesAreInPoints) {
  Build(1);
  Panel(0).UseFixedTop = Panel(0).UseFixedWidth = Panel(0).UseFixedHeight = 1;
  Panel(0).FixedTop = 36;
  Panel(0).FixedWidth = 288;
  Panel(0).FixedHeight = 144;
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  EXPECT_EQ(Panel(0).BoundsRect.top, 300);
  EXPECT_EQ(Panel(0).BoundsRect.Width(), 2400);
  EXPECT_EQ(Panel(0).BoundsRect.Height(), 1200);
  // The frame keeps half the intra-panel spacing (30 pt = 250 units) above and below.
  EXPECT_EQ(Panel(0).FrameRect.top, 300 + 125);
  EXPECT_EQ(Panel(0).FrameRect.bottom, 1500 - 125);
}

TEST_F(LayoutFixture, MaintainReadabilityOnAFourUpScreenQuadruplesTextHeights) {
  Build(1);
  doc.page.Options.PageUp = 4;
  doc.page.Options.NumberFontHeight = doc.page.Options.LabelFontHeight = 30;
  view.pageExtent = {960, 1080};
  doc.page.Options.MaintainReadability = 0;
  LayOut(Screen96());
  const double plain = Panel(0).XLabelHeight;
  doc.page.Options.MaintainReadability = 1;
  LayOut(Screen96());
  EXPECT_NEAR(Panel(0).XLabelHeight / plain, 4.0, 0.25);
}

TEST_F(LayoutFixture, VariableTableTakesItsRowsFromThePanels) {
  Build(2);
  doc.page.Options.Proportional = 0;
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  const int bottomWithout = Panel(1).BoundsRect.bottom;
  for (int i = 0; i < 3; ++i) doc.page.AddVariableCopy(nullptr);
  LayOut(Printer600());
  // Hn = ceil(600/72 x 14) = 117; the table grows by ceil(3.5 x 1.25 x 117 + 116.67) -
  // ceil(0.5 x 1.25 x 117 + 116.67) = 629 - 190 units, half of which each row loses.
  EXPECT_NEAR(bottomWithout - Panel(1).BoundsRect.bottom, 439, 2);
}

TEST_F(LayoutFixture, OverlaidPanelTakesItsHostsRectangles) {
  Build(2);
  Panel(1).OverlayOnPanel = Panel(0).ID;
  view.pageExtent = {4800, 6000};
  LayOut(Printer600());
  EXPECT_EQ(Panel(1).BoundsRect, Panel(0).BoundsRect);
  EXPECT_EQ(Panel(1).FrameRect, Panel(0).FrameRect);
  EXPECT_FALSE(Panel(0).FrameRect.IsEmpty());
}

TEST_F(LayoutFixture, ScreenPanelsKeepRoomOnTheRightUnlessLaidOutForOutput) {
  Build(1);
  view.pageExtent = view.client = {1800, 900};
  LayOut(Screen96());
  const int onWindow = Panel(0).FrameRect.right;
  LayOut(Screen96(), true);
  EXPECT_GT(Panel(0).FrameRect.right, onWindow);
}

// Panels of the values of a simulation's output, whose tick numbers run to 10 characters
// (-100000000, 1.5e-10), each with the long Y title of several traces and a title of its
// own; the sheet laid out and drawn on the device.
struct WideNumbersFixture : LayoutFixture {
  static constexpr double kScales[] = {1.5e-11, -1e7, 1.6e-7};

  void SetUp() override {
    Build(3);
    for (size_t i = 0; i < std::size(kScales); ++i) {
      CTavlinField* field = doc.data.FindField("b" + std::to_string(i));
      for (int64_t r = 0; r < field->DataPoints; ++r) field->Values()[r] *= kScales[i];
      CTavlinPanel& panel = Panel(static_cast<int>(i));
      panel.LabelTextY = "\\clRho[amu/cm3], \\crP[nPa], \\cgUx[km/s], \\cbrCurve[Re]";
      panel.Title = "Panel title " + std::to_string(i + 1);
    }
    doc.UpdateAllPanels();
  }
};

// The layout keeps room left of the frames for the widest tick numbers and the Y titles
// at full size, so that no title is drawn over the numbers, on the screen or on paper.
TEST_F(WideNumbersFixture, YTitlesStandClearOfWideTickNumbers) {
  const struct {
    const char* device;
    DeviceCaps caps;
    Size area;
  } cases[] = {{"screen", Screen96(), {1600, 700}}, {"printer", Landscape600(), {6600, 4800}}};
  for (const auto& panel : doc.page.Panels) panel->LabelTextY = "\\clRho, \\crP";  // as long as the frames allow
  for (const auto& c : cases) {
    const std::vector<DrawnText> texts = DrawnSheet(c.caps, c.area);
    size_t widestNumber = 0;
    int numberHeight = 0;
    for (const DrawnText& t : texts) {
      if (t.rotated || t.box.right > Panel(0).FrameRect.left) continue;
      widestNumber = std::max(widestNumber, t.text.size());
      numberHeight = t.height;
    }
    ASSERT_GE(widestNumber, 7u) << c.device;
    int titles = 0;
    for (const DrawnText& title : texts) {
      if (!title.rotated) continue;
      ++titles;
      EXPECT_EQ(title.height, numberHeight) << c.device << " " << title.text;
      for (const DrawnText& t : texts) {
        if (t.rotated) continue;
        EXPECT_FALSE(title.box.Intersects(t.box)) << c.device << " " << title.text << " over " << t.text;
      }
    }
    EXPECT_EQ(titles, 3) << c.device;
  }
}

// On a printed page the stacked Y titles keep to their panels, each whole in the lines its
// frame needs: none runs into another panel's Y title, a panel title or a date line.
TEST_F(WideNumbersFixture, PrintedStackedTitlesOverprintNoTitleNorTheDateLine) {
  const std::vector<DrawnText> texts = DrawnSheet(Printer600(), {4800, 6600});
  std::vector<const DrawnText*> titles, others;
  for (const DrawnText& t : texts) {
    const bool panelTitle = t.text.rfind("Panel title ", 0) == 0;
    const bool dateLine = t.text == "DOY: 61" || t.text == "2008-Mar-1";
    if (t.rotated) titles.push_back(&t);
    if (t.rotated || panelTitle || dateLine) others.push_back(&t);
  }
  std::string shown;
  for (const DrawnText* title : titles) shown += title->text;
  const std::string title = "Rho[amu/cm3],P[nPa],Ux[km/s],rCurve[Re]";
  EXPECT_EQ(test::WithoutBlanks(shown), title + title + title);
  ASSERT_EQ(others.size(), titles.size() + 3u + 3u * 2u);  // a date line of two lines under every panel
  for (const DrawnText* title : titles) {
    for (const DrawnText* other : others) {
      if (other == title) continue;
      EXPECT_FALSE(title->box.Intersects(other->box)) << title->text << " over " << other->text;
    }
  }
}

// A printer whose faces measure as type does rather than as the layout's stand-in
// metric: wider digits (0.62 of the height) and a cell taller than the character height
// (1.3 of it), as the URW and DejaVu faces have.
class FaceMetricPrinter : public RecordingDC {
 public:
  using RecordingDC::RecordingDC;
  static constexpr double kAdvance = 0.62, kCell = 1.3;
  static int Advance(int height) { return DeviceUnits(height * kAdvance); }
  static int Cell(int height) { return DeviceUnits(height * kCell); }
  Size GetTextExtent(std::string_view text) override {
    const int height = std::abs(CurrentFont().height);
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return {Advance(height) * static_cast<int>(characters), Cell(height)};
  }
  // The texts of the log with the boxes this metric gives them, a line's characters joined.
  std::vector<DrawnText> Texts() const {
    std::vector<DrawnText> texts = test::DrawnTexts(Text());
    for (DrawnText& t : texts) {
      const int along = Advance(t.height) * static_cast<int>(t.text.size()), across = Cell(t.height);
      t.box = t.rotated ? Rect{t.at.x, t.at.y - along, t.at.x + across, t.at.y}
                        : Rect{t.box.left, t.at.y, t.box.left + along, t.at.y + across};
    }
    return test::JoinedTexts(texts);
  }
};

// A printed page makes the room beside its frames for the numbers and titles as the
// printer measures them, so that the titles keep their full size there and stand clear of
// the numbers, whatever the face: a room measured by another metric left them too little.
TEST_F(WideNumbersFixture, PrintedTitlesGetTheRoomThePrinterMeasures) {
  for (const auto& panel : doc.page.Panels) panel->LabelTextY = "\\clRho, \\crP";
  FaceMetricPrinter printer(Landscape600());
  PrintJob job;
  job.sheets = {1};
  job.currentView = true;
  PrintSheets(doc, printer, job, [] { return true; });
  const std::vector<DrawnText> texts = printer.Texts();
  int numberHeight = 0;
  for (const DrawnText& t : texts) {
    if (!t.rotated && t.text.find_first_of("0123456789") != std::string::npos) numberHeight = t.height;
  }
  ASSERT_GT(numberHeight, 0);
  int titles = 0;
  for (const DrawnText& title : texts) {
    if (!title.rotated) continue;
    ++titles;
    EXPECT_EQ(title.height, numberHeight) << title.text;
    for (const DrawnText& t : texts) {
      if (t.rotated) continue;
      EXPECT_FALSE(title.box.Intersects(t.box)) << title.text << " over " << t.text;
    }
  }
  EXPECT_EQ(titles, 3);
}

// The heights of the fonts an EMF creates: level ones and those turned upright.
struct EmfFontHeights {
  std::vector<int> level, upright;
};
EmfFontHeights FontHeightsOf(const std::vector<std::uint8_t>& emf) {
  constexpr std::uint32_t kCreateFont = 82;  // EMR_EXTCREATEFONTINDIRECTW
  const auto i32 = [&](size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, emf.data() + at, 4);
    return v;
  };
  EmfFontHeights heights;
  for (size_t at = 0; at + 8 <= emf.size();) {
    const auto size = static_cast<size_t>(i32(at + 4));
    if (size < 8) break;
    if (static_cast<std::uint32_t>(i32(at)) == kCreateFont && size >= 32) {
      (i32(at + 20) == 900 ? heights.upright : heights.level).push_back(std::abs(i32(at + 12)));
    }
    at += size;
  }
  return heights;
}

// So does an exported page, whose texts the metafile measures by the faces standing in
// for the named ones: in "Courier New" (Liberation Mono, whose cell is taller than the
// stand-in's), every title keeps the label font's full height.
TEST_F(WideNumbersFixture, ExportedTitlesGetTheRoomTheMetafileMeasures) {
  for (const auto& panel : doc.page.Panels) panel->LabelTextY = "\\clRho, \\crP";
  doc.page.Options.LabelFont = "Courier New";
  const DeviceCaps reference = test::Printer600({6600, 4800}, {279, 203}, false);
  const RenderedMetafile emf = RenderMetafile(doc, reference, MetafileFormat::kEmf, SheetRequest{});
  const EmfFontHeights heights = FontHeightsOf(emf.bytes);
  const int fullHeight = static_cast<int>(std::ceil(doc.page.Options.LabelFontHeight * reference.logPixelsY / 72.0));
  EXPECT_EQ(heights.upright, std::vector<int>(3, fullHeight));
}

// The pages of six stacked traces and of a spectrogram's colour bar
// (tests/app/view/title_page.h) in a window and on paper: every title at the size of the
// tick numbers, the smallest text beside it, each name whole with its units in as many
// lines as it takes; within its frame's height (the colour bar's below the bar, beside the
// frame), over no other text.
struct LongTitlesFixture : LayoutFixture {
  void SetUp() override { test::LoadTitlePagesData(doc); }
};

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789.+-e") == std::string::npos &&
         text.find_first_of("0123456789") != std::string::npos;
}

TEST_F(LongTitlesFixture, TitlesKeepTheirSizeEveryNameWithItsUnitsAndTheirFrames) {
  const struct {
    const char* device;
    DeviceCaps caps;
    Size area;
  } devices[] = {{"window", Screen96(), {1380, 760}},
                 {"small window", Screen96(), {900, 560}},
                 {"printer", Printer600(), {4800, 6600}}};
  for (const test::TitlePage& page : test::kTitlePages) {
    test::ShowTitlePage(doc, page);
    for (const auto& device : devices) {
      SCOPED_TRACE(std::string(page.name) + " in a " + device.device);
      const std::vector<DrawnText> texts = DrawnSheet(device.caps, device.area);
      int smallest = INT_MAX;
      for (const DrawnText& t : texts) {
        if (!t.rotated && IsNumber(t.text)) smallest = std::min(smallest, t.height);
      }
      ASSERT_LT(smallest, INT_MAX);
      // The pieces of each title in the order drawn: the Y titles left of their frames, and
      // the colour bar's below the bar and its low label.
      const int panels = static_cast<int>(page.yTitles.size());
      std::vector<std::string> titles(page.yTitles.size() + 1);
      const Rect& bar = Panel(panels - 1).ColorBarRect;
      for (const DrawnText& t : texts) {
        for (int p = 0; p < panels; ++p) {
          const Rect& f = Panel(p).FrameRect;
          const bool yTitle = t.rotated && t.box.right <= f.left && t.box.bottom > f.top && t.box.top < f.bottom;
          const bool barTitle = !bar.IsEmpty() && p == panels - 1 && !t.rotated && t.box.left >= f.right &&
                                t.box.top >= bar.bottom + t.height;
          if (!yTitle && !barTitle) continue;
          SCOPED_TRACE(t.text);
          titles[static_cast<size_t>(barTitle ? panels : p)] += t.text;
          EXPECT_GE(t.height, smallest);
          EXPECT_GE(t.box.top, f.top);
          EXPECT_LE(t.box.bottom, f.bottom);
          EXPECT_GE(t.box.left, barTitle ? f.right : 0);
          EXPECT_LE(t.box.right, barTitle ? device.area.cx : f.left);
          for (const DrawnText& other : texts) {
            EXPECT_TRUE(&other == &t || !t.box.Intersects(other.box)) << "over " << other.text;
          }
        }
      }
      for (size_t i = 0; i < page.yTitles.size(); ++i) EXPECT_EQ(test::WithoutBlanks(titles[i]), page.yTitles[i]);
      EXPECT_EQ(test::WithoutBlanks(titles.back()), page.barTitle);
    }
  }
}

}  // namespace
}  // namespace tavlin
