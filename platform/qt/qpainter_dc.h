#pragma once
// The device context over a QPainter: draws on a widget, a QImage or a QPrinter (paper or
// PDF) with the pixel rules of the device-context interface (platform/device_context.h).
// See docs/qpainter-dc.md for how each rule maps onto QPainter.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device_context.h"

class QPaintDevice;

namespace tavlin {

struct KeptText;

class QPainterDC : public DeviceContext {
 public:
  // Draws on device with a painter of its own, begun here and ended by the destructor.
  explicit QPainterDC(QPaintDevice& device);
  // Draws with a painter already active on its device (e.g. in a paint event). The
  // painter's state is put back when the context dies; its clip is the widest clip.
  explicit QPainterDC(QPainter& painter);
  ~QPainterDC() override;
  QPainterDC(const QPainterDC&) = delete;
  QPainterDC& operator=(const QPainterDC&) = delete;

  QPainter& painter() { return *painter_; }
  // False when the painter could not begin on the device (e.g. a PDF file that cannot be
  // written); drawing then does nothing.
  bool IsActive() const { return painter_->isActive(); }

  int GetDeviceCaps(int index) const override;
  bool IsPrinting() const override;

  void Polyline(std::span<const Point> points) override;
  void Polygon(std::span<const Point> points) override;
  void Rectangle(const Rect& rect) override;
  void Ellipse(const Rect& rect) override;
  void FillRect(const Rect& rect, const Brush& brush) override;
  void InvertRect(const Rect& rect) override;
  void TextOut(Point at, std::string_view text) override;
  Size GetTextExtent(std::string_view text) override;

  void BeginPath() override;
  void EndPath() override;
  void StrokePath() override;

  void ExcludeClipRect(const Rect& rect) override;
  void IntersectClipRect(const Rect& rect) override;
  void ResetClip() override;
  Rect GetClipBox() const override;

 protected:
  void OnStateChanged(Changed what) override;
  void DoPolylineTo(Point from, std::span<const Point> points) override;
  void DoLineTo(Point from, Point to) override;
  void OnMoveTo(Point to) override;
  void OnSaveDC() override;
  void OnRestoreDC(int levels) override;

 private:
  void Begin();
  void SelectQFont();
  QRegion WidestClip() const;
  void ApplyClip();
  // An open or closed polyline to stroke with the pen.
  struct Figure {
    std::span<const Point> points;
    bool closed = false;
  };
  void StrokeFigures(std::span<const Figure> figures);
  template <typename Draw>
  void StrokeWithQt(Draw draw);
  // The subpaths as flat-ended segments and discs; false (nothing drawn) when the pen or
  // the device does not allow it.
  bool StrokeAsSegmentsAndDiscs(const std::vector<std::vector<QPoint>>& lines);
  bool StrokeOnPixels(std::span<const QLine> segments, std::span<QPoint> points, const std::vector<QRect>& disc,
                      int penWidth, const QColor& color);
  template <typename Draw>
  void Fill(const Brush& brush, bool withRop, Draw draw);
  // A large opaque rectangle written into an image's pixels (see FillImageRect), when the
  // brush, the painter's state and the clip allow it: false when nothing was drawn.
  bool FillOnPixels(const QRect& rect, const QBrush& brush);
  void FillRectangle(const QRect& rect, const QBrush& brush);
  QBrush ToQBrush(const Brush& brush) const;
  Rect FigureBox(const Rect& rect) const;
  // A path of straight lines only, kept as whole points: most paths are, and building a
  // QPainterPath of tens of thousands of lines costs more than stroking them.
  struct LinePath {
    std::vector<std::vector<QPoint>> subpaths;
    void MoveTo(QPoint p);
    void LineTo(QPoint from, QPoint to);
    void PolylineTo(QPoint from, std::span<const Point> points);
    QPainterPath ToPainterPath() const;
  };
  // The text as kept for the selected font (its width, and its glyphs once laid out);
  // `string` is the text for Qt, when made already.
  KeptText& KnownText(std::string_view text, const QString* string);
  std::string FontKey() const;
  // The path being built, as a QPainterPath from its first element that is not a line.
  QPainterPath& PathInProgress();
  bool BuildingPath() const { return linePath_.has_value() || path_.has_value(); }
  // The finished path's subpaths of two points or more, through whole points; the path's
  // own lines are handed over.
  std::vector<std::vector<QPoint>> TakeFinishedLines();

  std::unique_ptr<QPainter> ownPainter_;
  QPainter* painter_;
  QPaintDevice* device_;
  // Pixels of an image or a widget: lines are walked as GDI walks them and colours combine
  // with what lies below. Paper, PDF and pictures get QPainter's strokes instead.
  bool rasterDevice_ = false;
  QTransform baseTransform_;         // the painter's own transform
  std::optional<QRegion> baseClip_;  // the borrowed painter's own clip
  std::optional<QRegion> clip_;      // none: the widest clip
  std::vector<std::optional<QRegion>> savedClips_;
  QFont font_;
  QFontMetrics metrics_{font_};
  std::string fontKey_;                    // FontKey() of the selected font
  std::string textKey_;                    // room for a key of the widths kept, made anew at every text
  std::optional<LinePath> linePath_;       // between BeginPath and EndPath, while only lines
  std::optional<QPainterPath> path_;       // between BeginPath and EndPath, once not only lines
  std::optional<LinePath> finishedLines_;  // after EndPath, when it held only lines
  QPainterPath finishedPath_;              // after EndPath, until StrokePath
};

}  // namespace tavlin
