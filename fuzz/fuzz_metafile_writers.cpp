// Drives both metafile writers with a script of drawing calls taken from the input: any
// order of calls and any argument (far-off coordinates, odd styles, unbalanced saves,
// malformed text) must give a finished file without a crash or undefined behaviour, and
// one that the tests' own reader finds sound (record sizes, header totals, object table).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/metafile/emf_dc.h"
#include "platform/metafile/wmf_dc.h"
#include "tests/platform/metafile/metafile_reader.h"

namespace {

// Decodes the input into drawing calls, plays them on an EMF and then a WMF context, and aborts if
// the parsed result lists a fault. Script hands out the bytes in order, as call numbers and as
// arguments, and Play runs until they are used up. Each Play starts its own Script over the same
// bytes, so neither writer's run depends on how far the other one read.
class Script {
 public:
  explicit Script(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  // Past the end this yields 0 without moving on, so a call cut short by the end of input still
  // gets its arguments.
  std::uint8_t Byte() { return done() ? 0 : bytes_[at_++]; }
  // The first byte is the most significant: 00 00 01 02 gives 258 and FF FF FF FF gives -1. The
  // shifts work on an unsigned value, so a high bit cannot overflow a signed one.
  int Int() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<int>(value);
  }
  // Braces evaluate their items left to right, which fixes the order in which the coordinates take
  // their bytes.
  tavlin::Point Point() { return {Int(), Int()}; }
  tavlin::Rect Rect() { return {Int(), Int(), Int(), Int()}; }
  std::string Text() {
    std::string text;
    // A length byte of 35 asks for 3 characters, since 35 % 16 is 3. The loop stops at the end of
    // input, so a short text is not padded with zeros.
    for (int n = Byte() % 16; n > 0 && !done(); --n) text.push_back(static_cast<char>(Byte()));
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  size_t at_ = 0;
};

std::vector<std::uint8_t> Play(tavlin::MetafileDC& dc, std::span<const std::uint8_t> bytes) {
  using namespace tavlin;
  Script script(bytes);
  // Each round consumes at least the call byte, so the loop ends for any input.
  while (!script.done()) {
    switch (script.Byte() % 22) {
      case 0: dc.SelectPen(Pen{static_cast<std::uint32_t>(script.Int()), script.Int(), 0x123456, -1}); break;
      case 1: dc.SelectStockPen(static_cast<StockObject>(script.Byte() % 9)); break;
      case 2: dc.SelectBrush(Brush{script.Byte() % 3, 0x654321, script.Byte() % 6, -1}); break;
      case 3: dc.SelectStockBrush(static_cast<StockObject>(script.Byte() % 6)); break;
      case 4: {
        Font font;
        font.height = script.Int();
        font.width = script.Int();
        font.escapement = script.Int();
        font.weight = script.Int();
        font.faceName = script.Text();
        dc.SelectFont(font);
        break;
      }
      case 5: dc.SetTextAlign(static_cast<unsigned>(script.Int())); break;
      case 6: dc.SetBkMode(script.Byte() % 3); break;
      case 7: dc.SetROP2(script.Byte() % 17); break;
      case 8: dc.MoveTo(script.Point()); break;
      case 9: dc.LineTo(script.Point()); break;
      case 10:
      case 11: {
        // From 0 to 7 points, so empty and single-point lists occur too. The byte after the
        // points, not the case number, picks the shape: odd for Polyline, even for Polygon.
        std::vector<Point> points(script.Byte() % 8);
        for (Point& p : points) p = script.Point();
        script.Byte() % 2 ? dc.Polyline(points) : dc.Polygon(points);
        break;
      }
      case 12: dc.Rectangle(script.Rect()); break;
      case 13: dc.Ellipse(script.Rect()); break;
      case 14: dc.FillRect(script.Rect(), Brush::Solid(0)); break;
      case 15: dc.InvertRect(script.Rect()); break;
      case 16: dc.TextOut(script.Point(), script.Text()); break;
      case 17: dc.SaveDC(); break;
      // The signed cast gives levels from -128 to 127, with no regard to how many saves came
      // before.
      case 18: dc.RestoreDC(static_cast<std::int8_t>(script.Byte())); break;
      case 19: {
        const int step = script.Byte() % 3;
        step == 0 ? dc.BeginPath() : step == 1 ? dc.EndPath() : dc.StrokePath();
        break;
      }
      case 20: {
        const int kind = script.Byte() % 3;
        kind == 0   ? dc.IntersectClipRect(script.Rect())
        : kind == 1 ? dc.ExcludeClipRect(script.Rect())
                    : dc.ResetClip();
        break;
      }
      default: (void)dc.GetTextExtent(script.Text()); break;
    }
  }
  // The file is finished with whatever saves or path the script left open.
  return dc.Finish();
}

void ExpectSound(const tavlin::test::ParsedMetafile& parsed, const char* format) {
  if (parsed.faults.empty()) return;
  std::fprintf(stderr, "%s: %s\n", format, parsed.faults.front().c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  tavlin::EmfDC emf{tavlin::DeviceCaps{}};
  ExpectSound(tavlin::test::ParseEmf(Play(emf, bytes)), "EMF");
  tavlin::WmfDC wmf{tavlin::DeviceCaps{}};
  ExpectSound(tavlin::test::ParseWmf(Play(wmf, bytes)), "WMF");
  return 0;
}
