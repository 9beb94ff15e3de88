/*
 * Turns the drawing steps handed down by MetafileDC into EMF records in one growing buffer. Begin
 * opens a record, out_ takes its fields, and End pads it, fills in its size and counts it; Simple
 * does the three for records made of 32-bit values. The constructor writes the header with blank
 * totals, which WriteEnd patches at fixed offsets once the end record is in. Line-tos inside a
 * path collect in lineTos_ and go out ahead of the next record, so a record has to start through
 * Begin to keep the drawing order.
 */
#include "platform/metafile/emf_dc.h"

#include <limits>
#include <utility>

namespace tavlin {

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kHeaderSize = 108;                  // with both header extensions
// The explicit length keeps the embedded zeros, where a length taken from the literal would stop
// at the first: 6 + 1 + 15 + 2 = 24 units.
constexpr std::u16string_view kDescription{u"Tavlin\0Tavlin Metafile\0\0", 24};
constexpr std::uint32_t kRgnCopy = 5;
constexpr std::uint32_t kGmCompatible = 1;
constexpr size_t kFaceNameChars = 32;

bool FitsIn16Bits(std::span<const Point> points) {
  constexpr int kLow = std::numeric_limits<std::int16_t>::min(), kHigh = std::numeric_limits<std::int16_t>::max();
  for (Point p : points) {
    if (p.x < kLow || p.x > kHigh || p.y < kLow || p.y > kHigh) return false;
  }
  return true;
}

// UTF-16 code units of the characters, with the advance of a character on its first unit.
void ToUtf16(const MeasuredText& text, std::u16string& units, std::vector<int>& dx) {
  for (size_t i = 0; i < text.characters.size(); ++i) {
    const char32_t c = text.characters[i];
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
      dx.push_back(text.advances[i]);
    } else {
      // A character above U+FFFF becomes a surrogate pair: U+1F600 leaves 0xF600 after the
      // subtraction, giving 0xD83D and 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      dx.push_back(text.advances[i]);
      // The zero keeps dx parallel to units, one entry per code unit, without widening the text.
      dx.push_back(0);
    }
  }
}

}  // namespace

// One slot is reserved because handle 0 of an EMF stands for the metafile itself, so created
// objects are numbered from 1. Paths are not flattened, so they arrive here through WritePathStep.
EmfDC::EmfDC(const DeviceCaps& reference)
    : MetafileDC(reference, Format{.stockObjects = true, .flattenPaths = false, .reservedSlots = 1}) {
  WriteHeader();
}

size_t EmfDC::Begin(std::uint32_t type) {
  // This has to come before start is taken, since the flush appends a record of its own. The flush
  // calls Begin again, which ends there because FlushLineTos empties the list first.
  if (!lineTos_.empty()) FlushLineTos();
  const size_t start = out_.size();
  out_.U32(type);
  out_.U32(0);  // size, known at End
  return start;
}

void EmfDC::End(size_t start) {
  // Padding comes before the size is patched, so the size includes it. It also leaves the next
  // record on a multiple of 4, which the offsets inside WriteText rely on.
  out_.PadTo(4);
  out_.PatchU32(start + 4, static_cast<std::uint32_t>(out_.size() - start));
  ++records_;
}

void EmfDC::Simple(std::uint32_t type, std::initializer_list<std::uint32_t> values) {
  const size_t start = Begin(type);
  for (std::uint32_t value : values) out_.U32(value);
  End(start);
}

void EmfDC::RectL(const Rect& rect) {
  for (int value : {rect.left, rect.top, rect.right, rect.bottom}) out_.I32(value);
}

// Totals (bounds, size, record and handle counts) are patched in by WriteEnd.
void EmfDC::WriteHeader() {
  const DeviceCaps& device = reference();
  const size_t start = Begin(EMR_HEADER);
  // Empty bounds (right less than left) hold the place at offset 8 until WriteEnd.
  RectL(Rect{0, 0, -1, -1});
  RectL(HimetricFrame(device));
  out_.U32(kEmfSignature);
  out_.U32(0x00010000);  // version
  out_.U32(0);           // bytes
  out_.U32(0);           // records
  out_.U16(0);           // handles
  out_.U16(0);           // reserved
  // Counted in UTF-16 units, zeros included. The text itself follows the fixed part, so its offset
  // is the header size of 108.
  out_.U32(static_cast<std::uint32_t>(kDescription.size()));
  out_.U32(kHeaderSize);
  out_.U32(0);  // palette entries
  for (int value : {device.horzRes, device.vertRes, device.horzSize, device.vertSize}) out_.I32(value);
  out_.U32(0);  // no pixel format
  out_.U32(0);
  out_.U32(0);  // not OpenGL
  // Millimetres to micrometres: 320 mm is stored as 320000.
  out_.I32(device.horzSize * 1000);
  out_.I32(device.vertSize * 1000);
  for (char16_t c : kDescription) out_.U16(c);
  End(start);
}

