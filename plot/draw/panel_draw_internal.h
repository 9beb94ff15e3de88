#pragma once
// The drawing steps that the panel's passes share among their files.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plot/draw/draw_support.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinField;
class CTavlinOptions;

// When the lines of a page are reduced ahead on several processors: with at least
// minimumProcessors usable and minimumRecords shown by two lines or more. Process-wide;
// tests lower the bounds or switch it off to compare the two ways of drawing, and read
// how many lines were drawn from a reduction made ahead.
struct LineAheadUse {
  bool enabled = true;
  int64_t minimumRecords = int64_t{1} << 17;  // fewer: waking threads costs what they save
  size_t minimumProcessors = 2;
  // A line of many records is reduced in parts of whole columns, each at least this long,
  // so that every processor has some of it.
  int64_t minimumPartRecords = int64_t{1} << 16;
  std::atomic<uint64_t> linesDrawn{0};
};
LineAheadUse& LinesReducedAhead();

// Reduces the lines of the panels' line traces on several processors ahead of the
// drawing passes; while the scope lasts, drawing on this thread takes each such line from
// here instead of reducing it again. The picture is the same either way.
class PreparedLineScope {
 public:
  PreparedLineScope(const std::vector<CTavlinPanel*>& panels, const CTavlinDataset& data);
  ~PreparedLineScope();
  PreparedLineScope(const PreparedLineScope&) = delete;
  PreparedLineScope& operator=(const PreparedLineScope&) = delete;

 private:
  std::shared_ptr<const void> lines_;
  const void* previous_;
};

// Shapes: 0 circle, 1 square, 2 diamond, 3 triangle, 4 cross, 5 bar, other none.
void DrawSymbol(DeviceContext& dc, int shape, Point centre, int size, int penWidth, COLORREF color, bool filled,
                bool printer);

void DrawLineTrace(CTavlinPanel& panel, DeviceContext& dc, CTavlinTrace& trace, const CTavlinDataset& data,
                   bool mirrored, const CTavlinOptions& options, const DrawScale& scale);
void DrawBars(const CTavlinPanel& panel, DeviceContext& dc, CTavlinTrace& trace, const CTavlinDataset& data,
              const DrawScale& scale);
void DrawHighlights(const CTavlinPanel& panel, DeviceContext& dc, CTavlinTrace& trace, const CTavlinDataset& data,
                    const CTavlinOptions& options, const DrawScale& scale);
void DrawSpectra(CTavlinPanel& panel, DeviceContext& dc, const CTavlinTrace& trace, const CTavlinDataset& data,
                 const CTavlinOptions& options, const DrawScale& scale);

// The room across the lines of the title below a colour bar beside the frame: a third of
// the frame's height, so that the bar keeps most of it.
inline int BarTitleHeight(const CTavlinPanel& panel) { return std::abs(panel.FrameRect.Height()) / 3; }

// The title of a spectrogram's colour bar (spectra_draw.cpp).
std::string SpectraBarTitle(const CTavlinTrace& trace, const CTavlinField& z);

// The colour bar beside the frame of a spectra trace or of colour-by-field symbols.
struct ColorBarSpec {
  int place = -1;  // 0 above, 1 below, 2 left, 3 right
  double widthPoints = 30, lengthPoints = 300;
  const ColorTable* table = nullptr;
  double low = 0, high = 1;
  int annotateStyle = 17;
  std::string title;
  int scaling = 0;
  double fontViewFactor = 1;
};
void DrawColorBar(CTavlinPanel& panel, DeviceContext& dc, const ColorBarSpec& bar, const CTavlinOptions& options,
                  const DrawScale& scale);
// The panel's colour table that the trace's ColorTableID chooses (clamped to the tables).
const ColorTable& TraceColorTable(const CTavlinPanel& panel, const CTavlinTrace& trace);
// The trace's colour bar: its place, size, table and annotation style. The caller adds
// the range, title, scaling and font factor.
ColorBarSpec TraceColorBar(const CTavlinPanel& panel, const CTavlinTrace& trace);

// Axis pieces also used on the scratch panel of a colour bar; axis 0 X, 1 Y.
void DrawGrid(const CTavlinPanel& panel, DeviceContext& dc, int axis);
void DrawTicks(const CTavlinPanel& panel, DeviceContext& dc, int axis);
void DrawZeroLine(const CTavlinPanel& panel, DeviceContext& dc, int axis);

// Calls visit(value, major) for the grid and tick positions of a logarithmic axis,
// strictly inside (Min, Max): decades (powers of e) as major, the steps between as minor.
template <typename Visit>
void ForEachLogPosition(const CTavlinAxis& axis, Visit visit);

}  // namespace tavlin

#include "plot/draw/log_positions.inl"
