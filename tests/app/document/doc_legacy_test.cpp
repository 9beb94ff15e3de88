// The older binary documents, written here by a small writer at each version threshold of
// the reader, and damaged ones that must fail without reading past their end.
#include <gtest/gtest.h>

#include <string>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/legacy_bytes.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::LegacyBytes;

// An empty page (no panels, no variables) with the options record of the version.
void WriteEmptyPage(LegacyBytes& b, double v) {
  // The format has no tags, so a value is known only by its place. Each condition here has to
  // match the reader's threshold for that value, and one write missing or out of order shifts
  // everything after it.
  b.Int(0);
  if (v >= 2.12 && v < 3.0) b.Int(2);
  b.Int(0);
  if (v < 2.93) {
    // Each slot takes two texts and one int, and a second int from 2.88 on. Version 2.0 thus gets
    // 18 texts and 9 ints, version 2.14 gets 32 and 16.
    const size_t slots = v >= 2.1 ? 16 : 9;
    for (size_t i = 0; i < 2 * slots; ++i) b.Text("");
    for (size_t i = 0; i < slots; ++i) b.Int(0);
    if (v >= 2.88) {
      for (size_t i = 0; i < slots; ++i) b.Int(0);
    }
  }
  if (v >= 3.0) b.Int(2);
  b.Int(1).Int(0).Int(0).Int(0).Double(0).Double(0).Text("T").Text("N").Text("L").Text("T");
  if (v >= 2.82) b.Text("F");
  if (v >= 3.0) b.Text("M");
  b.Double(14).Double(14).Double(18);
  if (v >= 2.82) b.Double(12);
  if (v >= 3.0) b.Double(14);
  if (v >= 2.1) b.Double(0.5);
  if (v >= 2.0) b.Int(1).Text("f");
  if (v >= 2.82) b.Int(1).Double(0);
  if (v >= 2.83) b.Int(0);
  if (v >= 2.87) b.Int(0);
  if (v >= 2.88) b.Int(0).Int(1).Int(0);
  if (v >= 2.91) b.Int(1);
  if (v >= 2.88) {
    // With the int written above from 2.91 on, both sides of that version hold four ints here: 0 0
    // 0 0 before it, 1 0 0 0 after.
    if (v < 2.91) b.Int(0);
    b.Int(0).Int(0).Int(0);
  }
  // The 4 is the MajorTickDiv that the threshold test expects from 2.61 on.
  if (v >= 2.61) b.Int(0).Int(4).Int(5).Int(0).Int(0).Int(10);
  if (v >= 2.91) b.Int(0).Int(1);
  if (v >= 3.0) b.Text("M").Double(14);
  if (v >= 3.01) b.Double(0).Double(0).Double(0).Double(0);
  if (v >= 3.05) b.Double(30);
}

// A whole document of the version with one data set "/d/a.ffh" (saved at "/s/a.ffh").
std::string LegacyDocument(double v) {
  LegacyBytes b;
  char header[32];
  std::snprintf(header, sizeof header, "version %.2f", v);
  b.Text(header);
  // From 3.06 on a count precedes the path pairs. Before that there is one data set without a
  // count, and below 2.8 not even its path.
  if (v >= 3.06) {
    b.Int(1).Text("/d/a.ffh").Text("/s/a.ffh");
  } else {
    if (v >= 2.8) b.Text("/d/a.ffh");
    if (v >= 2.81) b.Text("/s/a.ffh");
  }
  WriteEmptyPage(b, v);
  if (v >= 2.14) b.Text("a").Text("b").Text("c").Text("d");
  if (v >= 2.0) {
    // Twelve different values, so that a shifted read shows in Rotation: its first element must be
    // 1 and its last 12.
    for (int i = 0; i < 12; ++i) b.Double(i + 1);
  }
  if (v >= 2.5) b.Zeros(28);
  if (v >= 2.61) b.Text("Marker 9");
  if (v >= 3.0 && v < 3.06) b.Int(0);
  return b.str();
}

using Fixture = test::DocHost;

bool ReadLegacy(CTavlinDoc& doc, std::string_view bytes, int64_t* left = nullptr) {
  CArchive ar = CArchive::ForLoading(bytes, doc.Services());
  const bool read = doc.SerializeLegacy(ar);
  // Filled in after a failed read too.
  if (left) *left = ar.BytesLeft();
  return read;
}

