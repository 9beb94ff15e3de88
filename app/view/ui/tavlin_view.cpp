#include "app/view/ui/tavlin_view.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/document/view_doc_adapter.h"
#include "app/view/ui/metafile_dlg.h"
#include "app/view/ui/page_printer.h"
#include "app/view/view_document.h"
#include "app/view/view_markers.h"
#include "app/view/view_variable_table.h"
#include "app/view/view_viewport_dc.h"
#include "data/options.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/qt/image_fill.h"
#include "platform/qt/qpainter_dc.h"
#include "platform/recording_dc.h"
#include "plot/cglobal.h"
#include "plot/draw/lines_ahead.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

QColor ToQColor(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The reference device chosen last for a metafile: 0 the screen, 1 the default printer,
// 2 a printer chosen in a dialog.
int& RememberedReference() {
  static int choice = 0;
  return choice;
}

// With TAVLIN_REPORT_FIRST_PAINT set in the environment, the end of the first paint of a
// page with data is written to standard error as the wall-clock time, so that the time
// from starting the program on a file to its first page can be measured from outside
// (docs/csv-load-profile.md).
void ReportFirstPaintOfData(const CTavlinDataset& data) {
  static bool reported = false;
  if (reported || std::getenv("TAVLIN_REPORT_FIRST_PAINT") == nullptr) return;
  if (std::none_of(data.Data.begin(), data.Data.end(), [](const auto& set) { return set->RecordCount > 0; })) return;
  reported = true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "first page drawn at %lld.%06ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
}

std::string FirstDataFileName(const ViewDocument& doc) {
  const CTavlinDataset& data = doc.Data();
  if (data.Data.empty()) return "Unknown";
  return data.Data.front()->GetFileName();
}

}  // namespace

CTavlinView::CTavlinView(ViewDocument& doc, QWidget* parent) : QWidget(parent), doc_(doc), navigator_(doc) {
  SetUpWidget();
}

CTavlinView::CTavlinView(CTavlinDoc& doc, QWidget* parent)
    : CTavlinView(std::make_unique<DocViewAdapter>(doc), parent) {}

CTavlinView::CTavlinView(std::unique_ptr<ViewDocument> adapter, QWidget* parent)
    : QWidget(parent), ownAdapter_(std::move(adapter)), doc_(*ownAdapter_), navigator_(doc_) {
  SetUpWidget();
}

void CTavlinView::SetUpWidget() {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 150);
  setMouseTracking(true);
  mouse_ = std::make_unique<MouseController>(doc_.Page(), doc_.Data());
  if (auto* adapter = dynamic_cast<DocViewAdapter*>(ownAdapter_.get())) {
    mouse_->TrackHorizontal = adapter->Doc().TrackHorizontal != 0;
    mouse_->TrackVertical = adapter->Doc().TrackVertical != 0;
  }
}

CTavlinView::~CTavlinView() = default;

bool CTavlinView::CanPageForward() const { return CanMove(+1); }
bool CTavlinView::CanPageBack() const { return CanMove(-1); }

bool CTavlinView::CanMove(int direction) const {
  const auto& panels = doc_.Page().Panels;
  return std::any_of(panels.begin(), panels.end(),
                     [&](const auto& p) { return PanelHasDataFurther(*p, doc_.Data(), direction); });
}

Point CTavlinView::DevicePoint(QPointF position) const {
  return {static_cast<int>(position.x() * PixelRatio()), static_cast<int>(position.y() * PixelRatio())};
}

void CTavlinView::JumpTo(double time) { AfterNavigation(navigator_.JumpTo(time)); }

qreal CTavlinView::PixelRatio() const { return ratioOverride_ > 0 ? ratioOverride_ : devicePixelRatioF(); }

void CTavlinView::SetPixelRatioOverride(qreal ratio) {
  ratioOverride_ = ratio;
  geometry_.client = {static_cast<int>(width() * PixelRatio()), static_cast<int>(height() * PixelRatio())};
  SetPageMode(doc_.Page().Options.PageUp);
}

DeviceCaps CTavlinView::ScreenCaps() const {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const qreal ratio = PixelRatio();
  DeviceCaps caps;
  if (shown) {
    caps.horzRes = static_cast<int>(shown->geometry().width() * ratio);
    caps.vertRes = static_cast<int>(shown->geometry().height() * ratio);
    caps.horzSize = static_cast<int>(shown->physicalSize().width());
    caps.vertSize = static_cast<int>(shown->physicalSize().height());
    caps.logPixelsX = static_cast<int>(shown->logicalDotsPerInchX() * ratio + 0.5);
    caps.logPixelsY = static_cast<int>(shown->logicalDotsPerInchY() * ratio + 0.5);
  }
  return caps;
}

SheetRequest CTavlinView::Request() const {
  SheetRequest request;
  request.view = geometry_;
  request.documentPath = doc_.PathName();
  request.dataFileName = FirstDataFileName(doc_);
  return request;
}

PositionBarState CTavlinView::PositionBar() { return PositionBarFor(doc_.Page(), doc_.Data()); }

// --- layout and drawing ---------------------------------------------------------------------

