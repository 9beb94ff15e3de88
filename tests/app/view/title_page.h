#pragma once
// The pages of the long titles' tests, on the screen and on paper: the hourly OMNI file (a
// real public sample) in two panels, heliographicLatitude over the six stacked traces BR,
// BT, BN, ABS_B, V and N; and a spectrogram of electron fluxes as a HOPE file gives them,
// 72 energy channels merged into FEDO_merged, whose units carry their exponents in the
// file's own codes ("s!E-1!Ncm!E-2!Nsr!E-1!NkeV!E-1!N"), with its colour bar right of the
// frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plot/axis_range.h"
#include "tests/app/view/view_test_document.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

// A panel over the whole of the time field with a trace per Y field and the Y title they make.
inline CTavlinPanel* AddTimePanel(PageDocument& doc, const CTavlinField& time, const std::vector<std::string>& fields) {
  CTavlinPanel* panel = doc.page.AddPanel();
  panel->XAxis.SetDefaults(kTimeAxis);
  panel->XAxis.Min = time.Values()[0];
  panel->XAxis.Max = time.Values()[time.DataPoints - 1];
  for (const std::string& name : fields) {
    CTavlinTrace* trace = panel->AddTraceByFields(&time, doc.data.FindField(name), nullptr, nullptr);
    EXPECT_NE(trace, nullptr) << name;
    trace->DataTypeX = 0;
  }
  panel->LabelTextY = panel->BuildYLabelText(true);
  SetTraceRecordWindows(*panel, doc.data);
  return panel;
}

// Three hours of electron fluxes every 22.6 s over 72 energies from 1 eV to 50 keV, fields
// of the first data set (as a CDF's variables of other record counts are).
inline void AddHopeLikeFields(PageDocument& doc) {
  constexpr int64_t kRecords = 480, kEnergies = 72;
  CTavlinDataset& data = doc.data;
  auto times = std::make_unique<double[]>(kRecords);
  auto energies = std::make_unique<double[]>(kEnergies);
  auto fluxes = std::make_unique<double[]>(kRecords * kEnergies);
  for (int64_t j = 0; j < kEnergies; ++j) energies[j] = std::pow(10.0, 4.7 * static_cast<double>(j) / (kEnergies - 1));
  for (int64_t i = 0; i < kRecords; ++i) {
    times[i] = kMarch2008 + 22.6 * static_cast<double>(i);
    for (int64_t j = 0; j < kEnergies; ++j) fluxes[i * kEnergies + j] = 1e9 * std::pow(energies[j], -1.6) + 1;
  }
  CTavlinField* x = data.AddElementField("Epoch_Ele", "", kRecords, 1, std::move(times), 0);
  x->Type = 0;
  CTavlinField* y = data.AddElementField("HOPE_ENERGY_Ele_merged", "eV", kEnergies, 1, std::move(energies), 0);
  y->ValueLayout = kValueList;
  y->Type = 2;
  data.AddElementField("FEDO_merged", "s!E-1!Ncm!E-2!Nsr!E-1!NkeV!E-1!N", kRecords, kEnergies, std::move(fluxes), 0);
}

// The fluxes as a spectrogram with its colour bar right of the frame.
inline void AddHopeLikePanel(PageDocument& doc) {
  const CTavlinField* x = doc.data.FindField("Epoch_Ele");
  const CTavlinField* y = doc.data.FindField("HOPE_ENERGY_Ele_merged");
  const CTavlinField* z = doc.data.FindField("FEDO_merged");
  ASSERT_TRUE(x && y && z);
  CTavlinPanel* panel = doc.page.AddPanel();
  panel->XAxis.SetDefaults(kTimeAxis);
  panel->XAxis.Min = x->Values()[0];
  panel->XAxis.Max = x->Values()[x->DataPoints - 1];
  panel->YAxis.Scaling = 1;  // log10, as a new spectrogram's
  CTavlinTrace* trace = panel->AddTraceByFields(x, y, z, nullptr);
  trace->PlotStyle = 1;
  trace->DataTypeX = 0;
  trace->DataScale = 1;  // log10
  trace->MinVal = 2e2;   // the bar's end labels 2.00e+02 and 5.00e+08
  trace->MaxVal = 5e8;
  trace->ColorBarPlace = 3;
  panel->LabelTextY = panel->BuildYLabelText(true);
  SetTraceRecordWindows(*panel, doc.data);
}

// The hourly OMNI file as data set 1.
inline void LoadOmni(PageDocument& doc) {
  LoadingHarness loading;
  auto omni = loading.Open(SharedFixture("cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf"));
  ASSERT_EQ(omni->ReadColumnNames(loading.services, false), 1);
  ASSERT_EQ(omni->LoadData(loading.services, "", -1, -1), 1);
  doc.data.Data.push_back(std::move(omni));
}

// The data of both pages: the OMNI file as data set 1, the fluxes beside it.
inline void LoadTitlePagesData(PageDocument& doc) {
  LoadOmni(doc);
  AddHopeLikeFields(doc);
}

// The OMNI file's panels: heliographicLatitude over the six stacked traces.
inline void AddOmniPanels(PageDocument& doc) {
  const CTavlinField* time = doc.data.FindField("Epoch");
  ASSERT_NE(time, nullptr);
  AddTimePanel(doc, *time, {"heliographicLatitude"});
  AddTimePanel(doc, *time, {"BR", "BT", "BN", "ABS_B", "V", "N"});
}

// A page of the tests and its titles as they must read, blanks left out: every name
// whole with its units, the colour bar's exponents as plain text.
struct TitlePage {
  const char* name;
  void (*addPanels)(PageDocument&);
  std::vector<std::string> yTitles;  // by panel, top down
  std::string barTitle;              // of the last panel's colour bar; empty without one
};

inline const TitlePage kTitlePages[] = {
    {"OMNI", AddOmniPanels, {"heliographicLatitude[deg]", "BR[nT],BT[nT],BN[nT],ABS_B[nT],V[km/s],N[N/cm3]"}, ""},
    {"HOPE", AddHopeLikePanel, {"HOPE_ENERGY_Ele_merged[eV]"}, "FEDO_merged[s-1cm-2sr-1keV-1]"},
};

// The page's panels alone on the document's page, laid out for the ranges of their data.
inline void ShowTitlePage(PageDocument& doc, const TitlePage& page) {
  doc.page.Panels.clear();
  page.addPanels(doc);
  doc.UpdateAllPanels();
}

// The text with its blanks left out.
inline std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace tavlin::test