std::vector<std::uint8_t> EmfDC::WriteEnd(const Rect& bounds) {
  // The end record goes in before the patching so that the byte and record totals include it.
  // Line-tos still waiting are flushed by it too.
  Simple(EMR_EOF, {0, 16, 20});  // no palette; the last field repeats the record size
  // The offsets from here on follow the field order in WriteHeader: bounds at 8, bytes at 48,
  // records at 52, handles at 56. A field added or moved there shifts them.
  size_t at = 8;
  for (int value : {bounds.left, bounds.top, bounds.right, bounds.bottom}) {
    out_.PatchU32(at, static_cast<std::uint32_t>(value));
    at += 4;
  }
  out_.PatchU32(48, static_cast<std::uint32_t>(out_.size()));
  out_.PatchU32(52, records_);
  out_.PatchU16(56, static_cast<std::uint16_t>(SlotCount()));
  // The buffer is moved out and the header goes with it, so this can run only once per writer.
  return std::move(out_.bytes());
}

// --- objects -------------------------------------------------------------------------

void EmfDC::WriteCreate(int slot, const GdiObject& object) {
  if (const Pen* pen = std::get_if<Pen>(&object)) {
    // A pen wider than a pixel is geometric anyway (round caps and joins unless it says
    // otherwise); saying so explicitly makes readers that take the old pen record for
    // a hairline draw its width.
    const bool geometric = (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC || pen->width > 1;
    const size_t start = Begin(geometric ? EMR_EXTCREATEPEN : EMR_CREATEPEN);
    out_.U32(static_cast<std::uint32_t>(slot));
    if (geometric) {
      // The fixed part is 8 bytes of type and size, 4 of slot, 16 for these four values and 24 for
      // the six fields after them: 52.
      constexpr std::uint32_t kEnd = 52;  // no pattern bitmap: empty, at the record's end
      for (std::uint32_t value : {kEnd, 0u, kEnd, 0u}) out_.U32(value);
      out_.U32(pen->style | PS_GEOMETRIC);
      out_.I32(pen->width);
      out_.U32(BS_SOLID);
      out_.U32(pen->color);
      out_.U32(0);  // hatch
      out_.U32(0);  // no custom dashes
    } else {
      out_.U32(pen->style);
      out_.I32(pen->width);
      // The plain pen record stores its width as a point, whose y is not used.
      out_.I32(0);
      out_.U32(pen->color);
    }
    End(start);
  } else if (const Brush* brush = std::get_if<Brush>(&object)) {
    Simple(EMR_CREATEBRUSHINDIRECT, {static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(brush->style),
                                     brush->color, static_cast<std::uint32_t>(brush->hatch)});
  } else {
    const Font& font = std::get<Font>(object);
    const size_t start = Begin(EMR_EXTCREATEFONTINDIRECTW);
    out_.U32(static_cast<std::uint32_t>(slot));
    for (int value : {font.height, font.width, font.escapement, font.orientation, font.weight}) out_.I32(value);
    for (int value : {int{font.italic}, int{font.underline}, int{font.strikeOut}, font.charSet})
      out_.U8(static_cast<std::uint8_t>(value));
    out_.Zeros(4);  // default precision, clipping, quality, pitch and family
    const std::u32string name = DecodeUtf8(font.faceName);
    for (size_t i = 0; i < kFaceNameChars; ++i) {
      // The last of the 32 units is kept for the terminating zero, so a name is cut after 31
      // characters and a shorter one is filled up with zeros. Each character takes one unit, hence
      // the question mark for those that would need two.
      const char32_t c = i + 1 < kFaceNameChars && i < name.size() ? name[i] : 0;
      out_.U16(c < 0x10000 ? static_cast<std::uint16_t>(c) : u'?');
    }
    End(start);
  }
}

void EmfDC::WriteSelect(int slot) { Simple(EMR_SELECTOBJECT, {static_cast<std::uint32_t>(slot)}); }

void EmfDC::WriteSelectStock(int stockObject) {
  // Stock object 13, for instance, is written as 0x8000000D and takes no slot.
  Simple(EMR_SELECTOBJECT, {kEmfStockObject | static_cast<std::uint32_t>(stockObject)});
}

void EmfDC::WriteDelete(int slot) { Simple(EMR_DELETEOBJECT, {static_cast<std::uint32_t>(slot)}); }

void EmfDC::WriteMode(Changed what, std::uint32_t value) {
  switch (what) {
    case Changed::TextColor: return Simple(EMR_SETTEXTCOLOR, {value});
    case Changed::BkColor: return Simple(EMR_SETBKCOLOR, {value});
    case Changed::BkMode: return Simple(EMR_SETBKMODE, {value});
    case Changed::Rop2: return Simple(EMR_SETROP2, {value});
    case Changed::TextAlign: return Simple(EMR_SETTEXTALIGN, {value});
    default: return;
  }
}

// --- drawing -------------------------------------------------------------------------

void EmfDC::WriteMoveTo(Point to) {
  Simple(EMR_MOVETOEX, {static_cast<std::uint32_t>(to.x), static_cast<std::uint32_t>(to.y)});
}

void EmfDC::WriteLineTo(Point to) {
  // Nothing is written yet; Begin flushes the waiting points when another record starts.
  if (inPath_) return lineTos_.push_back(to);
  Simple(EMR_LINETO, {static_cast<std::uint32_t>(to.x), static_cast<std::uint32_t>(to.y)});
}

void EmfDC::FlushLineTos() {
  // Emptying the member before writing stops the Begin below from flushing the same points again.
  const std::vector<Point> points = std::exchange(lineTos_, {});
  // A line-to takes 16 bytes and a narrow poly-line-to 28 plus 4 per point, so one point is
  // shorter as a plain line-to, while three take 40 bytes instead of 48.
  if (points.size() == 1)
    return Simple(EMR_LINETO, {static_cast<std::uint32_t>(points[0].x), static_cast<std::uint32_t>(points[0].y)});
  WritePoints(EMR_POLYLINETO, EMR_POLYLINETO16, points, PointBounds(points));
}

void EmfDC::WritePoly(Poly kind, std::span<const Point> points, const Rect& bounds) {
  if (kind == Poly::Line) return WritePoints(EMR_POLYLINE, EMR_POLYLINE16, points, bounds);
  WritePoints(EMR_POLYGON, EMR_POLYGON16, points, bounds);
}

// Points of 16 bits when every one fits.
void EmfDC::WritePoints(std::uint32_t type, std::uint32_t narrowType, std::span<const Point> points,
                        const Rect& bounds) {
  // A single coordinate outside -32768..32767 switches the whole record to 32-bit points, as the
  // record type fixes the width for all of them. This check is also what keeps I16 below from
  // wrapping.
  const bool narrow = FitsIn16Bits(points);
  const size_t start = Begin(narrow ? narrowType : type);
  RectL(bounds);
  out_.U32(static_cast<std::uint32_t>(points.size()));
  for (Point p : points) {
    if (narrow) {
      out_.I16(p.x);
      out_.I16(p.y);
    } else {
      out_.I32(p.x);
      out_.I32(p.y);
    }
  }
  End(start);
}

void EmfDC::WriteBox(Box kind, const Rect& rect) {
  const size_t start = Begin(kind == Box::Rectangle ? EMR_RECTANGLE : EMR_ELLIPSE);
  RectL(rect);
  End(start);
}

void EmfDC::WriteText(Point at, const MeasuredText& text, const Rect& bounds) {
  std::u16string units;
  std::vector<int> dx;
  ToUtf16(text, units, dx);
  constexpr std::uint32_t kStringOffset = 76;
  // The advances start at the next multiple of 4 after the string: 3 units take 6 bytes, rounded
  // up to 8, so they start at 76 + 8 = 84. The PadTo below must produce the same gap.
  const std::uint32_t dxOffset = static_cast<std::uint32_t>(kStringOffset + (2 * units.size() + 3) / 4 * 4);
  const size_t start = Begin(EMR_EXTTEXTOUTW);
  RectL(bounds);
  out_.U32(kGmCompatible);
  // Page units to 0.01 mm, which players use to scale text in the compatible mode.
  const DeviceCaps& device = reference();
  // A device 320 mm and 1280 pixels wide gives 100 * 320 / 1280 = 25. A zero resolution writes 0
  // instead of dividing by it.
  out_.F32(device.horzRes > 0 ? 100.0f * static_cast<float>(device.horzSize) / static_cast<float>(device.horzRes) : 0);
  out_.F32(device.vertRes > 0 ? 100.0f * static_cast<float>(device.vertSize) / static_cast<float>(device.vertRes) : 0);
  out_.I32(at.x);
  out_.I32(at.y);
  out_.U32(static_cast<std::uint32_t>(units.size()));
  out_.U32(kStringOffset);
  out_.U32(0);  // options: no clipping or opaque rectangle
  RectL(Rect{});
  out_.U32(dxOffset);
  for (char16_t unit : units) out_.U16(unit);
  out_.PadTo(4);
  for (int advance : dx) out_.I32(advance);
  End(start);
}

void EmfDC::WriteSaveDC() { Simple(EMR_SAVEDC, {}); }

// A negative number counts back from the current state, so one level is written as -1.
void EmfDC::WriteRestoreDC(int levels) { Simple(EMR_RESTOREDC, {static_cast<std::uint32_t>(-levels)}); }

void EmfDC::WriteClip(Clip kind, const Rect& rect) {
  if (kind == Clip::Reset) return Simple(EMR_EXTSELECTCLIPRGN, {0, kRgnCopy});  // no region: the default clip
  const size_t start = Begin(kind == Clip::Exclude ? EMR_EXCLUDECLIPRECT : EMR_INTERSECTCLIPRECT);
  RectL(rect);
  End(start);
}

void EmfDC::WritePathStep(PathStep step, const Rect& bounds) {
  if (step == PathStep::Begin) {
    Simple(EMR_BEGINPATH, {});
  } else if (step == PathStep::End) {
    Simple(EMR_ENDPATH, {});  // after the line-tos still waiting
  } else {
    const size_t start = Begin(EMR_STROKEPATH);
    RectL(bounds);
    End(start);
  }
  // Changed only after the record is out: line-tos start collecting behind the begin record, and
  // those collected were flushed ahead of the end record.
  inPath_ = step == PathStep::Begin;
}

}  // namespace tavlin
