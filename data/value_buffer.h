#pragma once
// Fresh buffers for the values of a field, made the way that makes their pages cheapest to
// fill (see docs/loading-speed.md). The loaders and the benchmarks' floor both take theirs
// from here.
#include <cstdint>
#include <memory>

namespace tavlin {

// A buffer for `count` doubles, contents unset; null when count is not positive, too large
// to address or memory is short.
std::unique_ptr<double[]> NewValueBuffer(int64_t count);

}  // namespace tavlin
