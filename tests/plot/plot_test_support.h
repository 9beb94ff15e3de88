#pragma once
// Archives over strings with scripted prompts for the block tests, and the trace drawing
// of page files for the drawing tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/archive.h"
#include "data/markup.h"
#include "data/options.h"
#include "data/services.h"
#include "platform/prompts.h"
#include "platform/recording_dc.h"
#include "plot/cglobal.h"
#include "plot/draw/field_summary.h"
#include "tests/tools/page_file.h"

namespace tavlin::test {

// Column summaries for every field and window while alive (the built-in bounds would leave
// the small fields of the tests unsummarised), or none at all.
class SummariesInUse {
 public:
  explicit SummariesInUse(bool enabled) : saved_(ColumnSummaryUse()) { ColumnSummaryUse() = {enabled, 0, 0}; }
  ~SummariesInUse() { ColumnSummaryUse() = saved_; }
  SummariesInUse(const SummariesInUse&) = delete;
  SummariesInUse& operator=(const SummariesInUse&) = delete;

 private:
  SummaryUse saved_;
};

// Empty when the two drawings are the same, else where they first differ.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t line = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return "at \"" + a.substr(line, 40) + "\" against \"" + b.substr(line, 40) + "\"";
}

struct PlotArchives {
  ScriptedPrompter prompts;
  COptions settings;
  DataServices services{prompts, settings};

  PlotArchives() { ApplicationGlobal() = CGlobal(); }
  ~PlotArchives() { ApplicationGlobal() = CGlobal(); }

  // What the writer puts into a storing archive.
  std::string Written(const std::function<void(CArchive&)>& write) {
    std::string out;
    CArchive ar = CArchive::ForStoring(out, services);
    write(ar);
    return out;
  }
  // A loading archive over the bytes, positioned after a block's start tag as the
  // caller of a block reader leaves it (the start tag line is skipped when present).
  CArchive Loading(std::string_view bytes) {
    CArchive ar = CArchive::ForLoading(bytes, services);
    ar.DocumentLineCounter = 1;
    return ar;
  }
};

// The text without its first line (the start tag a block's caller consumes).
inline std::string_view AfterStartTag(std::string_view text) {
  const size_t end = text.find('\n');
  return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

// A Field block of a page file: the values in record order, `elements` to a record.
inline std::string FieldBlock(const std::string& name, const std::vector<double>& values, int type = 1,
                              int elements = 1) {
  std::string text = "<Field>\n   Name = " + name + "\n   Type = " + std::to_string(type) +
                     "\n   DataPoints = " + std::to_string(values.size() / static_cast<size_t>(elements)) +
                     "\n   DataElements = " + std::to_string(elements) + "\n<Datalist>\n";
  for (const double v : values) text += std::to_string(v) + "\n";
  return text + "</Datalist>\n</Field>\n";
}

// A Data block of a page file holding one data set of the given Field blocks.
inline std::string DataBlock(const std::string& fields) {
  return "<Data>\n   Internal = 1\n<Dataset>\n" + fields + "</Dataset>\n</Data>\n";
}

// The traces of the first panel of a page file drawn into the recording context on a
// 200 by 200 device: the logged calls that `keep` accepts.
inline std::vector<std::string> TraceCallsOf(const std::string& pageText,
                                             const std::function<bool(const std::string&)>& keep,
                                             const DeviceCaps& caps = {}) {
  pagefile::LoadedPage loaded(pageText, {200, 200});
  EXPECT_TRUE(loaded.read);
  RecordingDC dc(caps);
  if (loaded.read) loaded.page.Panels[0]->DrawTraces(dc, loaded.data, loaded.page.Options, {200, 200});
  std::vector<std::string> calls;
  for (const std::string& line : dc.lines()) {
    if (keep(line)) calls.push_back(line);
  }
  return calls;
}

// The same for the calls that start with the prefix.
inline std::vector<std::string> TraceCallsOf(const std::string& pageText, std::string_view prefix) {
  return TraceCallsOf(pageText, [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

}  // namespace tavlin::test
