// A spectrogram of merged channels in a real document: laid out over a CDF whose energies
// and fluxes arrive one field per channel, saved, and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/document/doc_commands.h"
#include "app/document/tavlin_doc.h"
#include "app/models/spectra_layout_editor.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/data/readers/cdf_cases.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using Axis = SpectraLayoutEditor::FieldAxis;

// Half an hour of spectra every 23 s over 16 energies from 10 eV to 50 keV, with an
// injection of keV electrons in the middle: small, and still a spectrogram to look at.
constexpr int64_t kRecords = 80, kChannels = 16;

cdf::test::WriterEntry UnitsOf(int32_t variable, const std::string& units) {
  return {variable, cdf::kChar, static_cast<int32_t>(units.size()), cdf::test::PackText(units)};
}

// Epoch, then HOPE_ENERGY_Ele (eV) and FEDO (fluxes, times `brighter`), each a
// record-varying variable of 16 channels, so that each arrives as a group of 16 fields.
fs::path WriteHopeLikeCdf(const test::TempDir& dir, const std::string& name = "hope.cdf", float brighter = 1) {
  std::vector<int64_t> times;
  std::vector<float> energies, fluxes;
  for (int64_t r = 0; r < kRecords; ++r) {
    times.push_back(cdf::Tt2000FromSeconds1966(1330000000 + 23 * r));
    const double fromMiddle = static_cast<double>(r - kRecords / 2) / 8.0;
    for (int64_t c = 0; c < kChannels; ++c) {
      const double energy =
          std::pow(10.0, 1.0 + 3.7 * static_cast<double>(c) / (kChannels - 1)) * (1.0 + 0.001 * static_cast<double>(r));
      const double fromKeV = std::log10(energy / 3e3);
      const double injection = 50.0 * std::exp(-fromMiddle * fromMiddle - 4.0 * fromKeV * fromKeV);
      energies.push_back(static_cast<float>(energy));
      fluxes.push_back(brighter * static_cast<float>(1e9 * std::pow(energy, -1.6) * (1.0 + injection)));
    }
  }
  cdf::test::WriterFile file;
  file.variables = {
      test::Variable("Epoch", cdf::kTimeTt2000, cdf::test::Pack(times), kRecords),
      test::Variable("HOPE_ENERGY_Ele", cdf::kFloat, cdf::test::Pack(energies), kRecords, {kChannels}),
      test::Variable("FEDO", cdf::kFloat, cdf::test::Pack(fluxes), kRecords, {kChannels}),
  };
  file.attributes = {{"UNITS", false, {UnitsOf(1, "eV"), UnitsOf(2, "s!E-1!Ncm!E-2!Nsr!E-1!NkeV!E-1!N")}}};
  return test::WriteCdfCase(dir, name, file);
}

// The root item of the field trees that carries the named field.
TreeItem ItemOf(const SpectraLayoutEditor& editor, const std::string& name) {
  const auto& tree = editor.FieldTree();
  for (size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].field->Name == name) return {static_cast<int>(i), -1};
  }
  ADD_FAILURE() << name;
  return {};
}

// Where a spectrogram's Y and Z come from: a group's root item (merged) or its first channel.
struct Choice {
  bool mergeY, mergeZ;
};

// The CDF as a new document with an empty page, then one spectra trace made through the
// spectra layout editor over the document.
void LayOutSpectrogram(CTavlinDoc& doc, ScriptedLayoutPort& port, const fs::path& cdf, Choice choice) {
  port.SetScript([](LayoutSession&) { return true; });
  ASSERT_TRUE(doc.OnOpenDocument(cdf.string()));
  port.SetScript([&](LayoutSession& session) {
    ScriptedPrompter prompts;
    SpectraLayoutEditor editor(session, prompts);
    const TreeItem energies = ItemOf(editor, "HOPE_ENERGY_Ele"), fluxes = ItemOf(editor, "FEDO");
    editor.SelectField(Axis::kX, ItemOf(editor, "Epoch"));
    editor.SelectField(Axis::kY, choice.mergeY ? energies : TreeItem{energies.root, 0});
    editor.SelectField(Axis::kZ, choice.mergeZ ? fluxes : TreeItem{fluxes.root, 0});
    editor.AddTrace();
    EXPECT_TRUE(prompts.texts().empty());
    return true;
  });
  ASSERT_TRUE(doc.EditLayout(nullptr));
}

// What the page shows of a spectra trace: its fields and their values.
struct ShownTrace {
  std::string y, z;
  std::vector<double> yValues, zValues;
  int64_t yPoints = 0, zElements = 0;
  bool operator==(const ShownTrace&) const = default;
  friend void PrintTo(const ShownTrace& t, std::ostream* out) {
    const auto head = [](const std::vector<double>& values) {
      return testing::PrintToString(
          std::vector<double>(values.begin(), values.begin() + std::min<size_t>(values.size(), 6)));
    };
    *out << t.y << " (" << t.yPoints << " points) " << head(t.yValues) << ", " << t.z << " (" << t.zElements
         << " elements) " << head(t.zValues);
  }
};

