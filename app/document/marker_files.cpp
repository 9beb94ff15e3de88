/*
 * Moves markers between a page and marker list files, and exports the data records that lie inside
 * a panel's markers. Writing gathers the page's markers once per range and stores them through the
 * tag serializer; reading scans tag text for "Marker" elements, drops repeated ranges and leaves
 * it to a separate step to copy the result into the panels. The export takes one marker at a time:
 * it extracts the records of the marker's range, finds the picked fields in them, and passes rows
 * to a text or flatfile writer. Both writers put the result in place in their last step, so a
 * failed export stops before that.
 */
#include "app/document/marker_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "app/document/replacing_file.h"
#include "core/flatfile/flatfile.h"
#include "core/strutil/file_lookup.h"
#include "core/time/time_lib.h"
#include "data/archive.h"
#include "data/markup.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/draw/field_summary.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace fs = std::filesystem;

namespace {

// Passed to the marker serializer for storing and for loading alike, so that a list is read in the
// form it was written in.
constexpr double kMarkerListVersion = 4.09;

// The ranges (start, end) of the markers met so far, looked up in logarithmic time: a
// page of a hundred thousand markers is cleared of its duplicates at once. A range with a
// NaN end equals no other, as the comparison of the ends says.
class RangesMet {
 public:
  // True when no marker of the same range was met before.
  bool FirstOf(const CTavlinMarker& marker) {
    // Besides never being equal, a NaN has no place in the set's ordering: std::set needs a strict
    // weak order, and a NaN key would make its lookups unreliable.
    if (std::isnan(marker.Start) || std::isnan(marker.End)) return true;
    return met_.emplace(marker.Start, marker.End).second;
  }

 private:
  std::set<std::pair<double, double>> met_;
};

bool IsStartTagOf(std::string_view tag, std::string_view name) { return EqualIgnoringCase(tag, name); }

}  // namespace

// The pointers are borrowed from the page's panels and hold only as long as those markers exist.
std::vector<const CTavlinMarker*> GatherUniqueMarkers(const CTavlinPage& page) {
  std::vector<const CTavlinMarker*> gathered;
  RangesMet met;
  for (const auto& panel : page.Panels) {
    for (const auto& marker : panel->Markers) {
      if (met.FirstOf(*marker)) gathered.push_back(marker.get());
    }
  }
  return gathered;
}

void RemoveDuplicateMarkers(MarkerList& markers) {
  MarkerList kept;
  RangesMet met;
  for (auto& marker : markers) {
    if (met.FirstOf(*marker)) kept.push_back(std::move(marker));
  }
  // The kept markers have been moved out, leaving null entries beside the duplicates; this
  // assignment destroys the duplicates and discards the nulls.
  markers = std::move(kept);
}

std::string FormatMarkerList(const std::vector<const CTavlinMarker*>& markers, const DataServices& services) {
  std::string text;
  CArchive ar = CArchive::ForStoring(text, services);
  for (const CTavlinMarker* marker : markers) {
    // The serializer takes a marker it may also read into; storing leaves it unchanged.
    CTavlinMarker copy = *marker;
    copy.SerializeTags(ar, kMarkerListVersion);
  }
  return text;
}

bool WriteMarkerList(const CTavlinPage& page, const std::string& path, const DataServices& services) {
  ReplacingTextFile file(path);
  // The text is formatted only for an open file, and Commit is reached only then, so both kinds of
  // failure end in the one warning below.
  if (file.IsOpen()) file.Buffer() = FormatMarkerList(GatherUniqueMarkers(page), services);
  if (!file.IsOpen() || !file.Commit()) {
    services.Prompts().Warn("Unable to open file:\n" + path);
    return false;
  }
  return true;
}

