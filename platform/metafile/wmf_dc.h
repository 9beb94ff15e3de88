#pragma once
// A plain Windows metafile (WMF) writer behind the device context, for programs that
// take a ".wmf" name at its word: a placeable header, 16-bit records, paths stroked as
// polylines, and every pen, brush and font created as an object (the format has no
// stock objects). Coordinates beyond 16 bits are clamped.
#include "platform/metafile/byte_writer.h"
#include "platform/metafile/metafile_dc.h"

namespace tavlin {

// The record functions this writer uses.
enum WmfRecordFunction : std::uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETROP2 = 0x0104,
  META_RESTOREDC = 0x0127,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_CREATEREGION = 0x06FF,
  META_EXTTEXTOUT = 0x0A32,
};

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeaderSize = 22;

class WmfDC final : public MetafileDC {
 public:
  explicit WmfDC(const DeviceCaps& reference);

 protected:
  void WriteCreate(int slot, const GdiObject& object) override;
  void WriteSelect(int slot) override;
  void WriteSelectStock(int) override {}  // never called: the format has no stock objects
  void WriteDelete(int slot) override;
  void WriteMode(Changed what, std::uint32_t value) override;
  void WriteMoveTo(Point to) override;
  void WriteLineTo(Point to) override;
  void WritePoly(Poly kind, std::span<const Point> points, const Rect& bounds) override;
  void WriteBox(Box kind, const Rect& rect) override;
  void WriteText(Point at, const MeasuredText& text, const Rect& bounds) override;
  void WriteSaveDC() override;
  void WriteRestoreDC(int levels) override;
  void WriteClip(Clip kind, const Rect& rect) override;
  void WritePathStep(PathStep, const Rect&) override {}  // paths arrive flattened
  std::vector<std::uint8_t> WriteEnd(const Rect& bounds) override;

 private:
  size_t Begin(std::uint16_t function);
  void End(size_t start);
  void Simple(std::uint16_t function, std::initializer_list<int> words);
  void WriteHeaders();
  void WriteFullRegion();

  ByteWriter out_;
  std::uint32_t largestRecord_ = 0;  // in 16-bit words
};

// The Windows-1252 byte for a character, '?' for one the code page lacks.
std::uint8_t ToWindows1252(char32_t c);

}  // namespace tavlin
