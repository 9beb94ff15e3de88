#pragma once
// What the EMF and WMF writers share: a device context that turns drawing calls into
// metafile records, laid out for a reference device (the screen or a printer) whose
// caps it reports, and never printing.
//
// Selections and modes are written lazily: the context remembers what the player of the
// metafile will have selected (the "played" state) and writes the difference just before
// a drawing record needs it, so a pen selected and replaced without drawing leaves no
// trace. Pens, brushes and fonts live in slots of the player's object table; a slot is
// counted once for the played state and once for each saved level that holds it, and is
// deleted as soon as nothing holds it any more (never while it is selected).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/device_context.h"
#include "platform/metafile/font_metrics.h"

namespace tavlin {

using GdiObject = std::variant<Pen, Brush, Font>;

class MetafileDC : public DeviceContext {
 public:
  int GetDeviceCaps(int index) const override { return reference_.Get(index); }
  bool IsPrinting() const override { return false; }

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
  Rect GetClipBox() const override { return clip_; }

  // Ends the metafile and returns its bytes (the in-memory metafile). Calling it again
  // returns the same bytes; drawing after it does not reach them.
  std::vector<std::uint8_t> Finish();
  // Ends the metafile and writes it to a file; false with the reason in *error.
  bool FinishToFile(const std::filesystem::path& path, std::string* error);

  // The inclusive bounds of everything drawn so far, in device units; empty (right <
  // left) when nothing was drawn.
  Rect DrawnBounds() const { return bounds_; }

 protected:
  struct Format {
    bool stockObjects;  // can select stock objects without creating them
    bool flattenPaths;  // strokes paths as polylines instead of writing path records
    int reservedSlots;  // object-table slots taken before the first pen, brush or font
  };
  enum class Poly { Line, Gon };
  enum class Box { Rectangle, Ellipse };
  enum class Clip { Exclude, Intersect, Reset };
  enum class PathStep { Begin, End, Stroke };

  MetafileDC(const DeviceCaps& reference, Format format);

  const DeviceCaps& reference() const { return reference_; }
  int SlotCount() const { return static_cast<int>(slots_.size()); }

  // The records of a format. Rects are as the drawing call gave them; `bounds` are
  // inclusive device bounds of what a record draws.
  virtual void WriteCreate(int slot, const GdiObject& object) = 0;
  virtual void WriteSelect(int slot) = 0;
  virtual void WriteSelectStock(int stockObject) = 0;
  virtual void WriteDelete(int slot) = 0;
  virtual void WriteMode(Changed what, std::uint32_t value) = 0;
  virtual void WriteMoveTo(Point to) = 0;
  virtual void WriteLineTo(Point to) = 0;
  virtual void WritePoly(Poly kind, std::span<const Point> points, const Rect& bounds) = 0;
  virtual void WriteBox(Box kind, const Rect& rect) = 0;
  virtual void WriteText(Point at, const MeasuredText& text, const Rect& bounds) = 0;
  virtual void WriteSaveDC() = 0;
  virtual void WriteRestoreDC(int levels) = 0;
  virtual void WriteClip(Clip kind, const Rect& rect) = 0;
  virtual void WritePathStep(PathStep step, const Rect& bounds) = 0;
  // Closes the records (end-of-file record, header totals) and hands over the bytes.
  virtual std::vector<std::uint8_t> WriteEnd(const Rect& bounds) = 0;

  void DoLineTo(Point from, Point to) override;
  void OnSaveDC() override;
  void OnRestoreDC(int levels) override;

 private:
  // What the player of the metafile has selected and set, with the slots holding it.
  // Text colour, background colour and mode, raster operation and text alignment.
  struct PlayedModes {
    PlayedModes();
    std::uint32_t& Of(Changed what) {
      return values.at(static_cast<size_t>(what) - static_cast<size_t>(Changed::TextColor));
    }
    std::array<std::uint32_t, 5> values{};
  };
  struct PlayedState {
    Pen pen = Pen::Stock(BLACK_PEN);
    Brush brush = Brush::Stock(WHITE_BRUSH);
    Font font;
    bool fontSelected = false;  // the player starts with its own system font
    PlayedModes modes;
    Point position;
    bool positionKnown = true;  // a path's first figure gets an explicit start
    int penSlot = -1, brushSlot = -1, fontSlot = -1;
  };

  void UsePen(const Pen& pen);
  void UseBrush(const Brush& brush);
  void UseFont(const Font& font);
  void UseMode(Changed what, std::uint32_t value);
  template <typename Object>
  void UseObject(const Object& wanted, Object& played, int& playedSlot);
  int Acquire(const GdiObject& object);
  void Hold(const PlayedState& state, int delta);
  void Release(int slot);

  void SyncForLines();
  void SyncForFills();
  void SyncForText();
  // Fills a rectangle without outline, as FillRect and InvertRect do.
  void PaintBox(const Rect& rect, const Brush& brush, int rop2);
  void AddBounds(Rect inclusive);
  void AddLineBounds(std::span<const Point> points);
  void AddFigure(std::vector<Point> figure);
  void CloseDown();

  struct Slot {
    GdiObject object;
    int holders = 0;  // 0: free
  };

  DeviceCaps reference_;
  Format format_;
  std::vector<Slot> slots_;
  PlayedState played_;
  std::vector<PlayedState> playedSaves_;
  Rect clip_;
  std::vector<Rect> clipSaves_;
  Rect bounds_{0, 0, -1, -1};
  Rect pathBounds_{0, 0, -1, -1};
  bool inPath_ = false;
  std::vector<std::vector<Point>> figures_;  // a path being built, when paths are flattened
  std::optional<std::vector<std::uint8_t>> finished_;
};

// The frame of a metafile in 0.01 mm: the reference device's whole surface.
Rect HimetricFrame(const DeviceCaps& reference);

// The inclusive bounds of one or more points.
Rect PointBounds(std::span<const Point> points);

// Bounds of a text drawn at `at` with the given alignment and escapement (inclusive).
Rect TextBounds(Point at, unsigned textAlign, int escapement, const MeasuredText& text);

// The points of an ellipse inscribed in a rectangle, for formats that cannot draw one
// inside a path; closed (the last point repeats the first).
std::vector<Point> EllipsePoints(const Rect& rect);

}  // namespace tavlin
