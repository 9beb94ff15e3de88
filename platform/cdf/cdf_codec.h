#pragma once
// Decompression of CDF blocks: GZIP (zlib) and the zero-run RLE of the CDF library.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/cdf/cdf_source.h"
#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

// Decompresses input by method into output after its first `keep` bytes (kept as they
// are), so that it ends with exactly expected_size decompressed bytes. Only the bytes the
// data fills are ever written, so a lying size costs no memory; data that ends early or a
// method other than GZIP and RLE throws CdfError. A large GZIP output is inflated in slices
// of 16 MiB, and keep_going (when given) is asked between them: false throws CdfStopped.
void Decompress(Compression method, std::span<const uint8_t> input, size_t expected_size, UnclearedBytes& output,
                size_t keep = 0, const KeepGoing& keep_going = {});

// Largest output a block of input_size bytes can honestly decompress to by method (deflate
// reaches about 1032:1, RLE 128:1; any other method no more than deflate); a larger claimed
// size marks a malformed file.
uint64_t MaxExpansion(Compression method, uint64_t input_size);

}  // namespace tavlin::cdf
