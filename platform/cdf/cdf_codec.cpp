#include "platform/cdf/cdf_codec.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/worker_rounds.h"

namespace tavlin::cdf {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr uintptr_t kPage = 4096;
// An output this large is inflated a slice at a time while other threads make the pages of
// the next slice present; a smaller one (the blocks of a variable) alone.
constexpr size_t kSliceBytes = size_t{16} << 20;
constexpr size_t kOverlappedBytes = 4 * kSliceBytes;
// Threads that make pages present beside the inflater: one keeps ahead of it, a second
// covers a late start.
constexpr size_t kMostWorkers = 3;

// Asks for transparent huge pages over the room of a large output: inflating a whole file
// writes hundreds of megabytes, and in 4 KiB pages their first writes (a fault each, dear
// on a virtual machine) took ten times what inflating them took.
void AdviseHugePages(const UnclearedBytes& output) {
  const auto start = reinterpret_cast<uintptr_t>(output.data());
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + output.capacity()) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// One GZIP (or zlib) stream inflated into an output in as many calls as the caller likes.
class GzipStream {
 public:
  explicit GzipStream(std::span<const uint8_t> input) : input_(input) {
    // 15 + 32: accept a gzip or a zlib header, whichever the block has.
    if (inflateInit2(&stream_, 15 + 32) != Z_OK) throw CdfError("cannot start the GZIP decoder");
  }
  ~GzipStream() { inflateEnd(&stream_); }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Inflates into output from `produced` on until `produced` reaches `until` or the data
  // end or fail; false once nothing more can come.
  bool InflateTo(uint8_t* output, size_t until, size_t& produced) {
    // zlib counts in 32-bit units, so feed large blocks in pieces.
    constexpr size_t kPiece = size_t{1} << 30;
    while (result_ == Z_OK && produced < until) {
      const size_t in_piece = std::min(input_.size() - consumed_, kPiece);
      const size_t out_piece = std::min(until - produced, kPiece);
      stream_.next_in = const_cast<Bytef*>(input_.data() + consumed_);
      stream_.avail_in = static_cast<uInt>(in_piece);
      stream_.next_out = output + produced;
      stream_.avail_out = static_cast<uInt>(out_piece);
      result_ = inflate(&stream_, Z_NO_FLUSH);
      consumed_ += in_piece - stream_.avail_in;
      produced += out_piece - stream_.avail_out;
      if (result_ == Z_BUF_ERROR && stream_.avail_out == out_piece) break;  // no progress: input used up
      if (result_ == Z_BUF_ERROR) result_ = Z_OK;
    }
    return result_ == Z_OK;
  }

  // Throws CdfError when the data were corrupt or gave fewer than `expected` bytes.
  void CheckComplete(size_t produced, size_t expected) const {
    if (result_ != Z_OK && result_ != Z_STREAM_END && result_ != Z_BUF_ERROR) throw CdfError("corrupt GZIP data");
    if (produced < expected) {
      throw CdfError("GZIP data ends after " + std::to_string(produced) + " of " + std::to_string(expected) + " bytes");
    }
  }

 private:
  std::span<const uint8_t> input_;
  size_t consumed_ = 0;
  z_stream stream_{};
  int result_ = Z_OK;
};

// The pages of the slice after the one being inflated, handed out a huge page at a time
// (two threads faulting on one huge page would each clear a page of their own).
class PagesAhead {
 public:
  void Set(const uint8_t* begin, const uint8_t* end) {
    begin_ = reinterpret_cast<uintptr_t>(begin);
    end_ = reinterpret_cast<uintptr_t>(end);
    first_boundary_ = std::min((begin_ + kHugePage - 1) & ~(kHugePage - 1), end_);
    next_.store(first_boundary_, std::memory_order_relaxed);
    first_taken_.store(false, std::memory_order_relaxed);
  }
  // Makes the pages present until none are left; a failure only leaves them to fault in.
  void MakePresent() {
    if (!first_taken_.exchange(true, std::memory_order_relaxed)) Populate(begin_, first_boundary_);
    for (;;) {
      const uintptr_t from = next_.fetch_add(kHugePage, std::memory_order_relaxed);
      if (from >= end_) return;
      Populate(from, std::min(from + kHugePage, end_));
    }
  }

