/*
 * Keeps the drawing state of a context and tells the back end of changes through virtual hooks,
 * with value helpers for rectangles, stock objects and capabilities beside it. Setters, SaveDC and
 * MoveTo store first and then call their hook, so a hook reading state_ sees the new value. Line
 * drawing goes the other way: the back end draws from the old position before it moves. Saved
 * states are whole copies on a stack.
 */
#include "platform/device_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace tavlin {

Rect Rect::Normalized() const {
  return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Rect Rect::Intersected(const Rect& other) const {
  return Rect{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
              std::min(bottom, other.bottom)};
}

int DeviceCaps::Get(int index) const {
  switch (index) {
    case TECHNOLOGY: return technology;
    case HORZSIZE: return horzSize;
    case VERTSIZE: return vertSize;
    case HORZRES: return horzRes;
    case VERTRES: return vertRes;
    case BITSPIXEL: return bitsPixel;
    case PLANES: return planes;
    case LOGPIXELSX: return logPixelsX;
    case LOGPIXELSY: return logPixelsY;
    default: return 0;
  }
}

Pen Pen::Stock(StockObject which) {
  switch (which) {
    case WHITE_PEN: return Pen{PS_SOLID, 1, 0xFFFFFF, WHITE_PEN};
    case NULL_PEN: return Pen{PS_NULL, 1, 0, NULL_PEN};
    // Any other value, brushes included, gives the black pen with stock set to BLACK_PEN.
    default: return Pen{PS_SOLID, 1, 0, BLACK_PEN};
  }
}

Brush Brush::Stock(StockObject which) {
  switch (which) {
    case LTGRAY_BRUSH: return Brush{BS_SOLID, 0xC0C0C0, HS_HORIZONTAL, LTGRAY_BRUSH};
    case GRAY_BRUSH: return Brush{BS_SOLID, 0x808080, HS_HORIZONTAL, GRAY_BRUSH};
    case DKGRAY_BRUSH: return Brush{BS_SOLID, 0x404040, HS_HORIZONTAL, DKGRAY_BRUSH};
    case BLACK_BRUSH: return Brush{BS_SOLID, 0x000000, HS_HORIZONTAL, BLACK_BRUSH};
    case NULL_BRUSH: return Brush{BS_NULL, 0, HS_HORIZONTAL, NULL_BRUSH};
    default: return Brush{BS_SOLID, 0xFFFFFF, HS_HORIZONTAL, WHITE_BRUSH};
  }
}

Pen DeviceContext::SelectPen(const Pen& pen) {
  Pen old = std::exchange(state_.pen, pen);
  OnStateChanged(Changed::Pen);
  return old;
}

Brush DeviceContext::SelectBrush(const Brush& brush) {
  Brush old = std::exchange(state_.brush, brush);
  OnStateChanged(Changed::Brush);
  return old;
}

Font DeviceContext::SelectFont(const Font& font) {
  Font old = std::exchange(state_.font, font);
  OnStateChanged(Changed::Font);
  return old;
}

COLORREF DeviceContext::SetTextColor(COLORREF color) {
  COLORREF old = std::exchange(state_.textColor, color);
  OnStateChanged(Changed::TextColor);
  return old;
}

COLORREF DeviceContext::SetBkColor(COLORREF color) {
  COLORREF old = std::exchange(state_.bkColor, color);
  OnStateChanged(Changed::BkColor);
  return old;
}

int DeviceContext::SetBkMode(int mode) {
  int old = std::exchange(state_.bkMode, mode);
  OnStateChanged(Changed::BkMode);
  return old;
}

int DeviceContext::SetROP2(int mode) {
  int old = std::exchange(state_.rop2, mode);
  OnStateChanged(Changed::Rop2);
  return old;
}

unsigned DeviceContext::SetTextAlign(unsigned flags) {
  unsigned old = std::exchange(state_.textAlign, flags);
  OnStateChanged(Changed::TextAlign);
  return old;
}

int DeviceContext::SaveDC() {
  saved_.push_back(state_);
  OnSaveDC();
  return static_cast<int>(saved_.size());
}

// Negative levels count back from the newest save: with three saved, -1 is level 3 and -3 is level
// 1. Level 0 and levels outside the stack fail with the state untouched.
bool DeviceContext::RestoreDC(int level) {
  const int depth = static_cast<int>(saved_.size());
  const int target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return false;
  state_ = saved_[static_cast<size_t>(target - 1)];
  // The restored level goes too, with all above it: at depth 3, target 1 leaves nothing saved and
  // the hook gets 3.
  saved_.resize(static_cast<size_t>(target - 1));
  OnRestoreDC(depth - target + 1);
  return true;
}

Point DeviceContext::MoveTo(Point to) {
  Point old = std::exchange(state_.position, to);
  OnMoveTo(to);
  return old;
}

void DeviceContext::LineTo(Point to) {
  DoLineTo(state_.position, to);
  // OnMoveTo is not called here, so a back end tracking its own position must follow the line in
  // DoLineTo.
  state_.position = to;
}

void DeviceContext::PolylineTo(std::span<const Point> points) {
  if (points.empty()) return;
  DoPolylineTo(state_.position, points);
  state_.position = points.back();
}

void DeviceContext::DoPolylineTo(Point from, std::span<const Point> points) {
  for (const Point& to : points) {
    DoLineTo(from, to);
    from = to;
  }
}

Point DeviceContext::PositionAfterText(Point origin, int width) const {
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the masked value is compared whole.
  const unsigned horizontal = state_.textAlign & TA_HORIZONTAL_MASK;
  const double advance = horizontal == TA_CENTER ? 0 : horizontal == TA_RIGHT ? -width : width;
  const double angle = state_.font.escapement / 10.0 * std::numbers::pi / 180.0;
  // Saturated: text placed far off the device must not overflow the position.
  auto moved = [](int from, double by) {
    return static_cast<int>(std::clamp(from + std::round(by), double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
  };
  // y is subtracted because it grows downwards while the escapement turns counter-clockwise:
  // left-aligned text 100 wide at escapement 900 moves the position 100 up and leaves x unchanged.
  return Point{moved(origin.x, advance * std::cos(angle)), moved(origin.y, -advance * std::sin(angle))};
}

}  // namespace tavlin
