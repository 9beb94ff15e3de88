// The spectral analysis command: a chirp's frequency track against numpy
// (tests/app/commands/oracles/spectral_command_oracle.py, committed as
// spectral_command_expected.txt), the new document's fields and panels, the wave page's
// checks and the remembered settings.
#include "app/commands/spectral_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "app/view/page_layout.h"
#include "app/view/view_drawing.h"
#include "platform/recording_dc.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/analysis/expected_values.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

constexpr int kRecords = 1024;

// The chirp of the oracle, plotted over all its records; bx, by, bz beside it.
struct ChirpFixture : test::DocumentFixture {
  CTavlinDoc result{host};
  NullProgress progress;
  SpectralRequest request;
  CTavlinTrace* trace;

  ChirpFixture() {
    std::vector<double> t, y, cosine;
    const double rate = (0.40 - 0.05) / kRecords;
    for (int j = 0; j < kRecords; ++j) {
      t.push_back(1000.0 + j);
      const double phase = 2 * M_PI * (0.05 * j + 0.5 * rate * j * j);
      y.push_back(std::sin(phase));
      cosine.push_back(std::cos(phase));
    }
    trace = test::AddPlottedSeries(doc, t, y, 0, kRecords - 1);
    trace->DataTypeX = 0;
    CTavlinPanel& panel = *doc.Page.Panels.front();
    panel.XAxis.Min = t.front();
    panel.XAxis.Max = t.back();
    CTavlinData& data = *doc.Data.Data.front();
    // A circularly polarised chirp in bx, by.
    data.AddFieldWithValues("bx", "nT", kRecords, ToValueArray(y), 0);
    data.AddFieldWithValues("by", "nT", kRecords, ToValueArray(cosine), 0);
    data.AddFieldWithValues("bz", "nT", kRecords, ToValueArray(std::vector<double>(kRecords, 0.0)), 0);
    doc.SetPathName("/data/day/chirp.tvl");
    request.traces = {trace};
    request.firstTrace = trace;
    request.spectra.points = 64;
    request.spectra.shift = 32;
    request.spectra.runningAverage = 1;
  }
  CommandOutcome Run() {
    return BuildSpectraDocument(doc, request, SpectralAnalysisRange(doc, doc.Page.Panels.front().get(), nullptr),
                                result, progress);
  }
};

TEST(SpectralCommand, ChirpAmplitudePeaksFollowTheNumpyFrequencyTrack) {
  const auto expected = test::ReadNamedRows("tests/app/commands/spectral_command_expected.txt");
  ChirpFixture f;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  const CTavlinField* amplitude = f.result.Data.FindField("Amplitude(y)");
  ASSERT_NE(amplitude, nullptr);
  const std::vector<double>& peaks = expected.at("peak_bins");
  ASSERT_EQ(amplitude->DataPoints, static_cast<int64_t>(peaks.size()));
  ASSERT_EQ(amplitude->DataElements, 32);
  EXPECT_EQ(amplitude->ValueLayout, kElementsPerRecord);
  for (size_t s = 0; s < peaks.size(); ++s) {
    const double* row = amplitude->Values() + s * 32;
    EXPECT_EQ(std::max_element(row + 1, row + 32) - row, static_cast<int>(peaks[s])) << "segment " << s;
  }
  test::ExpectRelativelyClose(test::FieldValues(f.result, "Time"), expected.at("segment_times"), 1e-12);
  test::ExpectRelativelyClose(test::FieldValues(f.result, "Frequency(y)"), expected.at("frequencies"), 1e-12);
  EXPECT_EQ(f.result.Data.FindField("Frequency(y)")->ValueLayout, kValueList);
  EXPECT_EQ(f.result.Data.FindField("Time")->Units, "Seconds");
  EXPECT_EQ(amplitude->Units, "nT");
}

