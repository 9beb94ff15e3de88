/*
 * Turns each drawing call into one line of text appended to `lines_`, with the Describe overloads
 * and small helpers formatting pens, brushes, fonts, rectangles and points. The state hooks read
 * their values from `state_`, so a line shows what is selected when the hook runs. Beside the log
 * it tracks a clip box in `clip_`, which saving and restoring push and pop on `savedClips_`. Text
 * measurement and the clip box are worked out by arithmetic alone, so the same calls give the same
 * log.
 */
#include "platform/recording_dc.h"

#include <cstdio>

namespace tavlin {

namespace {

// Pads to at least six digits, so 255 becomes 0x0000FF; a full 32-bit value takes eight digits and
// still fits the buffer.
std::string Hex(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%06X", value);
  return buffer;
}

std::string PointText(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Number of UTF-8 characters (not bytes) in a text.
int CharacterCount(std::string_view text) {
  int count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are passed over: the two bytes C3 A9 count
  // as one character.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

RecordingDC::RecordingDC(DeviceCaps caps) : caps_(caps), clip_{0, 0, caps.horzRes, caps.vertRes} {}

std::string RecordingDC::Describe(const Pen& pen) {
  // A stock number of zero or more stands for the whole pen; its other fields then stay out of the
  // log.
  if (pen.stock >= 0) return "stock " + std::to_string(pen.stock);
  return "style=" + Hex(pen.style) + " width=" + std::to_string(pen.width) + " color=" + Hex(pen.color);
}

std::string RecordingDC::Describe(const Brush& brush) {
  if (brush.stock >= 0) return "stock " + std::to_string(brush.stock);
  std::string text = "style=" + std::to_string(brush.style) + " color=" + Hex(brush.color);
  if (brush.style == BS_HATCHED) text += " hatch=" + std::to_string(brush.hatch);
  return text;
}

std::string RecordingDC::Describe(const Font& font) {
  std::string text = "\"" + font.faceName + "\" height=" + std::to_string(font.height);
  // Fields at their default are left out, so a plain font logs just its name and height.
  if (font.width) text += " width=" + std::to_string(font.width);
  if (font.escapement) text += " escapement=" + std::to_string(font.escapement);
  if (font.weight != FW_NORMAL) text += " weight=" + std::to_string(font.weight);
  if (font.italic) text += " italic";
  if (font.underline) text += " underline";
  if (font.strikeOut) text += " strikeout";
  return text;
}

std::string RecordingDC::Describe(const Rect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

std::string RecordingDC::Points(std::span<const Point> points) const {
  std::string text = std::to_string(points.size());
  for (Point p : points) text += " " + PointText(p);
  return text;
}

void RecordingDC::OnStateChanged(Changed what) {
  switch (what) {
    case Changed::Pen: Log("SelectPen " + Describe(state_.pen)); break;
    case Changed::Brush: Log("SelectBrush " + Describe(state_.brush)); break;
    case Changed::Font: Log("SelectFont " + Describe(state_.font)); break;
    case Changed::TextColor: Log("SetTextColor " + Hex(state_.textColor)); break;
    case Changed::BkColor: Log("SetBkColor " + Hex(state_.bkColor)); break;
    case Changed::BkMode: Log(state_.bkMode == TRANSPARENT ? "SetBkMode TRANSPARENT" : "SetBkMode OPAQUE"); break;
    case Changed::Rop2: Log("SetROP2 " + std::to_string(state_.rop2)); break;
    case Changed::TextAlign: Log("SetTextAlign " + std::to_string(state_.textAlign)); break;
  }
}

void RecordingDC::OnMoveTo(Point to) { Log("MoveTo " + PointText(to)); }
void RecordingDC::DoLineTo(Point, Point to) { Log("LineTo " + PointText(to)); }
void RecordingDC::Polyline(std::span<const Point> points) { Log("Polyline " + Points(points)); }
void RecordingDC::Polygon(std::span<const Point> points) { Log("Polygon " + Points(points)); }
void RecordingDC::Rectangle(const Rect& rect) { Log("Rectangle " + Describe(rect)); }
void RecordingDC::Ellipse(const Rect& rect) { Log("Ellipse " + Describe(rect)); }
void RecordingDC::FillRect(const Rect& rect, const Brush& brush) {
  Log("FillRect " + Describe(rect) + " " + Describe(brush));
}
void RecordingDC::InvertRect(const Rect& rect) { Log("InvertRect " + Describe(rect)); }
void RecordingDC::TextOut(Point at, std::string_view text) {
  Log("TextOut " + PointText(at) + " \"" + std::string(text) + "\"");
}

Size RecordingDC::GetTextExtent(std::string_view text) {
  // The height's sign is dropped and zero becomes 16. With height -20 and no width, a character is
  // 20 * 6 / 10 = 12 wide, so five characters measure 60 by 20.
  const int height = state_.font.height < 0 ? -state_.font.height : (state_.font.height ? state_.font.height : 16);
  const int width = state_.font.width ? state_.font.width : height * 6 / 10;
  return Size{width * CharacterCount(text), height};
}

// `clip_` is a single rectangle and cannot hold a hole, so the clip box stays as it was.
void RecordingDC::ExcludeClipRect(const Rect& rect) { Log("ExcludeClipRect " + Describe(rect)); }

void RecordingDC::IntersectClipRect(const Rect& rect) {
  Log("IntersectClipRect " + Describe(rect));
  clip_ = clip_.Intersected(rect);
}

void RecordingDC::ResetClip() {
  Log("ResetClip");
  clip_ = Rect{0, 0, caps_.horzRes, caps_.vertRes};
}

void RecordingDC::OnSaveDC() {
  Log("SaveDC");
  savedClips_.push_back(clip_);
}

void RecordingDC::OnRestoreDC(int levels) {
  Log("RestoreDC " + std::to_string(levels));
  // Drops the newer levels first: with A, B, C saved, restoring 2 discards C and takes B, leaving
  // A. When `levels` exceeds what was saved, the stack empties and `clip_` keeps its value.
  for (int i = 1; i < levels && !savedClips_.empty(); ++i) savedClips_.pop_back();
  if (!savedClips_.empty()) {
    clip_ = savedClips_.back();
    savedClips_.pop_back();
  }
}

std::string RecordingDC::Text() const {
  std::string text;
  for (const auto& line : lines_) text += line + "\n";
  return text;
}

}  // namespace tavlin
