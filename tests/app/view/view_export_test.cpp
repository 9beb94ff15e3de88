/*
 * Checks the export of a page to a metafile without a window: choosing the file name and format,
 * writing the file in one step, and rendering for a given reference device. The format follows
 * from the finished name, so the naming rule decides what is written. The rendering test reads
 * header fields from the bytes and then makes sure the document was left as it was.
 */
#include "app/view/view_export.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/metafile/wmf_dc.h"
#include "tests/app/view/view_test_document.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// A typed extension wins over the chosen filter, in either case of letters, and is kept as typed.
// A dot in a folder name, as in v1.2, does not count as an extension.
TEST(MetafileNameTest, ExtensionAddedOnlyWhenMissingAndWmfByName) {
  const struct {
    const char* typed;
    bool wmfFilter;
    const char* written;
    MetafileFormat format;
  } cases[] = {
      {"/tmp/page", false, "/tmp/page.emf", MetafileFormat::kEmf},
      {"/tmp/page", true, "/tmp/page.wmf", MetafileFormat::kWmf},
      {"/tmp/page.WMF", false, "/tmp/page.WMF", MetafileFormat::kWmf},
      {"/tmp/page.emf", true, "/tmp/page.emf", MetafileFormat::kEmf},
      {"/tmp/v1.2/page", false, "/tmp/v1.2/page.emf", MetafileFormat::kEmf},
  };
  for (const auto& c : cases) {
    const std::filesystem::path written = MetafileExportPath(c.typed, c.wmfFilter);
    EXPECT_EQ(written, c.written) << c.typed;
    EXPECT_EQ(MetafileFormatFor(written), c.format) << c.typed;
  }
}

// A failed write returns false and names the target the user asked for, not a temporary file.
TEST(AtomicWriteTest, UnwritableFolderLeavesNothingAndSaysWhy) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "page.emf", {1, 2, 3}, &error));
  EXPECT_EQ(error, "cannot write " + (dir / "missing" / "page.emf").string() + ": No such file or directory");
  EXPECT_TRUE(WriteFileAtomically(dir / "page.emf", {1, 2, 3}, &error));
  EXPECT_EQ(test::ReadFileBytes(dir / "page.emf"), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  // 251 letters and the extension make 255, the longest file name common Linux file systems take.
  // A temporary named by adding to the target's name would fail here.
  const std::filesystem::path longName = dir / (std::string(251, 'p') + ".emf");
  EXPECT_TRUE(WriteFileAtomically(longName, {4}, &error)) << error;
}

// The reference device gives the metafile's frame: here a landscape letter page.
TEST(RenderMetafileTest, PrinterReferenceGivesThePaperFrameAndLeavesTheDocument) {
  test::PageDocument doc;
  test::BuildSeries(doc, test::SeriesShape{});
  // 6600 x 5100 dots at 600 to the inch are 11 by 8.5 inches. The frame is checked against the
  // millimetres: 279 mm are 27900 hundredths.
  const DeviceCaps printer = test::Printer600({6600, 5100}, {279, 216}, false);
  // Taken by value, to notice if laying out for the printer changes the frames used on screen.
  const Rect windowFrame = doc.page.Panels[0]->FrameRect;
  const RenderedMetafile emf = RenderMetafile(doc, printer, MetafileFormat::kEmf, SheetRequest{});
  ASSERT_GT(emf.bytes.size(), 88u);
  // Left, top, right and bottom follow the 8 bytes of record type and size and the 16 bytes of
  // bounds, hence offset 24.
  std::int32_t frame[4];
  std::memcpy(frame, emf.bytes.data() + 24, sizeof frame);  // rclFrame, 0.01 mm
  EXPECT_EQ(frame[2] - frame[0], 27900);
  EXPECT_EQ(frame[3] - frame[1], 21600);
  EXPECT_EQ(doc.page.Panels[0]->FrameRect, windowFrame);
  EXPECT_EQ(doc.modified, 0);

  const RenderedMetafile wmf = RenderMetafile(doc, printer, MetafileFormat::kWmf, SheetRequest{});
  std::uint32_t key = 0;
  std::memcpy(&key, wmf.bytes.data(), 4);
  EXPECT_EQ(key, kPlaceableKey);
}

}  // namespace
}  // namespace tavlin