 private:
  // The whole 4 KiB pages of [from, to).
  static void Populate(uintptr_t from, uintptr_t to) {
    from = (from + kPage - 1) & ~(kPage - 1);
    to &= ~(kPage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  }

  uintptr_t begin_ = 0, end_ = 0, first_boundary_ = 0;
  std::atomic<uintptr_t> next_{0};
  std::atomic<bool> first_taken_{false};  // the part before the first huge-page boundary
};

// Inflates a slice per round while the other workers make the next slice's pages present,
// so that the faults of a fresh output are taken beside the inflating rather than in it.
// Only one slice is made present ahead of the data: a size the data do not fill costs at
// most that. Between two slices, with no other thread at work, keep_going may stop it.
void InflateBesideFaults(GzipStream& stream, uint8_t* output, size_t size, size_t& produced,
                         const KeepGoing& keep_going) {
  PagesAhead ahead;
  WorkerRounds rounds(std::min(UsableProcessors(), kMostWorkers), [&](size_t) { ahead.MakePresent(); });
  bool more = true;
  // The first slice is one huge page, so that the other threads start on the next at once.
  for (size_t until = kHugePage; more && produced < size; until += kSliceBytes) {
    if (until > kHugePage && keep_going && !keep_going()) throw CdfStopped();
    const size_t slice_end = std::min(until, size);
    ahead.Set(output + slice_end, output + std::min(slice_end + kSliceBytes, size));
    rounds.Run([&] { more = stream.InflateTo(output, slice_end, produced); });
  }
}

// The room for the whole output is taken at once and left uncleared (the claim is checked
// against the input first): a page gets memory only when the data reach it, so the data
// decide what is used, and each byte is written once. A large output goes in slices on
// any machine, so that it can be stopped between them.
void Inflate(std::span<const uint8_t> input, size_t expected_size, UnclearedBytes& output, size_t keep,
             const KeepGoing& keep_going) {
  output.resize(keep + expected_size);
  AdviseHugePages(output);
  GzipStream stream(input);
  size_t produced = 0;
  if (expected_size >= kOverlappedBytes) {
    InflateBesideFaults(stream, output.data() + keep, expected_size, produced, keep_going);
  } else {
    stream.InflateTo(output.data() + keep, expected_size, produced);
  }
  output.resize(keep + produced);
  stream.CheckComplete(produced, expected_size);
}

// A zero byte followed by a count c stands for c + 1 zero bytes; other bytes stand for
// themselves.
void RunLengthDecode(std::span<const uint8_t> input, size_t expected_size, UnclearedBytes& output, size_t keep) {
  output.resize(keep);
  expected_size += keep;
  for (size_t i = 0; i < input.size() && output.size() < expected_size; ++i) {
    if (input[i] != 0) {
      output.push_back(input[i]);
      continue;
    }
    if (++i == input.size()) throw CdfError("RLE data ends inside a run");
    const size_t run = std::min<size_t>(size_t{input[i]} + 1, expected_size - output.size());
    output.insert(output.end(), run, uint8_t{0});
  }
  if (output.size() < expected_size) {
    throw CdfError("RLE data ends after " + std::to_string(output.size() - keep) + " of " +
                   std::to_string(expected_size - keep) + " bytes");
  }
}

}  // namespace

void Decompress(Compression method, std::span<const uint8_t> input, size_t expected_size, UnclearedBytes& output,
                size_t keep, const KeepGoing& keep_going) {
  if (method != kGzip && method != kRle) {
    throw CdfError("unsupported compression (method " + std::to_string(method) + ")");
  }
  if (expected_size > MaxExpansion(method, input.size())) {
    throw CdfError("a compressed block of " + std::to_string(input.size()) + " bytes claims " +
                   std::to_string(expected_size) + " bytes");
  }
  if (method == kGzip) {
    Inflate(input, expected_size, output, keep, keep_going);
  } else {
    RunLengthDecode(input, expected_size, output, keep);
  }
}

uint64_t MaxExpansion(Compression method, uint64_t input_size) {
  return method == kRle ? input_size * 128 + 256 : input_size * 1032 + 1024;
}

}  // namespace tavlin::cdf
