// Loading a day of 128 Hz data (TT2000 epoch + a 3-vector of floats, with their fill
// values) from a CDF into the fields of a data set, as the document does (column
// discovery, then the records through the CDF reader): plain against the floor of any load
// (the file read into fresh memory of the values' size), GZIP-compressed against zlib
// inflating the same compressed blocks alone; and the peak memory of both loads against
// the size of the values loaded.
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/bench_support.h"
#include "data/tavlin_data.h"
#include "platform/cdf/cdf_time.h"
#include "platform/cdf/cdf_types.h"
#include "tests/platform/cdf/cdf_test_writer.h"

namespace tavlin::bench {
namespace {

constexpr int64_t kBlockRecords = 65536;  // records per compressed block

cdf::test::WriterFile DayFile(int32_t compression) {
  cdf::test::WriterFile file;
  file.big_endian = false;
  cdf::test::WriterVariable epoch;
  epoch.name = "epoch";
  epoch.type = cdf::kTimeTt2000;
  epoch.records = cdf::test::RecordRange(0, kDayRecords);
  std::vector<int64_t> times(static_cast<size_t>(kDayRecords));
  const int64_t start = cdf::Tt2000FromSeconds1966(1704326400);  // 2020-01-04
  for (int64_t i = 0; i < kDayRecords; ++i) times[static_cast<size_t>(i)] = start + i * 7'812'500;
  epoch.values = cdf::test::Pack(times);
  cdf::test::WriterVariable field = epoch;
  field.name = "b_gse";
  field.type = cdf::kReal4;
  field.dims = {3};
  field.dim_varys = {true};
  std::vector<float> components(static_cast<size_t>(kDayRecords * 3));
  for (size_t i = 0; i < components.size(); ++i) {
    // Quantised like a magnetometer's output, so that it compresses as real data does.
    components[i] =
        std::round(static_cast<float>(40 * std::sin(0.0001 * static_cast<double>(i / 3)) + i % 3) * 64) / 64;
  }
  field.values = cdf::test::Pack(components);
  for (auto* variable : {&epoch, &field}) {
    variable->compression = compression;
    variable->block_records = compression ? kBlockRecords : 0;
  }
  file.variables = {std::move(epoch), std::move(field)};
  file.attributes = {{"FILLVAL",
                      false,
                      {{0, cdf::kTimeTt2000, 1, cdf::test::Pack<int64_t>({std::numeric_limits<int64_t>::min()})},
                       {1, cdf::kReal4, 1, cdf::test::Pack<float>({-1e31f})}}}};
  return file;
}

std::filesystem::path DayFilePath(int32_t compression) {
  return GeneratedFile(compression ? "cdf_day_fill_gzip.cdf" : "cdf_day_fill.cdf",
                       [compression](const std::filesystem::path& partial) {
                         const std::vector<uint8_t> bytes = cdf::test::WriteCdf(DayFile(compression));
                         std::ofstream(partial, std::ios::binary)
                             .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                       });
}

// Loads the day file into a data set: four fields of 11,059,200 doubles.
void LoadDay(benchmark::State& state, int32_t compression, double target) {
  const std::filesystem::path path = DayFilePath(compression);
  TimeLoads(state, [&] {
    std::unique_ptr<CTavlinData> data = LoadDataFile(path, true);
    if (data->RecordCount != kDayRecords || data->Fields.size() != 4) {
      throw std::runtime_error("cannot load " + path.string());
    }
    benchmark::DoNotOptimize(data->Fields.back()->Values());
    return data;
  });
  state.counters["target"] = target;
}

// Four fields of a day of doubles: the epoch and the three components.
constexpr int64_t kDayValuesBytes = kDayRecords * 4 * static_cast<int64_t>(sizeof(double));

void BM_CdfPlainOurs(benchmark::State& state) { LoadDay(state, 0, 1.5); }

void BM_CdfPlainRef(benchmark::State& state) {
  const std::filesystem::path path = DayFilePath(0);
  for (auto _ : state) ReadIntoFreshBuffer(path, kDayValuesBytes);
}

void PeakMemory(benchmark::State& state, int32_t compression) {
  const std::filesystem::path path = DayFilePath(compression);
  MeasurePeakMemory(state, [&] { return LoadDataFile(path, true)->RecordCount == kDayRecords; });
  state.counters["target"] = 1.1;
}
void BM_CdfPlainPeakMemory(benchmark::State& state) { PeakMemory(state, 0); }
void BM_CdfGzipPeakMemory(benchmark::State& state) { PeakMemory(state, 5); }
void BM_CdfValuesSize(benchmark::State& state) { ValuesSizeAsTime(state, kDayValuesBytes); }

void BM_CdfGzipOurs(benchmark::State& state) { LoadDay(state, 5, 1.3); }

// The compressed blocks of the GZIP file, in file order (CVVR: header, rfuA, cSize, data).
std::vector<std::vector<uint8_t>> CompressedBlocks(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto big = [&](size_t at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
  };
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t offset = 8; offset + 12 <= bytes.size();) {
    const size_t size = big(offset, 8);
    if (big(offset + 8, 4) == 13) {
      const size_t data_size = big(offset + 16, 8);
      blocks.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(offset + 24),
                          bytes.begin() + static_cast<ptrdiff_t>(offset + 24 + data_size));
    }
    offset += size;
  }
  return blocks;
}

void BM_CdfGzipRef(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> blocks = CompressedBlocks(DayFilePath(5));
  std::vector<uint8_t> output(static_cast<size_t>(kBlockRecords * 12));
  for (auto _ : state) {
    for (const std::vector<uint8_t>& block : blocks) {
      z_stream stream{};
      inflateInit2(&stream, 15 + 32);
      stream.next_in = const_cast<Bytef*>(block.data());
      stream.avail_in = static_cast<uInt>(block.size());
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("inflate failed");
      inflateEnd(&stream);
    }
    benchmark::DoNotOptimize(output.data());
  }
}

// Two seconds each, so that the first load, whose fresh pages the machine may still have to
// find, is only the estimate Google Benchmark discards.
BENCHMARK(BM_CdfPlainOurs)->Name("cdf_load_day_plain/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CdfPlainRef)->Name("cdf_load_day_plain/ref")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CdfGzipOurs)->Name("cdf_load_day_gzip/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CdfGzipRef)->Name("cdf_load_day_gzip/ref")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CdfPlainPeakMemory)
    ->Name("cdf_load_plain_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_CdfValuesSize)
    ->Name("cdf_load_plain_peak_memory/ref")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_CdfGzipPeakMemory)
    ->Name("cdf_load_gzip_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_CdfValuesSize)
    ->Name("cdf_load_gzip_peak_memory/ref")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace tavlin::bench