TEST(SpectralCommand, DocumentHoldsOneSpectraPanelPerOutputAndItsTitle) {
  ChirpFixture f;
  f.request.spectra.power = true;
  f.request.spectra.phase = true;
  f.request.spectra.keepPhasePositive = true;
  f.request.includeSource = true;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  const auto& panels = f.result.Page.Panels;
  ASSERT_EQ(panels.size(), 4u);  // source, power, amplitude, phase
  EXPECT_EQ(panels[0]->Traces[0]->DataNameY, "2:y");
  EXPECT_EQ(panels[0]->Traces[0]->PlotStyle, 0);
  const char* outputs[] = {"Power(y)", "Amplitude(y)", "Phase(y)"};
  for (size_t p = 1; p < panels.size(); ++p) {
    const CTavlinTrace& trace = *panels[p]->Traces[0];
    EXPECT_EQ(trace.DataNameZ, outputs[p - 1]);
    EXPECT_EQ(trace.DataNameX, "Time");
    EXPECT_EQ(trace.PlotStyle, 1);
    EXPECT_EQ(trace.ColorBarPlace, 3);
    EXPECT_EQ(trace.LastPoint, 28);
    EXPECT_EQ(panels[p - 1]->AlignPanel, panels[p].get());
    EXPECT_EQ(panels[p]->XAxis.AnnotationOn, p + 1 == panels.size() ? 1 : 0);
  }
  EXPECT_EQ(panels[3]->ZAxis.Min, 0);
  EXPECT_EQ(panels[3]->ZAxis.Max, 360);
  // Four decades ending at the half decade above the largest power.
  const std::vector<double> power = test::FieldValues(f.result, "Power(y)");
  const double top = std::pow(10.0, std::ceil(2 * std::log10(*std::max_element(power.begin(), power.end()))) / 2);
  EXPECT_DOUBLE_EQ(panels[1]->ZAxis.Max, top);
  EXPECT_DOUBLE_EQ(panels[1]->ZAxis.Min, top * 1e-4);
  EXPECT_EQ(f.result.Page.Options.TitleString, "Dynamic Spectra: chirp");
  EXPECT_EQ(f.result.GetPathName(), "/data/day/Spectra-chirp.tvl");
  EXPECT_EQ(f.result.Page.Options.IntraPanelSpacing, 3.0);
}

// The colour-bar titles drawn on the page, by the output names they start with: the texts
// drawn one after another from the name to the closing bracket, each character drawn above
// the line of the name marked by a caret before it.
std::map<std::string, std::string> DrawnBarTitles(CTavlinDoc& doc, const std::vector<std::string>& names) {
  RecordingDC dc;
  SheetRequest request;
  request.view.client = {1400, 1000};
  request.view.pageExtent = PageExtentFor(request.view.client, 1, MeasurePage(dc, doc.Page.Options, request.view));
  LayoutPage(doc.Page, dc, request.view, false, doc.Data, doc.Prompts());
  dc.Clear();
  DrawSheet(dc, doc.Page, doc.Data, request);
  struct Drawn {
    int y;
    std::string text;
  };
  std::vector<Drawn> texts;
  for (const std::string& line : dc.lines()) {
    int x = 0, y = 0;
    const size_t quote = line.find('"');
    if (std::sscanf(line.c_str(), "TextOut %d,%d", &x, &y) == 2 && quote != std::string::npos) {
      texts.push_back({y, line.substr(quote + 1, line.rfind('"') - quote - 1)});
    }
  }
  std::map<std::string, std::string> titles;
  for (const std::string& name : names) {
    for (size_t i = 0; i < texts.size() && !titles.count(name); ++i) {
      if (texts[i].text.rfind(name + "[", 0) == 0) titles[name] = texts[i].text;  // drawn whole
      std::string spelled, marked;
      for (size_t j = i; j < texts.size() && spelled.size() < name.size() + 1; ++j) spelled += texts[j].text;
      if (spelled != name + "[") continue;
      for (size_t j = i; j < texts.size() && (marked.empty() || marked.back() != ']'); ++j) {
        marked += (texts[j].y < texts[i].y ? "^" : "") + texts[j].text;
      }
      titles[name] = marked;
    }
  }
  return titles;
}

// Each output's units follow what it measures, for a series in nT: amplitude in nT, power
// in nT squared, power density in nT squared per Hz, phase in degrees. Its colour bar's title
// shows them after its name, the square raised and what follows it back on the line.
TEST(SpectralCommand, UnitsOfEachOutputFollowItsQuantityOnItsColourBar) {
  struct Case {
    const char* name;
    const char* units;
    const char* drawnTitle;  // ^: the next character is raised
  };
  const Case cases[] = {{"Power(y)", "nT\\U2\\R", "Power(y)[nT^2]"},
                        {"Amplitude(y)", "nT", "Amplitude(y)[nT]"},
                        {"Phase(y)", "degrees", "Phase(y)[degrees]"},
                        {"Density(y)", "nT\\U2\\R/Hz", "Density(y)[nT^2/Hz]"}};
  ChirpFixture f;
  f.request.spectra.power = f.request.spectra.amplitude = f.request.spectra.phase = true;
  f.request.spectra.powerDensity = true;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  std::vector<std::string> names;
  for (const Case& c : cases) names.emplace_back(c.name);
  const std::map<std::string, std::string> titles = DrawnBarTitles(f.result, names);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CTavlinField* field = f.result.Data.FindField(c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Units, c.units);
    ASSERT_TRUE(titles.count(c.name));
    EXPECT_EQ(titles.at(c.name), c.drawnTitle);
  }
}

