#include "tests/platform/metafile/test_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/metafile/emf_dc.h"
#include "platform/metafile/wmf_dc.h"
#include "tests/platform/metafile/metafile_reader.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Writes the test page's files into $TAVLIN_METAFILE_OUT when set, for the look-up
// pictures made with readers we did not write (docs/metafile/regenerate.sh).
void KeepForReaders(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  const char* folder = std::getenv("TAVLIN_METAFILE_OUT");
  if (!folder) return;
  test::WriteFileBytes(std::filesystem::path(folder) / name,
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(MetafileTestPage, EmfIsSoundAndUsesEveryRecordKind) {
  EmfDC dc{DeviceCaps{}};
  test::DrawMetafileTestPage(dc);
  const std::vector<std::uint8_t> bytes = dc.Finish();
  KeepForReaders("test_page.emf", bytes);
  const test::ParsedMetafile parsed = test::ParseEmf(bytes);
  EXPECT_EQ(parsed.faults, std::vector<std::string>{});
  for (std::uint32_t type : {EMR_CREATEPEN,
                             EMR_EXTCREATEPEN,
                             EMR_CREATEBRUSHINDIRECT,
                             EMR_EXTCREATEFONTINDIRECTW,
                             EMR_SELECTOBJECT,
                             EMR_DELETEOBJECT,
                             EMR_MOVETOEX,
                             EMR_LINETO,
                             EMR_POLYLINE16,
                             EMR_POLYGON16,
                             EMR_RECTANGLE,
                             EMR_ELLIPSE,
                             EMR_BEGINPATH,
                             EMR_ENDPATH,
                             EMR_STROKEPATH,
                             EMR_EXTTEXTOUTW,
                             EMR_SETTEXTALIGN,
                             EMR_SETTEXTCOLOR,
                             EMR_SETBKCOLOR,
                             EMR_SETBKMODE,
                             EMR_SETROP2,
                             EMR_INTERSECTCLIPRECT,
                             EMR_EXCLUDECLIPRECT,
                             EMR_EXTSELECTCLIPRGN,
                             EMR_SAVEDC,
                             EMR_RESTOREDC}) {
    EXPECT_FALSE(parsed.OfType(type).empty()) << "no record of type " << type;
  }
}

TEST(MetafileTestPage, WmfIsSoundAndUsesEveryRecordKind) {
  WmfDC dc{DeviceCaps{}};
  test::DrawMetafileTestPage(dc);
  const std::vector<std::uint8_t> bytes = dc.Finish();
  KeepForReaders("test_page.wmf", bytes);
  const test::ParsedMetafile parsed = test::ParseWmf(bytes);
  EXPECT_EQ(parsed.faults, std::vector<std::string>{});
  for (std::uint32_t function : {META_CREATEPENINDIRECT,
                                 META_CREATEBRUSHINDIRECT,
                                 META_CREATEFONTINDIRECT,
                                 META_SELECTOBJECT,
                                 META_DELETEOBJECT,
                                 META_MOVETO,
                                 META_LINETO,
                                 META_POLYLINE,
                                 META_POLYGON,
                                 META_RECTANGLE,
                                 META_ELLIPSE,
                                 META_EXTTEXTOUT,
                                 META_SETTEXTALIGN,
                                 META_SETTEXTCOLOR,
                                 META_SETBKCOLOR,
                                 META_SETBKMODE,
                                 META_SETROP2,
                                 META_INTERSECTCLIPRECT,
                                 META_EXCLUDECLIPRECT,
                                 META_SELECTCLIPREGION,
                                 META_SAVEDC,
                                 META_RESTOREDC}) {
    EXPECT_FALSE(parsed.OfType(function).empty()) << "no record of function " << function;
  }
}

}  // namespace
}  // namespace tavlin
