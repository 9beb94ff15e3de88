#pragma once
// Conversion of stored values (any numeric or time type, either byte order) to doubles.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/cdf/cdf_time.h"
#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

// Converts count values of type to doubles: value i is taken at source + i *
// source_stride (bytes) and written to destination[i * destination_stride]. Time types
// become seconds since 1966 (see cdf_time.h). Values that come out equal to `fill`, when
// given, become kUndefined. The caller checks that type is numeric.
void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, size_t source_stride,
                      double* destination, size_t destination_stride, Tt2000Converter& tt2000,
                      std::optional<double> fill = std::nullopt);

// The same for count values stored one after the other, into consecutive doubles.
void ConvertToDoubles(int32_t type, ByteOrder order, const uint8_t* source, size_t count, double* destination,
                      Tt2000Converter& tt2000, std::optional<double> fill = std::nullopt);

// Puts count values of type in place into the byte order of this machine.
void ToHostOrder(int32_t type, ByteOrder order, uint8_t* values, size_t count);

}  // namespace tavlin::cdf
