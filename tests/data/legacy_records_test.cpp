#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "data/archive.h"
#include "data/legacy_text.h"
#include "data/tavlin_data.h"

namespace tavlin {
namespace {

// Builds the little-endian records of the older binary documents.
class Bytes {
 public:
  Bytes& Int(uint32_t value) { return Raw(value, 4); }
  Bytes& Word(uint16_t value) { return Raw(value, 2); }
  Bytes& Byte(uint8_t value) { return Raw(value, 1); }
  Bytes& Double(double value) { return Raw(std::bit_cast<uint64_t>(value), 8); }
  Bytes& Text(std::string_view text) {  // a short 8-bit string
    Byte(static_cast<uint8_t>(text.size()));
    bytes_.append(text);
    return *this;
  }
  Bytes& Append(std::string_view raw) {
    bytes_.append(raw);
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  Bytes& Raw(uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

TEST(LegacyRecords, ReadsPathsInEachStringLengthForm) {
  const std::string longPath = "/data/" + std::string(300, 'a') + ".ffh";
  Bytes bytes;
  bytes.Byte(0xFF).Word(static_cast<uint16_t>(longPath.size())).Append(longPath);
  // UTF-16: 0xFF, 0xFFFE, then the length in characters.
  bytes.Byte(0xFF).Word(0xFFFE).Byte(5).Append(std::string("C\0:\0/\0\xB5\0x\0", 10));
  DataServices services;
  CArchive ar = CArchive::ForLoading(bytes.str(), services);
  CTavlinData data;
  ASSERT_TRUE(data.SerializeLegacyValues(ar, 3.06));
  EXPECT_EQ(data.FileName, std::string(300, 'a') + ".ffh");
  EXPECT_EQ(data.FileType, kFileTypeFlatfile);
  EXPECT_EQ(data.DataPath, "C:/\xC2\xB5x");
  EXPECT_EQ(ar.BytesLeft(), 0);
}

Bytes FieldRecords(double version) {
  Bytes bytes;
  bytes.Int(2).Int(2);  // two fields, two records
  for (const char* name : {"B\xB5", "T"}) {
    bytes.Text(name).Int(1).Int(2).Int(3).Int(0).Text("nT").Int(8).Int(2);
    if (version >= 3) bytes.Int(1);
    bytes.Double(1.5).Double(-2.0);
  }
  return bytes;
}

TEST(LegacyRecords, ReadsComputedFieldsWithTheirValues) {
  for (double version : {2.0, 3.06}) {
    const Bytes bytes = FieldRecords(version);
    DataServices services;
    CArchive ar = CArchive::ForLoading(bytes.str(), services);
    CTavlinData data;
    ASSERT_TRUE(data.SerializeLegacy(ar, version)) << version;
    ASSERT_EQ(data.Fields.size(), 2u);
    const CTavlinField& field = *data.Fields[0];
    EXPECT_EQ(field.Name, "B\xC2\xB5");  // Windows-1252 text becomes UTF-8
    EXPECT_EQ(field.Units, "nT");
    EXPECT_EQ(field.Offset, 1);
    EXPECT_EQ(field.Span, 3);
    EXPECT_EQ(field.Width, 8);
    EXPECT_EQ(field.IsInternal, 1);
    EXPECT_EQ(data.RecordCount, 2);
    EXPECT_EQ(data.GetValue(1, "T"), -2.0);
  }
  // A document without computed fields ends before them.
  DataServices services;
  CArchive empty = CArchive::ForLoading("", services);
  CTavlinData data;
  EXPECT_TRUE(data.SerializeLegacy(empty, 3.06));
  EXPECT_TRUE(data.Fields.empty());
}

TEST(LegacyRecords, RejectsEveryTruncationAndImpossibleCountWithoutCrashing) {
  const std::string whole = FieldRecords(3.06).str();
  for (size_t length = 1; length < whole.size(); ++length) {
    DataServices services;
    CArchive ar = CArchive::ForLoading(std::string_view(whole).substr(0, length), services);
    CTavlinData data;
    EXPECT_FALSE(data.SerializeLegacy(ar, 3.06)) << length;
  }
  const Bytes impossible[] = {
      Bytes().Int(0x7FFFFFFF).Int(1),                                               // field count
      Bytes().Int(1).Int(1).Byte(0xFF).Word(0xFFFF).Int(0x7FFFFFFF),                // string length
      Bytes().Int(1).Int(1).Byte(0xFF).Word(0xFFFF).Int(0xFFFFFFFF).Int(0).Int(1),  // 64-bit length
      Bytes().Int(1).Int(1).Text("A").Int(0).Int(0).Int(0).Int(0).Text("").Int(0).Int(0x40000000).Int(0x40000000),
      Bytes().Int(0xFFFFFFFF).Int(1),  // negative count
  };
  for (const Bytes& bytes : impossible) {
    DataServices services;
    CArchive ar = CArchive::ForLoading(bytes.str(), services);
    CTavlinData data;
    EXPECT_FALSE(data.SerializeLegacy(ar, 3.06));
    for (const auto& field : data.Fields) EXPECT_EQ(field->ValueCount(), 0);
  }
}

TEST(LegacyText, KeepsUtf8AndReadsEverythingElseAsWindows1252) {
  struct Case {
    std::string bytes, utf8;
  };
  // Expectations from Python: bytes.decode("cp1252").encode("utf-8").
  for (const Case& c : {Case{"plain", "plain"}, Case{"\xC2\xB5m", "\xC2\xB5m"}, Case{"\xB5m", "\xC2\xB5m"},
                        Case{"\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
                        Case{"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"}, Case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}}) {
    EXPECT_EQ(LegacyTextToUtf8(c.bytes), c.utf8) << c.bytes;
  }
  // "a", U+1F600 as a surrogate pair, then an unpaired surrogate.
  EXPECT_EQ(Utf16LeToUtf8(std::string("a\0\x3D\xD8\x00\xDE\x00\xD8", 8)), "a\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tavlin
