/*
 * Writes page variables as rows of text under the lowest stand-alone panel of a column, one cell
 * per label time of that panel's X axis. DrawVariableTable picks the host panel, takes its label
 * times and looks up a control field and a value field for each variable. The record whose control
 * value is nearest a label time then supplies the cell, or a neighbour within the tolerance when
 * that record is flagged and gap spanning is on. ScaleOf and RowTop place the rows both for
 * drawing and for callers of VariableRowTop, so the two agree when given the same context, view
 * and gutter shift.
 */
#include "app/view/view_variable_table.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/axis_range.h"
#include "plot/draw/draw_support.h"
#include "plot/draw/text_markup.h"
#include "plot/tavlin_page.h"
#include "plot/time_units.h"

namespace tavlin {

namespace {

// A table never writes more labels than this in one row, whatever the axis says.
constexpr int kMostLabels = 10'000;

// The span points into the field's own storage, so it must not outlive the field or a change of
// its values. It is empty for a null field, one without values, or one with more than one element
// per record, since record r is read as values[r].
std::span<const double> RecordValues(const CTavlinField* field) {
  if (field == nullptr || field->Values() == nullptr || field->DataElements > 1) return {};
  const int64_t count = std::min(field->DataPoints, field->ValueCount());
  return count > 0 ? std::span<const double>(field->Values(), static_cast<size_t>(count)) : std::span<const double>();
}

// The stand-alone panel lowest in the column (the first on ties), counting a panel in
// every column and row it spans: a panel across the page's width hosts the table of each
// column it covers, so that the table is drawn once under it rather than once per column
// over it.
const CTavlinPanel* HostOfColumn(const CTavlinPage& page, int column) {
  // A span below 1 counts as 1: row 2 with RowSpan 3 ends in row 4, and with RowSpan 0 in row 2.
  const auto lastRow = [](const CTavlinPanel& p) { return p.Row + std::max(p.RowSpan, 1) - 1; };
  const CTavlinPanel* host = nullptr;
  for (const auto& panel : page.Panels) {
    const bool covers = panel->Column <= column && column < panel->Column + std::max(panel->ColumnSpan, 1);
    if (panel->OverlayOnPanel != -1 || !covers) continue;
    if (host == nullptr || lastRow(*panel) > lastRow(*host)) host = panel.get();
  }
  return host;
}

// One variable's row under one host panel.
struct RowContext {
  const CTavlinPanel& host;
  std::span<const double> control;
  std::span<const double> values;
  double tolerance;  // seconds
  bool spanGaps;
};

// Looks past a flag at record k0 to the nearer usable neighbour, when it lies within the
// tolerance; the flag itself otherwise.
double SpanGap(const RowContext& row, int64_t k0, double flag) {
  const auto usable = [&](int64_t r) { return !IsUndefinedValue(row.values[static_cast<size_t>(r)]); };
  // The two fields may differ in length; the forward search stops at the shorter one.
  const int64_t n = static_cast<int64_t>(std::min(row.values.size(), row.control.size()));
  int64_t next = k0 + 1;
  while (next < n && !usable(next)) ++next;
  int64_t previous = k0 - 1;
  while (previous >= 0 && !usable(previous)) --previous;
  const auto controlAt = [&](int64_t r) { return row.control[static_cast<size_t>(r)]; };
  const bool nextOk = next < n && !IsUndefinedValue(controlAt(next));
  const bool previousOk = previous >= 0 && !IsUndefinedValue(controlAt(previous));
  if (!nextOk && !previousOk) return flag;
  int64_t chosen = nextOk ? next : previous;
  if (nextOk && previousOk) {
    const double here = controlAt(k0);
    // On equal distances the later record wins: with the flag at 100 s and neighbours at 98 s and
    // 102 s, the one at 102 s is taken.
    chosen = std::fabs(controlAt(previous) - here) < std::fabs(controlAt(next) - here) ? previous : next;
  }
  const double distance = std::fabs(controlAt(chosen) - controlAt(k0));
  // The comparison is strict, so a tolerance of 0 leaves the flag in place.
  return distance < row.tolerance ? row.values[static_cast<size_t>(chosen)] : flag;
}

std::string CellText(double value, const CTavlinVariable& variable, bool bracketed) {
  std::string text;
  // The not-found value is tested first so that it reads "no data" even if IsUndefinedValue
  // accepts it too.
  if (value == kNotFoundValue) {
    text = "no data";
  } else if (IsUndefinedValue(value)) {
    text = "flag";
  } else {
    text = FormatAnnotation(value, variable.Format);
  }
  // The symbol follows the words as well as numbers, and the brackets enclose both: a flagged
  // value with Symbol 1 that went through gap spanning reads "[flag°]".
  if (variable.Symbol == 1) text += "\u00B0";
  if (variable.Symbol == 2) text += "'";
  if (variable.Symbol == 3) text += "\"";
  return bracketed ? "[" + text + "]" : text;
}

// The cells of one row; stops where a spanned gap has no record window to look in.
void DrawRowValues(DeviceContext& dc, const RowContext& row, const CTavlinVariable& variable,
                   const std::vector<double>& times, int y) {
  const int64_t n = static_cast<int64_t>(row.control.size());
  for (const double t : times) {
    const int64_t nearest = NearestIndex(t, row.control.data(), n);
    // A control field longer than the value field can give an index past the last value; that time
    // counts as not found.
    double value = nearest >= 0 && static_cast<size_t>(nearest) < row.values.size()
                       ? row.values[static_cast<size_t>(nearest)]
                       : kNotFoundValue;
    bool bracketed = false;
    if (IsUndefinedValue(value) && row.spanGaps) {
      if (row.host.Traces.empty()) return;
      const CTavlinTrace& trace = *row.host.Traces.back();
      // These bounds turn a window outside the records into an empty one: with n = 100 and
      // FirstPoint 120, first is 100 and last at most 99, so the test below ends the row before
      // the control values are searched.
      const int64_t first = std::clamp<int64_t>(trace.FirstPoint, 0, n);
      const int64_t last = std::clamp<int64_t>(trace.LastPoint, -1, n - 1);
      if (last < first) return;
      // NearestIndex counts from the start of the window it is given, so first is added to get a
      // record number again.
      const int64_t k0 = first + NearestIndex(t, row.control.data() + first, last - first + 1);
      value = SpanGap(row, k0, value);
      bracketed = true;
    }
    const std::string text = CellText(value, variable, bracketed);
    // Only x is used; the axis minimum is there because the mapping needs some y.
    const int centre = row.host.DataToDevice(t, row.host.YAxis.Min).x;
    int left = centre - dc.GetTextExtent(text).cx / 2;
    // A text that would start left of the device's edge is moved to 0, so it stays whole but is no
    // longer centred on its time.
    if (left < 1) left = 0;
    dc.TextOut({left, y}, text);
  }
}

struct TableScale {
  double e = 1;  // device units per point of the page
  double h = 1;  // height scale of rows
  double d = 1;  // scale of the label strip above the rows
  double ppp = 1;
  int rowHeight = 1;
};

// e shrinks with the number of pages per view, while h and d follow the size on screen. On a 96
// dpi device with two pages, ppp is 1.333 and e is 0.667; a 12 point number font at h = 1 gives a
// row height of 8. With MaintainReadability, h is doubled for two pages off the printer, which
// cancels the halving in e.
TableScale ScaleOf(const DeviceContext& dc, const CTavlinOptions& o, const ViewGeometry& view) {
  TableScale k;
  const int pageUp = PagesPerView(o);
  const double readability = o.MaintainReadability ? pageUp : 1;
  const int vertRes = std::max(dc.GetDeviceCaps(VERTRES), 1);
  k.ppp = dc.GetDeviceCaps(LOGPIXELSY) / 72.0;
  k.e = k.ppp / pageUp;
  k.h = dc.IsPrinting() ? 1.0 : static_cast<double>(view.pageExtent.cy) / vertRes * readability;
  if (dc.IsPrinting()) {
    k.d = 1;
  } else if (view.exporting) {
    k.d = readability;
  } else {
    k.d = static_cast<double>(view.client.cy) / vertRes * readability;
  }
  k.rowHeight = std::max(1, DeviceUnits(k.e * o.NumberFontHeight * k.h));
  return k;
}

// The sum is formed in floating point and converted once, so the 1.25 line spacing gathers no
// rounding error: at row height 9, row 4 lies 45 units below row 0, not four times a rounded 11.
int RowTop(const TableScale& k, const CTavlinOptions& o, const CTavlinPanel& host, size_t row, int gutterShift) {
  return DeviceUnits(host.XLabelHeight + host.BoundsRect.bottom + k.d * o.LabelFontHeight * k.ppp +
                     k.rowHeight * static_cast<double>(row) * 1.25) -
         gutterShift;
}

}  // namespace

int VariableRowTop(const DeviceContext& dc, const CTavlinPage& page, const ViewGeometry& view, const CTavlinPanel& host,
                   size_t row, int gutterShift) {
  return RowTop(ScaleOf(dc, page.Options, view), page.Options, host, row, gutterShift);
}

std::vector<double> VariableLabelTimes(const CTavlinPanel& host) {
  const CTavlinAxis& x = host.XAxis;
  double t = x.Min + x.FirstAnnotation;
  if (x.InUse && UsableStep(x.AnnotationStep)) {
    // Takes the first multiple of the step from the origin that is not before Min: origin 0, step
    // 10 and Min 25 give 30.
    t = x.AnnotationOrigin + std::ceil((x.Min - x.AnnotationOrigin) / x.AnnotationStep) * x.AnnotationStep;
    // Rounding in the division can lift the quotient just above a whole number, and ceil then
    // skips a label lying on Min; one step back recovers it.
    if (t - x.AnnotationStep >= x.Min) t -= x.AnnotationStep;
  }
  std::vector<double> times;
  if (!std::isfinite(t)) return times;
  for (int i = 0; i < kMostLabels && t <= x.Max; ++i) {
    times.push_back(t);
    if (!UsableStep(x.Annotate)) break;
    // Each time is computed from the first one rather than from the previous, so that errors do
    // not add up along the axis.
    t = times.front() + (i + 1) * x.Annotate;
  }
  return times;
}

bool DrawVariableTable(DeviceContext& dc, const CTavlinPage& page, const CTavlinDataset& data, const ViewGeometry& view,
                       int gutterShift) {
  const CTavlinOptions& o = page.Options;
  int columns = 0;
  for (const auto& panel : page.Panels) columns = std::max(columns, panel->Column);
  // Having nothing to draw is no failure, so the result is true.
  if (data.Data.empty() || page.Panels.empty() || page.Variables.empty() || columns < 1) return true;

  const TableScale k = ScaleOf(dc, o, view);
  const double fontScale = IsScreenDC(dc) ? k.h : 1.0;
  Font font;
  // Negative by the GDI convention, which asks for a character height rather than a cell height;
  // at least 1 because 0 would select a default size.
  font.height = -std::max(1, DeviceUnits(k.e * o.NumberFontHeight * fontScale));
  font.weight = FW_DONTCARE;
  font.faceName = o.NumberFont;
  const ScopedFont selectFont(dc, font);
  const ScopedBkMode transparent(dc, TRANSPARENT);
  const ScopedSetting<unsigned, unsigned, &DeviceContext::SetTextAlign> topLeft(dc, TA_LEFT | TA_TOP);
  // SpanGap compares this with differences of control values, hence the conversion to seconds.
  const double tolerance = ConvertTimeUnitsByName(o.VarTolerance, o.VarUnits, "seconds");

  bool complete = true;
  std::vector<const CTavlinPanel*> drawn;
  for (int column = 1; column <= columns; ++column) {
    const CTavlinPanel* host = HostOfColumn(page, column);
    // A panel spanning columns 1 and 2 can be the host of both; it is skipped the second time.
    if (host == nullptr || std::find(drawn.begin(), drawn.end(), host) != drawn.end()) continue;
    drawn.push_back(host);
    const std::vector<double> times = VariableLabelTimes(*host);
    for (size_t row = 0; row < page.Variables.size(); ++row) {
      const CTavlinVariable& variable = *page.Variables[row];
      dc.SetTextColor(variable.Color);
      // Without a control field of its own a variable uses the X data of the host's last trace. A
      // skipped variable leaves its row blank, since later rows are placed by their index.
      if (variable.Control.empty() && host->Traces.empty()) {
        complete = false;
        continue;
      }
      const std::string& control = variable.Control.empty() ? host->Traces.back()->DataNameX : variable.Control;
      const CTavlinField* controlField = data.FindField(control);
      const CTavlinField* field = data.FindField(variable.Field);
      if (controlField == nullptr || field == nullptr) {
        complete = false;
        continue;
      }
      const int y = RowTop(k, o, *host, row, gutterShift);
      const std::string name = variable.IncludeUnits ? variable.Name + "(" + variable.Units + ")" : variable.Name;
      // Names are right-aligned: they end VarMargin, scaled, to the left of the frame.
      const int nameEnd = host->FrameRect.left - DeviceUnits(k.e * k.h * o.VarMargin);
      DrawRichText(dc, nameEnd - MeasureRichText(dc, name).cx, y, name, false);
      const RowContext context{*host, RecordValues(controlField), RecordValues(field), tolerance, o.SpanVarGaps != 0};
      DrawRowValues(dc, context, variable, times, y);
    }
  }
  return complete;
}

}  // namespace tavlin
