#pragma once
// The style an axis's labels and a read-out are actually written in. The axis keeps the
// style the user chose; where that style would misstate the values it labels (ticks half a
// unit apart written without decimals, times an hour apart written to the day), the
// drawing writes them in the nearest style that tells them truthfully.
#include <span>

namespace tavlin {

// The style for the labels at the ascending values, ticks `step` apart. Numbers: the
// axis's style when every label reads back as its value to within a hundredth of the step;
// otherwise the fewest more decimals that do, exponent form past a few decimals. Times: the
// axis's style when no two consecutive labels are the same; otherwise the next finer style
// (seconds, milliseconds), or on axes stepping by days a date (the date alone when every
// value lies on a day boundary).
int LegibleAnnotationStyle(int style, std::span<const double> values, double step);

// The style for a read-out of the value in the form of `style`: at least four
// significant digits, exponent form where decimals would run past the style's reach.
// Time styles and styles without a format come back unchanged.
int ReadoutAnnotationStyle(int style, double value);

}  // namespace tavlin
