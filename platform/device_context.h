#pragma once
// The drawing surface of every plot, page and preview drawing.
//
// Plot code draws in whole device units, y growing downwards, and places much of what it
// draws by counting those units: a tick ends where the frame begins, a colour strip where
// the next one starts, and a cross-hair drawn twice in the inverting mode leaves the page
// as it was. One drawing serves the window, images, printers, PDF, the metafile exports
// and the recording context of the tests, so the interface states these rules exactly and
// each back end keeps them, whatever its own model:
// - colours are COLORREF values 0x00BBGGRR, as the documents store them;
// - pens, brushes and fonts are plain values selected into the context; a selection
//   returns what was selected before, so a drawing step leaves the context as it found it,
//   and no back end owns or frees what the plot code made;
// - rectangles and fills leave out their right and bottom edge, lines their end point, so
//   that neighbouring cells and segments meet without overlapping or leaving a gap;
// - text is placed by the top of its cell (or as the alignment says), and its extent is
//   measured by the same context in the units it is drawn in, so text placed by its
//   measure lands where it was measured to go on every device;
// - the device describes itself (resolution, size, technology, colour depth, printing),
//   so that point sizes become device units and printers and monochrome devices are told
//   apart without knowing which back end draws.
// These are also the semantics of the public EMF and WMF metafile formats, so an export
// records the drawing calls one for one.
//
// The base class keeps the selected objects and modes; a back end turns the drawing
// calls into pixels, records or metafile records, reading the state as it needs.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

using COLORREF = std::uint32_t;

constexpr COLORREF MakeRGB(int red, int green, int blue) {
  return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(COLORREF color) { return static_cast<int>(color & 0xFF); }
constexpr int GreenOf(COLORREF color) { return static_cast<int>((color >> 8) & 0xFF); }
constexpr int BlueOf(COLORREF color) { return static_cast<int>((color >> 16) & 0xFF); }

// The colour value that marks "transparent" in the plot model (never a real colour).
constexpr COLORREF kTransparentColor = 0x000100;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool Intersects(const Rect& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  Rect Normalized() const;
  // The part both rectangles cover; empty when they do not meet.
  Rect Intersected(const Rect& other) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Pen styles: the low nibble is the dash style, the rest end cap, join and type.
enum : std::uint32_t {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_STYLE_MASK = 0x0000000F,
  PS_ENDCAP_ROUND = 0x00000000,
  PS_ENDCAP_SQUARE = 0x00000100,
  PS_ENDCAP_FLAT = 0x00000200,
  PS_ENDCAP_MASK = 0x00000F00,
  PS_JOIN_ROUND = 0x00000000,
  PS_JOIN_BEVEL = 0x00001000,
  PS_JOIN_MITER = 0x00002000,
  PS_JOIN_MASK = 0x0000F000,
  PS_COSMETIC = 0x00000000,
  PS_GEOMETRIC = 0x00010000,
  PS_TYPE_MASK = 0x000F0000,
};

// Brush styles and hatch styles.
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum : int {
  HS_HORIZONTAL = 0,
  HS_VERTICAL = 1,
  HS_FDIAGONAL = 2,
  HS_BDIAGONAL = 3,
  HS_CROSS = 4,
  HS_DIAGCROSS = 5,
};

// Stock objects (the numbers the metafile formats give them).
enum StockObject : int {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
};

// Text alignment flags.
enum : unsigned {
  TA_NOUPDATECP = 0,
  TA_UPDATECP = 1,
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
  TA_HORIZONTAL_MASK = 6,
  TA_VERTICAL_MASK = 24,
};

// Background modes and the raster operations of line and fill drawing.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int {
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};

// Device capability indices and technology values.
enum : int {
  TECHNOLOGY = 2,
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  BITSPIXEL = 12,
  PLANES = 14,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
};
enum : int {
  DT_PLOTTER = 0,
  DT_RASDISPLAY = 1,
  DT_RASPRINTER = 2,
  DT_RASCAMERA = 3,
  DT_CHARSTREAM = 4,
  DT_METAFILE = 5,
};

// Font weights.
enum : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2 };

struct Pen {
  std::uint32_t style = PS_SOLID;
  int width = 1;  // device units; 0 and 1 draw one pixel wide
  COLORREF color = 0;
  int stock = -1;  // the stock object this pen is, or -1
  friend bool operator==(const Pen&, const Pen&) = default;
  bool IsNull() const { return (style & PS_STYLE_MASK) == PS_NULL; }
  static Pen Solid(COLORREF color, int width = 1) { return Pen{PS_SOLID, width, color, -1}; }
  static Pen Stock(StockObject which);
};

