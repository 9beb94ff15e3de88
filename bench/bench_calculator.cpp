// The calculator over a day of 128 Hz magnetometer data (11,059,200 records): the field
// magnitude Bmag = sqrt(Bx^2 + By^2 + Bz^2) into an existing column, against numpy's
// np.sqrt(bx**2 + by**2 + bz**2) on the same values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

#include "bench/bench_support.h"
#include "data/calculator/math_program.h"

namespace {

constexpr size_t kRecords = static_cast<size_t>(tavlin::bench::kDayRecords);

// The member vectors and path are initialised before the constructor body runs, so the loop can
// index all kRecords elements and fopen has its path.
struct Day {
  Day() {
    // The fixed seed gives the same noise on every run with the same standard library.
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, 0.5);
    for (size_t r = 0; r < kRecords; ++r) {
      const double t = static_cast<double>(r) / 128.0;
      // Bx and By turn on a circle of radius 20 once in about 1,885 s (300 * 2 pi); with Bz near 5
      // the magnitude stays around 20.6.
      bx[r] = 20 * std::sin(t / 300) + noise(random);
      by[r] = 20 * std::cos(t / 300) + noise(random);
      bz[r] = 5 + std::sin(t) + noise(random);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    // Raw doubles without a header, one whole column after another: By starts at byte 88,473,600
    // (11,059,200 * 8).
    for (const auto* column : {&bx, &by, &bz}) std::fwrite(column->data(), sizeof(double), kRecords, file);
    std::fclose(file);
  }
  std::vector<double> bx = std::vector<double>(kRecords);
  std::vector<double> by = std::vector<double>(kRecords);
  std::vector<double> bz = std::vector<double>(kRecords);
  std::vector<double> bmag = std::vector<double>(kRecords, 1e99);
  std::filesystem::path path = tavlin::bench::DataDir() / "calculator_b.f64";
};

Day& TheDay() {
  // Built on the first call, which both benchmarks make before their timed loops.
  static Day day;
  return day;
}

void FieldMagnitude(benchmark::State& state) {
  Day& day = TheDay();
  tavlin::MathColumnTable columns;
  columns.Add("Bx", day.bx);
  columns.Add("By", day.by);
  columns.Add("Bz", day.bz);
  columns.Add("Bmag", day.bmag);
  for (auto _ : state) {
    // Created inside the loop, so each iteration times compilation as well as the run.
    tavlin::CMathProgram program;
    program.Compile("Bmag = sqrt(Bx^2 + By^2 + Bz^2)");
    program.RunColumns(columns);
    benchmark::DoNotOptimize(day.bmag.back());
  }
  // The comparison is exact, so the program must round as these products, summed left to right,
  // do.
  const double expected = std::sqrt(day.bx[5] * day.bx[5] + day.by[5] * day.by[5] + day.bz[5] * day.bz[5]);
  if (day.bmag[5] != expected) state.SkipWithError("wrong magnitude");
  state.counters["target"] = 2.0;
}

void NumpyFieldMagnitude(benchmark::State& state) {
  // This call also writes the file the script is given, even when this benchmark runs alone.
  Day& day = TheDay();
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "calculator_numpy.py").string();
  const std::string command = tavlin::bench::SystemPython() + " " + script + " " + day.path.string();
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
}

}  // namespace

// Plain names (no MinTime or Iterations), which bench/run pairs by "<figure>/ours" and "/ref".
BENCHMARK(FieldMagnitude)->Name("calculator_bmag_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NumpyFieldMagnitude)->Name("calculator_bmag_day/ref")->Unit(benchmark::kMillisecond)->UseManualTime();
