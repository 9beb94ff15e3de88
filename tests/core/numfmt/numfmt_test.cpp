/*
 * Checks that doubles, floats and 32-bit integers pass between the host's byte order and
 * big-endian file order without losing a bit. Two routes are compared: in-place conversions that
 * follow the currently selected machine format, and the LoadBigEndian and StoreBigEndian
 * templates, which take a buffer and no selection. The selection outlives a single test, so the
 * tests that convert select the host set first. Values are copied in and out of byte arrays with
 * memcpy.
 */
#include "core/numfmt/numfmt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Bytes8 = std::array<unsigned char, 8>;
using Bytes4 = std::array<unsigned char, 4>;

TEST(MachineFormat, HostSetIsSelectedByItsIndex) {
  EXPECT_EQ(select_machine_format(kHostMachineFormat), 1);
  EXPECT_STREQ(machine_format_name(), "PC");
  // An unknown index is refused with 0 and leaves the earlier selection in force, so the name
  // stays "PC".
  EXPECT_EQ(select_machine_format(3), 0);
  EXPECT_STREQ(machine_format_name(), "PC");
}

TEST(MachineFormat, ReadsBigEndianFileValues) {
  select_machine_format(kHostMachineFormat);
  Bytes8 one{0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  double_from_external(one.data());
  double value;
  std::memcpy(&value, one.data(), sizeof value);
  EXPECT_EQ(value, 1.0);

  Bytes4 int_bytes{0, 0, 1, 0};
  int_from_external(int_bytes.data());
  int32_t integer;
  std::memcpy(&integer, int_bytes.data(), sizeof integer);
  EXPECT_EQ(integer, 256);

  // 0xC0000000 has the sign bit set, exponent 128 (a factor of 2) and a zero fraction, giving
  // -2.0.
  Bytes4 minus_two{0xC0, 0, 0, 0};
  float_from_external(minus_two.data());
  float single;
  std::memcpy(&single, minus_two.data(), sizeof single);
  EXPECT_EQ(single, -2.0f);

  const Bytes8 pi_bytes{0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
  EXPECT_EQ(LoadBigEndian<double>(pi_bytes.data()), 3.141592653589793);
  EXPECT_EQ(LoadBigEndian<int32_t>(Bytes4{0xFF, 0xFF, 0xFF, 0xFE}.data()), -2);
}

TEST(MachineFormat, WriteThenReadRestoresEveryBit) {
  select_machine_format(kHostMachineFormat);
  const double doubles[] = {0.0,
                            -0.0,
                            1e99,
                            -1.5e-310,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (const double original : doubles) {
    Bytes8 buffer;
    std::memcpy(buffer.data(), &original, sizeof original);
    double_to_external(buffer.data());
    Bytes8 stored;
    StoreBigEndian(original, stored.data());
    EXPECT_EQ(buffer, stored);  // the inline and the selected conversions agree
    double_from_external(buffer.data());
    // Bytes are compared because NaN never equals itself and -0.0 equals 0.0, so == would miss or
    // misreport a change.
    EXPECT_EQ(std::memcmp(buffer.data(), &original, sizeof original), 0);
  }
  const float floats[] = {1.25f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
  for (const float original : floats) {
    Bytes4 buffer;
    std::memcpy(buffer.data(), &original, sizeof original);
    float_to_external(buffer.data());
    EXPECT_EQ(std::bit_cast<uint32_t>(LoadBigEndian<float>(buffer.data())), std::bit_cast<uint32_t>(original));
    float_from_external(buffer.data());
    EXPECT_EQ(std::memcmp(buffer.data(), &original, sizeof original), 0);
  }
  const int32_t original = -123456789;
  Bytes4 buffer;
  std::memcpy(buffer.data(), &original, sizeof original);
  int_to_external(buffer.data());
  // 123456789 is 0x075BCD15; inverting it and adding one gives 0xF8A432EB, stored with the highest
  // byte first.
  EXPECT_EQ(buffer, (Bytes4{0xF8, 0xA4, 0x32, 0xEB}));
  int_from_external(buffer.data());
  EXPECT_EQ(std::memcmp(buffer.data(), &original, sizeof original), 0);
}

}  // namespace
