// Printing and reading time texts (codes 12, 14 and 28, and a custom format) over a day of
// 128 Hz time values, each against std::to_chars / std::from_chars of the same values as
// plain doubles.
#include <charconv>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/time/time_lib.h"

namespace {

using tavlin::bench::kDayRecords;

// Only reported, as the counter "target" beside the "ours" timings; no run here stops or fails on
// it.
constexpr double kTargetRatio = 4.0;

// Each time is computed from its index, not by adding a step, so no rounding error builds up.
// Division by 128 is exact in binary: record 129 lies 1.0078125 after the start.
std::vector<double> DayOfTimes() {
  const double start = time_from_fields(2001, 1, 5, 0, 0, 0);
  std::vector<double> times(static_cast<size_t>(kDayRecords));
  for (size_t i = 0; i < times.size(); ++i) times[i] = start + static_cast<double>(i) / 128.0;
  return times;
}

// Texts stored back to back, with the offset of each text's start (and one past the end).
struct TextColumn {
  std::string bytes;
  // Text i runs from starts[i] to starts[i + 1]. After "ab" and "cde" the offsets are 0, 2, 5, so
  // text 1 is 3 bytes from offset 2.
  std::vector<size_t> starts{0};
  // The view points into bytes, so it holds only while the column is unchanged; i must be below
  // size().
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]);
  }
  size_t size() const { return starts.size() - 1; }
};

TextColumn TimeTexts(const std::vector<double>& times, int code) {
  TextColumn column;
  // The reserve is only capacity: longer texts still fit, at the cost of a reallocation.
  column.bytes.reserve(times.size() * 28);
  column.starts.reserve(times.size() + 1);
  for (const double t : times) {
    append_time_text(column.bytes, t, code);
    column.starts.push_back(column.bytes.size());
  }
  return column;
}

TextColumn NumberTexts(const std::vector<double>& times) {
  TextColumn column;
  column.bytes.reserve(times.size() * 20);
  column.starts.reserve(times.size() + 1);
  char text[32];
  for (const double t : times) {
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double. It adds no NUL, so the returned pointer is the only mark of the end.
    const auto end = std::to_chars(text, text + sizeof text, t).ptr;
    column.bytes.append(text, end);
    column.starts.push_back(column.bytes.size());
  }
  return column;
}

void PrintOurs(benchmark::State& state, int code) {
  const std::vector<double> times = DayOfTimes();
  std::string out;
  for (auto _ : state) {
    for (const double t : times) {
      // Clearing in practice keeps the capacity, so the loop times the formatting rather than an
      // allocation per text.
      out.clear();
      append_time_text(out, t, code);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDayRecords);
  state.counters["target"] = kTargetRatio;
}

void PrintReference(benchmark::State& state) {
  const std::vector<double> times = DayOfTimes();
  char text[32];
  for (auto _ : state) {
    for (const double t : times) {
      benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, t).ptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDayRecords);
}

void ParseOurs(benchmark::State& state, int code) {
  // The texts are made before the timed loop, so only reading them is measured.
  const TextColumn texts = TimeTexts(DayOfTimes(), code);
  for (auto _ : state) {
    for (size_t i = 0; i < texts.size(); ++i) benchmark::DoNotOptimize(text_to_time(texts[i], code));
  }
  state.SetItemsProcessed(state.iterations() * kDayRecords);
  state.counters["target"] = kTargetRatio;
}

void ParseReference(benchmark::State& state) {
  const TextColumn texts = NumberTexts(DayOfTimes());
  for (auto _ : state) {
    for (size_t i = 0; i < texts.size(); ++i) {
      // from_chars leaves its target untouched on failure, so the start value keeps the result
      // defined.
      double value = 0;
      const std::string_view text = texts[i];
      std::from_chars(text.data(), text.data() + text.size(), value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDayRecords);
}

// A custom format of the ASCII reader (no target of its own), on the texts of code 14.
void ParseCustomOurs(benchmark::State& state) {
  const TextColumn texts = TimeTexts(DayOfTimes(), PDS_STYLE);
  CustomTimeFormat format;
  // The format is compiled once, outside the timing; the loop measures only its use.
  time_compile_custom_format("%year%-%month%-%day%T%hour%:%min%:%sec%.%msec%Z", format);
  for (auto _ : state) {
    for (size_t i = 0; i < texts.size(); ++i) benchmark::DoNotOptimize(text_to_time_custom(texts[i], format));
  }
  state.SetItemsProcessed(state.iterations() * kDayRecords);
}

BENCHMARK(ParseCustomOurs)->Name("parse_custom/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseReference)->Name("parse_custom/ref")->Unit(benchmark::kMillisecond);

// Registers four runs, each "ours" followed by its reference under the same stem: rvn_style_12
// gives "print_rvn_style_12/ours", then "/ref". The references do not depend on the code and are
// simply timed again for each. The last line has no semicolon; the caller supplies it.
#define TIME_TEXT_FIGURES(name, code)                                                                    \
  BENCHMARK_CAPTURE(PrintOurs, name, code)->Name("print_" #name "/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK(PrintReference)->Name("print_" #name "/ref")->Unit(benchmark::kMillisecond);                 \
  BENCHMARK_CAPTURE(ParseOurs, name, code)->Name("parse_" #name "/ours")->Unit(benchmark::kMillisecond); \
  BENCHMARK(ParseReference)->Name("parse_" #name "/ref")->Unit(benchmark::kMillisecond)

TIME_TEXT_FIGURES(rvn_style_12, RVN_STYLE);
TIME_TEXT_FIGURES(pds_style_14, PDS_STYLE);
TIME_TEXT_FIGURES(hrymd_28, HRYMD);

}  // namespace