// With "Keep frequencies" the kept band bounds the frequency axis and the bins drawn, while
// the colours span the values shown: four decades up to the half decade above the largest
// amplitude inside the band. A strong mean (50 nT at 0 Hz, outside the band) does not count.
TEST(SpectralCommand, KeptFrequenciesBoundTheFrequenciesNotTheColours) {
  ChirpFixture f;
  double* y = f.doc.Data.FindField(f.trace->DataNameY)->Values();
  for (int j = 0; j < kRecords; ++j) y[j] += 50;
  f.request.keepFrequencies = true;
  f.request.lowFrequency = 0.1;
  f.request.highFrequency = 0.2;
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  const CTavlinPanel& panel = *f.result.Page.Panels.front();
  const CTavlinTrace& trace = *panel.Traces.front();
  EXPECT_EQ(panel.YAxis.Min, 0.1);
  EXPECT_EQ(panel.YAxis.Max, 0.2);
  EXPECT_EQ(trace.RangeLimit, 1);
  EXPECT_EQ(trace.RangeMin, 0.1);
  EXPECT_EQ(trace.RangeMax, 0.2);
  const std::vector<double> amplitude = test::FieldValues(f.result, "Amplitude(y)");
  const std::vector<double> frequencies = test::FieldValues(f.result, "Frequency(y)");
  double largest = 0;
  for (size_t i = 0; i < amplitude.size(); ++i) {
    const double frequency = frequencies[i % frequencies.size()];
    if (frequency >= 0.1 && frequency <= 0.2) largest = std::max(largest, amplitude[i]);
  }
  ASSERT_GT(largest, 0.1);  // the chirp passes through the band
  ASSERT_LT(largest, 5);    // and its mean lies outside it
  const double top = std::pow(10.0, std::ceil(2 * std::log10(largest)) / 2);
  EXPECT_DOUBLE_EQ(trace.MaxVal, top);
  EXPECT_DOUBLE_EQ(trace.MinVal, top * 1e-4);
  EXPECT_DOUBLE_EQ(panel.ZAxis.Max, top);
  EXPECT_DOUBLE_EQ(panel.ZAxis.Min, top * 1e-4);
}

TEST(SpectralCommand, TooFewPointsOrMissingWaveFieldsAreRefused) {
  ChirpFixture f;
  f.request.spectra.points = 1023;
  EXPECT_EQ(f.Run(), CommandOutcome::Failed);
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{kTooFewSegmentsMessage});
  EXPECT_TRUE(f.result.Data.Data.empty());

  SpectralRequest waves;
  EXPECT_EQ(MissingWaveFields(waves), "");  // no wave output: nothing is asked for
  waves.xName.clear();
  EXPECT_EQ(MissingWaveFields(waves), "");
  waves.coherence = true;
  waves.coherenceName.clear();
  EXPECT_EQ(MissingWaveFields(waves), "Not all required fields have been completed.\nMissing fields are: Coherence, X");
  EXPECT_EQ(CheckKeptFrequencies(true, 5, 1),
            "The minimum range must be less than the maximum range.\n\nPlease try again.");
  EXPECT_EQ(CheckKeptFrequencies(false, 5, 1), "");
  EXPECT_EQ(SpectralPointsNote(1), "Note: Selected region contains 1 point.");
  EXPECT_EQ(SpectralPointsNote(200), "Note: Selected region contains 200 points.");
}