// "Marker" elements are read wherever they stand (a document has them inside its panels);
// the lines of other elements are passed over, so that a document reads without a message
// per attribute line.
MarkerList ParseMarkerList(std::string_view bytes, const DataServices& services) {
  MarkerList markers;
  // A text that is no marker list would bring a box per line: a few, then a summary.
  GatheringPrompter messages(services.Prompts());
  const DataServices gathered(messages, services.Options());
  CArchive ar = CArchive::ForLoading(bytes, gathered);
  ar.DocumentLineCounter = 0;
  // Counts the open elements other than "Marker". After a "Panel" tag it is 1 and plain lines are
  // passed over; after "/Panel" it is 0 again and a plain line is reported.
  int depth = 0;
  std::string line;
  for (;;) {
    // Raised before the read so that the first line is number 1, which the header test and the
    // reported line numbers rely on.
    ++ar.DocumentLineCounter;
    const LineKind kind = CMarkup::ReadNextLine(ar, line);
    if (kind == kEndOfFile) break;
    if (kind == kTagLine) {
      if (IsStartTagOf(line, "Marker")) {
        markers.push_back(std::make_unique<CTavlinMarker>());
        // The depth stays as it is here, which counts on the marker's reader to take the element's
        // end tag too; otherwise "/Marker" would reach the branch below and lower the depth of the
        // enclosing panel.
        markers.back()->SerializeTags(ar, kMarkerListVersion);
      } else if (line.starts_with('/')) {
        // Held at zero so that a stray end tag cannot make the depth negative and hide an element
        // opened later.
        depth = std::max(0, depth - 1);
      } else {
        ++depth;
      }
      continue;
    }
    // A document's first line is its header.
    const bool header = ar.DocumentLineCounter == 1 && line.starts_with('!');
    if (depth == 0 && !header) CMarkup::ReportError(ar, ar.DocumentLineCounter, "Invalid text: %s", line);
  }
  RemoveDuplicateMarkers(markers);
  return markers;
}

bool ReadMarkerList(const std::string& path, const DataServices& services, MarkerList& markers) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file is no failure: it opens, yields no markers, and AddMarkersToAllPanels then tells
  // the user. On a real failure the caller's list is left as it was.
  if (!in.is_open() || in.bad()) {
    services.Prompts().Warn("Unable to open file:\n" + path);
    return false;
  }
  markers = ParseMarkerList(bytes, services);
  return true;
}

bool AddMarkersToAllPanels(CTavlinPage& page, const MarkerList& markers, Prompter& prompter) {
  if (markers.empty()) {
    prompter.Inform("No markers were found in the file.");
    return false;
  }
  bool first = true;
  for (const auto& panel : page.Panels) {
    for (const auto& marker : markers) {
      auto copy = std::make_unique<CTavlinMarker>();
      copy->CopyMarker(marker.get());
      // A marker spans the panels, so its label is kept once. Two markers added to three panels
      // make six copies, two of them labelled.
      if (!first) copy->Label.clear();
      panel->Markers.push_back(std::move(copy));
    }
    first = false;
  }
  return true;
}

std::vector<std::string> QualifiedFieldNames(const CTavlinDataset& data) {
  std::vector<std::string> names;
  for (const auto& set : data.Data) {
    for (const auto& field : set->Fields) names.push_back(field->Name);
  }
  return names;
}

std::string MarkerExportSeparator(std::string_view name) {
  if (name == "commas") return ",  ";
  if (name == "tabs") return "\t";
  return "   ";
}

namespace {

// A picked field as found in one marker's extracted data, bounded by its data set's records.
struct ExportColumn {
  // Points into the dataset extracted for one marker, so a column must not outlive that dataset.
  const CTavlinField* field = nullptr;
  int64_t records = 0;

