// The drawing passes of a page and its panels: backgrounds, markers, traces, axes and
// marker titles.
#include <algorithm>
#include <string_view>

#include "core/strutil/strutil.h"
#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/draw/fitted_text.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/draw/plot_text.h"
#include "plot/draw/text_markup.h"
#include "plot/format/page_tokens.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_page.h"

namespace tavlin {

// Draws in three passes over the panels, so that no panel's background can cover another's
// markers, and no marker region another's traces. Panels whose bounds miss the clip box are
// skipped in each pass.
void CTavlinPage::DrawPage(DeviceContext& dc, const CTavlinDataset& data, Size pageSize) {
  const Rect clip = dc.GetClipBox();
  const auto visible = [&](const CTavlinPanel& panel) { return panel.BoundsRect.Intersects(clip); };
  for (const auto& panel : Panels) {
    // Reset and copied for hidden panels too, before any drawing.
    panel->ReadoutRect = Rect();
    panel->PageRect = PageRect;
    if (visible(*panel)) panel->DrawBackground(dc);
  }
  for (const auto& panel : Panels) {
    if (visible(*panel)) panel->DrawMarkers(dc, Options);
  }
  std::vector<CTavlinPanel*> shown;
  for (const auto& panel : Panels) {
    if (visible(*panel)) shown.push_back(panel.get());
  }
  // Has to live until the loop below ends: DrawTraces takes the reduced lines from it. Only
  // visible panels are handed over, so no work goes into lines that will not be drawn.
  const PreparedLineScope preparedLines(shown, data);
  for (const auto& panel : Panels) {
    if (!visible(*panel)) continue;
    panel->DrawTraces(dc, data, Options, pageSize);
    panel->DrawAxes(dc, Options, pageSize);
    panel->DrawMarkerTitles(dc, Options, pageSize);
  }
}

// Gives the width that the title of a colour bar on the right needs, or 0 when there is no such
// bar or no title. It measures with the same kind of scaled label font for either source of the
// title.
int CTavlinPanel::RightBarTitleWidth(DeviceContext& dc, const CTavlinOptions& options, Size pageSize,
                                     const CTavlinDataset& data) const {
  // The bar the layout keeps room for: the first trace's that has one.
  const auto bar = std::find_if(Traces.begin(), Traces.end(),
                                [](const auto& t) { return t->ColorBarPlace >= 0 && t->ColorBarPlace <= 3; });
  // Only the first trace with a bar counts: if its bar is above and a later trace has one on the
  // right, the result is still 0.
  if (bar == Traces.end() || (*bar)->ColorBarPlace != 3) return 0;
  const CTavlinTrace& trace = **bar;
  const DrawScale scale = DrawScale::For(dc, options, pageSize);
  std::string title;
  double viewFactor = scale.fontViewFactor;
  if (trace.PlotStyle == 1) {
    // A Z field that is not found leaves the title empty, which ends in 0 below.
    if (const CTavlinField* z = data.FindField(trace.DataNameZ)) title = SpectraBarTitle(trace, *z);
  } else if (trace.ColorByField && trace.ColorField) {
    title = NameWithUnits(trace.ColorField->Name, trace.ColorField->Units);
    viewFactor = scale.viewFactor;
  }
  if (title.empty()) return 0;
  const Font font = scale.MakeFontScaled(options.LabelFont, options.LabelFontHeight, viewFactor);
  // Half the font height is added to the text's length; abs is needed because a font height may be
  // negative. A height of -12 adds 6.
  return std::abs(font.height) / 2 + LeastWholeLength(dc, title, font, BarTitleHeight(*this));
}

void CTavlinPanel::DrawBackground(DeviceContext& dc) const {
  if (Background == kTransparentColor) return;
  ScopedBrush brush(dc, Brush::Solid(Background));
  ScopedPen pen(dc, Pen::Stock(NULL_PEN));
  // With a null pen, Rectangle fills one pixel less in each direction, which the + 1 makes up for:
  // left 10 and right 20 fill columns 10 to 19.
  dc.Rectangle({FrameRect.left, FrameRect.top, FrameRect.right + 1, FrameRect.bottom + 1});
}

namespace {

// The leading whole number of the marker's weight text; 0 when there is none.
int MarkerWidth(const CTavlinMarker& marker) { return std::clamp(parse_leading_int(marker.MarkerWeight), 0, 1 << 20); }

}  // namespace

// Fills all regions first and strokes the edges in a second loop, so that one marker's fill cannot
// hide another's edge.
void CTavlinPanel::DrawMarkers(DeviceContext& dc, const CTavlinOptions& options) const {
  if (Markers.empty() || !options.ShowMarkers) return;
  for (const auto& marker : Markers) {
    if (!IsMarkerInXRange(marker.get())) continue;
    ScopedBrush brush(dc, marker->HatchStyle ? Brush::Hatched(marker->HatchStyle, marker->RegionColor)
                                             : Brush::Solid(marker->RegionColor));
    ScopedPen pen(dc, Pen::Stock(NULL_PEN));
    // The region is cut to the X axis, while an edge outside the axis is not drawn at all. On an
    // axis from 0 to 10, a marker from 5 to 15 is filled from 5 to 10 and gets a line only at 5.
    const Point a = DataToDevice(std::max(marker->Start, XAxis.Min), YAxis.Min);
    const Point b = DataToDevice(std::min(marker->End, XAxis.Max), YAxis.Max);
    dc.Rectangle({a.x, b.y, b.x + 1, a.y + 1});
  }
  const auto inRange = [&](double v) { return v >= XAxis.Min && v <= XAxis.Max; };
  for (const auto& marker : Markers) {
    if (!IsMarkerInXRange(marker.get())) continue;
    const int width = MarkerWidth(*marker);
    // LineStyle counts only with DrawCaps, which also makes the edges black; otherwise they are
    // solid in the region's colour.
    const std::uint32_t style = !marker->DrawCaps        ? PS_SOLID
                                : marker->LineStyle == 1 ? PS_DASH
                                : marker->LineStyle == 2 ? PS_DOT
                                                         : PS_SOLID;
    ScopedPen pen(dc, Pen{style, width, marker->DrawCaps ? 0u : marker->RegionColor});
    for (const double edge : {marker->Start, marker->End}) {
      if (!inRange(edge)) continue;
      const int x = DataToDevice(edge, YAxis.Min).x;
      // Inside the path the line is only recorded; StrokePath then draws it with the pen selected
      // above.
      dc.BeginPath();
      dc.MoveTo({x, FrameRect.bottom});
      dc.LineTo({x, FrameRect.top});
      dc.EndPath();
      dc.StrokePath();
    }
    if (!marker->RangeControl) continue;
    // The handles are centred five pixels above the bottom of the Y range: a red circle at the
    // start, a blue diamond at the end.
    const int y = DataToDevice(XAxis.Min, YAxis.Min).y - 5;
    if (inRange(marker->Start)) {
      DrawSymbol(dc, 0, {DataToDevice(marker->Start, YAxis.Min).x, y}, 10, width, 0x0000FF, true, false);
    }
    if (inRange(marker->End)) {
      DrawSymbol(dc, 2, {DataToDevice(marker->End, YAxis.Min).x, y}, 10, width, 0xFF0000, true, false);
    }
  }
}

// Draws highlights, then lines and spectra, inside a saved device state. Any exit added between
// SaveDC and RestoreDC must restore it too, or the exclusions would also cut the axes and marker
// titles drawn next.
void CTavlinPanel::DrawTraces(DeviceContext& dc, const CTavlinDataset& data, const CTavlinOptions& options,
                              Size pageSize) {
  const DrawScale scale = DrawScale::For(dc, options, pageSize);
  // The clip of opaque markers lasts for this pass only; the saved state brings back the
  // caller's clip.
  const int saved = dc.SaveDC();
  if (!options.NoClipping) {
    for (const auto& marker : Markers) {
      if (!marker->IsOpaque) continue;
      const Point a = DataToDevice(marker->Start, YAxis.Max);
      const Point b = DataToDevice(marker->End, YAxis.Min);
      // Normalized puts the corners in order, whichever way the axes run on the device.
      dc.ExcludeClipRect(Rect{a.x, a.y, b.x, b.y}.Normalized());
    }
  }
  dc.SetBkMode(TRANSPARENT);
  // Highlights of all traces go first, so they lie beneath every line and spectrogram; the loop
  // after it keeps trace order, so later traces cover earlier ones.
  for (const auto& trace : Traces) {
    if (trace->PlotStyle == 2) DrawHighlights(*this, dc, *trace, data, options, scale);
  }
  for (const auto& trace : Traces) {
    if (trace->PlotStyle == 0) {
      DrawLineTrace(*this, dc, *trace, data, false, options, scale);
      if (trace->Mirrored) DrawLineTrace(*this, dc, *trace, data, true, options, scale);
    } else if (trace->PlotStyle == 1) {
      DrawSpectra(*this, dc, *trace, data, options, scale);
    }
  }
  dc.RestoreDC(saved);
}

// Runs after the traces and axes of its panel, so titles lie on top of them.
void CTavlinPanel::DrawMarkerTitles(DeviceContext& dc, const CTavlinOptions& options, Size pageSize) const {
  if (Markers.empty() || !options.ShowMarkers) return;
  const DrawScale scale = DrawScale::For(dc, options, pageSize);
  ScopedFont font(dc, scale.MakeFont(options.MarkerFont, options.MarkerFontHeight));
  ScopedBkMode mode(dc, TRANSPARENT);
  for (const auto& marker : Markers) {
    if (!IsMarkerInXRange(marker.get()) || marker->Label.empty()) continue;
    const double middle = (marker->Start + marker->End) * 0.5;
    // The middle is that of the whole marker, not of its visible part: on an axis from 0 to 10, a
    // marker from 8 to 20 has its middle at 14 and shows no title.
    if (middle < XAxis.Min || middle > XAxis.Max) continue;
    const double f = MarkerTitlePlacement(marker->Offset);
    // The fraction f runs up the Y range: 0 is YAxis.Min, 1 is YAxis.Max.
    const Point anchor = DataToDevice(middle, YAxis.Min + f * (YAxis.Max - YAxis.Min));
    const std::string text = ExpandTextMacros(marker->Label, "", "", 0, 0);
    // Measured after the macros are expanded and with the marker font selected, so that the
    // centring fits the text as drawn. A size of 80 by 20 at anchor (300, 200) gives the position
    // (260, 180).
    const Size size = MeasureRichText(dc, text);
    DrawRichText(dc, anchor.x - size.cx / 2, anchor.y - size.cy, text, false);
  }
}

namespace {

// A line drawn by inverting the pixels under it; drawn again, it is gone.
void InvertLine(DeviceContext& dc, Point from, Point to) {
  // R2_NOT ignores the pen's colour. The former mode must be put back, or later drawing with this
  // context would invert as well.
  const int rop = dc.SetROP2(R2_NOT);
  ScopedBkMode mode(dc, TRANSPARENT);
  ScopedPen pen(dc, Pen::Stock(BLACK_PEN));
  dc.MoveTo(from);
  dc.LineTo(to);
  dc.SetROP2(rop);
}

}  // namespace

void CTavlinPanel::InvertHorizontalLine(DeviceContext& dc, int y) const {
  InvertLine(dc, {FrameRect.left, y}, {FrameRect.right, y});
}

void CTavlinPanel::InvertVerticalLine(DeviceContext& dc, int x) const {
  // LineTo leaves out its end point, so a frame from top 10 to bottom 100 has rows 99 up to 11
  // inverted, the same rows that InvertXBand covers.
  InvertLine(dc, {x, FrameRect.bottom - 1}, {x, FrameRect.top});
}

void CTavlinPanel::InvertXBand(DeviceContext& dc, int x1, int x2, COLORREF color) const {
  ScopedBkMode mode(dc, TRANSPARENT);
  ScopedBrush brush(dc, Brush::Solid(color));
  // Takes x1 and x2 in either order and cuts them to the frame: 250 and 50 in a frame from 100 to
  // 200 give 100 to 200. A band wholly to one side ends up with left past right and is not drawn.
  const Rect band{std::max(std::min(x1, x2), FrameRect.left), FrameRect.top + 1,
                  std::min(std::max(x1, x2), FrameRect.right), FrameRect.bottom};
  if (!band.IsEmpty()) dc.InvertRect(band);
}

}  // namespace tavlin
