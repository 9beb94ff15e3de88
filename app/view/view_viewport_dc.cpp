/*
 * Passes drawing on to an inner context with the origin added to coordinates, and takes it off
 * again from what the inner one reports. Its own state_ stays in local coordinates, while
 * selections, modes and moves are passed on as they change. The inner context is saved on
 * construction and restored on destruction, so viewports nested on one context must end in reverse
 * order.
 */
#include "app/view/view_viewport_dc.h"

#include <vector>

namespace tavlin {

ViewportDC::ViewportDC(DeviceContext& inner, Point origin, std::optional<DeviceCaps> caps)
    : inner_(inner), origin_(origin), caps_(caps), innerLevel_(inner.SaveDC()) {
  state_ = inner.State();
  // With origin (100, 0), an inner position of (110, 50) becomes (10, 50) here.
  state_.position = {state_.position.x - origin.x, state_.position.y - origin.y};
}

// The inner context gets back the selections and clip it had.
ViewportDC::~ViewportDC() { inner_.RestoreDC(innerLevel_); }

// Given capabilities replace the inner ones for every index, though drawing still goes to the
// inner device.
int ViewportDC::GetDeviceCaps(int index) const { return caps_ ? caps_->Get(index) : inner_.GetDeviceCaps(index); }

bool ViewportDC::IsPrinting() const { return caps_ ? caps_->printing : inner_.IsPrinting(); }

// The shifted copy lives only until draw returns, so draw must not keep the span.
template <typename Draw>
void ViewportDC::WithPoints(std::span<const Point> points, Draw draw) {
  std::vector<Point> moved(points.begin(), points.end());
  for (Point& p : moved) p = Out(p);
  draw(std::span<const Point>(moved));
}

void ViewportDC::Polyline(std::span<const Point> points) {
  WithPoints(points, [this](std::span<const Point> p) { inner_.Polyline(p); });
}

void ViewportDC::Polygon(std::span<const Point> points) {
  WithPoints(points, [this](std::span<const Point> p) { inner_.Polygon(p); });
}

void ViewportDC::Rectangle(const Rect& rect) { inner_.Rectangle(Out(rect)); }
void ViewportDC::Ellipse(const Rect& rect) { inner_.Ellipse(Out(rect)); }
void ViewportDC::FillRect(const Rect& rect, const Brush& brush) { inner_.FillRect(Out(rect), brush); }
void ViewportDC::InvertRect(const Rect& rect) { inner_.InvertRect(Out(rect)); }

void ViewportDC::TextOut(Point at, std::string_view text) {
  inner_.TextOut(Out(at), text);
  // Text output can advance the current position, depending on the alignment, so it is read back.
  const Point after = inner_.State().position;
  state_.position = {after.x - origin_.x, after.y - origin_.y};
}

Size ViewportDC::GetTextExtent(std::string_view text) { return inner_.GetTextExtent(text); }

void ViewportDC::ExcludeClipRect(const Rect& rect) { inner_.ExcludeClipRect(Out(rect)); }
void ViewportDC::IntersectClipRect(const Rect& rect) { inner_.IntersectClipRect(Out(rect)); }

Rect ViewportDC::GetClipBox() const {
  const Rect box = inner_.GetClipBox();
  return {box.left - origin_.x, box.top - origin_.y, box.right - origin_.x, box.bottom - origin_.y};
}

// Reads the new value from state_, which must therefore be set before this is called. A further
// kind of state needs a case here to reach the inner context.
void ViewportDC::OnStateChanged(Changed what) {
  switch (what) {
    case Changed::Pen: inner_.SelectPen(state_.pen); break;
    case Changed::Brush: inner_.SelectBrush(state_.brush); break;
    case Changed::Font: inner_.SelectFont(state_.font); break;
    case Changed::TextColor: inner_.SetTextColor(state_.textColor); break;
    case Changed::BkColor: inner_.SetBkColor(state_.bkColor); break;
    case Changed::BkMode: inner_.SetBkMode(state_.bkMode); break;
    case Changed::Rop2: inner_.SetROP2(state_.rop2); break;
    case Changed::TextAlign: inner_.SetTextAlign(state_.textAlign); break;
  }
}

void ViewportDC::DoLineTo(Point from, Point to) {
  // Moves only when the inner position differs: in a GDI path a move starts a new figure, which
  // would break the join between successive lines.
  if (inner_.State().position != Out(from)) inner_.MoveTo(Out(from));
  inner_.LineTo(Out(to));
}

void ViewportDC::DoPolylineTo(Point from, std::span<const Point> points) {
  if (inner_.State().position != Out(from)) inner_.MoveTo(Out(from));
  WithPoints(points, [this](std::span<const Point> p) { inner_.PolylineTo(p); });
}

void ViewportDC::OnMoveTo(Point to) { inner_.MoveTo(Out(to)); }

}  // namespace tavlin
