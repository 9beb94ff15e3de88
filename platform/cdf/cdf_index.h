#pragma once
// Where the records of one variable lie: its VXR tree flattened into sorted segments.
#include <cstdint>
#include <vector>

#include "platform/cdf/cdf_records.h"
#include "platform/cdf/cdf_source.h"
#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

// Records [first, last] stored together, plain (a VVR) or compressed (a CVVR).
struct Segment {
  int64_t first = 0, last = 0;
  int64_t data_offset = 0, data_size = 0;
  bool compressed = false;
};

// Walks the VXR chain from vxr_head and every VXR below it (any depth) and returns the
// segments sorted by record. A VXR met twice (a loop), an entry whose VVR is too small for
// its records or whose compressed block could not hold them (by the variable's method), a
// compressed block in a variable stored without compression, overlapping segments or a
// tree deeper than any real file throw CdfError. So the records of the segments are
// records the file can give: no reader sizes anything by records an index only names.
std::vector<Segment> BuildSegments(const ByteSource& source, const Layout& layout, int64_t vxr_head,
                                   int64_t record_bytes, Compression compression);

}  // namespace tavlin::cdf
