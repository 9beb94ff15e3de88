/*
 * Translates device context calls into the Write calls of a metafile format, emitting state only
 * when a drawing needs it. state_ is what the caller asked for and played_ what a player would
 * have at this point; the Sync methods compare the two before a drawing record and write the
 * difference. Pens, brushes and fonts live in numbered slots with holder counts, shared by the
 * current state and the saved ones. Drawing also widens bounds_, or pathBounds_ inside a path, and
 * Finish closes down and passes the total to WriteEnd.
 */
#include "platform/metafile/metafile_dc.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>

namespace tavlin {

namespace {

constexpr int kSystemFont = 13;  // the stock font a player starts with

// Bounds arithmetic near the ends of the int range saturates instead of overflowing:
// plot code may pass far-off coordinates for data far outside the visible range.
int Saturate(double value) {
  return static_cast<int>(
      std::clamp(value, double{std::numeric_limits<int>::min()}, double{std::numeric_limits<int>::max()}));
}
// Added as doubles, which hold any int exactly, so the sum cannot overflow before it is clamped.
int Shifted(int value, int by) { return Saturate(static_cast<double>(value) + by); }

// Bounds here are inclusive, so a single point has left equal to right and counts, while right
// less than left means empty. An empty side is ignored, which lets {0, 0, -1, -1} serve as the
// starting value.
Rect Union(const Rect& a, const Rect& b) {
  if (b.right < b.left) return a;
  if (a.right < a.left) return b;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// The inclusive bounds a rectangle-style call paints, its right and bottom edge left out.
Rect Painted(const Rect& rect) {
  const Rect box = rect.Normalized();
  return Rect{box.left, box.top, Shifted(box.right, -1), Shifted(box.bottom, -1)};
}

}  // namespace

// Needs at least one point, as the box starts from the first.
Rect PointBounds(std::span<const Point> points) {
  Rect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (Point p : points) {
    box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

// HORZRES pixels of HORZSIZE / HORZRES millimetres each: the device's width in millimetres.
Rect HimetricFrame(const DeviceCaps& reference) {
  return Rect{0, 0, Saturate(100.0 * reference.horzSize), Saturate(100.0 * reference.vertSize)};
}

// Places the text box relative to the reference point by alignment, turns its four corners around
// that point and takes their bounds. Text 50 wide and 10 high at (100, 100), left and top aligned
// with an escapement of 900 (tenths of a degree), covers x 100 to 110 and y 50 to 100.
Rect TextBounds(Point at, unsigned textAlign, int escapement, const MeasuredText& text) {
  const unsigned horizontal = textAlign & TA_HORIZONTAL_MASK, vertical = textAlign & TA_VERTICAL_MASK;
  const double left = horizontal == TA_CENTER ? -text.width / 2.0 : horizontal == TA_RIGHT ? -text.width : 0.0;
  const double top = vertical == TA_BASELINE ? -text.ascent : vertical == TA_BOTTOM ? -text.height : 0.0;
  const double angle = escapement / 10.0 * std::numbers::pi / 180.0;
  const double cosine = std::cos(angle), sine = std::sin(angle);
  Rect box{0, 0, -1, -1};
  for (double x : {left, left + text.width}) {
    for (double y : {top, top + text.height}) {
      // Counter-clockwise on a surface whose y grows downwards.
      const int px = Saturate(std::round(at.x + x * cosine + y * sine));
      const int py = Saturate(std::round(at.y + y * cosine - x * sine));
      box = Union(box, Rect{px, py, px, py});
    }
  }
  return box;
}

// Gives 65 points, starting at the middle of the right side and running counter-clockwise on
// screen.
std::vector<Point> EllipsePoints(const Rect& rect) {
  constexpr int kSteps = 64;
  const double left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
  std::vector<Point> points;
  for (int i = 0; i <= kSteps; ++i) {
    // The modulo brings the last step back to angle 0, so the last point equals the first exactly
    // and the outline closes without a rounding gap.
    const double angle = 2 * std::numbers::pi * (i % kSteps) / kSteps;
    points.push_back(
        Point{Saturate(std::round(cx + rx * std::cos(angle))), Saturate(std::round(cy - ry * std::sin(angle)))});
  }
  return points;
}

// Reserved slots start with a holder, which keeps their numbers occupied in slots_.
MetafileDC::MetafileDC(const DeviceCaps& reference, Format format)
    : reference_(reference), format_(format), clip_{0, 0, reference.horzRes, reference.vertRes} {
  slots_.resize(static_cast<size_t>(format.reservedSlots), Slot{Pen{}, 1});
}

// --- objects -------------------------------------------------------------------------

int MetafileDC::Acquire(const GdiObject& object) {
  const auto first = slots_.begin() + format_.reservedSlots;  // never a pen, brush or font
  auto same = std::find_if(first, slots_.end(), [&](const Slot& s) { return s.holders && s.object == object; });
  if (same != slots_.end()) {
    ++same->holders;
    return static_cast<int>(same - slots_.begin());
  }
  // The player puts a new object in its lowest free slot; so do we.
  auto free = std::find_if(first, slots_.end(), [](const Slot& s) { return s.holders == 0; });
  // With no gap left the table grows by one slot; freed slots are reused before that.
  if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
  *free = Slot{object, 1};
  const int slot = static_cast<int>(free - slots_.begin());
  WriteCreate(slot, object);
  return slot;
}

// A negative slot stands for a stock object or for none, and has nothing to free. The delete
// record waits for the last holder, which may be a saved state.
void MetafileDC::Release(int slot) {
  if (slot < 0) return;
  if (--slots_[static_cast<size_t>(slot)].holders == 0) WriteDelete(slot);
}

// Adds or gives up one holder on the slots of a state. Saved states hold theirs so that an object
// is not deleted while a restore can still select it again.
void MetafileDC::Hold(const PlayedState& state, int delta) {
  for (int slot : {state.penSlot, state.brushSlot, state.fontSlot}) {
    if (slot < 0) continue;
    if (delta > 0) {
      ++slots_[static_cast<size_t>(slot)].holders;
    } else {
      Release(slot);
    }
  }
}

// Brings the player's pen or brush in line with the wanted one, writing nothing when they are
// equal. A stock object is selected by number where the format has them and is otherwise created
// like any other.
template <typename Object>
void MetafileDC::UseObject(const Object& wanted, Object& played, int& playedSlot) {
  if (wanted == played) return;
  int slot = -1;
  if (wanted.stock >= 0 && format_.stockObjects) {
    WriteSelectStock(wanted.stock);
  } else {
    // Acquired while the old object still holds its slot, so the new one cannot land in the slot
    // that is selected.
    slot = Acquire(wanted);
    WriteSelect(slot);
  }
  Release(playedSlot);  // only now that something else is selected
  played = wanted;
  playedSlot = slot;
}

void MetafileDC::UsePen(const Pen& pen) { UseObject(pen, played_.pen, played_.penSlot); }
void MetafileDC::UseBrush(const Brush& brush) { UseObject(brush, played_.brush, played_.brushSlot); }

void MetafileDC::UseFont(const Font& font) {
  // The flag matters before the first text: played_.font may equal the wanted font although no
  // font has been selected in the file yet.
  if (played_.fontSelected && font == played_.font) return;
  const int slot = Acquire(font);
  WriteSelect(slot);
  Release(played_.fontSlot);
  played_.font = font;
  played_.fontSlot = slot;
  played_.fontSelected = true;
}

// Starting from the defaults means that a mode left at its initial value costs no record, because
// UseMode finds it equal.
MetafileDC::PlayedModes::PlayedModes() {
  const DcState initial;  // what a player starts with
  Of(Changed::TextColor) = initial.textColor;
  Of(Changed::BkColor) = initial.bkColor;
  Of(Changed::BkMode) = static_cast<std::uint32_t>(initial.bkMode);
  Of(Changed::Rop2) = static_cast<std::uint32_t>(initial.rop2);
  Of(Changed::TextAlign) = initial.textAlign;
}

void MetafileDC::UseMode(Changed what, std::uint32_t value) {
  std::uint32_t& played = played_.modes.Of(what);
  if (played == value) return;
  played = value;
  WriteMode(what, value);
}

namespace {

// Under R2_NOT the colour of a pen or brush does not matter to GDI, but some readers
// take R2_NOT for R2_XORPEN; in white the two draw the same.
template <typename Object>
Object ForInverting(Object object, int rop2, StockObject whiteStock) {
  if (rop2 != R2_NOT || object.IsNull()) return object;
  // Stays a stock object, so that UseObject can still select it by number. Other objects keep
  // their style and width and change only colour.
  if (object.stock >= 0) return Object::Stock(whiteStock);
  object.color = 0xFFFFFF;
  return object;
}

}  // namespace

// Has to run before a record that strokes, because setters leave their values in state_ and the
// file learns of them here.
void MetafileDC::SyncForLines() {
  UsePen(ForInverting(state_.pen, state_.rop2, WHITE_PEN));
  UseMode(Changed::Rop2, static_cast<std::uint32_t>(state_.rop2));
  // Gaps of dashed lines and hatches are painted with the background.
  UseMode(Changed::BkMode, static_cast<std::uint32_t>(state_.bkMode));
  UseMode(Changed::BkColor, state_.bkColor);
}

void MetafileDC::SyncForFills() {
  SyncForLines();
  UseBrush(ForInverting(state_.brush, state_.rop2, WHITE_BRUSH));
}

void MetafileDC::SyncForText() {
  UseFont(state_.font);
  // Raster operations do not apply to text, but some readers apply them anyway.
  UseMode(Changed::Rop2, R2_COPYPEN);
  UseMode(Changed::TextColor, state_.textColor);
  UseMode(Changed::BkMode, static_cast<std::uint32_t>(state_.bkMode));
  UseMode(Changed::BkColor, state_.bkColor);
  UseMode(Changed::TextAlign, state_.textAlign);
}

void MetafileDC::OnSaveDC() {
  WriteSaveDC();
  playedSaves_.push_back(played_);
  // The saved copy and the current state now both refer to these slots, hence the additional
  // holder on each.
  Hold(played_, +1);
  clipSaves_.push_back(clip_);
}

// Follows the player back: its objects, modes and position return to those of the save reached, so
// later comparisons are made against the right state.
void MetafileDC::OnRestoreDC(int levels) {
  WriteRestoreDC(levels);
  PlayedState restored;
  for (int i = 0; i < levels && !playedSaves_.empty(); ++i) {
    // Levels passed over give up their holders. The last one popped keeps its own, which pass to
    // played_ with the copy below, so no new hold is taken.
    if (i > 0) Hold(restored, -1);
    restored = playedSaves_.back();
    playedSaves_.pop_back();
    clip_ = clipSaves_.back();
    clipSaves_.pop_back();
  }
  // Must come after the restore record, as this may write delete records for objects that were
  // selected until then.
  Hold(played_, -1);  // the restore record has already put the saved objects back
  played_ = restored;
}

// --- drawing -------------------------------------------------------------------------

void MetafileDC::AddBounds(Rect inclusive) {
  // Path bounds are kept apart because a path paints nothing until StrokePath, which merges them;
  // a path that is not stroked leaves the total alone.
  Rect& target = inPath_ ? pathBounds_ : bounds_;
  target = Union(target, inclusive);
}

void MetafileDC::AddLineBounds(std::span<const Point> points) {
  // Half the pen lies on either side of the line: width 5 adds 2 pixels all round, widths 0 and 1
  // add none.
  const int half = std::max(state_.pen.width, 1) / 2;
  const Rect box = PointBounds(points);
  AddBounds(
      Rect{Shifted(box.left, -half), Shifted(box.top, -half), Shifted(box.right, half), Shifted(box.bottom, half)});
}

void MetafileDC::AddFigure(std::vector<Point> figure) {
  AddLineBounds(figure);
  figures_.push_back(std::move(figure));
}

void MetafileDC::DoLineTo(Point from, Point to) {
  if (inPath_ && format_.flattenPaths) {
    // A line that starts where the last figure ends extends it; any other start opens a new
    // figure. Figures are created with a point in them, so back() is valid.
    if (figures_.empty() || figures_.back().back() != from) figures_.push_back({from});
    figures_.back().push_back(to);
    AddLineBounds(std::array{from, to});
    return;
  }
  SyncForLines();
  // Moves are written only when the player is elsewhere. A run of connected lines therefore needs
  // one move, and the player's own position after each line-to is tracked below.
  if (!played_.positionKnown || played_.position != from) WriteMoveTo(from);
  WriteLineTo(to);
  played_.position = to;
  played_.positionKnown = true;
  AddLineBounds(std::array{from, to});
}

void MetafileDC::Polyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  if (inPath_ && format_.flattenPaths) return AddFigure({points.begin(), points.end()});
  SyncForLines();
  // The total allows for the pen's width, while the bounds handed to the record are those of the
  // bare points.
  AddLineBounds(points);
  WritePoly(Poly::Line, points, PointBounds(points));
}

void MetafileDC::Polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  if (inPath_ && format_.flattenPaths) {
    std::vector<Point> closed(points.begin(), points.end());
    // A flattened figure is later stroked as an open polyline, so the closing side has to be added
    // as a point.
    closed.push_back(points[0]);
    return AddFigure(std::move(closed));
  }
  SyncForFills();
  AddLineBounds(points);
  WritePoly(Poly::Gon, points, PointBounds(points));
}

void MetafileDC::Rectangle(const Rect& rect) {
  if (inPath_ && format_.flattenPaths) {
    // The flattened outline runs along the last painted pixels, since a polyline, unlike a
    // rectangle record, does not leave out the right and bottom edge.
    const Rect r = Painted(rect);
    return AddFigure({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}});
  }
  SyncForFills();
  AddBounds(Painted(rect));
  WriteBox(Box::Rectangle, rect);
}

void MetafileDC::Ellipse(const Rect& rect) {
  if (inPath_ && format_.flattenPaths) return AddFigure(EllipsePoints(rect));
  SyncForFills();
  AddBounds(Painted(rect));
  WriteBox(Box::Ellipse, rect);
}

// A rectangle drawn with the null pen paints one pixel less to the right and bottom,
// which is what fills and inversions leave out anyway; so both are widened by one.
void MetafileDC::PaintBox(const Rect& rect, const Brush& brush, int rop2) {
  const Rect box = rect.Normalized();
  if (box.IsEmpty()) return;
  // Pen, brush and mode go to the player directly and state_ is untouched, so the caller's own
  // choices are written again by the next Sync that finds them different.
  UsePen(Pen::Stock(NULL_PEN));
  UseBrush(brush);
  UseMode(Changed::Rop2, static_cast<std::uint32_t>(rop2));
  AddBounds(Painted(box));
  // A box from 0 to 10 is recorded as 0 to 11; the null pen takes one pixel off and the edge rule
  // another, which paints 0 to 9, the bounds added above.
  WriteBox(Box::Rectangle, Rect{box.left, box.top, Shifted(box.right, 1), Shifted(box.bottom, 1)});
}

void MetafileDC::FillRect(const Rect& rect, const Brush& brush) { PaintBox(rect, brush, R2_COPYPEN); }

// Any brush but the null one inverts; white also for the readers that XOR (ForInverting).
void MetafileDC::InvertRect(const Rect& rect) { PaintBox(rect, Brush::Stock(WHITE_BRUSH), R2_NOT); }

// With TA_UPDATECP the text starts at the current position, which then moves on.
void MetafileDC::TextOut(Point at, std::string_view text) {
  if (text.empty()) return;
  SyncForText();
  const bool fromPosition = (state_.textAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the point passed in is ignored.
  const Point origin = fromPosition ? state_.position : at;
  if (fromPosition && (!played_.positionKnown || played_.position != origin)) WriteMoveTo(origin);
  const MeasuredText measured = MeasureText(state_.font, text);
  const Rect bounds = TextBounds(origin, state_.textAlign, state_.font.escapement, measured);
  AddBounds(bounds);
  WriteText(origin, measured, bounds);
  if (!fromPosition) return;
  state_.position = PositionAfterText(origin, measured.width);
  // The player advances its position by itself when it plays the text, so a following text at that
  // spot needs no move record.
  played_.position = state_.position;
  played_.positionKnown = true;
}

// Uses the same measurement as TextOut, so layouts built on it agree with the recorded advances.
// Nothing is written.
Size MetafileDC::GetTextExtent(std::string_view text) {
  const MeasuredText measured = MeasureText(state_.font, text);
  return Size{measured.width, measured.height};
}

void MetafileDC::BeginPath() {
  inPath_ = true;
  pathBounds_ = Rect{0, 0, -1, -1};
  figures_.clear();
  // A flattening format writes no path records: figures gather in memory until StrokePath.
  if (format_.flattenPaths) return;
  WritePathStep(PathStep::Begin, pathBounds_);
  // Makes the first line in the path write a move, which starts its figure explicitly.
  played_.positionKnown = false;
}

void MetafileDC::EndPath() {
  if (!inPath_) return;
  // Later drawing counts towards the total bounds again, while the figures and path bounds stay
  // for StrokePath.
  inPath_ = false;
  if (!format_.flattenPaths) WritePathStep(PathStep::End, pathBounds_);
}

void MetafileDC::StrokePath() {
  // Cleared first so that AddBounds below reaches the total and not the path's own bounds.
  inPath_ = false;
  SyncForLines();
  AddBounds(pathBounds_);
  if (format_.flattenPaths) {
    // The pen is the one current at the stroke, brought up to date just above, and not the one in
    // use while the path was built.
    for (const auto& figure : figures_) WritePoly(Poly::Line, figure, PointBounds(figure));
  } else {
    WritePathStep(PathStep::Stroke, pathBounds_);
  }
  // Emptied so that the same figures and bounds are not added again by another stroke.
  figures_.clear();
  pathBounds_ = Rect{0, 0, -1, -1};
}

void MetafileDC::ExcludeClipRect(const Rect& rect) { WriteClip(Clip::Exclude, rect); }

void MetafileDC::IntersectClipRect(const Rect& rect) {
  clip_ = clip_.Intersected(rect.Normalized());
  // An empty intersection is reduced to one fixed form, whatever the two rectangles were. The
  // record still gets the caller's rectangle, as the player does its own intersecting.
  if (clip_.IsEmpty()) clip_ = Rect{};
  WriteClip(Clip::Intersect, rect);
}

void MetafileDC::ResetClip() {
  clip_ = Rect{0, 0, reference_.horzRes, reference_.vertRes};
  WriteClip(Clip::Reset, clip_);
}

// --- the end ---------------------------------------------------------------------------

void MetafileDC::CloseDown() {
  if (!playedSaves_.empty()) RestoreDC(1);
  if (!format_.stockObjects) return;  // the player of a plain metafile frees its own table
  // Selecting stock objects takes the created pen and brush out of use, and the release inside
  // UseObject then writes their delete records ahead of the end record.
  UsePen(Pen::Stock(BLACK_PEN));
  UseBrush(Brush::Stock(WHITE_BRUSH));
  if (played_.fontSlot >= 0) {
    // UseFont has no stock branch, so the font is put back by hand in the same order: select the
    // stock font, then release the old slot.
    WriteSelectStock(kSystemFont);
    Release(played_.fontSlot);
    played_.fontSlot = -1;
    played_.fontSelected = false;
  }
}

std::vector<std::uint8_t> MetafileDC::Finish() {
  // The first call closes the file and keeps the bytes; later calls return the same ones, and
  // anything drawn in between does not reach them. WriteEnd must not run twice, as it may give its
  // buffer away.
  if (!finished_) {
    CloseDown();
    finished_ = WriteEnd(bounds_);
  }
  return *finished_;
}

bool MetafileDC::FinishToFile(const std::filesystem::path& path, std::string* error) {
  const std::vector<std::uint8_t> bytes = Finish();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, because buffered bytes may fail only when flushed. A file that could
  // not be opened also ends up here with the stream in a failed state.
  out.close();
  if (out) return true;
  // The error pointer may be null when the caller needs only the result.
  if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
  return false;
}

}  // namespace tavlin