void CTavlinView::LayoutPage() {
  mouse_->AfterLayout();
  const RecordingDC screen(ScreenCaps());
  tavlin::LayoutPage(doc_.Page(), screen, geometry_, false, doc_.Data(), doc_.Prompts());
  pageValid_ = false;
  update();
}

void CTavlinView::SetPageMode(int pagesPerView) {
  CTavlinOptions& options = doc_.Page().Options;
  options.PageUp = pagesPerView == 2 || pagesPerView == 4 ? pagesPerView : 1;
  const RecordingDC screen(ScreenCaps());
  geometry_.pageExtent = geometry_.client;
  geometry_.pageExtent = PageExtentFor(geometry_.client, options.PageUp, MeasurePage(screen, options, geometry_));
  LayoutPage();
}

void CTavlinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const qreal ratio = PixelRatio();
  const Size client{static_cast<int>(event->size().width() * ratio), static_cast<int>(event->size().height() * ratio)};
  if (client == geometry_.client && pageValid_) return;
  geometry_.client = client;
  SetPageMode(doc_.Page().Options.PageUp);
}

void CTavlinView::RenderPage() {
  const qreal ratio = PixelRatio();
  // The image of the last drawing is drawn over when it still fits: a new one of a full
  // screen's pixels costs the system more than the page takes to draw.
  const QSize size(std::max(geometry_.client.cx, 1), std::max(geometry_.client.cy, 1));
  if (page_.size() != size) page_ = QImage(size, QImage::Format_RGB32);
  page_.setDevicePixelRatio(1);  // drawn in device pixels; the ratio is the window's
  // The page's lines are reduced on the drawing threads while this thread fills the image.
  std::optional<PageLinesAhead> linesAhead;
  if (drawingEnabled_) linesAhead.emplace(doc_.Page(), doc_.Data());
  FillImage(page_, ToQColor(SheetBackground(doc_.Page().Options)));
  if (drawingEnabled_) {
    QPainterDC image(page_);
    ViewportDC screen(image, {0, 0}, ScreenCaps());
    DrawingNotes notes = DrawSheet(screen, doc_.Page(), doc_.Data(), Request());
    if (notes.variablesIncomplete || !notes.messages.empty()) ReportLater(std::move(notes));
  }
  page_.setDevicePixelRatio(ratio);
  pageValid_ = true;
  ++renders_;
}

// Told once the paint is over, never from inside it.
void CTavlinView::ReportLater(DrawingNotes notes) {
  QTimer::singleShot(0, this, [this, notes = std::move(notes)] { ReportDrawingNotes(notes, doc_.Prompts()); });
}

namespace {

// Qt's raster engine shares a fill of 96 rows or more out among the threads of its pool,
// which costs ten times the fill when the rows are short (a cross-hair move took 0.3 ms
// in pieces of 96 rows, 0.026 ms in pieces of 95): the small repaints of the overlay go
// in pieces of fewer rows.
constexpr int kRowsPerFill = 95;

// The widget's rectangle that covers the device pixels [left, right) x [top, bottom), with
// a pixel to spare on each side.
QRect WidgetRectOf(qreal ratio, int left, int top, int right, int bottom) {
  const int x0 = static_cast<int>(std::floor(left / ratio)) - 1, y0 = static_cast<int>(std::floor(top / ratio)) - 1;
  const int x1 = static_cast<int>(std::ceil(right / ratio)) + 1, y1 = static_cast<int>(std::ceil(bottom / ratio)) + 1;
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

// The part of the window a paint event repaints, to leave out what falls outside it (Qt
// would clip it away, at a cost for each line).
class Repainted {
 public:
  Repainted(const QRegion& region, qreal ratio) : region_(region), ratio_(ratio) {}
  // Whether the device pixels [left, right) x [top, bottom) are repainted.
  bool Shows(int left, int top, int right, int bottom) const {
    return right > left && bottom > top && region_.intersects(WidgetRectOf(ratio_, left, top, right, bottom));
  }

 private:
  const QRegion& region_;
  qreal ratio_;
};

// What both layers of the overlay draw by inverting the page (as an inverting pen drew
// them): marker bands and the cross-hair's lines, as rectangles of device pixels.
void AddInvertedMarks(std::vector<QRect>& marks, const std::vector<MouseOverlay::Band>& bands,
                      std::optional<Point> crossHair, const std::vector<Rect>& verticalFrames,
                      const std::vector<Rect>& horizontalFrames) {
  for (const MouseOverlay::Band& band : bands) {
    marks.emplace_back(band.left, band.frame.top, band.right - band.left, band.frame.Height());
  }
  if (!crossHair) return;
  for (const Rect& f : verticalFrames) marks.emplace_back(crossHair->x, f.top, 1, f.Height());
  for (const Rect& f : horizontalFrames) marks.emplace_back(f.left, crossHair->y, f.Width(), 1);
}

// Inverts the pixels of the marks within `area` in a 32-bit opaque image, as a white
// brush in Difference mode does; a second time restores them. Where two marks meet, the
// pixels are inverted twice, as they were by the inverting pen.
void InvertPixels(QImage& image, const std::vector<QRect>& marks, const QRect& area) {
  if (marks.empty()) return;
  // The pixels are asked for once: each call of scanLine checks whether the image is
  // shared, which cost more than flipping a pixel.
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (const QRect& mark : marks) {
    const QRect r = mark.intersected(area);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
      for (int x = r.left(); x <= r.right(); ++x) row[x] ^= 0x00FFFFFFu;
    }
  }
}

// The device pixels of the image that a rectangle of the window covers.
QRect DeviceArea(const QRect& widgetRect, qreal ratio, const QRect& image) {
  const int left = static_cast<int>(std::floor(widgetRect.left() * ratio));
  const int top = static_cast<int>(std::floor(widgetRect.top() * ratio));
  const int right = static_cast<int>(std::ceil((widgetRect.right() + 1) * ratio));
  const int bottom = static_cast<int>(std::ceil((widgetRect.bottom() + 1) * ratio));
  return QRect(left, top, right - left, bottom - top).intersected(image);
}

void PaintDragRect(QPainter& painter, std::optional<Rect> dragRect) {
  if (!dragRect) return;
  painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
  painter.drawRect(ToQRect(*dragRect));
}

}  // namespace

