#include "plot/draw/fitted_text.h"

#include <algorithm>

#include "plot/draw/draw_support.h"
#include "plot/draw/plot_text.h"
#include "plot/draw/text_markup.h"

namespace tavlin {

namespace {

FittedText Measured(DeviceContext& dc, const Font& font, std::string text) {
  ScopedFont selected(dc, font);
  const Size size = MeasureRichText(dc, text);
  return {font, std::move(text), size};
}

bool Fits(Size size, Size room) { return size.cx <= room.cx && size.cy <= room.cy; }

}  // namespace

std::optional<FittedText> FitRichText(DeviceContext& dc, std::string_view text,
                                      const std::function<Font(double factor)>& fontAt,
                                      const std::function<Size(const Font&)>& roomIn) {
  FittedText fitted = Measured(dc, fontAt(1), std::string(text));
  if (Fits(fitted.size, roomIn(fitted.font))) return fitted;
  const Size room = roomIn(fitted.font);
  const auto share = [](int limit, int extent) { return extent > 0 ? static_cast<double>(limit) / extent : 1.0; };
  // Font heights are whole device units: the size is brought down until it fits.
  double factor = std::min(share(room.cx, fitted.size.cx), share(room.cy, fitted.size.cy));
  for (factor = std::clamp(factor, kSmallestFittedText, 1.0);; factor = std::max(kSmallestFittedText, factor * 0.95)) {
    fitted = Measured(dc, fontAt(factor), std::string(text));
    if (Fits(fitted.size, roomIn(fitted.font))) return fitted;
    if (factor == kSmallestFittedText) break;
  }
  std::string elided;
  {
    ScopedFont selected(dc, fitted.font);
    elided = ElideRichText(dc, text, std::max(roomIn(fitted.font).cx, 0));
  }
  fitted = Measured(dc, fitted.font, std::move(elided));
  if (!Fits(fitted.size, roomIn(fitted.font))) return std::nullopt;
  return fitted;
}

}  // namespace tavlin
