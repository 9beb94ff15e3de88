/*
 * Turns a colour into the 32-bit value an image's format stores and writes it over a rectangle,
 * row by row. Where there is no such value, FillImage falls back to QImage's own fill and
 * OpaquePixelOf returns nullopt. Large areas are cut into bands of whole rows for the drawing
 * threads; otherwise the calling thread fills everything.
 */
#include "platform/qt/image_fill.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/worker_rounds.h"

namespace tavlin {

namespace {

// Below this many bytes one thread fills the rectangle before the others would have woken.
constexpr int64_t kLeastSharedBytes = int64_t{1} << 18;

std::optional<QRgb> PixelOf(const QImage& image, const QColor& color) {
  if (image.isNull() || image.devicePixelRatio() != 1) return std::nullopt;
  switch (image.format()) {
    // This format has no alpha, so the top byte is forced to 0xFF whatever the colour's alpha.
    case QImage::Format_RGB32: return color.rgba() | 0xFF000000u;
    case QImage::Format_ARGB32: return color.rgba();
    case QImage::Format_ARGB32_Premultiplied: return qPremultiply(color.rgba());
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<QRgb> OpaquePixelOf(const QImage& image, const QColor& color) {
  if (color.alpha() != 255) return std::nullopt;
  return PixelOf(image, color);
}

void FillImage(QImage& image, const QColor& color) {
  const std::optional<QRgb> pixel = PixelOf(image, color);
  if (!pixel) {
    image.fill(color);
    return;
  }
  image.bits();  // a shared image is detached here, before any thread writes
  FillImageRect(image, image.rect(), *pixel);
}

void FillImageRect(QImage& image, const QRect& rect, QRgb pixel) {
  const QRect area = rect.intersected(image.rect());
  if (area.isEmpty()) return;
  // The buffer a painter open on the image writes into: bits() could detach it.
  uchar* const bits = const_cast<uchar*>(image.constBits());
  const qsizetype stride = image.bytesPerLine();
  const int rows = area.height();
  const auto fillRows = [&](int from, int to) {
    for (int y = area.top() + from; y < area.top() + to; ++y) {
      auto* row = reinterpret_cast<QRgb*>(bits + y * stride) + area.left();
      std::fill(row, row + area.width(), pixel);
    }
  };
  SharedTasks& threads = DrawingTasks();
  const int64_t bytes = int64_t{area.width()} * rows * 4;
  // A 256 x 256 area is exactly 262144 bytes and so already shared; capping at the row count
  // leaves no band empty.
  const int bands = bytes < kLeastSharedBytes ? 1 : std::min(rows, static_cast<int>(2 * threads.Workers()));
  // Adjacent bands share an edge, so each row is written once: 10 rows in 4 bands give edges 0, 2,
  // 5, 7, 10.
  const auto bandEdge = [&](size_t band) {
    return static_cast<int>(static_cast<int64_t>(rows) * static_cast<int64_t>(band) / bands);
  };
  const std::function<void(size_t)> fillBand = [&](size_t band) { fillRows(bandEdge(band), bandEdge(band + 1)); };
  if (bands > 1 && threads.TryRun(static_cast<size_t>(bands), fillBand)) return;
  fillRows(0, rows);
}

}  // namespace tavlin