void CTavlinView::paintEvent(QPaintEvent* event) {
  if (!pageValid_) RenderPage();
  const QRegion& region = event->region();
  const qreal ratio = PixelRatio();
  // The overlay's inverted marks are inverted in the page image itself, which is drawn and
  // then inverted back: a few thousand pixels flipped in place, where Qt composing them in
  // Difference mode spent as long on the short spans of a line as on drawing the image.
  std::vector<QRect> marks;
  const CrossHairFrames frames = ViewCrossHairFrames();
  AddInvertedMarks(marks, bands_, crossHair_, frames.vertical, frames.horizontal);
  const MouseOverlay& overlay = mouse_->Overlay();
  AddInvertedMarks(marks, overlay.bands, overlay.crossHair, overlay.verticalLineFrames, overlay.horizontalLineFrames);
  const QRect area = DeviceArea(region.boundingRect(), ratio, page_.rect());
  InvertPixels(page_, marks, area);
  QPainter painter(this);
  DrawPageImage(painter, region);
  // Drawn: the image is the page again. (A device that kept the image shares it, and keeps
  // what it was given.)
  InvertPixels(page_, marks, area);
  painter.scale(1 / ratio, 1 / ratio);
  PaintOverlay(painter, region);
  if (drawingEnabled_) ReportFirstPaintOfData(doc_.Data());
}