TEST(DocumentLegacy, EachVersionThresholdReadsItsRecords) {
  for (const double v : {1.5, 2.0, 2.14, 2.5, 2.61, 2.8, 2.81, 2.95, 3.0, 3.06}) {
    Fixture f;
    CTavlinDoc doc(f.host);
    const std::string bytes = LegacyDocument(v);
    ASSERT_FALSE(CTavlinDoc::IsTagText(bytes)) << v;
    int64_t left = -1;
    ASSERT_TRUE(ReadLegacy(doc, bytes, &left)) << v;
    // A reader that skips a trailing record could still return true; only the count of unread
    // bytes shows it.
    EXPECT_EQ(left, 0) << v;
    ASSERT_EQ(doc.Data.Data.size(), 1u) << v;
    EXPECT_EQ(doc.Data.Data[0]->DataNumber, 1);
    // Versions 2.81 to 3.05 carry the saved path as well, but DataPath takes the first one; at
    // 3.06 it takes the saved one.
    EXPECT_EQ(doc.Data.Data[0]->DataPath, v >= 2.8 && v < 3.06 ? "/d/a.ffh" : v >= 3.06 ? "/s/a.ffh" : "") << v;
    EXPECT_EQ(doc.Page.Options.MajorTickDiv, v >= 2.61 ? 4 : doc.Page.Options.MajorTickDiv);
    EXPECT_EQ(doc.Page.LastMarkerName, v >= 2.61 ? "Marker 9" : "") << v;
    if (v >= 2.0) {
      EXPECT_EQ(doc.Rotation[0], 1) << v;
      EXPECT_EQ(doc.Rotation[11], 12) << v;
    } else {
      // An identity matrix followed by three zeros, expected when the file holds no rotation.
      EXPECT_EQ(doc.Rotation, (std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    }
  }
}

TEST(DocumentLegacy, PlainPathIsAVersionOneDocument) {
  Fixture f;
  CTavlinDoc doc(f.host);
  LegacyBytes b;
  // A path stands where the version text would be, and at version 1 nothing follows the page.
  b.Text("C:\\data\\day.ffh");
  WriteEmptyPage(b, 1.0);
  ASSERT_TRUE(ReadLegacy(doc, b.str()));
  ASSERT_EQ(doc.Data.Data.size(), 1u);
  EXPECT_EQ(doc.Data.Data[0]->FileType, kFileTypeFlatfile);
  EXPECT_EQ(doc.Rotation, (std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(DocumentLegacy, ShortOrLyingFilesFailWithoutReadingPastTheirEnd) {
  const std::string whole = LegacyDocument(3.06);
  // Prefixes of 0, 7, 14 and so on bytes, each at least two bytes short of the whole.
  for (size_t size = 0; size + 1 < whole.size(); size += 7) {
    Fixture f;
    CTavlinDoc doc(f.host);
    EXPECT_FALSE(ReadLegacy(doc, std::string_view(whole).substr(0, size))) << size;
  }
  Fixture f;
  CTavlinDoc doc(f.host);
  LegacyBytes huge;
  // The count claims 2147483647 data sets, but the paths of only one follow.
  huge.Text("version 3.06").Int(0x7FFFFFFF).Text("a").Text("b");
  EXPECT_FALSE(ReadLegacy(doc, huge.str()));
  EXPECT_TRUE(doc.Data.Data.empty());
}

TEST(DocumentLegacy, OpeningALegacyFileFromDisk) {
  test::TempDir temp;
  test::WriteFileBytes(temp / "old.cda", LegacyDocument(3.0));
  Fixture f;
  f.prompts.QueueAnswer(PromptAnswer::No);  // the original location
  f.prompts.QueueAnswer(PromptAnswer::No);  // choose another file: no, the open fails
  CTavlinDoc doc(f.host);
  EXPECT_FALSE(doc.OnOpenDocument((temp / "old.cda").string()));
  // The length byte 0x0c announces the 12 characters of the header, 13 bytes in all, and the file
  // ends before the data set count.
  test::WriteFileBytes(temp / "bad.tvl", std::string("\x0cversion 3.06", 13));
  CTavlinDoc bad(f.host);
  EXPECT_FALSE(bad.OnOpenDocument((temp / "bad.tvl").string()));
}

}  // namespace
}  // namespace tavlin