std::vector<double> AllValuesOf(const CTavlinField* field) {
  if (!field || !field->Values()) return {};
  return std::vector<double>(field->Values(), field->Values() + field->ValueCount());
}

ShownTrace TraceOnPage(const CTavlinDoc& doc) {
  if (doc.Page.Panels.size() != 1 || doc.Page.Panels[0]->Traces.size() != 1) return {};
  const CTavlinTrace& trace = *doc.Page.Panels[0]->Traces[0];
  const CTavlinField* y = doc.Data.FindField(trace.DataNameY);
  const CTavlinField* z = doc.Data.FindField(trace.DataNameZ);
  return {trace.DataNameY, trace.DataNameZ,        AllValuesOf(y),
          AllValuesOf(z),  y ? y->DataPoints : -1, z ? z->DataElements : -1};
}

enum class Save { kPlain, kWithData, kBeforeFieldItems };

// A save as "Save with data" makes it for the fields the page uses.
void KeepUsedValues(CTavlinDoc& doc) {
  doc.InternalData = 1;
  const CStringListUnique used = doc.GetUsedFieldNames();
  for (const auto& data : doc.Data.Data) {
    for (const auto& field : data->Fields) field->IsInternal = used.Contains(field->Name) ? 1 : 0;
  }
}

// The document as it was written before merged fields were recorded: without field items.
void DropFieldItems(const fs::path& document) {
  const std::string text = test::ReadFileBytes(document);
  test::WriteFileBytes(document, std::regex_replace(text, std::regex("<Field>[^<]*</Field>\r\n"), ""));
}

TEST(SpectraMergeDocument, ReopenedDocumentShowsTheMergedChannelsAsSaved) {
  struct Case {
    Choice choice;
    Save save;
    ShownTrace expected;  // names and shape; the values are those before the save
  };
  const Case cases[] = {
      {{true, true}, Save::kPlain, {"HOPE_ENERGY_Ele_merged", "FEDO_merged", {}, {}, kChannels, kChannels}},
      {{true, true}, Save::kWithData, {"HOPE_ENERGY_Ele_merged", "FEDO_merged", {}, {}, kChannels, kChannels}},
      {{true, true}, Save::kBeforeFieldItems, {"HOPE_ENERGY_Ele_merged", "FEDO_merged", {}, {}, kChannels, kChannels}},
      {{false, true}, Save::kPlain, {"HOPE_ENERGY_Ele", "FEDO_merged", {}, {}, kRecords, kChannels}},
      {{true, false}, Save::kPlain, {"HOPE_ENERGY_Ele_merged", "FEDO", {}, {}, kChannels, 1}},
      {{true, false}, Save::kWithData, {"HOPE_ENERGY_Ele_merged", "FEDO", {}, {}, kChannels, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.choice.mergeY << c.choice.mergeZ << static_cast<int>(c.save));
    test::TempDir temp;
    const fs::path cdf = WriteHopeLikeCdf(temp);
    const fs::path saved = temp / "hope.tvl";
    ShownTrace before;
    {
      test::DocHost f;
      ScriptedLayoutPort port;
      f.host.SetLayoutPort(port);
      CTavlinDoc doc(f.host);
      LayOutSpectrogram(doc, port, cdf, c.choice);
      before = TraceOnPage(doc);
      ASSERT_EQ(before.y, c.expected.y);
      ASSERT_EQ(before.z, c.expected.z);
      ASSERT_EQ(before.yPoints, c.expected.yPoints);
      ASSERT_EQ(before.zElements, c.expected.zElements);
      if (c.save == Save::kWithData) KeepUsedValues(doc);
      ASSERT_TRUE(doc.OnSaveDocument(saved.string()));
      EXPECT_TRUE(f.prompts.texts().empty());
    }
    if (c.save == Save::kBeforeFieldItems) DropFieldItems(saved);
    test::DocHost f;
    CTavlinDoc doc(f.host);
    EXPECT_TRUE(doc.OnOpenDocument(saved.string()));
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{});
    EXPECT_EQ(TraceOnPage(doc), before);
  }
}

// Open Data File with the data file replaced: the merged fields hold the new file's channels.
TEST(SpectraMergeDocument, AReplacedDataFileFillsTheMergedFieldsFromItsChannels) {
  test::TempDir temp;
  const fs::path brighter = WriteHopeLikeCdf(temp, "brighter.cdf", 2);
  test::DocHost f;
  ScriptedLayoutPort port;
  f.host.SetLayoutPort(port);
  CTavlinDoc doc(f.host);
  LayOutSpectrogram(doc, port, WriteHopeLikeCdf(temp), {true, true});
  ShownTrace expected = TraceOnPage(doc);
  for (double& flux : expected.zValues) flux *= 2;
  ScriptedCommandPort commands;
  commands.sessions.push_back(
      [&](OpenDataSession& session) { return session.ReplaceDataFile(0, brighter.string()) != nullptr; });
  ASSERT_TRUE(OpenDataFile(doc, commands));
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{});
  EXPECT_EQ(TraceOnPage(doc), expected);
}

}  // namespace
}  // namespace tavlin