// A region of one rectangle (the whole window, or the lines of a cross-hair that moved a
// little) is drawn at once: clipped to one rectangle, Qt copies the image's rows. One of
// several rectangles is drawn a piece of at most kRowsPerFill rows at a time.
void CTavlinView::DrawPageImage(QPainter& painter, const QRegion& region) const {
  const qreal ratio = PixelRatio();
  const auto draw = [&](const QRect& r) {
    painter.drawImage(QRectF(r), page_, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
  };
  if (region.rectCount() == 1) return draw(region.boundingRect());
  for (const QRect& r : region) {
    for (int y = r.top(); y <= r.bottom(); y += kRowsPerFill) {
      draw(QRect(r.left(), y, r.width(), std::min(kRowsPerFill, r.bottom() - y + 1)));
    }
  }
}

// What the overlay draws over the page image and its inverted marks: drag rectangles,
// highlights and read-out boxes.
void CTavlinView::PaintOverlay(QPainter& painter, const QRegion& repainted) const {
  PaintDragRect(painter, dragRect_ ? std::optional<Rect>(dragRect_->Normalized()) : std::nullopt);
  if (!highlights_.empty()) painter.setPen(QPen(Qt::red, 0));
  for (const Rect& r : highlights_) painter.drawRect(ToQRect(r));
  PaintMouseOverlay(painter, repainted);
}

void CTavlinView::SetCrossHair(std::optional<Point> at) {
  crossHair_ = at;
  UpdateOverlay(OverlayLayer::View);
}

void CTavlinView::SetDragRect(std::optional<Rect> rect) {
  dragRect_ = rect;
  UpdateOverlay(OverlayLayer::View);
}

void CTavlinView::SetMarkerBands(std::vector<MarkerBand> bands) {
  bands_ = std::move(bands);
  UpdateOverlay(OverlayLayer::View);
}

void CTavlinView::SetHighlights(std::vector<Rect> rects) {
  highlights_ = std::move(rects);
  UpdateOverlay(OverlayLayer::View);
}

namespace {

// The overlay's device pixels of a rectangle, as widget coordinates that cover them.
class OverlayArea {
 public:
  explicit OverlayArea(qreal ratio) : ratio_(ratio) {}
  void Add(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    rects_.push_back(WidgetRectOf(ratio_, left, top, right, bottom));
  }
  void AddRect(const Rect& r) { Add(r.left, r.top, r.right, r.bottom); }
  // The outline of a rectangle drawn with a one-pixel pen.
  void AddOutline(const Rect& r) {
    Add(r.left, r.top, r.right + 1, r.top + 1);
    Add(r.left, r.bottom, r.right + 1, r.bottom + 1);
    Add(r.left, r.top, r.left + 1, r.bottom + 1);
    Add(r.right, r.top, r.right + 1, r.bottom + 1);
  }
  void AddVertical(int x, const Rect& frame) { Add(x, frame.top, x + 1, frame.bottom); }
  void AddHorizontal(int y, const Rect& frame) { Add(frame.left, y, frame.right, y + 1); }
  std::vector<QRect>&& TakeRects() { return std::move(rects_); }

 private:
  qreal ratio_;
  std::vector<QRect> rects_;
};

}  // namespace

// The frames of the panels the view's cross-hair is drawn in, as the tracking mode says.
CTavlinView::CrossHairFrames CTavlinView::ViewCrossHairFrames() const {
  CrossHairFrames frames;
  if (!crossHair_) return frames;
  for (const auto& panel : doc_.Page().Panels) {
    if (TrackingMode == 0 || (TrackingMode == 1 && panel.get() != TrackedPanel)) continue;
    const Rect& f = panel->FrameRect;
    if (crossHair_->x >= f.left && crossHair_->x < f.right) frames.vertical.push_back(f);
    if (f.Contains(*crossHair_)) frames.horizontal.push_back(f);
  }
  return frames;
}

CTavlinView::OverlayRegions CTavlinView::OverlayRegion(OverlayLayer layer) const {
  const qreal ratio = PixelRatio();
  OverlayArea vertical(ratio), horizontal(ratio), area(ratio);
  const auto addCrossHair = [&](Point at, const std::vector<Rect>& verticalFrames,
                                const std::vector<Rect>& horizontalFrames) {
    for (const Rect& f : verticalFrames) vertical.AddVertical(at.x, f);
    for (const Rect& f : horizontalFrames) horizontal.AddHorizontal(at.y, f);
  };
  if (layer == OverlayLayer::View) {
    for (const MarkerBand& band : bands_) area.Add(band.left, band.frame.top, band.right, band.frame.bottom);
    if (crossHair_) {
      const CrossHairFrames frames = ViewCrossHairFrames();
      addCrossHair(*crossHair_, frames.vertical, frames.horizontal);
    }
    if (dragRect_) area.AddOutline(dragRect_->Normalized());
    for (const Rect& r : highlights_) area.AddOutline(r);
  } else {
    const MouseOverlay& overlay = mouse_->Overlay();
    for (const auto& band : overlay.bands) area.Add(band.left, band.frame.top, band.right, band.frame.bottom);
    if (overlay.crossHair) addCrossHair(*overlay.crossHair, overlay.verticalLineFrames, overlay.horizontalLineFrames);
    if (overlay.dragRectangle) area.AddOutline(*overlay.dragRectangle);
    for (const auto& line : overlay.highlight) area.AddVertical(line.x, line.frame);
    const ReadoutMeasures measures = MeasuresForReadouts();
    for (const ReadoutBox& box : overlay.readouts) area.AddRect(ReadoutRect(box, measures));
    for (const VariableAtPointer& value : overlay.variables) area.AddRect(VariableTextRect(value, measures));
  }
  return {vertical.TakeRects(), horizontal.TakeRects(), area.TakeRects()};
}

// Repaints where the layer of the overlay was and where it is now: the page image under
// the rest of the window, and the other layer, have not changed. A line of the cross-hair
// that has not moved (the level one, as the pointer goes along a trace) shows the same
// pixels as before: where it crosses the other line, or anything else of the layer that
// changed, their regions repaint it.
void CTavlinView::UpdateOverlay(OverlayLayer layer) {
  OverlayRegions& shown = shownOverlay_[static_cast<size_t>(layer)];
  OverlayRegions now = OverlayRegion(layer);
  std::vector<QRect> changed = shown.rest;
  const auto add = [&changed](const std::vector<QRect>& rects) {
    changed.insert(changed.end(), rects.begin(), rects.end());
  };
  add(now.rest);
  if (now.vertical != shown.vertical) add(shown.vertical), add(now.vertical);
  if (now.horizontal != shown.horizontal) add(shown.horizontal), add(now.horizontal);
  Repaint(changed);
  shown = std::move(now);
}

// A few rectangles are repainted as the one rectangle about them when that is at most
// twice their area (a cross-hair moved a pixel or a few), else as their region.
void CTavlinView::Repaint(const std::vector<QRect>& rects) {
  QRect box;
  int64_t area = 0;
  for (const QRect& r : rects) {
    box |= r;
    area += int64_t{r.width()} * r.height();
  }
  if (box.isEmpty()) return;
  if (int64_t{box.width()} * box.height() <= 2 * area) return update(box);
  QRegion region;
  for (const QRect& r : rects) region += r;
  update(region);
}

// --- the mouse ------------------------------------------------------------------------------

namespace {

MouseKeys KeysOf(Qt::KeyboardModifiers modifiers) {
  return {(modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::ShiftModifier) != 0,
          (modifiers & Qt::AltModifier) != 0};
}

Qt::CursorShape ShapeOf(MouseCursor cursor) {
  switch (cursor) {
    case MouseCursor::kIBeam: return Qt::IBeamCursor;
    case MouseCursor::kSizeAll: return Qt::SizeAllCursor;
    case MouseCursor::kSizeWE: return Qt::SizeHorCursor;
    case MouseCursor::kCross: return Qt::CrossCursor;
    case MouseCursor::kPaint: return Qt::PointingHandCursor;
    case MouseCursor::kArrow: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

int CTavlinView::PanelIndex(const CTavlinPanel* panel) const {
  const auto& panels = doc_.Page().Panels;
  for (size_t i = 0; i < panels.size(); ++i) {
    if (panels[i].get() == panel) return static_cast<int>(i);
  }
  return -1;
}

void CTavlinView::mousePressEvent(QMouseEvent* event) {
  mouse_->TrackingMode = TrackingMode;
  mouse_->ClientHeight = geometry_.client.cy;
  const Point p = DevicePoint(event->position());
  if (event->button() == Qt::LeftButton) AfterMouse(mouse_->LeftDown(p, KeysOf(event->modifiers())));
  if (event->button() == Qt::RightButton) AfterMouse(mouse_->RightDown(p));
}

void CTavlinView::mouseMoveEvent(QMouseEvent* event) {
  mouse_->TrackingMode = TrackingMode;
  const MouseAction action = mouse_->Move(DevicePoint(event->position()), KeysOf(event->modifiers()));
  if (action.kind != MouseAction::kNone) return AfterMouse(action);
  // Only the cross-hair, the read-outs or a rubber band moved: the page stays.
  const CTavlinPanel* tracked = TrackedPanel;
  FollowPointer();
  UpdateOverlay(OverlayLayer::Mouse);
  if (TrackedPanel != tracked) UpdateOverlay(OverlayLayer::View);  // its cross-hair follows the tracked panel
}

void CTavlinView::mouseReleaseEvent(QMouseEvent* event) {
  const Point p = DevicePoint(event->position());
  if (event->button() == Qt::LeftButton) AfterMouse(mouse_->LeftUp(p, KeysOf(event->modifiers())));
  if (event->button() == Qt::RightButton) AfterMouse(mouse_->RightUp(p, KeysOf(event->modifiers())));
}

void CTavlinView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) AfterMouse(mouse_->DoubleClick(DevicePoint(event->position())));
}

void CTavlinView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  mouse_->Leave();
  UpdateOverlay(OverlayLayer::Mouse);
}

// Carries out what the mouse asked for; the overlay is repainted in any case.
void CTavlinView::FollowPointer() {
  TrackedPanel = mouse_->TrackedPanel();
  setCursor(ShapeOf(mouse_->Cursor()));
}

void CTavlinView::AfterMouse(const MouseAction& action) {
  FollowPointer();
  update();
  switch (action.kind) {
    case MouseAction::kXAxisOptions:
    case MouseAction::kYAxisOptions:
      emit axisOptionsRequested(PanelIndex(action.panel), action.kind == MouseAction::kXAxisOptions ? 0 : 1);
      break;
    case MouseAction::kPageOptions: emit pageOptionsRequested(); break;
    case MouseAction::kVariableOptions: emit variableOptionsRequested(); break;
    case MouseAction::kOpenSubset:
      emit subsetRequested(PanelIndex(action.panel), PanelIndex(action.lastPanel), action.t0, action.t1);
      break;
    case MouseAction::kNewMarker: AddDraggedMarker(action); break;
    case MouseAction::kMarkerMoved:
    case MouseAction::kMarkerReleased: MarkerChanged(action); break;
    case MouseAction::kMarkerDialog: {
      const auto& markers = action.panel->Markers;
      const auto found =
          std::find_if(markers.begin(), markers.end(), [&](const auto& m) { return m.get() == action.marker; });
      emit markerDialogRequested(PanelIndex(action.panel),
                                 found == markers.end() ? -1 : static_cast<int>(found - markers.begin()));
      break;
    }
    case MouseAction::kContextMenu:
      emit contextMenuRequested(mapToGlobal(QPointF(action.at.x / PixelRatio(), action.at.y / PixelRatio())).toPoint());
      break;
    case MouseAction::kFormatPainter: ApplyFormatPainter(*action.panel); break;
    case MouseAction::kColorBar: emit colorBarRequested(PanelIndex(action.panel)); break;
    case MouseAction::kNone: break;
  }
}

void CTavlinView::AddDraggedMarker(const MouseAction& action) {
  std::string label = doc_.Page().Options.DefaultMarkerTitle;
  if (AskMarkerTitle && !AskMarkerTitle(label)) {
    doc_.SetModifiedFlag();
    return;
  }
  auto* adapter = dynamic_cast<DocViewAdapter*>(ownAdapter_.get());
  const CTavlinMarker marker = MakeDraggedMarker(*action.panel, doc_.Data(), label, action.t0, action.t1);
  const AddMarkerFn add = [adapter](CTavlinPanel* panel, const CTavlinMarker& m, bool keepLabel) -> CTavlinMarker* {
    if (adapter) return adapter->Doc().AddMarker(panel, m, keepLabel);
    auto copy = std::make_unique<CTavlinMarker>(m);
    if (!keepLabel) copy->Label.clear();
    return panel->Markers.emplace_back(std::move(copy)).get();
  };
  tavlin::AddDraggedMarker(doc_.Page(), *action.panel, marker, TrackingMode, add);
  doc_.SetModifiedFlag();
  if (TrackingMode != 0) LayoutPage();
}

// A marker dragged by its body or an edge: the page shows it at once, and a marker that
// controls the range moves the other panels' windows with it.
void CTavlinView::MarkerChanged(const MouseAction& action) {
  if (action.kind == MouseAction::kMarkerMoved) doc_.SetModifiedFlag();
  const bool moved = action.kind == MouseAction::kMarkerMoved || action.moved;
  if (!moved) return;
  if (action.marker && action.marker->RangeControl) ApplyMarkerRange(*action.marker);
  pageValid_ = false;
  update();
}

// The document shows the marker's records in the other panels.
void CTavlinView::ApplyMarkerRange(CTavlinMarker& marker) {
  if (auto* adapter = dynamic_cast<DocViewAdapter*>(ownAdapter_.get())) {
    marker.Selected = 1;
    adapter->Doc().ApplyMarkerRangeToOtherPanels();
    marker.Selected = 0;
  }
  doc_.UpdateAllPanels();
}

void CTavlinView::ShiftChosenMarker(int direction, bool endOnly) {
  const MarkerRef chosen{mouse_->HighlightedPanel(), mouse_->HighlightedMarker()};
  const CTavlinPanel* current = mouse_->CurrentPanel();
  if (!chosen.marker || !current) return;
  if (!ShiftMarker(doc_.Page(), chosen, direction * current->XAxis.LargeScrollStep, endOnly, TrackingMode)) return;
  doc_.SetModifiedFlag();
  ApplyMarkerRange(*chosen.marker);
  pageValid_ = false;
  update();
}

void CTavlinView::OnEditDeleteMarker() {
  CTavlinMarker* marker = mouse_->CurrentMarker();
  CTavlinPanel* current = mouse_->CurrentPanel();
  if (!marker || !current) return;
  if (doc_.Prompts().AskYesNo("Delete marker from all panels?")) {
    DeleteMarkerFromAllPanels(doc_.Page(), *marker);
  } else {
    current->DeleteMarker(marker, doc_.Prompts());
  }
  mouse_->ForgetMarkers();
  doc_.SetModifiedFlag();
  pageValid_ = false;
  update();
}

void CTavlinView::SetTrackingMode(int mode) {
  TrackingMode = mode;
  mouse_->TrackingMode = mode;
  mouse_->Leave();
  update();
}

void CTavlinView::OnGraphTrackVariables() {
  mouse_->TrackVariables = !mouse_->TrackVariables;
  mouse_->Leave();
  UpdateOverlay(OverlayLayer::Mouse);
}

void CTavlinView::OnGraphFormatPainter() {
  if (mouse_->CurrentPanel()) mouse_->FormatPainter = true;
}

// The clicked panel takes the current panel's style and axis settings, but keeps which
// of its axes are annotated.
void CTavlinView::ApplyFormatPainter(CTavlinPanel& target) {
  const CTavlinPanel* from = mouse_->CurrentPanel();
  if (!from || from == &target) return;
  target.CopyStyle(from);
  for (int axis = 0; axis < 3; ++axis) target.Axis(axis).CopyAxis(&from->Axis(axis), false);
  doc_.SetModifiedFlag();
  LayoutPage();
}

void CTavlinView::OnViewDisplayMarkers() {
  int& shown = doc_.Page().Options.ShowMarkers;
  shown = shown ? 0 : 1;
  mouse_->ForgetMarkers();
  pageValid_ = false;
  update();
}

// The controller's overlay over the page: the dotted drag rectangle, the magenta edges of
// the marker under the pointer and the read-out boxes (its cross-hair and bands are
// inverted in the page image).
void CTavlinView::PaintMouseOverlay(QPainter& painter, const QRegion& repainted) const {
  const MouseOverlay& overlay = mouse_->Overlay();
  PaintDragRect(painter, overlay.dragRectangle);
  if (!overlay.highlight.empty()) painter.setPen(QPen(QColor(0xFF, 0x00, 0xFF), 0));
  for (const auto& line : overlay.highlight) painter.drawLine(line.x, line.frame.top, line.x, line.frame.bottom - 1);
  PaintReadouts(painter, repainted);
  PaintVariables(painter, repainted);
}

// Each box hangs from the panel's top right corner, at least 70 points wide, and only
// grows while the pointer moves, so that it never flickers smaller.
namespace {
constexpr int kReadoutMargin = 2;
constexpr COLORREF kVariableAtPointerColor = 0x0000FF;  // red
}  // namespace

CTavlinView::ReadoutMeasures CTavlinView::MeasuresForReadouts() const {
  const int logPixelsY = ScreenCaps().logPixelsY;
  QFont readout = font();
  readout.setPixelSize(std::max(8, static_cast<int>(9 * logPixelsY / 72.0)));
  if (readout != readoutWidthsFont_) {
    readoutWidths_.clear();
    readoutWidthsFont_ = readout;
  }
  return {readout, QFontMetrics(readout), static_cast<int>(70 * logPixelsY / 72.0)};
}

Rect CTavlinView::ReadoutRect(const ReadoutBox& box, const ReadoutMeasures& measures) const {
  int widest = 0;
  for (const ReadoutLine& line : box.lines) widest = std::max(widest, ReadoutTextWidth(line.text, measures.metrics));
  const int right = box.panel->BoundsRect.right;
  const int top = box.panel->FrameRect.top;
  const Rect wanted{right - std::max(measures.minimumWidth, widest + 2 * kReadoutMargin), top, right,
                    top + static_cast<int>(box.lines.size()) * measures.metrics.height() + 2 * kReadoutMargin};
  const Rect& kept = box.panel->ReadoutRect;
  return kept.IsEmpty() ? wanted
                        : Rect{std::min(kept.left, wanted.left), top, right, std::max(kept.bottom, wanted.bottom)};
}

int CTavlinView::ReadoutTextWidth(const std::string& text, const QFontMetrics& metrics) const {
  static constexpr size_t kWidthsKept = 1024;
  if (readoutWidths_.size() >= kWidthsKept) readoutWidths_.clear();
  const auto [at, added] = readoutWidths_.try_emplace(text, 0);
  if (added) at->second = metrics.horizontalAdvance(QString::fromStdString(text));
  return at->second;
}

void CTavlinView::PaintReadouts(QPainter& painter, const QRegion& repainted) const {
  const MouseOverlay& overlay = mouse_->Overlay();
  if (overlay.readouts.empty()) return;
  const ReadoutMeasures measures = MeasuresForReadouts();
  const QFontMetrics& metrics = measures.metrics;
  painter.setFont(measures.font);
  constexpr int kMargin = kReadoutMargin;
  for (const ReadoutBox& box : overlay.readouts) {
    Rect& kept = box.panel->ReadoutRect;
    kept = ReadoutRect(box, measures);
    // A box outside the repainted region is left as it is shown: its text is not laid out.
    if (!Repainted(repainted, PixelRatio()).Shows(kept.left, kept.top, kept.right, kept.bottom)) continue;
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(ToQColor(SheetBackground(doc_.Page().Options)));
    painter.drawRect(ToQRect(kept));
    painter.setBrush(Qt::NoBrush);
    int y = kept.top + kMargin + metrics.ascent();
    for (const ReadoutLine& line : box.lines) {
      painter.setPen(ToQColor(line.color));
      painter.drawText(kept.left + kMargin, y, QString::fromStdString(line.text));
      y += metrics.height();
    }
  }
}

Rect CTavlinView::VariableTextRect(const VariableAtPointer& value, const ReadoutMeasures& measures) const {
  const RecordingDC screen(ScreenCaps());
  const int top = VariableRowTop(screen, doc_.Page(), geometry_, *value.host, value.row, 0);
  return {value.left, top, value.left + ReadoutTextWidth(value.text, measures.metrics) + 2 * kReadoutMargin,
          top + measures.metrics.height()};
}

// The variables' values at the pointer: red on the page background.
void CTavlinView::PaintVariables(QPainter& painter, const QRegion& repainted) const {
  const std::vector<VariableAtPointer>& variables = mouse_->Overlay().variables;
  if (variables.empty()) return;
  const ReadoutMeasures measures = MeasuresForReadouts();
  painter.setFont(measures.font);
  for (const VariableAtPointer& value : variables) {
    const Rect r = VariableTextRect(value, measures);
    if (!Repainted(repainted, PixelRatio()).Shows(r.left, r.top, r.right, r.bottom)) continue;
    painter.fillRect(ToQRect(r), ToQColor(SheetBackground(doc_.Page().Options)));
    painter.setPen(ToQColor(kVariableAtPointerColor));
    painter.drawText(r.left + kReadoutMargin, r.top + measures.metrics.ascent(), QString::fromStdString(value.text));
  }
}

// --- navigation -----------------------------------------------------------------------------

void CTavlinView::OnUpdate() {
  LayoutPage();
  TrackedPanel = mouse_->TrackedPanel();
  // An update can bring new time windows (an axis sheet's, a new layout's).
  emit navigated();
}

void CTavlinView::AfterNavigation(bool moved) {
  mouse_->AfterWindowsMoved();
  pageValid_ = false;
  update();
  if (moved) emit navigated();
}

void CTavlinView::OnNextPage() { AfterNavigation(navigator_.StepPageForward()); }
void CTavlinView::OnPreviousPage() { AfterNavigation(navigator_.StepPageBack()); }
void CTavlinView::OnNextSheet() { AfterNavigation(navigator_.StepSheet(+1)); }
void CTavlinView::OnPreviousSheet() { AfterNavigation(navigator_.StepSheet(-1)); }

void CTavlinView::OnScrollForward() {
  AfterNavigation(navigator_.ScrollBy(+1, QGuiApplication::keyboardModifiers() & Qt::ControlModifier));
}

void CTavlinView::OnScrollBackward() {
  AfterNavigation(navigator_.ScrollBy(-1, QGuiApplication::keyboardModifiers() & Qt::ControlModifier));
}

void CTavlinView::OnExpand() { AfterNavigation(navigator_.AdjustWindow(+1)); }
void CTavlinView::OnReduce() { AfterNavigation(navigator_.AdjustWindow(-1)); }

void CTavlinView::OnIncrease() {
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  navigator_.ChangeVerticalRange(+1, shift, TrackingMode, const_cast<CTavlinPanel*>(TrackedPanel));
  AfterNavigation(false);
}

void CTavlinView::OnDecrease() {
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  navigator_.ChangeVerticalRange(-1, shift, TrackingMode, const_cast<CTavlinPanel*>(TrackedPanel));
  AfterNavigation(false);
}

void CTavlinView::SetDrawingEnabled(bool enabled) {
  drawingEnabled_ = enabled;
  pageValid_ = false;
  update();
}

void CTavlinView::OnRefresh() {
  drawingEnabled_ = true;
  AfterNavigation(false);
}

// --- printing -------------------------------------------------------------------------------

void CTavlinView::OnFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  PagePrinter::PrepareDefaults(printer);
  const PagePrinter pages(doc_, Request());
  PrintJob job;
  if (!pages.RunDialog(printer, this, &job)) return;
  DrawingNotes notes;
  if (pages.Print(printer, job, &notes)) ReportDrawingNotes(notes, doc_.Prompts());
}

