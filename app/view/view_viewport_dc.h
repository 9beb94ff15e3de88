#pragma once
// A device context that draws through another one with its origin moved, and that may
// describe its device by capabilities of its own. The view draws the further pages of a
// 2- or 4-up sheet through it (each page in its own part of the sheet, laid out as the
// first), and the window's page image as the screen it is shown on (its resolution and
// pixels per inch) rather than as the image it is.
#include <optional>

#include "platform/device_context.h"

namespace tavlin {

class ViewportDC : public DeviceContext {
 public:
  // Drawing at p reaches the inner context at p + origin. The inner context must outlive
  // this one; its selections and modes are taken over at the start.
  ViewportDC(DeviceContext& inner, Point origin, std::optional<DeviceCaps> caps = std::nullopt);
  ~ViewportDC() override;
  ViewportDC(const ViewportDC&) = delete;
  ViewportDC& operator=(const ViewportDC&) = delete;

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
  void BeginPath() override { inner_.BeginPath(); }
  void EndPath() override { inner_.EndPath(); }
  void StrokePath() override { inner_.StrokePath(); }
  void ExcludeClipRect(const Rect& rect) override;
  void IntersectClipRect(const Rect& rect) override;
  void ResetClip() override { inner_.ResetClip(); }
  Rect GetClipBox() const override;

 protected:
  void OnStateChanged(Changed what) override;
  void DoLineTo(Point from, Point to) override;
  void DoPolylineTo(Point from, std::span<const Point> points) override;
  void OnMoveTo(Point to) override;
  void OnSaveDC() override { inner_.SaveDC(); }
  void OnRestoreDC(int levels) override { inner_.RestoreDC(-levels); }

 private:
  Point Out(Point p) const { return {p.x + origin_.x, p.y + origin_.y}; }
  Rect Out(const Rect& r) const {
    return {r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
  }
  template <typename Draw>
  void WithPoints(std::span<const Point> points, Draw draw);

  DeviceContext& inner_;
  Point origin_;
  std::optional<DeviceCaps> caps_;
  int innerLevel_;
};

}  // namespace tavlin
