// Loading a day of 128 Hz data (TT2000 epoch + a 3-vector of floats, with their fill
// values) from a CDF into the fields of a data set, as the document does (column
// discovery, then the records through the CDF reader): plain against the floor of any load
// (the file read into fresh memory of the values' size), GZIP-compressed against zlib
// inflating the same compressed blocks alone; and the peak memory of both loads against
// the size of the values loaded. A whole-file GZIP CDF opened (the file inflated into its
// image) against zlib inflating the same bytes, and the peak memory of its load against
// the inflated size and the values.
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
#include "data/value_buffer.h"
#include "platform/cdf/cdf_file.h"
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

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
  return value;
}

// The compressed blocks of the GZIP file, in file order (CVVR: header, rfuA, cSize, data).
std::vector<std::vector<uint8_t>> CompressedBlocks(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t offset = 8; offset + 12 <= bytes.size();) {
    const size_t size = BigEndianAt(bytes, offset, 8);
    if (BigEndianAt(bytes, offset + 8, 4) == 13) {
      const size_t data_size = BigEndianAt(bytes, offset + 16, 8);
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

// A whole-file GZIP CDF: two days of one-second spectra, a TT2000 epoch and 16 x 16
// counts a record (floats, 1 KiB) that change every ten minutes, as a quiet instrument's
// do. About 1 MB compressed, 178 MB inflated.
constexpr int64_t kSpectraRecords = 172'800;
constexpr int32_t kSpectrumSide = 16;
constexpr int64_t kSpectraFields = 1 + kSpectrumSide;  // the epoch and one field a row of counts
constexpr int64_t kSpectraValuesBytes = kSpectraRecords * kSpectraFields * static_cast<int64_t>(sizeof(double));

cdf::test::WriterFile SpectraFile() {
  cdf::test::WriterFile file;
  file.big_endian = false;
  file.file_compression = 5;
  cdf::test::WriterVariable epoch;
  epoch.name = "epoch";
  epoch.type = cdf::kTimeTt2000;
  epoch.records = cdf::test::RecordRange(0, kSpectraRecords);
  std::vector<int64_t> times(static_cast<size_t>(kSpectraRecords));
  const int64_t start = cdf::Tt2000FromSeconds1966(1704326400);  // 2020-01-04
  for (int64_t i = 0; i < kSpectraRecords; ++i) times[static_cast<size_t>(i)] = start + i * 1'000'000'000;
  epoch.values = cdf::test::Pack(times);
  cdf::test::WriterVariable counts = epoch;
  counts.name = "counts";
  counts.type = cdf::kReal4;
  counts.dims = {kSpectrumSide, kSpectrumSide};
  counts.dim_varys = {true, true};
  std::vector<float> values;
  values.reserve(static_cast<size_t>(kSpectraRecords * kSpectrumSide * kSpectrumSide));
  for (int64_t i = 0; i < kSpectraRecords; ++i) {
    const double spell = static_cast<double>(i / 600);
    for (int energy = 0; energy < kSpectrumSide; ++energy) {
      for (int angle = 0; angle < kSpectrumSide; ++angle) {
        values.push_back(std::round(
            static_cast<float>(1000 * std::exp(-energy / 4.0) * (1.3 + std::sin(0.4 * angle + 0.05 * spell)))));
      }
    }
  }
  counts.values = cdf::test::Pack(values);
  file.variables = {std::move(epoch), std::move(counts)};
  return file;
}

std::filesystem::path SpectraFilePath() {
  return GeneratedFile("cdf_spectra_whole_file_gzip.cdf", [](const std::filesystem::path& partial) {
    const std::vector<uint8_t> bytes = cdf::test::WriteCdf(SpectraFile());
    std::ofstream(partial, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  });
}

// The compressed block of a whole-file compressed CDF (v3 CCR after the magic numbers:
// size, type, CPR offset, uncompressed size, rfuA, data) and the size it inflates to.
struct WholeFileBlock {
  std::vector<uint8_t> compressed;
  size_t inflated = 0;
};

WholeFileBlock WholeFileBlockOf(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  constexpr size_t kCcr = 8, kData = kCcr + 8 + 4 + 8 + 8 + 4;
  const size_t end = kCcr + BigEndianAt(bytes, kCcr, 8);
  return {{bytes.begin() + kData, bytes.begin() + static_cast<ptrdiff_t>(end)}, BigEndianAt(bytes, kCcr + 20, 8)};
}

void InflateWhole(const WholeFileBlock& block, uint8_t* output) {
  z_stream stream{};
  inflateInit2(&stream, 15 + 32);
  stream.next_in = const_cast<Bytef*>(block.compressed.data());
  stream.avail_in = static_cast<uInt>(block.compressed.size());
  stream.next_out = output;
  stream.avail_out = static_cast<uInt>(block.inflated);
  if (inflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("inflate failed");
  inflateEnd(&stream);
  benchmark::DoNotOptimize(output);
}

void BM_CdfWholeFileOurs(benchmark::State& state) {
  const std::filesystem::path path = SpectraFilePath();
  TimeLoads(state, [&] {
    auto file = std::make_unique<cdf::CdfFile>();
    if (const cdf::CdfStatus status = file->Open(path); !status) throw std::runtime_error(status.message);
    return file;
  });
  const WholeFileBlock block = WholeFileBlockOf(path);
  state.counters["compressed_MB"] = static_cast<double>(block.compressed.size()) / 1e6;
  state.counters["inflated_MB"] = static_cast<double>(block.inflated) / 1e6;
}

// zlib into a fresh buffer each time, made as the loaders make theirs (huge pages, made
// present on the usable cores): the pages of the inflated file are fresh for ours too.
void BM_CdfWholeFileRef(benchmark::State& state) {
  const WholeFileBlock block = WholeFileBlockOf(SpectraFilePath());
  TimeLoads(state, [&] {
    std::unique_ptr<double[]> output = NewValueBuffer(static_cast<int64_t>(block.inflated / sizeof(double) + 1));
    InflateWhole(block, reinterpret_cast<uint8_t*>(output.get()));
    return output;
  });
  state.counters["target"] = 1.3;
}

// zlib into a plain fresh allocation each time (4 KiB pages faulted in by the inflate).
void BM_CdfWholeFilePlainRef(benchmark::State& state) {
  const WholeFileBlock block = WholeFileBlockOf(SpectraFilePath());
  TimeLoads(state, [&] {
    auto output = std::make_unique_for_overwrite<uint8_t[]>(block.inflated);
    InflateWhole(block, output.get());
    return output;
  });
}

// zlib into one buffer written before: inflating alone, no fresh page.
void BM_CdfWholeFileWarmRef(benchmark::State& state) {
  const WholeFileBlock block = WholeFileBlockOf(SpectraFilePath());
  std::vector<uint8_t> output(block.inflated);
  for (auto _ : state) InflateWhole(block, output.data());
}

void BM_CdfWholeFilePeakMemory(benchmark::State& state) {
  const std::filesystem::path path = SpectraFilePath();
  MeasurePeakMemory(state, [&] {
    std::unique_ptr<CTavlinData> data = LoadDataFile(path, true);
    return data->RecordCount == kSpectraRecords && static_cast<int64_t>(data->Fields.size()) == kSpectraFields;
  });
  state.counters["target"] = 1.1;
}
void BM_CdfWholeFileInflatedAndValues(benchmark::State& state) {
  ValuesSizeAsTime(state, static_cast<int64_t>(WholeFileBlockOf(SpectraFilePath()).inflated) + kSpectraValuesBytes);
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

BENCHMARK(BM_CdfWholeFileOurs)
    ->Name("cdf_open_whole_file_gzip/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_CdfWholeFileRef)
    ->Name("cdf_open_whole_file_gzip/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_CdfWholeFilePlainRef)
    ->Name("cdf_open_whole_file_gzip/ref-plain_buffer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_CdfWholeFileWarmRef)
    ->Name("cdf_open_whole_file_gzip/ref-warm_buffer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_CdfWholeFilePeakMemory)
    ->Name("cdf_load_whole_file_gzip_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_CdfWholeFileInflatedAndValues)
    ->Name("cdf_load_whole_file_gzip_peak_memory/ref")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace tavlin::bench
