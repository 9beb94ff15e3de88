// Writing and reading the stored values of computed fields: a Data block holding a day
// of 128 Hz data (time and three components), against std::to_chars / std::from_chars of
// the same numbers into and out of memory.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "data/archive.h"
#include "data/markup.h"
#include "data/tavlin_data.h"

namespace tavlin::bench {
namespace {

// Times a field block's trip to and from text through CArchive against bare loops over the same
// doubles. One static data set feeds everything: its serialized text is the input of the read
// benchmark and gives the write benchmarks their buffer size, and the reference text is made from
// the same fields. These shared objects are built on first use, which each benchmark triggers
// before its loop, so their cost stays out of the timing.
constexpr double kTarget = 2.0;
constexpr int kFields = 4;

// Time in seconds and three computed components at full double precision.
const CTavlinData& DayOfData() {
  static const CTavlinData data = [] {
    CTavlinData made;
    made.SetDataPath("/data/day.ffh");
    made.RecordCount = kDayRecords;
    // The fixed seed gives the same numbers, and so the same text lengths, on each run.
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (int f = 0; f < kFields; ++f) {
      auto values = std::make_unique_for_overwrite<double[]>(kDayRecords);
      for (int64_t i = 0; i < kDayRecords; ++i) {
        // A step of 1/128 s is exact in binary: record 1 is 758979930.0078125 and record 128 is
        // 758979931. The noise gives the components long decimal expansions, which are the costly
        // case for number formatting.
        values[i] = f == 0 ? 758979930.0 + static_cast<double>(i) / 128.0
                           : 20.0 * std::sin(1e-4 * static_cast<double>(i) + f) + noise(random);
      }
      made.AddFieldWithValues(f == 0 ? "Time" : "B" + std::to_string(f), "nT", kDayRecords, std::move(values), 1);
    }
    return made;
  }();
  return data;
}

std::string WrittenBlock() {
  std::string text;
  // The archive sets the direction: SerializeTags stores here, and the same method loads in
  // DataBlockReadOurs.
  DataServices services;
  CArchive ar = CArchive::ForStoring(text, services);
  const_cast<CTavlinData&>(DayOfData()).SerializeTags(ar, "/data/day.tvl", kTagFormatVersion);
  return text;
}

const std::string& BlockText() {
  static const std::string text = WrittenBlock();
  return text;
}

// The same numbers, one per line, as the reference writes them.
size_t WriteReference(char* const begin, char* const end) {
  char* cursor = begin;
  for (const auto& field : DayOfData().Fields) {
    const double* values = field->Values();
    for (int64_t i = 0; i < field->ValueCount(); ++i) {
      // Without a format argument to_chars writes the shortest text that reads back to the same
      // double, so record 0 of the time is just 758979930. The line ends are stored without a
      // comparison with end, so the buffer must have room for the whole text.
      cursor = std::to_chars(cursor, end, values[i]).ptr;
      *cursor++ = '\r';
      *cursor++ = '\n';
    }
  }
  return static_cast<size_t>(cursor - begin);
}

const std::string& ReferenceText() {
  static const std::string text = [] {
    // The block's length serves as the capacity, and the resize then trims the string to the bytes
    // written.
    std::string made(BlockText().size(), '\0');
    made.resize(WriteReference(made.data(), made.data() + made.size()));
    return made;
  }();
  return text;
}

void DataBlockWriteOurs(benchmark::State& state) {
  CTavlinData& data = const_cast<CTavlinData&>(DayOfData());
  const size_t size = BlockText().size();
  DataServices services;
  for (auto _ : state) {
    std::string text;
    // Reserving the known size keeps regrowth of the string out of the figure.
    text.reserve(size);
    CArchive ar = CArchive::ForStoring(text, services);
    data.SerializeTags(ar, "/data/day.tvl", kTagFormatVersion);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["target"] = kTarget;
}

void DataBlockWriteRef(benchmark::State& state) {
  const size_t size = BlockText().size();
  for (auto _ : state) {
    // A fresh buffer each time, as the block writer's string is.
    auto text = std::make_unique_for_overwrite<char[]>(size);
    benchmark::DoNotOptimize(WriteReference(text.get(), text.get() + size));
  }
}

void DataBlockReadOurs(benchmark::State& state) {
  const std::string& text = BlockText();
  DataServices services;
  for (auto _ : state) {
    // Loading starts after the block's first line. Were there no line break, npos + 1 would wrap
    // to 0 and the whole text would be passed.
    CArchive ar = CArchive::ForLoading(std::string_view(text).substr(text.find('\n') + 1), services);
    CTavlinData data;
    data.SerializeTags(ar, "/data/day.tvl", kTagFormatVersion);
    // The size test comes first, so Fields[3] is reached only when there are four fields.
    if (data.Fields.size() != kFields || data.Fields[3]->ValueCount() != kDayRecords) state.SkipWithError("misread");
    benchmark::DoNotOptimize(data.Fields[0]->Values());
  }
  state.counters["target"] = kTarget;
}

void DataBlockReadRef(benchmark::State& state) {
  const std::string& text = ReferenceText();
  for (auto _ : state) {
    std::vector<std::unique_ptr<double[]>> fields;
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    for (int f = 0; f < kFields; ++f) {
      // Allocated inside the loop, because the load being compared also starts from an empty data
      // set each time.
      fields.push_back(std::make_unique_for_overwrite<double[]>(kDayRecords));
      double* values = fields.back().get();
      for (int64_t i = 0; i < kDayRecords; ++i) {
        cursor = std::from_chars(cursor, end, values[i]).ptr;
        // from_chars stops at the '\r', so the search for '\n' plus one lands on the next number.
        // WriteReference ends every number with that pair, the last one included, so the search
        // finds it.
        cursor = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor))) + 1;
      }
    }
    benchmark::DoNotOptimize(fields[0].get());
  }
}

BENCHMARK(DataBlockWriteOurs)->Name("DataBlockWrite/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DataBlockWriteRef)->Name("DataBlockWrite/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(DataBlockReadOurs)->Name("DataBlockRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DataBlockReadRef)->Name("DataBlockRead/ref")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin::bench
