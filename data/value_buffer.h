#pragma once
// Fresh buffers for the values of a field, made the way that makes their pages cheapest to
// fill (see docs/loading-speed.md). The loaders and the benchmarks' floor both take theirs
// from here.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tavlin {

// A buffer for `count` doubles, contents unset; null when count is not positive, too large
// to address or memory is short.
std::unique_ptr<double[]> NewValueBuffer(int64_t count);

// A buffer for each of `counts`, as NewValueBuffer makes them but all made present in one
// go; empty when any of them cannot be made.
std::vector<std::unique_ptr<double[]>> NewValueBuffers(std::span<const int64_t> counts);

// Gives the memory of values [kept, count) of a buffer of `count` values back to the
// system, in whole pages, when the tail is large enough to be worth it: the buffer stays
// where it is, and those values are never read again (a load that stored fewer records
// than it made room for). Nothing is copied.
void ReleaseUnusedValues(double* values, int64_t kept, int64_t count);

}  // namespace tavlin
