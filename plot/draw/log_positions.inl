// Positions of the lines and ticks of a logarithmic axis.
#include <cmath>

namespace tavlin {

template <typename Visit>
void ForEachLogPosition(const CTavlinAxis& axis, Visit visit) {
  const double min = axis.Min, max = axis.Max;
  // Without a positive finite range there are no decades to walk.
  if (!(min > 0) || !std::isfinite(min) || !std::isfinite(max) || max <= min) return;
  const double base = axis.Scaling == 2 ? kNaturalLogBase : 10.0;
  double g = axis.Scaling == 2 ? std::exp(-20.0) : 1e-20;
  while (g < min) g *= base;
  g /= base;
  double next = g * base;
  double step = axis.Scaling == 2 ? (next - g) / 10 : g;
  double h = std::floor(min / g) * g;
  // Each decade holds at most ten steps; the bound keeps a degenerate range finite.
  for (int guard = 0; h <= max && guard < 100000; ++guard) {
    if (h >= next * (1 - 1e-12)) {
      h = next;
      if (h > min && h < max) visit(h, true);
      g = next;
      next *= base;
      step = axis.Scaling == 2 ? (next - g) / 10 : g;
    } else if (h > min && h < max) {
      visit(h, false);
    }
    h += step;
  }
}

}  // namespace tavlin