void CTavlinView::OnFilePrintPreview() {
  DrawingNotes notes;
  PagePrinter(doc_, Request()).Preview(this, &notes);
  ReportDrawingNotes(notes, doc_.Prompts());
}

// --- metafile export and clipboard -----------------------------------------------------------

DeviceCaps CTavlinView::PrinterCaps(const QPrinter& printer) {
  DeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.horzRes = printer.width();
  caps.vertRes = printer.height();
  caps.horzSize = printer.widthMM();
  caps.vertSize = printer.heightMM();
  caps.logPixelsX = printer.logicalDpiX();
  caps.logPixelsY = printer.logicalDpiY();
  caps.bitsPixel = 24;
  return caps;
}

std::optional<DeviceCaps> CTavlinView::ChooseReference() {
  // The grouping box starts from the program's setting and OK keeps its answer there; a
  // view without a document window keeps it for the export only.
  auto* adapter = dynamic_cast<DocViewAdapter*>(&doc_);
  int* groupSetting = adapter ? &adapter->Doc().Services().Options().GroupTrace : nullptr;
  CMetaFileDlg dialog(RememberedReference(), groupSetting && *groupSetting, QPrinterInfo::defaultPrinterName(), this);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  RememberedReference() = dialog.BaseDevice();
  ApplicationGlobal().GroupAllPoints = dialog.GroupPoints() ? 1 : 0;
  if (groupSetting) *groupSetting = dialog.GroupPoints() ? 1 : 0;
  if (dialog.BaseDevice() == 0) return ScreenCaps();
  QPrinter printer(QPrinter::HighResolution);
  PagePrinter::PrepareDefaults(printer);
  if (dialog.BaseDevice() == 2) {
    QPrintDialog chooser(&printer, this);
    chooser.setOptions({});
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  }
  return PrinterCaps(printer);
}

