/*
 * Draws a whole sheet on a device context: title and footer first, then one, two or four pages of
 * panels with their variable tables. DrawSheet draws the first page from the caller's page and the
 * further ones from a single PageCopy that is stepped forward between them. Messages raised by
 * those steps collect in a DeferredPrompter and come back in the notes, which ReportDrawingNotes
 * shows afterwards. The page must be laid out for the device beforehand.
 */
#include "app/view/view_drawing.h"

#include <algorithm>

#include "app/view/time_navigation.h"
#include "app/view/view_variable_table.h"
#include "app/view/view_viewport_dc.h"
#include "plot/draw/draw_support.h"
#include "plot/draw/text_markup.h"
#include "plot/format/page_tokens.h"
#include "plot/tavlin_page.h"

namespace tavlin {

namespace {

bool DrawsOutput(const DeviceContext& dc, const SheetRequest& request) {
  return dc.IsPrinting() || request.view.exporting;
}

Font ViewFont(const std::string& face, int height) {
  Font font;
  // As in GDI, a negative height asks for the character height, while 0 would pick a default size,
  // so the height is kept at 1 or more.
  font.height = -std::max(1, height);
  font.weight = FW_DONTCARE;
  font.faceName = face;
  return font;
}

bool NoColor(const DeviceContext& dc, const CTavlinOptions& o) {
  // One bit per pixel on one plane gives 1, which counts as monochrome; any product from 2 up is
  // colour.
  return dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES) < 2 || (o.PrintToFile && o.PrintToFileNoColor);
}

double OverVertRes(const DeviceContext& dc, int height) {
  const int vertRes = dc.GetDeviceCaps(VERTRES);
  // A height of 540 on a device 1080 lines high gives 0.5. A device that reports no lines leaves
  // sizes unscaled instead of dividing by zero.
  return vertRes > 0 ? static_cast<double>(height) / vertRes : 1.0;
}

std::string Expanded(const std::string& text, const SheetRequest& request) {
  return ExpandTextMacros(text, request.documentPath, request.dataFileName, request.view.currentPage,
                          request.pageTotal);
}

// Draws a markup text centred on a width, in the text colour (black on monochrome output).
void DrawCentredText(DeviceContext& dc, const CTavlinOptions& o, const std::string& text, const Font& font, int width,
                     int y, bool fromBottom) {
  const ScopedFont selectFont(dc, font);
  const bool noColor = NoColor(dc, o);
  const COLORREF previous = dc.SetTextColor(noColor ? 0 : o.TextColor);
  const Size size = MeasureRichText(dc, text);
  // With fromBottom, y is the lower edge: a text 40 high at y 1000 starts at 960.
  DrawRichText(dc, (width - size.cx) / 2, fromBottom ? y - size.cy : y, text, noColor);
  dc.SetTextColor(previous);
}

void DrawTitle(DeviceContext& dc, const CTavlinOptions& o, const SheetRequest& request, const Rect& frame,
               const PageMeasures& measures) {
  if (!o.ShowTitle) return;
  const double ppp = dc.GetDeviceCaps(LOGPIXELSY) / 72.0;
  const double s = dc.IsPrinting() ? 1.0 : OverVertRes(dc, request.view.pageExtent.cy);
  // A 12 point title at 96 pixels per inch comes to 16 pixels, or 8 when the page extent is half
  // the device's height.
  const Font font = ViewFont(o.TitleFont, DeviceUnits(o.TitleFontHeight * ppp * s));
  DrawCentredText(dc, o, Expanded(o.TitleString, request), font, frame.Width(), measures.topGutter + measures.marginTop,
                  false);
}

// The footer sits on the bottom margin and gutter; its text always ends above them.
void DrawFooter(DeviceContext& dc, const CTavlinOptions& o, const SheetRequest& request, const PageMeasures& measures) {
  if (!o.ShowFooter) return;
  const bool output = DrawsOutput(dc, request);
  const double ppp = dc.GetDeviceCaps(LOGPIXELSY) / 72.0;
  const double s = output ? 1.0 : OverVertRes(dc, request.view.client.cy);
  const Font font = ViewFont(o.FooterFont, DeviceUnits(o.FooterFontHeight * ppp * s));
  const int width = output ? dc.GetDeviceCaps(HORZRES) : request.view.client.cx;
  const int height = output ? dc.GetDeviceCaps(VERTRES) : request.view.client.cy;
  DrawCentredText(dc, o, Expanded(o.FooterString, request), font, width,
                  height - measures.marginBottom - measures.bottomGutter, true);
}

// One page: the panels (moved up by the printed gutter shift) and the variable table.
bool DrawOnePage(DeviceContext& dc, CTavlinPage& page, const CTavlinDataset& data, const SheetRequest& request,
                 int gutterShift) {
  const auto shift = [&page](int dy) {
    for (const auto& panel : page.Panels) {
      panel->FrameRect.top += dy;
      panel->FrameRect.bottom += dy;
    }
  };
  // The frames belong to the page itself, so the shift is undone after drawing; otherwise each
  // print would move the panels further up. The variable table is drawn while they are still
  // shifted and is told by how much.
  if (gutterShift != 0) shift(-gutterShift);
  page.DrawPage(dc, data, request.view.pageExtent);
  const bool complete = DrawVariableTable(dc, page, data, request.view, gutterShift);
  if (gutterShift != 0) shift(gutterShift);
  return complete;
}

}  // namespace