  bool Has(int64_t record) const { return field && record >= 0 && record < records; }
  // Does no range check: call Has for the record first, or stay below records.
  double At(int64_t record) const { return field->Values()[record]; }
  bool IsTime() const { return field && field->Type == 0; }
};

// The smallest of three counts, so that no read goes past the values held. With 100 records, 100
// data points and 240 values of 3 elements, held is 80 and the result is 80. An element count of
// zero is taken as 1 to avoid dividing by zero.
int64_t RecordsOf(const CTavlinField& field, const CTavlinData& data) {
  if (!field.Values()) return 0;
  const int64_t held = field.ValueCount() / std::max<int64_t>(1, field.DataElements);
  return std::max<int64_t>(0, std::min({data.RecordCount, field.DataPoints, held}));
}

std::vector<ExportColumn> FindColumns(const CTavlinDataset& extracted, const std::vector<std::string>& names) {
  // One column per name, in the same order. A name that is not found keeps its default column, for
  // which Has is false, so its items stay empty and the later columns do not shift.
  std::vector<ExportColumn> columns(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    const CTavlinData* data = extracted.GetDataForName(names[k]);
    const CTavlinField* field = data ? data->FindField(names[k]) : nullptr;
    if (field) columns[k] = {field, RecordsOf(*field, *data)};
  }
  return columns;
}

// Covers every extracted data set, including those without a picked field. With sets of 100 and 40
// records the last row is record 99, where fields of the shorter set are empty.
int64_t LargestCount(const CTavlinDataset& extracted) {
  int64_t largest = 0;
  for (const auto& data : extracted.Data) largest = std::max(largest, data->RecordCount);
  return largest;
}

// The records a marker's rows show.
std::vector<int64_t> RowRecords(int selection, int64_t count) {
  // Without this an empty extraction would ask for record -1 as its last; a marker with no records
  // gets no rows.
  if (count <= 0) return {};
  switch (selection) {
    case 0: return {0};
    case 1: return {count - 1};
    // With a single record this gives record 0 twice, so the marker still has two rows.
    case 2: return {0, count - 1};
    default: break;
  }
  std::vector<int64_t> all(static_cast<size_t>(count));
  for (int64_t r = 0; r < count; ++r) all[static_cast<size_t>(r)] = r;
  return all;
}

// One value per column, or nothing where a column has no record.
using Row = std::vector<std::optional<double>>;

Row RowAt(const std::vector<ExportColumn>& columns, int64_t record) {
  Row row(columns.size());
  for (size_t k = 0; k < columns.size(); ++k) {
    if (columns[k].Has(record)) row[k] = columns[k].At(record);
  }
  return row;
}

// The mean of each column's values that count as data (fill and undefined values do not);
// nothing, written as a missing value, where a column has none.
Row MeanRow(const std::vector<ExportColumn>& columns) {
  Row row(columns.size());
  for (size_t k = 0; k < columns.size(); ++k) {
    const ExportColumn& column = columns[k];
    if (column.records <= 0 || !column.field) continue;
    const ValueTally tally = TallyValues(column.field->Values(), 0, column.records);
    // Values 2, fill, 4 give a sum of 6 over a count of 2, so the mean is 3. A zero count leaves
    // the item empty instead of dividing by it.
    if (tally.count > 0) row[k] = tally.sum / static_cast<double>(tally.count);
  }
  return row;
}

// Receives the header and the rows, as text or as a flatfile.
class MarkerDataWriter {
 public:
  virtual ~MarkerDataWriter() = default;
  virtual bool Begin(const std::vector<const CTavlinField*>& fields, const std::vector<std::string>& names) = 0;
  virtual bool Write(const Row& row, const std::vector<bool>& isTime) = 0;
  virtual bool Finish() = 0;
};

class TextMarkerWriter : public MarkerDataWriter {
 public:
  TextMarkerWriter(const std::string& path, const MarkerExportRequest& request) : file_(path), request_(request) {}
  bool IsOpen() const { return file_.IsOpen(); }
  bool Begin(const std::vector<const CTavlinField*>&, const std::vector<std::string>& names) override {
    // The separator goes before each name, and rows do the same, so header and data line up
    // although lines begin with a separator.
    for (const std::string& name : names) file_.Buffer().append(request_.separator).append(name);
    file_.Buffer() += '\n';
    return true;
  }
  bool Write(const Row& row, const std::vector<bool>& isTime) override {
    std::string& out = file_.Buffer();
    for (size_t k = 0; k < row.size(); ++k) {
      out += request_.separator;
      // The separator is already written, so a missing value keeps its place: with ",  " the
      // values 1, missing, 3 become ",  1,  ,  3".
      if (!row[k]) continue;
      if (isTime[k]) {
        append_time_text(out, *row[k], request_.timeFormat);
      } else {
        out += FormatAnnotation(*row[k], request_.numberStyle);
      }
    }
    out += '\n';
    file_.FlushIfFull();
    return true;
  }
  bool Finish() override { return file_.Commit(); }

