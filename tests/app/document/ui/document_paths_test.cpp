// What the path bar names for a document: the first data set's file, or "* Internal *" for
// data the program made and holds in memory only.
#include <gtest/gtest.h>

#include <memory>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

TEST(DocumentPaths, DataFileTextNamesTheFileOrSaysTheDataIsInternal) {
  struct Case {
    const char* path;
    bool internalField;
    const char* shown;
  };
  const Case cases[] = {
      {"/data/day.ffh", false, "/data/day.ffh"}, {"/data/day.ffh", true, "* Internal *"}, {"", false, "* Internal *"}};
  for (const Case& c : cases) {
    test::DocFixture f;
    f.host.dataFileText = "before";
    f.doc.ShowPathsInFrame();
    EXPECT_EQ(f.host.dataFileText, "");  // no data
    CTavlinData* data = f.doc.Data.GetOrCreateData(1, 3);
    data->DataPath = c.path;
    CTavlinField* field = f.doc.Data.AddField("BX", "nT", 3, std::make_unique<double[]>(3), 0);
    field->IsInternal = c.internalField ? 1 : 0;
    f.doc.ShowPathsInFrame();
    EXPECT_EQ(f.host.dataFileText, c.shown) << c.path << c.internalField;
  }
}

}  // namespace
}  // namespace tavlin
