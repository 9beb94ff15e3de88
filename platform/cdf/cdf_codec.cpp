#include "platform/cdf/cdf_codec.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tavlin::cdf {
namespace {

// The output grows with what is produced, never to a claimed size the data does not fill;
// its room is reserved at once (the claim is checked against the input), so that growing
// never copies it.
void GrowFor(std::vector<uint8_t>& output, size_t keep, size_t produced, size_t expected_size) {
  if (keep + produced < output.size()) return;
  output.resize(keep + std::min(expected_size, std::max<size_t>(produced * 2, size_t{1} << 20)));
}

// Asks for transparent huge pages over the room of a large output: inflating a whole file
// writes hundreds of megabytes, and in 4 KiB pages their first writes (a fault each, dear
// on a virtual machine) took ten times what inflating them took.
void AdviseHugePages(const std::vector<uint8_t>& output) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const auto start = reinterpret_cast<uintptr_t>(output.data());
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + output.capacity()) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void Inflate(std::span<const uint8_t> input, size_t expected_size, std::vector<uint8_t>& output, size_t keep) {
  output.resize(keep);
  output.reserve(keep + expected_size);
  AdviseHugePages(output);
  z_stream stream{};
  // 15 + 32: accept a gzip or a zlib header, whichever the block has.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) throw CdfError("cannot start the GZIP decoder");
  size_t produced = 0;
  size_t consumed = 0;
  int result = Z_OK;
  // zlib counts in 32-bit units, so feed large blocks in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  while (result == Z_OK && produced < expected_size) {
    GrowFor(output, keep, produced, expected_size);
    const size_t in_piece = std::min(input.size() - consumed, kPiece);
    const size_t out_piece = std::min(output.size() - keep - produced, kPiece);
    stream.next_in = const_cast<Bytef*>(input.data() + consumed);
    stream.avail_in = static_cast<uInt>(in_piece);
    stream.next_out = output.data() + keep + produced;
    stream.avail_out = static_cast<uInt>(out_piece);
    result = inflate(&stream, Z_NO_FLUSH);
    consumed += in_piece - stream.avail_in;
    produced += out_piece - stream.avail_out;
    if (result == Z_BUF_ERROR && stream.avail_out == out_piece) break;  // no progress: input used up
    if (result == Z_BUF_ERROR) result = Z_OK;
  }
  inflateEnd(&stream);
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw CdfError("corrupt GZIP data");
  output.resize(keep + produced);
  if (produced < expected_size) {
    throw CdfError("GZIP data ends after " + std::to_string(produced) + " of " + std::to_string(expected_size) +
                   " bytes");
  }
}

// A zero byte followed by a count c stands for c + 1 zero bytes; other bytes stand for
// themselves.
void RunLengthDecode(std::span<const uint8_t> input, size_t expected_size, std::vector<uint8_t>& output, size_t keep) {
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

void Decompress(Compression method, std::span<const uint8_t> input, size_t expected_size, std::vector<uint8_t>& output,
                size_t keep) {
  if (method != kGzip && method != kRle) {
    throw CdfError("unsupported compression (method " + std::to_string(method) + ")");
  }
  if (expected_size > MaxExpansion(method, input.size())) {
    throw CdfError("a compressed block of " + std::to_string(input.size()) + " bytes claims " +
                   std::to_string(expected_size) + " bytes");
  }
  if (method == kGzip) {
    Inflate(input, expected_size, output, keep);
  } else {
    RunLengthDecode(input, expected_size, output, keep);
  }
}

uint64_t MaxExpansion(Compression method, uint64_t input_size) {
  return method == kRle ? input_size * 128 + 256 : input_size * 1032 + 1024;
}

}  // namespace tavlin::cdf
