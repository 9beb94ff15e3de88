/*
 * Builds old binary records byte by byte, reads them from an in-memory CArchive and checks what
 * CTavlinData and its fields then hold. Strings carry a length prefix that widens through escape
 * values, and their Windows-1252 or UTF-16 text has to arrive as UTF-8. FieldRecords produces a
 * good block of computed fields, which is read whole and then cut short.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "data/archive.h"
#include "data/tavlin_data.h"
#include "tests/support/legacy_bytes.h"

namespace tavlin {
namespace {

using Bytes = test::LegacyBytes;

TEST(LegacyRecords, ReadsPathsInEachStringLengthForm) {
  // The path is 6 + 300 + 4 = 310 bytes, too long for a one-byte length, so it is written with
  // 0xFF and a 16-bit length.
  const std::string longPath = "/data/" + std::string(300, 'a') + ".ffh";
  Bytes bytes;
  bytes.Byte(0xFF).Word(static_cast<uint16_t>(longPath.size())).Append(longPath);
  // UTF-16: 0xFF, 0xFFFE, then the length in characters.
  bytes.Byte(0xFF).Word(0xFFFE).Byte(5).Append(std::string("C\0:\0/\0\xB5\0x\0", 10));
  DataServices services;
  CArchive ar = CArchive::ForLoading(bytes.str(), services);
  CTavlinData data;
  ASSERT_TRUE(data.SerializeLegacyValues(ar, 3.06));
  // The first string supplies the file name and, through its .ffh ending, the file type; the
  // second becomes DataPath, where the UTF-16 unit 0x00B5 turns into the bytes C2 B5.
  EXPECT_EQ(data.FileName, std::string(300, 'a') + ".ffh");
  EXPECT_EQ(data.FileType, kFileTypeFlatfile);
  EXPECT_EQ(data.DataPath, "C:/\xC2\xB5x");
  EXPECT_EQ(ar.BytesLeft(), 0);
}

TEST(LegacyRecords, ReadsEveryStringLengthFormAndRejectsEveryTruncatedOne) {
  const std::string wide("a\0b\0\xB5\0", 6);  // UTF-16LE
  // The same three characters under ever wider length fields. 0xFFFE marks UTF-16, after which the
  // length starts over at one byte; it counts characters, so 3 covers six bytes there.
  const Bytes forms[] = {
      Bytes().Byte(3).Append("ab\xB5"),
      Bytes().Byte(0xFF).Word(3).Append("ab\xB5"),
      Bytes().Byte(0xFF).Word(0xFFFF).Int(3).Append("ab\xB5"),
      Bytes().Byte(0xFF).Word(0xFFFF).Int(0xFFFFFFFF).Int(3).Int(0).Append("ab\xB5"),
      Bytes().Byte(0xFF).Word(0xFFFE).Byte(3).Append(wide),
      Bytes().Byte(0xFF).Word(0xFFFE).Byte(0xFF).Word(3).Append(wide),
      Bytes().Byte(0xFF).Word(0xFFFE).Byte(0xFF).Word(0xFFFF).Int(3).Append(wide),
  };
  for (const Bytes& form : forms) {
    const std::string_view whole = form.str();
    DataServices services;
    CArchive ar = CArchive::ForLoading(whole, services);
    std::string text;
    ASSERT_TRUE(ar.ReadLegacyString(text)) << whole.size();
    EXPECT_EQ(text, "ab\xC2\xB5") << whole.size();
    EXPECT_EQ(ar.BytesLeft(), 0);
    for (size_t length = 0; length < whole.size(); ++length) {
      CArchive cut = CArchive::ForLoading(whole.substr(0, length), services);
      EXPECT_FALSE(cut.ReadLegacyString(text)) << whole.size() << " cut to " << length;
    }
  }
}

Bytes FieldRecords(double version) {
  Bytes bytes;
  bytes.Int(2).Int(2);  // two fields, two records
  for (const char* name : {"B\xB5", "T"}) {
    bytes.Text(name).Int(1).Int(2).Int(3).Int(0).Text("nT").Int(8).Int(2);
    // The extra integer exists from version 3 on and sits before the doubles, so writing it for
    // version 2.0 would shift the values.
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
  // Starts at 1 because an empty archive is a valid document without computed fields.
  for (size_t length = 1; length < whole.size(); ++length) {
    DataServices services;
    CArchive ar = CArchive::ForLoading(std::string_view(whole).substr(0, length), services);
    CTavlinData data;
    EXPECT_FALSE(data.SerializeLegacy(ar, 3.06)) << length;
  }
  // The 64-bit length has its low half first, so 0 and 1 mean 4294967296; its low half alone would
  // pass for an empty string. The fourth entry has 0x40000000 in both integers after the width, 8
  // GiB if taken as a count of doubles, and ends there.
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
    // A failed load may leave fields in the list, but none may claim values that were not read.
    for (const auto& field : data.Fields) EXPECT_EQ(field->ValueCount(), 0);
  }
}

}  // namespace
}  // namespace tavlin