PromptAnswer DeferredPrompter::Ask(std::string_view text, PromptButtons buttons, PromptIcon) {
  // Texts are compared whole, so a message raised by several steps is kept once, in the order
  // first asked.
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.emplace_back(text);
  return FirstButtonOf(buttons);
}

Rect SheetFrame(const DeviceContext& dc, const SheetRequest& request) {
  if (DrawsOutput(dc, request)) return request.outputRect;
  return {0, 0, request.view.client.cx, request.view.client.cy};
}

std::vector<Point> PageOrigins(int pagesPerView, const Rect& frame, Size pageExtent) {
  const int halfWidth = frame.Width() / 2;
  const int lowerRow = pageExtent.cy;
  if (pagesPerView == 2) return {{0, 0}, {halfWidth, 0}};
  // For a frame 1000 wide and a page extent 400 high, the origins are (0,0), (500,0), (0,400) and
  // (500,400). Their order is the order of the time windows: across, then down. Any count other
  // than 2 or 4 gives a single page.
  if (pagesPerView == 4) return {{0, 0}, {halfWidth, 0}, {0, lowerRow}, {halfWidth, lowerRow}};
  return {{0, 0}};
}

COLORREF SheetBackground(const CTavlinOptions& options) {
  return options.Background == kTransparentColor ? 0xFFFFFF : options.Background;
}

DrawingNotes DrawSheet(DeviceContext& dc, CTavlinPage& page, const CTavlinDataset& data, const SheetRequest& request) {
  DrawingNotes notes;
  const Rect frame = SheetFrame(dc, request);
  page.PageRect = frame;
  const CTavlinOptions& o = page.Options;
  const PageMeasures measures = MeasurePage(dc, o, request.view);
  DrawTitle(dc, o, request, frame, measures);
  DrawFooter(dc, o, request, measures);

  DeferredPrompter deferred;
  bool complete = DrawOnePage(dc, page, data, request, measures.printedGutterShift);
  const std::vector<Point> origins = PageOrigins(PagesPerView(o), frame, request.view.pageExtent);
  if (origins.size() > 1) {
    PageCopy following(page, data, deferred);
    for (size_t i = 1; i < origins.size(); ++i) {
      // The copy keeps its position between rounds, so the page at index 2 is two steps past the
      // first. When a step fails, that place on the sheet stays empty.
      if (!following.StepForward()) continue;
      ViewportDC moved(dc, origins[i]);
      // The drawing call stands left of && so that a page is still drawn after an earlier one
      // proved incomplete.
      complete = DrawOnePage(moved, following.Page(), data, request, measures.printedGutterShift) && complete;
    }
  }
  notes.variablesIncomplete = !complete;
  notes.messages = std::move(deferred.texts);
  return notes;
}

void ReportDrawingNotes(const DrawingNotes& notes, Prompter& prompter) {
  // A drawing with nothing to tell prompts for nothing.
  for (const std::string& message : notes.messages) prompter.Inform(message);
  if (notes.variablesIncomplete) prompter.Inform(kVariablesIncompleteMessage);
}

}  // namespace tavlin
