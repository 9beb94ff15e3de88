/*
 * Maps the type codes stored in a file to element sizes, type classes and printable names. An
 * unknown code does not throw here: TypeSize gives 0, the class tests give false and TypeName
 * gives the number, and the caller decides whether that is an error.
 */
#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {

int TypeSize(int32_t type) {
  switch (type) {
    case kInt1:
    case kUint1:
    case kByte:
    case kChar:
    case kUchar: return 1;
    case kInt2:
    case kUint2: return 2;
    case kInt4:
    case kUint4:
    case kReal4:
    case kFloat: return 4;
    case kInt8:
    case kReal8:
    case kDouble:
    case kEpoch:
    case kTimeTt2000: return 8;
    // A pair of doubles, so swapping its bytes means swapping two 8-byte halves, not reversing all
    // 16 bytes.
    case kEpoch16: return 16;
    default: return 0;
  }
}

bool IsCharType(int32_t type) { return type == kChar || type == kUchar; }

bool IsTimeType(int32_t type) { return type == kEpoch || type == kEpoch16 || type == kTimeTt2000; }

std::string TypeName(int32_t type) {
  switch (type) {
    case kInt1: return "CDF_INT1";
    case kInt2: return "CDF_INT2";
    case kInt4: return "CDF_INT4";
    case kInt8: return "CDF_INT8";
    case kUint1: return "CDF_UINT1";
    case kUint2: return "CDF_UINT2";
    case kUint4: return "CDF_UINT4";
    case kReal4: return "CDF_REAL4";
    case kReal8: return "CDF_REAL8";
    case kEpoch: return "CDF_EPOCH";
    case kEpoch16: return "CDF_EPOCH16";
    case kTimeTt2000: return "CDF_TIME_TT2000";
    case kByte: return "CDF_BYTE";
    case kFloat: return "CDF_FLOAT";
    case kDouble: return "CDF_DOUBLE";
    case kChar: return "CDF_CHAR";
    case kUchar: return "CDF_UCHAR";
    // Keeps error messages useful for codes outside the enum: 99 gives "type 99".
    default: return "type " + std::to_string(type);
  }
}

}  // namespace tavlin::cdf
