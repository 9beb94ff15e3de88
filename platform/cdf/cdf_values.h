#pragma once
// Conversion of stored values (any numeric or time type, either byte order) to doubles.
#include <cstddef>
#include <cstdint>

#include "platform/cdf/cdf_time.h"
#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

// Converts count values of type stored in order at source to doubles. Time types become
// seconds since 1966 (see cdf_time.h). The caller checks that type is numeric.
void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, double* destination,
                      Tt2000Converter& tt2000);

// Puts count values of type in place into the byte order of this machine.
void ToHostOrder(int32_t type, ByteOrder order, uint8_t* values, size_t count);

}  // namespace tavlin::cdf
