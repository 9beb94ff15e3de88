#pragma once
// Which values take part in the analyses: fill and undefined values (magnitude 1e30 or
// more, such as 1e99 and the flat-file fill 1e32) never do.
#include <cmath>

#include "data/tavlin_data.h"  // kUndefinedValue: what the analyses write where no result exists

namespace tavlin {

// Takes part in sums and filters: anything but a finite value of magnitude >= 1e30
// (NaN and infinities take part and spread as arithmetic spreads them).
inline bool TakesPart(double value) { return !(std::isfinite(value) && std::abs(value) >= 1e30); }

// A usable measurement: finite and of magnitude below 1e30.
inline bool IsUsable(double value) { return std::isfinite(value) && std::abs(value) < 1e30; }

}  // namespace tavlin