 private:
  ReplacingTextFile file_;
  // A reference, so the request must outlive the writer.
  const MarkerExportRequest& request_;
};

// Builds the flatfile in a scratch folder made from the target folder, and Finish moves the
// results there once they are complete.
class FlatfileMarkerWriter : public MarkerDataWriter {
 public:
  explicit FlatfileMarkerWriter(const std::string& path) {
    const fs::path chosen(path);
    // A bare file name has no parent path; "." stands for the current folder.
    folder_ = chosen.has_parent_path() ? chosen.parent_path() : fs::path(".");
    const std::string name = chosen.filename().string();
    // Cuts at the last dot: "run.1.ffh" gives "run.1". Without a dot, rfind gives npos and the
    // whole name is kept.
    base_ = name.substr(0, name.rfind('.'));
    scratch_ = std::make_unique<ScratchFolder>(folder_);
    if (!scratch_->path().empty()) file_ = flatfile_open_any((scratch_->path() / base_).string(), "w");
  }
  bool IsOpen() const { return file_ != nullptr; }
  bool Begin(const std::vector<const CTavlinField*>& fields, const std::vector<std::string>& names) override {
    for (size_t k = 0; k < fields.size(); ++k) {
      const std::string name = CTavlinDataset::StripDataIndex(names[k]);
      const std::string units = fields[k] ? fields[k]->Units : std::string();
      // An unknown field still gets a column, without units and of type 'D', because Write
      // addresses columns by their index in the names.
      const char type = fields[k] && fields[k]->Type == 0 ? 'T' : 'D';
      if (!flatfile_add_column(file_.get(), name, name, units, type, 0, 0)) return false;
    }
    // Header, columns and abstract must be written before the first record.
    return flatfile_write_header(file_.get()) && flatfile_write_columns(file_.get()) &&
           flatfile_write_abstract(file_.get(), {});
  }
  bool Write(const Row& row, const std::vector<bool>&) override {
    for (size_t k = 0; k < row.size(); ++k) {
      if (row[k]) {
        flatfile_set_value(file_.get(), k, *row[k]);
      } else {
        flatfile_set_missing(file_.get(), k);
      }
    }
    return flatfile_write_record(file_.get());
  }
  // The header is written again with the number of records now known.
  bool Finish() override {
    // The order matters: the header needs the file still open, and the file must be closed before
    // it is moved. A failing step keeps the later ones from running, so nothing is moved after a
    // failed close.
    return flatfile_write_header(file_.get()) && flatfile_close(file_, 15) && scratch_->MoveAllInto(folder_);
  }

 private:
  fs::path folder_;
  std::string base_;
  std::unique_ptr<ScratchFolder> scratch_;
  // Declared after scratch_ and so destroyed before it: an abandoned file is released before the
  // folder that holds it.
  FlatFilePtr file_;
};

bool WriteAllMarkers(MarkerDataWriter& writer, const CTavlinPanel& panel, const CTavlinDataset& data,
                     const std::vector<std::string>& names, const MarkerExportRequest& request,
                     const ExtractSubsetFn& extract) {
  // Taken from the document's data, not from an extraction, because the header is written before
  // the first marker is extracted. Unknown names give null here and count as non-time fields.
  std::vector<const CTavlinField*> fields;
  for (const std::string& name : names) fields.push_back(data.FindField(name));
  std::vector<bool> isTime(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) isTime[k] = fields[k] && fields[k]->Type == 0;
  if (!writer.Begin(fields, names)) return false;
  for (const auto& marker : panel.Markers) {
    // A fresh dataset per marker, so records of one range cannot appear in the rows of the next.
    CTavlinDataset extracted;
    extract(extracted, marker->Start, marker->End, request.extraction);
    const std::vector<ExportColumn> columns = FindColumns(extracted, names);
    // A mean row is written even when the range holds no records, with its items empty; the record
    // loop below writes no row for such a marker.
    if (request.selection == 3 && request.average) {
      if (!writer.Write(MeanRow(columns), isTime)) return false;
      continue;
    }
    for (const int64_t record : RowRecords(request.selection, LargestCount(extracted))) {
      if (!writer.Write(RowAt(columns, record), isTime)) return false;
    }
  }
  return writer.Finish();
}

}  // namespace

bool ExportMarkerData(const CTavlinPanel& panel, const CTavlinDataset& data, const std::vector<std::string>& fieldNames,
                      const MarkerExportRequest& request, const ExtractSubsetFn& extract, const std::string& path,
                      Prompter& prompter) {
  // Checked before a writer is made, so that no output is begun for a panel without markers.
  if (panel.Markers.empty()) {
    prompter.Inform("There are no markers in the selected panels");
    return false;
  }
  if (request.flatfile) {
    FlatfileMarkerWriter writer(path);
    // The one message covers a failed opening as well as a failure while writing or finishing.
    if (!writer.IsOpen() || !WriteAllMarkers(writer, panel, data, fieldNames, request, extract)) {
      prompter.Warn("Unable to open flatfile: " + path);
      return false;
    }
    return true;
  }
  TextMarkerWriter writer(path, request);
  if (!writer.IsOpen() || !WriteAllMarkers(writer, panel, data, fieldNames, request, extract)) {
    prompter.Warn("Unable to open file " + path + " for output.");
    return false;
  }
  return true;
}

}  // namespace tavlin
