#pragma once
// The ZTB record: 48 big-endian bytes, no header. Four 32-bit integers (ID, status, whole
// seconds since 1970 and nanoseconds) and eight 32-bit floats (Bx, By, Bz, phase,
// variance, Rx, Ry, Rz).
#include <array>
#include <cstdint>
#include <string_view>

namespace tavlin {

inline constexpr int64_t kZtbRecordBytes = 48;

struct ZtbFieldName {
  std::string_view name;
  std::string_view units;
  int type;  // 0 time, 1 number
};

// The fields of a ZTB data set, in buffer order.
inline constexpr std::array<ZtbFieldName, 11> kZtbFieldNames = {{
    {"ID", "Number", 1},
    {"Status", "Number", 1},
    {"Time", "Seconds", 0},
    {"Bx", "nT", 1},
    {"By", "nT", 1},
    {"Bz", "nT", 1},
    {"Phase", "Number", 1},
    {"Variance", "Number", 1},
    {"Rx", "Re", 1},
    {"Ry", "Re", 1},
    {"Rz", "Re", 1},
}};

// The time value (seconds since 1966) of a record's two time integers.
double ZtbTimeValue(int32_t seconds, int32_t nanoseconds);

}  // namespace tavlin
