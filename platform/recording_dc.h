#pragma once
// A device context that draws nothing and keeps a readable log of every call, one line
// per call, for golden tests of drawing code. Text extents come from a simple fixed
// metric (each character 0.6 x the font height wide) so that logs do not depend on the
// fonts installed.
#include <string>
#include <vector>

#include "platform/device_context.h"

namespace tavlin {

class RecordingDC : public DeviceContext {
 public:
  explicit RecordingDC(DeviceCaps caps = {});

  int GetDeviceCaps(int index) const override { return caps_.Get(index); }
  bool IsPrinting() const override { return caps_.printing; }

  void Polyline(std::span<const Point> points) override;
  void Polygon(std::span<const Point> points) override;
  void Rectangle(const Rect& rect) override;
  void Ellipse(const Rect& rect) override;
  void FillRect(const Rect& rect, const Brush& brush) override;
  void InvertRect(const Rect& rect) override;
  void TextOut(Point at, std::string_view text) override;
  Size GetTextExtent(std::string_view text) override;
  void BeginPath() override { Log("BeginPath"); }
  void EndPath() override { Log("EndPath"); }
  void StrokePath() override { Log("StrokePath"); }
  void ExcludeClipRect(const Rect& rect) override;
  void IntersectClipRect(const Rect& rect) override;
  void ResetClip() override;
  Rect GetClipBox() const override { return clip_; }

  const std::vector<std::string>& lines() const { return lines_; }
  std::string Text() const;  // the log, one call per line
  void Clear() { lines_.clear(); }

  static std::string Describe(const Pen& pen);
  static std::string Describe(const Brush& brush);
  static std::string Describe(const Font& font);
  static std::string Describe(const Rect& rect);

 protected:
  void OnStateChanged(Changed what) override;
  void DoLineTo(Point from, Point to) override;
  void OnMoveTo(Point to) override;
  void OnSaveDC() override;
  void OnRestoreDC(int levels) override;

 private:
  void Log(std::string line) { lines_.push_back(std::move(line)); }
  std::string Points(std::span<const Point> points) const;

  DeviceCaps caps_;
  Rect clip_;
  std::vector<Rect> savedClips_;
  std::vector<std::string> lines_;
};

}  // namespace tavlin