// The three wave outputs of the circularly polarised chirp: fields of values in 0 .. 1, each
// drawn on a linear colour range of 0 .. 1 over the frequency bins, its times annotated.
TEST(SpectralCommand, WaveOutputsBecomeMatrixFieldsWithTheirPanels) {
  ChirpFixture f;
  f.request.traces.clear();
  f.request.polarization = f.request.coherence = f.request.ellipticity = true;
  f.request.xName = "bx";
  f.request.yName = "by";
  f.request.zName = "bz";
  ASSERT_EQ(f.Run(), CommandOutcome::Done);
  ASSERT_EQ(f.result.Page.Panels.size(), 3u);
  const char* names[] = {"Polarization", "Coherence", "Ellipticity"};
  for (size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(names[p]);
    const CTavlinField* field = f.result.Data.FindField(names[p]);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataPoints, 29);
    EXPECT_EQ(field->DataElements, 32);
    for (double v : test::FieldValues(f.result, names[p])) EXPECT_TRUE(v >= 0 && v <= 1) << v;
    const CTavlinTrace& trace = *f.result.Page.Panels[p]->Traces[0];
    EXPECT_EQ(trace.DataNameZ, names[p]);
    EXPECT_EQ(trace.DataScale, 0);
    EXPECT_EQ(trace.MinVal, 0);
    EXPECT_EQ(trace.MaxVal, 1);
    const CTavlinPanel& panel = *f.result.Page.Panels[p];
    EXPECT_EQ(panel.YAxis.Min, 0);
    EXPECT_EQ(panel.YAxis.Max, 31.0 / 64);
    EXPECT_EQ(panel.XAxis.AnnotationOn, 1);
  }
  EXPECT_NE(f.result.Data.FindField("Time"), nullptr);
}

// The wave pass has its step of the progress bar and hears Cancel: cancelled there (with
// or without a trace's spectra to follow) the new document stays empty, no trace's
// spectra are computed, and the source document is untouched.
TEST(SpectralCommand, WavePassStepsTheProgressAndHearsCancel) {
  for (const bool withTrace : {false, true}) {
    SCOPED_TRACE(withTrace);
    ChirpFixture f;
    HeadlessProgress progress;
    progress.CancelAtCheck(1);
    if (!withTrace) f.request.traces.clear();
    f.request.coherence = true;
    const size_t sourceFields = f.doc.Data.Data.front()->Fields.size();
    const CommandOutcome outcome = BuildSpectraDocument(
        f.doc, f.request, SpectralAnalysisRange(f.doc, f.doc.Page.Panels.front().get(), nullptr), f.result, progress);
    EXPECT_EQ(outcome, CommandOutcome::Cancelled);
    EXPECT_EQ(progress.statuses(),
              (std::vector<std::string>{"Initializing...", "Performing Wave calculation on bx, by, bz"}));
    EXPECT_EQ(progress.checks(), 1);
    EXPECT_TRUE(f.result.Data.Data.empty());
    EXPECT_TRUE(f.result.Page.Panels.empty());
    EXPECT_EQ(f.doc.Page.Panels.size(), 1u);
    EXPECT_EQ(f.doc.Data.Data.front()->Fields.size(), sourceFields);
  }
  // Run through, the bar moves from the wave pass's step to the trace's.
  ChirpFixture f;
  HeadlessProgress progress;
  f.request.coherence = true;
  ASSERT_EQ(
      BuildSpectraDocument(f.doc, f.request, SpectralAnalysisRange(f.doc, f.doc.Page.Panels.front().get(), nullptr),
                           f.result, progress),
      CommandOutcome::Done);
  ASSERT_EQ(progress.statuses().size(), 3u);
  EXPECT_EQ(progress.statuses()[1], "Performing Wave calculation on bx, by, bz");
  EXPECT_EQ(progress.statuses()[2].rfind("Performing Spectra calculation on ", 0), 0u);
  EXPECT_EQ(progress.position(), 50);  // the trace's step begins halfway along 1 .. 100
  EXPECT_EQ(f.result.Page.Panels.size(), 2u);
}

TEST(SpectralCommand, SettingsRoundTripThroughTheSettingsBlock) {
  COptions settings;
  SpectralRequest request;
  request.spectra.points = 256;
  request.spectra.shift = 8;
  request.spectra.runningAverage = 3;
  request.includeSource = true;
  request.clip = false;
  StoreSpectralSettings(request, settings);
  EXPECT_EQ(settings.FFTPer, 256);
  EXPECT_EQ(settings.SpectraClip, 0);
  SpectralRequest loaded;
  LoadSpectralSettings(settings, loaded);
  EXPECT_EQ(loaded.spectra.points, 256);
  EXPECT_EQ(loaded.spectra.shift, 8);
  EXPECT_EQ(loaded.spectra.runningAverage, 3);
  EXPECT_TRUE(loaded.includeSource);
  EXPECT_FALSE(loaded.clip);
}

}  // namespace
}  // namespace tavlin
