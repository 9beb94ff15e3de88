#pragma once
// An enhanced metafile (EMF) writer behind the device context: every drawing call
// becomes EMF records, text stays text (EMR_EXTTEXTOUTW) and paths stay paths.
#include "platform/metafile/byte_writer.h"
#include "platform/metafile/metafile_dc.h"

namespace tavlin {

// The record types this writer uses.
enum EmfRecordType : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYLINETO = 6,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETROP2 = 20,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_STROKEPATH = 64,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYLINETO16 = 89,
  EMR_EXTCREATEPEN = 95,
};

// Stock objects are selected by their number with the top bit set.
constexpr std::uint32_t kEmfStockObject = 0x80000000u;

class EmfDC final : public MetafileDC {
 public:
  explicit EmfDC(const DeviceCaps& reference);

 protected:
  void WriteCreate(int slot, const GdiObject& object) override;
  void WriteSelect(int slot) override;
  void WriteSelectStock(int stockObject) override;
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
  void WritePathStep(PathStep step, const Rect& bounds) override;
  std::vector<std::uint8_t> WriteEnd(const Rect& bounds) override;

 private:
  size_t Begin(std::uint32_t type);
  void End(size_t start);
  void WritePoints(std::uint32_t type, std::uint32_t narrowType, std::span<const Point> points, const Rect& bounds);
  void FlushLineTos();
  void Simple(std::uint32_t type, std::initializer_list<std::uint32_t> values);
  void RectL(const Rect& rect);
  void WriteHeader();
  void WritePen(const Pen& pen);
  void WriteFont(const Font& font);

  ByteWriter out_;
  std::uint32_t records_ = 0;
  // Inside a path, consecutive line-tos go out as one poly-line-to, which draws the same
  // figure in a quarter of the bytes; they wait here until another record comes.
  bool inPath_ = false;
  std::vector<Point> lineTos_;
};

}  // namespace tavlin