bool CTavlinView::ExportMetafile(const QString& typedPath, bool wmfFilter, const DeviceCaps& reference) {
  const std::filesystem::path path = MetafileExportPath(typedPath.toStdString(), wmfFilter);
  const RenderedMetafile rendered = RenderMetafile(doc_, reference, MetafileFormatFor(path), Request());
  std::string error;
  const bool written = WriteFileAtomically(path, rendered.bytes, &error);
  ReportDrawingNotes(rendered.notes, doc_.Prompts());
  if (!written) doc_.Prompts().Error("Unable to Create Enhanced MetaFile:" + path.string());
  return written;
}

bool CTavlinView::CopyToClipboard(const DeviceCaps& reference) {
  const RenderedMetafile rendered = RenderMetafile(doc_, reference, MetafileFormat::kEmf, Request());
  ReportDrawingNotes(rendered.notes, doc_.Prompts());
  if (rendered.bytes.empty()) {
    doc_.Prompts().Error("Unable to Create Enhanced MetaFile:In Memory");
    return false;
  }
  if (!pageValid_) RenderPage();
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/x-emf"), QByteArray(reinterpret_cast<const char*>(rendered.bytes.data()),
                                                          static_cast<qsizetype>(rendered.bytes.size())));
  QImage image = page_;
  image.setDevicePixelRatio(1);
  mime->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

void CTavlinView::OnFileExportMetafile() {
  QString filter;
  const QString emf = tr("Enhanced MetaFile (*.emf)");
  const QString wmf = tr("Windows MetaFile (*.wmf)");
  const QString path = QFileDialog::getSaveFileName(this, tr("Export Meta File"), QString(), emf + ";;" + wmf, &filter);
  if (path.isEmpty()) return;
  const int group = ApplicationGlobal().GroupAllPoints;
  if (const std::optional<DeviceCaps> reference = ChooseReference()) ExportMetafile(path, filter == wmf, *reference);
  ApplicationGlobal().GroupAllPoints = group;
}

void CTavlinView::OnEditCopy() {
  const int group = ApplicationGlobal().GroupAllPoints;
  if (const std::optional<DeviceCaps> reference = ChooseReference()) CopyToClipboard(*reference);
  ApplicationGlobal().GroupAllPoints = group;
}

}  // namespace tavlin
