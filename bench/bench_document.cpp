// Opening a document over a day of 128 Hz magnetometer data (11,059,200 records) to the
// state ready to draw, against loading its flatfile alone; and the document's stored
// program Bmag = sqrt(Bx^2 + By^2 + Bz^2) over the day, against the calculator alone on
// the same columns. The loads run for a few seconds each: a single load is too noisy on
// a shared machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "app/document/tavlin_doc.h"
#include "bench/bench_support.h"
#include "data/calculator/math_program.h"

namespace {

constexpr const char* kProgram = "Bmag = sqrt(BX^2 + BY^2 + BZ^2)";

// The day's flatfile with a document over it (three panels), written once.
struct DayDocument {
  DayDocument() {
    tavlin::HeadlessDocumentHost host;
    tavlin::CTavlinDoc doc(host);
    if (!doc.OnOpenDocument(flatfile + ".ffh") || !doc.OnSaveDocument(path)) {
      throw std::runtime_error("cannot write " + path);
    }
  }
  std::string flatfile = tavlin::bench::DayFlatfile();
  std::string path = (tavlin::bench::DataDir() / "mag_day_128hz.tvl").string();
};

DayDocument& TheDayDocument() {
  static DayDocument day;
  return day;
}

// A document opened over the day with the field Bmag added, for the program figures.
struct LoadedDay {
  LoadedDay() {
    if (!doc.OnOpenDocument(TheDayDocument().path) || !doc.AddNewField({"Bmag", "nT"})) {
      throw std::runtime_error("cannot open the day's document");
    }
  }
  tavlin::HeadlessDocumentHost host;
  tavlin::CTavlinDoc doc{host};
};

LoadedDay& TheLoadedDay() {
  static LoadedDay day;
  return day;
}

void OpenDayDocument(benchmark::State& state) {
  const std::string path = TheDayDocument().path;
  tavlin::HeadlessDocumentHost host;
  tavlin::bench::TimeLoads(state, [&] {
    auto doc = std::make_unique<tavlin::CTavlinDoc>(host);
    if (!doc->OnOpenDocument(path)) state.SkipWithError("open failed");
    return doc;
  });
  state.counters["target"] = 1.3;
}

void LoadDayFlatfile(benchmark::State& state) {
  const std::string path = TheDayDocument().flatfile + ".ffh";
  tavlin::bench::TimeLoads(state, [&] { return tavlin::bench::LoadDataFile(path, false); });
}

void DocumentProgram(benchmark::State& state) {
  tavlin::CTavlinDoc& doc = TheLoadedDay().doc;
  for (auto _ : state) {
    if (!doc.RunProgram(kProgram)) state.SkipWithError("program failed");
  }
  state.counters["target"] = 1.2;
}

void CalculatorProgram(benchmark::State& state) {
  tavlin::CTavlinDoc& doc = TheLoadedDay().doc;
  const int64_t records = doc.Data.Data.front()->RecordCount;
  tavlin::MathColumnTable columns;
  for (const char* name : {"TIME", "BX", "BY", "BZ", "Bmag"}) {
    columns.Add(name, std::span<double>(doc.Data.FindField(name)->Values(), static_cast<size_t>(records)));
  }
  for (auto _ : state) {
    tavlin::CMathProgram program;
    program.Compile(kProgram);
    program.RunColumns(columns);
  }
}

}  // namespace

BENCHMARK(OpenDayDocument)->Name("document_open_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(LoadDayFlatfile)->Name("document_open_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(DocumentProgram)->Name("document_program_bmag_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CalculatorProgram)->Name("document_program_bmag_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
