#include "core/strutil/utf8.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(Utf8, KeepsUtf8AndReadsEverythingElseAsWindows1252) {
  struct Case {
    std::string bytes, utf8;
  };
  // Expectations from Python: bytes.decode("cp1252").encode("utf-8").
  for (const Case& c : {Case{"plain", "plain"}, Case{"\xC2\xB5m", "\xC2\xB5m"}, Case{"\xB5m", "\xC2\xB5m"},
                        Case{"\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
                        Case{"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"}, Case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}}) {
    EXPECT_EQ(LegacyTextToUtf8(c.bytes), c.utf8) << c.bytes;
  }
}

TEST(Utf8, JoinsSurrogatePairsOfEitherByteOrder) {
  // "a", U+1F600 as a surrogate pair, then an unpaired surrogate; Python:
  // "a\U0001F600".encode("utf-16-le") + b"\x00\xd8".
  const std::string little("a\0\x3D\xD8\x00\xDE\x00\xD8", 8);
  const std::string big("\0a\xD8\x3D\xDE\x00\xD8\x00", 8);
  const std::string expected = "a\xF0\x9F\x98\x80\xEF\xBF\xBD";
  EXPECT_EQ(Utf16LeToUtf8(little), expected);
  EXPECT_EQ(Utf16ToUtf8(big, true), expected);
  EXPECT_EQ(Utf16ToUtf8(std::string("\0a\0", 3), true), "a");  // an odd last byte is ignored
}

TEST(Utf8, AppendsEachLengthOfSequence) {
  std::string out;
  for (uint32_t code : {0x41u, 0xB5u, 0x20ACu, 0x1F600u}) AppendUtf8(out, code);
  EXPECT_EQ(out, "A\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_TRUE(IsValidUtf8(out));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));      // cut short
}

}  // namespace
}  // namespace tavlin
