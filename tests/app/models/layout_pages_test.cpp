// Real data files, of each reader, laid out through the layout editor as a user would
// (one panel per Y field against the time field) and drawn: the page shows the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/models/layout_editor.h"
#include "platform/recording_dc.h"
#include "plot/tavlin_page.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"
#include "tests/tools/page_file.h"

namespace tavlin {
namespace {

struct DataFileCase {
  const char* file;  // below the source tree
  std::vector<std::string> ys;
};

// The data set of the file, read and loaded by its reader.
std::unique_ptr<CTavlinData> Load(test::LoadingHarness& h, const std::string& file) {
  auto data = h.Open(test::SourcePath(file));
  EXPECT_EQ(data->ReadColumnNames(h.services, false), 1) << file;
  EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 1) << file;
  return data;
}

int IndexOf(const std::vector<CTavlinField*>& fields, const std::string& name) {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto* f) { return f->Name == name; });
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

// The texts drawn on the page run together in drawing order, a blank after each, and the
// number of paths stroked.
struct Drawn {
  std::string texts;
  int tracePaths = 0;  // line traces are stroked as paths
};

Drawn DrawnOn(const RecordingDC& dc) {
  Drawn drawn;
  for (const std::string& line : dc.lines()) {
    if (line.rfind("TextOut", 0) == 0) {
      const size_t open = line.find('"');
      drawn.texts += line.substr(open + 1, line.size() - open - 2) + " ";
    }
    if (line == "StrokePath") ++drawn.tracePaths;
  }
  return drawn;
}

// As the user would: the first field as X, then "Add>" once per Y field.
void LayOut(LayoutSession& session, const std::vector<std::string>& ys) {
  ScriptedPrompter prompts;
  LayoutEditor editor(session, prompts);
  editor.SelectX(0);
  for (const std::string& y : ys) {
    const int index = IndexOf(editor.Fields(), y);
    ASSERT_GE(index, 0) << y;
    editor.SetYSelection({index});
    editor.AddTraces();
  }
  editor.Ok();
  EXPECT_TRUE(prompts.asked().empty());
}

// Draws the page stacked on a device and checks that panel i plots ys[i] and says so.
void ExpectPageShows(CTavlinPage& page, const CTavlinDataset& dataset, const std::vector<std::string>& ys) {
  ASSERT_EQ(page.Panels.size(), ys.size());
  SilentPrompter prompts;
  const Size device{1000, 800};
  pagefile::Prepare(page, dataset, device, prompts);
  RecordingDC dc;
  page.DrawPage(dc, dataset, device);
  const Drawn drawn = DrawnOn(dc);
  // Without its traces the page strokes at least one path fewer per panel.
  std::vector<std::vector<std::unique_ptr<CTavlinTrace>>> traces;
  for (const auto& panel : page.Panels) traces.push_back(std::move(panel->Traces));
  RecordingDC bare;
  page.DrawPage(bare, dataset, device);
  EXPECT_GE(drawn.tracePaths - DrawnOn(bare).tracePaths, static_cast<int>(ys.size()));
  // Each panel's Y label names its field, panel after panel down the page.
  size_t from = 0;
  for (size_t i = 0; i < ys.size(); ++i) {
    EXPECT_EQ(traces[i].at(0)->DataNameY, ys[i]);
    const size_t at = drawn.texts.find(ys[i], from);
    ASSERT_NE(at, std::string::npos) << ys[i] << " in " << drawn.texts;
    from = at + ys[i].size();
  }
  for (size_t i = 0; i < ys.size(); ++i) page.Panels[i]->Traces = std::move(traces[i]);
}

class LayoutPagesTest : public ::testing::TestWithParam<DataFileCase> {};

// The view's layout command: the document's data are loaded, so the first X ranges are set.
TEST_P(LayoutPagesTest, EachChosenFieldIsAPanelOfThePage) {
  const DataFileCase& c = GetParam();
  test::LoadingHarness h;
  CTavlinDataset dataset;
  dataset.Data.push_back(Load(h, c.file));
  ASSERT_TRUE(h.prompter.asked().empty()) << h.prompter.texts().front();
  LayoutSession session;
  for (const auto& field : dataset.Data[0]->Fields) session.fields.push_back(field.get());
  session.data = &dataset;
  session.apply = [](const LayoutSession&) {};
  LayOut(session, c.ys);
  CTavlinPage page(h.options);
  page.Panels = std::move(session.panels);
  ExpectPageShows(page, dataset, c.ys);
}

// A new document from the file: the dialog runs before the records are read.
TEST_P(LayoutPagesTest, ANewDocumentOfTheFileShowsTheChosenFields) {
  const DataFileCase& c = GetParam();
  test::LoadingHarness h;
  HeadlessDocumentHost host(h.services);
  ScriptedLayoutPort port([&c](LayoutSession& session) {
    EXPECT_FALSE(session.HasDocument());
    LayOut(session, c.ys);
    return true;
  });
  host.SetLayoutPort(port);
  CTavlinDoc document(host);
  ASSERT_TRUE(document.OpenDataFileAsDocument(test::SourcePath(c.file).string()));
  EXPECT_EQ(port.runs(), 1);
  ExpectPageShows(document.Page, document.Data, c.ys);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LayoutPagesTest,
    ::testing::Values(DataFileCase{"examples/data/mag_day.ffh", {"BX", "BY", "BZ"}},
                      DataFileCase{"tests/fixtures/public/pds3/vg2_pls_ele_mom/ELE_MOM.LBL", {"ELE_DEN", "ELE_TEMP"}},
                      DataFileCase{"tests/fixtures/public/pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.xml",
                                   {"BR", "BT", "BN"}},
                      DataFileCase{"tests/fixtures/public/cdf/psp_fld_l2_mag_rtn_1min_20200104_v02.cdf",
                                   {"psp_fld_l2_mag_RTN_1min", "psp_fld_l2_mag_RTN_1min2"}},
                      DataFileCase{"tests/fixtures/public/tecplot/eqb_t00000100.dat", {"Rho", "P"}}));

}  // namespace
}  // namespace tavlin
