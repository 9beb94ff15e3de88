#include "platform/metafile/wmf_dc.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavlin {

namespace {

constexpr size_t kMetaHeaderSize = 18;
constexpr size_t kMaxPoints = 32767;  // the point count is a signed 16-bit field
constexpr size_t kFaceNameBytes = 32;
constexpr int kRegionSlot = 0;  // the whole device, selected to reset the clip

int Clamp16(int value) { return std::clamp(value, -32768, 32767); }

}  // namespace

std::uint8_t ToWindows1252(char32_t c) {
  static constexpr std::array<char16_t, 32> kHighControls = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  }
  return '?';
}

WmfDC::WmfDC(const DeviceCaps& reference)
    : MetafileDC(reference, Format{.stockObjects = false, .flattenPaths = true, .reservedSlots = 1}) {
  WriteHeaders();
  WriteFullRegion();
}

size_t WmfDC::Begin(std::uint16_t function) {
  const size_t start = out_.size();
  out_.U32(0);  // size in words, known at End
  out_.U16(function);
  return start;
}

void WmfDC::End(size_t start) {
  out_.PadTo(2);
  const auto words = static_cast<std::uint32_t>((out_.size() - start) / 2);
  out_.PatchU32(start, words);
  largestRecord_ = std::max(largestRecord_, words);
}

void WmfDC::Simple(std::uint16_t function, std::initializer_list<int> words) {
  const size_t start = Begin(function);
  for (int word : words) out_.I16(word);
  End(start);
}

// The placeable header gives the picture's size: the device surface at the device's
// own resolution in units per inch. File size, object count and largest record are
// patched in by WriteEnd.
void WmfDC::WriteHeaders() {
  const DeviceCaps& device = reference();
  const int unitsPerInch =
      device.horzSize > 0 ? static_cast<int>(std::lround(device.horzRes * 25.4 / device.horzSize)) : device.logPixelsX;
  out_.U32(kPlaceableKey);
  out_.U16(0);  // handle
  for (int value : {0, 0, Clamp16(device.horzRes), Clamp16(device.vertRes)}) out_.I16(value);
  out_.U16(static_cast<std::uint16_t>(std::clamp(unitsPerInch, 1, 65535)));
  out_.U32(0);  // reserved
  std::uint16_t checksum = 0;
  for (size_t i = 0; i < 20; i += 2) checksum ^= static_cast<std::uint16_t>(out_.bytes()[i] | out_.bytes()[i + 1] << 8);
  out_.U16(checksum);

  out_.U16(1);  // the type every reader accepts, though the file is on disk
  out_.U16(kMetaHeaderSize / 2);
  out_.U16(0x0300);  // version
  out_.U32(0);       // size in words
  out_.U16(0);       // objects
  out_.U32(0);       // largest record in words
  out_.U16(0);       // no parameters

  Simple(META_SETWINDOWORG, {0, 0});
  Simple(META_SETWINDOWEXT, {Clamp16(device.vertRes), Clamp16(device.horzRes)});
}

// A one-rectangle region covering the device, kept in the first slot for the whole file.
void WmfDC::WriteFullRegion() {
  const DeviceCaps& device = reference();
  const int right = Clamp16(device.horzRes), bottom = Clamp16(device.vertRes);
  constexpr int kRegionBytes = 34;
  const size_t start = Begin(META_CREATEREGION);
  out_.U16(0);                                                                // next in chain
  out_.U16(6);                                                                // object type
  out_.U32(0);                                                                // object count
  for (int word : {kRegionBytes, 1, 4, 0, 0, right, bottom}) out_.I16(word);  // size, scans, largest scan, bounds
  for (int word : {2, 0, bottom, 0, right, 2}) out_.I16(word);                // the one scan
  End(start);
}

std::vector<std::uint8_t> WmfDC::WriteEnd(const Rect&) {
  Simple(META_EOF, {});
  const size_t header = kPlaceableHeaderSize;
  out_.PatchU32(header + 6, static_cast<std::uint32_t>((out_.size() - header) / 2));
  out_.PatchU16(header + 10, static_cast<std::uint16_t>(SlotCount()));
  out_.PatchU32(header + 12, largestRecord_);
  return std::move(out_.bytes());
}

// --- objects -------------------------------------------------------------------------

