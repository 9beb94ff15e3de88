#pragma once
// Data types, encodings and the error type of the CDF reader.
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace tavlin::cdf {

// The value every read gives for a record the file does not hold.
constexpr double kUndefined = 1e99;

// Data type codes as stored in the file.
enum DataType : int32_t {
  kInt1 = 1,
  kInt2 = 2,
  kInt4 = 4,
  kInt8 = 8,
  kUint1 = 11,
  kUint2 = 12,
  kUint4 = 14,
  kReal4 = 21,
  kReal8 = 22,
  kEpoch = 31,
  kEpoch16 = 32,
  kTimeTt2000 = 33,
  kByte = 41,
  kFloat = 44,
  kDouble = 45,
  kChar = 51,
  kUchar = 52,
};

// Bytes of one element of the type; 0 for a code the reader does not know.
int TypeSize(int32_t type);
bool IsCharType(int32_t type);
bool IsTimeType(int32_t type);
// The type's name as the CDF documentation writes it ("CDF_REAL4"), or "type <n>".
std::string TypeName(int32_t type);

// Byte order of the values of a file (the descriptor records are always big-endian).
enum class ByteOrder { kBig, kLittle };

// Compression methods of whole files and of variables.
enum Compression : int32_t { kNoCompression = 0, kRle = 1, kHuffman = 2, kAdaptiveHuffman = 3, kGzip = 5 };

// Thrown inside the reader for anything wrong with the file; the public calls turn it into
// a status with the message.
class CdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Asked between the slices of long work (inflating a large compressed file) on the thread
// that called the reader; false stops the work there.
using KeepGoing = std::function<bool()>;

// Thrown inside the reader when KeepGoing said stop; the public calls turn it into a
// status marked stopped. Not a fault of the file, so no CdfError.
class CdfStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped"; }
};

}  // namespace tavlin::cdf
