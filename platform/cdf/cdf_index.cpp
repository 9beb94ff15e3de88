/*
 * Turns a variable's tree of index records into a flat list that can be searched by record number.
 * BuildSegments runs one collector per call: WalkChain and AddEntry call each other down the tree,
 * appending a segment for each data block, and Take then sorts and checks the list. Blocks'
 * headers are read but their data is not, and a CdfError at any point discards the whole result.
 */
#include "platform/cdf/cdf_index.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/cdf/cdf_codec.h"
#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {
namespace {

// Bounds the recursion between WalkChain and AddEntry, and so the stack a file can make it use.
// The top chain is depth 0, so depth 32 is still read and 33 throws.
constexpr int kMaxDepth = 32;

class SegmentCollector {
 public:
  SegmentCollector(const ByteSource& source, const Layout& layout, int64_t record_bytes, Compression compression)
      : source_(source), layout_(layout), record_bytes_(record_bytes), compression_(compression) {}

  // Follows the chain of VXRs from offset. Only the top level is a chain: a VXR below an
  // entry covers just that entry's records, so its next pointer is not followed.
  void WalkChain(int64_t offset, int depth) {
    if (depth > kMaxDepth) throw CdfError("VXR tree deeper than " + std::to_string(kMaxDepth) + " levels");
    // A zero offset ends a chain, so a variable whose vxr_head is 0 yields no segments and no
    // error.
    while (offset != 0) {
      // The set spans the whole tree, not just the current path, so a VXR reached from two
      // different entries throws as well, and no VXR is expanded twice.
      if (!visited_.insert(offset).second) throw CdfError("loop in the VXR chain at offset " + std::to_string(offset));
      const Vxr vxr = ReadVxr(source_, layout_, offset);
      for (const VxrEntry& entry : vxr.entries) AddEntry(entry, depth);
      offset = depth == 0 ? vxr.next : 0;
    }
  }

  std::vector<Segment> Take() {
    std::sort(segments_.begin(), segments_.end(), [](const Segment& a, const Segment& b) { return a.first < b.first; });
    // Comparing neighbours is enough: while every earlier pair has passed, the previous segment's
    // last is the largest so far. Segments 0 to 9 and 9 to 12 throw, 0 to 9 and 10 to 12 pass, and
    // gaps are allowed.
    for (size_t i = 1; i < segments_.size(); ++i) {
      if (segments_[i].first <= segments_[i - 1].last) {
        throw CdfError("records " + std::to_string(segments_[i].first) + " stored twice");
      }
    }
    return std::move(segments_);
  }

 private:
  void AddEntry(const VxrEntry& entry, int depth) {
    if (entry.first < 0 || entry.last < entry.first) {
      throw CdfError("bad VXR entry for records " + std::to_string(entry.first) + " to " + std::to_string(entry.last));
    }
    const RecordHeader header = ReadRecordHeader(source_, layout_, entry.offset);
    Segment segment{entry.first, entry.last, 0, 0, false};
    const int64_t bytes_needed = (int64_t{entry.last} - entry.first + 1) * record_bytes_;
    switch (header.type) {
      // An entry that leads to another VXR adds no segment itself; the entries below it do.
      case kVxr: return WalkChain(entry.offset, depth + 1);
      case kVvr:
        segment.data_offset = header.offset + layout_.HeaderSize();
        segment.data_size = header.size - layout_.HeaderSize();
        // Spare room is accepted: with 8-byte records, an entry for 10 to 19 needs 80 bytes, and a
        // larger VVR passes.
        if (segment.data_size < bytes_needed) {
          throw CdfError("VVR at offset " + std::to_string(header.offset) + " is too small for its records");
        }
        break;
      case kCvvr: {
        if (compression_ == kNoCompression) {
          throw CdfError("compressed records at offset " + std::to_string(header.offset) +
                         " in a variable stored without compression");
        }
        const Cvvr cvvr = ReadCvvr(source_, layout_, entry.offset);
        segment.data_offset = cvvr.data_offset;
        segment.data_size = cvvr.data_size;
        segment.compressed = true;
        // A method we cannot decode is reported at the read; no method gives more than
        // deflate does, which bounds such a block too.
        if (static_cast<uint64_t>(bytes_needed) > MaxExpansion(compression_, static_cast<uint64_t>(cvvr.data_size))) {
          throw CdfError("CVVR at offset " + std::to_string(header.offset) + " is too small for its records");
        }
        break;
      }
      default:
        throw CdfError("VXR entry points to a record of type " + std::to_string(header.type) + " at offset " +
                       std::to_string(entry.offset));
    }
    segments_.push_back(segment);
  }

  // Held by reference, so the source and layout must outlive the collector.
  const ByteSource& source_;
  const Layout& layout_;
  int64_t record_bytes_;
  Compression compression_;
  std::set<int64_t> visited_;
  std::vector<Segment> segments_;
};

}  // namespace

std::vector<Segment> BuildSegments(const ByteSource& source, const Layout& layout, int64_t vxr_head,
                                   int64_t record_bytes, Compression compression) {
  SegmentCollector collector(source, layout, record_bytes, compression);
  collector.WalkChain(vxr_head, 0);
  return collector.Take();
}

}  // namespace tavlin::cdf