void WmfDC::WriteCreate(int, const GdiObject& object) {
  if (const Pen* pen = std::get_if<Pen>(&object)) {
    const size_t start = Begin(META_CREATEPENINDIRECT);
    out_.U16(static_cast<std::uint16_t>(pen->style & 0xFFFF));  // dash, cap and join; no pen types here
    out_.I16(Clamp16(pen->width));
    out_.I16(0);
    out_.U32(pen->color);
    End(start);
  } else if (const Brush* brush = std::get_if<Brush>(&object)) {
    const size_t start = Begin(META_CREATEBRUSHINDIRECT);
    out_.U16(static_cast<std::uint16_t>(brush->style));
    out_.U32(brush->color);
    out_.U16(static_cast<std::uint16_t>(brush->hatch));
    End(start);
  } else {
    const Font& font = std::get<Font>(object);
    const size_t start = Begin(META_CREATEFONTINDIRECT);
    for (int value : {font.height, font.width, font.escapement, font.orientation, font.weight})
      out_.I16(Clamp16(value));
    // The text bytes are Windows-1252, which the default character set would leave to chance.
    const int charSet = font.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.charSet;
    for (int value : {int{font.italic}, int{font.underline}, int{font.strikeOut}, charSet})
      out_.U8(static_cast<std::uint8_t>(value));
    out_.Zeros(4);  // default precision, clipping, quality, pitch and family
    const std::u32string name = DecodeUtf8(font.faceName);
    for (size_t i = 0; i < kFaceNameBytes; ++i)
      out_.U8(i + 1 < kFaceNameBytes && i < name.size() ? ToWindows1252(name[i]) : 0);
    End(start);
  }
}

void WmfDC::WriteSelect(int slot) { Simple(META_SELECTOBJECT, {slot}); }
void WmfDC::WriteDelete(int slot) { Simple(META_DELETEOBJECT, {slot}); }

void WmfDC::WriteMode(Changed what, std::uint32_t value) {
  auto colour = [&](std::uint16_t function) {
    const size_t start = Begin(function);
    out_.U32(value);
    End(start);
  };
  switch (what) {
    case Changed::TextColor: return colour(META_SETTEXTCOLOR);
    case Changed::BkColor: return colour(META_SETBKCOLOR);
    case Changed::BkMode: return Simple(META_SETBKMODE, {static_cast<int>(value)});
    case Changed::Rop2: return Simple(META_SETROP2, {static_cast<int>(value)});
    case Changed::TextAlign: return Simple(META_SETTEXTALIGN, {static_cast<int>(value)});
    default: return;
  }
}

// --- drawing -------------------------------------------------------------------------

void WmfDC::WriteMoveTo(Point to) { Simple(META_MOVETO, {Clamp16(to.y), Clamp16(to.x)}); }
void WmfDC::WriteLineTo(Point to) { Simple(META_LINETO, {Clamp16(to.y), Clamp16(to.x)}); }

// Longer polylines go out in pieces that share their end points; a polygon cannot be
// split, so one beyond the count field keeps its first points.
void WmfDC::WritePoly(Poly kind, std::span<const Point> points, const Rect&) {
  if (kind == Poly::Line && points.size() > kMaxPoints) {
    for (size_t first = 0; first + 1 < points.size(); first += kMaxPoints - 1)
      WritePoly(kind, points.subspan(first, std::min(kMaxPoints, points.size() - first)), Rect{});
    return;
  }
  const std::span<const Point> written = points.first(std::min(points.size(), kMaxPoints));
  const size_t start = Begin(kind == Poly::Line ? META_POLYLINE : META_POLYGON);
  out_.I16(static_cast<int>(written.size()));
  for (Point p : written) {
    out_.I16(Clamp16(p.x));
    out_.I16(Clamp16(p.y));
  }
  End(start);
}

void WmfDC::WriteBox(Box kind, const Rect& rect) {
  Simple(kind == Box::Rectangle ? META_RECTANGLE : META_ELLIPSE,
         {Clamp16(rect.bottom), Clamp16(rect.right), Clamp16(rect.top), Clamp16(rect.left)});
}

void WmfDC::WriteText(Point at, const MeasuredText& text, const Rect&) {
  const size_t count = std::min(text.characters.size(), kMaxPoints);
  const size_t start = Begin(META_EXTTEXTOUT);
  out_.I16(Clamp16(at.y));
  out_.I16(Clamp16(at.x));
  out_.I16(static_cast<int>(count));
  out_.U16(0);  // options: no clipping or opaque rectangle
  for (size_t i = 0; i < count; ++i) out_.U8(ToWindows1252(text.characters[i]));
  out_.PadTo(2);
  for (size_t i = 0; i < count; ++i) out_.I16(Clamp16(text.advances[i]));
  End(start);
}

void WmfDC::WriteSaveDC() { Simple(META_SAVEDC, {}); }
void WmfDC::WriteRestoreDC(int levels) { Simple(META_RESTOREDC, {-levels}); }

void WmfDC::WriteClip(Clip kind, const Rect& rect) {
  if (kind == Clip::Reset) return Simple(META_SELECTCLIPREGION, {kRegionSlot});
  Simple(kind == Clip::Exclude ? META_EXCLUDECLIPRECT : META_INTERSECTCLIPRECT,
         {Clamp16(rect.bottom), Clamp16(rect.right), Clamp16(rect.top), Clamp16(rect.left)});
}

}  // namespace tavlin
