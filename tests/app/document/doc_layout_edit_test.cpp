// The layout dialog over an open document: OK keeps the edit, Cancel gives back the page
// as it was, even after an "Apply" showed the edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

struct OpenDay : test::DocHost {
  OpenDay() {
    EXPECT_TRUE(doc.OnOpenDocument(test::CopyExampleDay(temp.path()).string()));
    doc.SetModifiedFlag(false);
  }
  std::string YNames() const {
    std::string names;
    for (const auto& panel : doc.Page.Panels) names += panel->YDataNames() + ";";
    return names;
  }
  test::TempDir temp;
  CTavlinDoc doc{host};
};

// Drops the first panel of the session and, when asked, shows that in the document first.
ScriptedLayoutPort DropFirstPanel(bool apply, bool accept) {
  return ScriptedLayoutPort([apply, accept](LayoutSession& session) {
    session.panels.erase(session.panels.begin());
    if (apply) session.apply(session);
    return accept;
  });
}

TEST(DocumentLayoutEdit, OkReplacesThePanelsCancelRestoresThem) {
  struct Case {
    bool apply, accept;
    const char* names;
  };
  for (const Case& c : {Case{false, true, "BY;BZ;"}, Case{true, true, "BY;BZ;"}, Case{false, false, "BX;BY;BZ;"},
                        Case{true, false, "BX;BY;BZ;"}}) {
    OpenDay f;
    ASSERT_EQ(f.YNames(), "BX;BY;BZ;");
    ScriptedLayoutPort port = DropFirstPanel(c.apply, c.accept);
    f.host.SetLayoutPort(port);
    const int updatesBefore = f.host.viewUpdates;
    EXPECT_EQ(f.doc.EditLayout(nullptr), c.accept);
    EXPECT_EQ(f.YNames(), c.names) << c.apply << c.accept;
    EXPECT_EQ(f.doc.IsModified(), c.accept);
    EXPECT_GT(f.host.viewUpdates, updatesBefore);
  }
}

TEST(DocumentLayoutEdit, SessionHoldsCopiesAndOpensOnTheChosenPanel) {
  OpenDay f;
  const CTavlinPanel* second = f.doc.Page.Panels[1].get();
  ScriptedLayoutPort port([&](LayoutSession& session) {
    EXPECT_EQ(session.fields.size(), f.doc.Data.Data.front()->Fields.size());
    EXPECT_EQ(session.panels.size(), 3u);
    EXPECT_NE(session.panels[1].get(), second);  // a copy, not the page's own
    EXPECT_EQ(session.panelToSelect, session.panels[1].get());
    EXPECT_TRUE(session.HasDocument());
    session.panels[1]->Traces.clear();
    return false;
  });
  f.host.SetLayoutPort(port);
  f.doc.EditLayout(second);
  EXPECT_EQ(f.doc.Page.Panels[1]->Traces.size(), 1u);
}

}  // namespace
}  // namespace tavlin
