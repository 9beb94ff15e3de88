// Exporting a day of 128 Hz data (4 fields, 11,059,200 records) as CSV text and as a
// flatfile, against writing the same numbers with std::to_chars into one buffer (and that
// buffer to a file), and against a plain write of the flatfile's bytes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/document/doc_commands_export.h"
#include "bench/bench_support.h"
#include "core/flatfile/flatfile.h"
#include "platform/prompts.h"

namespace {

namespace fs = std::filesystem;
// Times two exports of the same in-memory day, each beside a simpler way of producing a file of
// similar content. The day is read once into field objects, and a list of plain pointers to them
// is what the exporters and the CSV reference work from. Each iteration writes its file again
// under the same name in the data folder, so opening, writing and closing are all part of the
// figure.
constexpr size_t kColumns = 4;

struct Day {
  Day() {
    tavlin::FlatFilePtr file = tavlin::flatfile_open_any(tavlin::bench::DayFlatfile(), "r");
    std::vector<std::unique_ptr<double[]>> buffers;
    std::vector<double*> columns;
    for (size_t k = 0; k < kColumns; ++k) {
      buffers.push_back(std::make_unique<double[]>(tavlin::bench::kDayRecords));
      // Growing the outer vector moves the owning pointers but not the arrays, so the addresses
      // collected here stay valid.
      columns.push_back(buffers.back().get());
    }
    const int64_t rows = tavlin::flatfile_row_count(file.get());
    // Missing values come back as 1e99, which the CSV reference recognizes by its 1e30 limit.
    tavlin::flatfile_read_values(file.get(), rows, columns, 1e99);
    tavlin::flatfile_close(file, tavlin::kFlatFileAll);
    static const char* const kNames[] = {"TIME", "BX", "BY", "BZ"};
    for (size_t k = 0; k < kColumns; ++k) {
      auto field = std::make_unique<tavlin::CTavlinField>();
      field->Name = kNames[k];
      // Ownership of the array passes to the field, so this has to follow the read that fills it.
      field->AdoptValues(std::move(buffers[k]), rows);
      field->DataPoints = rows;
      fields.push_back(std::move(field));
    }
    for (const auto& field : fields) view.push_back(field.get());
  }
  std::vector<std::unique_ptr<tavlin::CTavlinField>> fields;
  // Borrowed pointers: they are valid as long as fields keeps its objects, and both live in the
  // same static Day.
  std::vector<const tavlin::CTavlinField*> view;
  fs::path folder = tavlin::bench::DataDir();
};

Day& TheDay() {
  static Day day;
  return day;
}

void ExportCsv(benchmark::State& state) {
  Day& day = TheDay();
  tavlin::SilentPrompter prompts;
  tavlin::TextExportOptions options;
  options.separator = ",";
  for (auto _ : state) {
    if (!tavlin::ExportFieldsAsText(day.view, options, (day.folder / "export.csv").string(), prompts)) {
      state.SkipWithError("export failed");
    }
  }
  state.counters["target"] = 1.5;
}

void ToCharsIntoOneBuffer(benchmark::State& state) {
  Day& day = TheDay();
  for (auto _ : state) {
    std::string out = "TIME,BX,BY,BZ\n";
    for (int64_t r = 0; r < tavlin::bench::kDayRecords; ++r) {
      for (size_t k = 0; k < kColumns; ++k) {
        // The comma is written before the missing-value test, so a gap leaves an empty cell: a row
        // without BY reads time,BX,,BZ.
        if (k > 0) out += ',';
        const double value = day.view[k]->Values()[r];
        if (value >= 1e30) continue;
        const size_t start = out.size();
        // Makes room for the number, then cuts the string back to its real end. 32 characters are
        // enough, since the shortest form of a double takes at most 24, as in
        // -1.7976931348623157e+308.
        out.resize(start + 32);
        const auto result = std::to_chars(out.data() + start, out.data() + out.size(), value);
        out.resize(static_cast<size_t>(result.ptr - out.data()));
      }
      out += '\n';
    }
    std::FILE* file = std::fopen((day.folder / "reference.csv").c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
  }
}

void ExportFlatfile(benchmark::State& state) {
  Day& day = TheDay();
  tavlin::SilentPrompter prompts;
  for (auto _ : state) {
    if (!tavlin::ExportFieldsAsFlatfile(day.view, 2, (day.folder / "export.ffh").string(), prompts)) {
      state.SkipWithError("export failed");
    }
  }
  state.counters["target"] = 2.0;
}

void PlainWrite(benchmark::State& state) {
  Day& day = TheDay();
  // 11,059,200 records of 4 doubles make 353,894,400 zero bytes. They are allocated before the
  // loop, so only the file calls are timed.
  const std::vector<char> bytes(static_cast<size_t>(tavlin::bench::kDayRecords) * kColumns * sizeof(double));
  for (auto _ : state) {
    std::FILE* file = std::fopen((day.folder / "reference.ffd").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

}  // namespace

BENCHMARK(ExportCsv)->Name("export_csv_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ToCharsIntoOneBuffer)->Name("export_csv_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportFlatfile)->Name("export_flatfile_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainWrite)->Name("export_flatfile_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
