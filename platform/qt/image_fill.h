#pragma once
// Fills of a 32-bit image written straight into its pixels, the rows of a large one
// shared out among the drawing threads when they are free. A page of the view is some
// 8 MB, and the panels' backgrounds are most of that again; the view fills its page while
// the threads reduce the page's lines, and so fills it alone.
#include <QColor>
#include <QImage>
#include <QRect>
#include <optional>

namespace tavlin {

// The whole image in one colour, as QImage::fill paints it.
void FillImage(QImage& image, const QColor& color);

// The pixel a fill of an opaque colour writes in the image's format, when it is one that
// is written here (32 bits a pixel, one pixel per device pixel).
std::optional<QRgb> OpaquePixelOf(const QImage& image, const QColor& color);

// Sets the pixels of the rectangle (within the image) to `pixel`. The image must not be
// shared (a painter may be open on it: its buffer is written as it is, never detached).
void FillImageRect(QImage& image, const QRect& rect, QRgb pixel);

}  // namespace tavlin