struct Brush {
  int style = BS_SOLID;
  COLORREF color = 0xFFFFFF;
  int hatch = HS_HORIZONTAL;  // with BS_HATCHED
  int stock = -1;
  friend bool operator==(const Brush&, const Brush&) = default;
  bool IsNull() const { return style == BS_NULL; }
  static Brush Solid(COLORREF color) { return Brush{BS_SOLID, color, HS_HORIZONTAL, -1}; }
  static Brush Hatched(int hatch, COLORREF color) { return Brush{BS_HATCHED, color, hatch, -1}; }
  static Brush Stock(StockObject which);
};

struct Font {
  int height = -16;    // < 0: character height; > 0: cell height; 0: default
  int width = 0;       // average width, 0 for the face's own
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int orientation = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = DEFAULT_CHARSET;
  std::string faceName = "Arial";
  friend bool operator==(const Font&, const Font&) = default;
};

// Everything a context carries between calls and that SaveDC/RestoreDC keep.
struct DcState {
  Pen pen = Pen::Stock(BLACK_PEN);
  Brush brush = Brush::Stock(WHITE_BRUSH);
  Font font;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  unsigned textAlign = TA_LEFT | TA_TOP;
  Point position;
};

// The capabilities of a device that is described rather than asked (a metafile's reference
// device, the recording context of the tests), by the GetDeviceCaps index.
struct DeviceCaps {
  int technology = DT_RASDISPLAY;
  int horzRes = 1920, vertRes = 1080;
  int horzSize = 508, vertSize = 286;  // millimetres
  int logPixelsX = 96, logPixelsY = 96;
  int bitsPixel = 32, planes = 1;
  bool printing = false;
  int Get(int index) const;
};

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // --- device -----------------------------------------------------------------------
  virtual int GetDeviceCaps(int index) const = 0;
  virtual bool IsPrinting() const = 0;

  // --- objects and modes: each returns what was selected or set before ---------------
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  Font SelectFont(const Font& font);
  Pen SelectStockPen(StockObject which) { return SelectPen(Pen::Stock(which)); }
  Brush SelectStockBrush(StockObject which) { return SelectBrush(Brush::Stock(which)); }
  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);
  int SetROP2(int mode);
  unsigned SetTextAlign(unsigned flags);

  const Pen& CurrentPen() const { return state_.pen; }
  const Brush& CurrentBrush() const { return state_.brush; }
  const Font& CurrentFont() const { return state_.font; }
  const DcState& State() const { return state_; }

  // Saves the state (objects, modes, clip); returns the level to restore, >= 1.
  int SaveDC();
  // Restores a level returned by SaveDC, or the one -n levels back. False if none.
  bool RestoreDC(int level);

  // --- drawing ----------------------------------------------------------------------
  Point MoveTo(Point to);
  void LineTo(Point to);  // leaves out the end point; moves the current position there
  // Lines from the current position through each point in turn, as a LineTo to each
  // would draw them; the current position ends at the last.
  void PolylineTo(std::span<const Point> points);
  virtual void Polyline(std::span<const Point> points) = 0;
  virtual void Polygon(std::span<const Point> points) = 0;  // outlined with the pen, filled with the brush
  virtual void Rectangle(const Rect& rect) = 0;             // right and bottom edge left out
  virtual void Ellipse(const Rect& rect) = 0;
  virtual void FillRect(const Rect& rect, const Brush& brush) = 0;  // no outline, edges left out
  virtual void InvertRect(const Rect& rect) = 0;
  // UTF-8 text at the reference point given by the text alignment.
  virtual void TextOut(Point at, std::string_view text) = 0;
  virtual Size GetTextExtent(std::string_view text) = 0;

  // Paths: between BeginPath and EndPath the line drawing calls build the path instead of
  // drawing; StrokePath draws it with the current pen and discards it.
  virtual void BeginPath() = 0;
  virtual void EndPath() = 0;
  virtual void StrokePath() = 0;

  // Clipping.
  virtual void ExcludeClipRect(const Rect& rect) = 0;
  virtual void IntersectClipRect(const Rect& rect) = 0;
  virtual void ResetClip() = 0;  // SelectClipRgn(NULL)
  virtual Rect GetClipBox() const = 0;

 protected:
  // Called after the state changed; back ends that emit records per change hook here.
  enum class Changed { Pen, Brush, Font, TextColor, BkColor, BkMode, Rop2, TextAlign };
  virtual void OnStateChanged(Changed) {}
  virtual void DoLineTo(Point from, Point to) = 0;
  // The lines of PolylineTo; by default one DoLineTo after another.
  virtual void DoPolylineTo(Point from, std::span<const Point> points);
  virtual void OnMoveTo(Point) {}
  virtual void OnSaveDC() {}
  // Called with the number of levels popped; the state is already restored.
  virtual void OnRestoreDC(int levels) { (void)levels; }
  // Where text of the given width drawn from origin with TA_UPDATECP leaves the current
  // position: at the far end of left-aligned text, the near end of right-aligned text and
  // where it was for centred text, along the font's escapement.
  Point PositionAfterText(Point origin, int width) const;

  DcState state_;

 private:
  std::vector<DcState> saved_;
};

}  // namespace tavlin
