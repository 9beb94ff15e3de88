#pragma once
// Marker list files and the export of the data inside a panel's markers.
//
// A marker list file holds nothing but "Marker" elements of the tag text format, one
// after another, without a header. Reading takes every "Marker" element of any tag text
// file, so a document is a source too. Two markers are the same when their Start and End
// are equal; lists keep the first of each.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CTavlinDataset;
class CTavlinMarker;
class CTavlinPage;
class CTavlinPanel;
class DataServices;
class Prompter;

using MarkerList = std::vector<std::unique_ptr<CTavlinMarker>>;

// The markers of all panels in panel order and list order, each range once.
std::vector<const CTavlinMarker*> GatherUniqueMarkers(const CTavlinPage& page);
// Removes the later markers of a range already in the list.
void RemoveDuplicateMarkers(MarkerList& markers);

// The text of a marker list file.
std::string FormatMarkerList(const std::vector<const CTavlinMarker*>& markers, const DataServices& services);
// Writes the page's markers to the file (through a temporary file renamed when complete);
// false after "Unable to open file:\n" and the path when it cannot.
bool WriteMarkerList(const CTavlinPage& page, const std::string& path, const DataServices& services);

// The markers of a tag text, duplicates removed. A "Marker" element is read by the
// marker's own reader (which reports its errors); other elements are passed over with
// their contents; text outside every element is reported as "Invalid text: ".
MarkerList ParseMarkerList(std::string_view bytes, const DataServices& services);
// Reads a file; false after "Unable to open file:\n" and the path when it cannot be read.
bool ReadMarkerList(const std::string& path, const DataServices& services, MarkerList& markers);
// Gives every panel a copy of every marker, appended to its list; only the first panel's
// copies keep the labels. False, with "No markers were found in the file.", for none.
bool AddMarkersToAllPanels(CTavlinPage& page, const MarkerList& markers, Prompter& prompter);

// How the data at markers are written.
struct MarkerExportRequest {
  // 0 the first record of each marker, 1 the last, 2 both, 3 all records.
  int selection = 0;
  // With selection 3: one row of means instead of every record.
  bool average = false;
  // How a marker's ends find records (the subset extraction's mode 0..3).
  int extraction = 0;
  bool flatfile = true;
  std::string separator = ",  ";
  int timeFormat = 12;   // time-format code of time fields in text
  int numberStyle = 21;  // annotation style of other fields in text ("e6")
};

// Every field of every data set by its name ("n:name" in data set n > 1).
std::vector<std::string> QualifiedFieldNames(const CTavlinDataset& data);

// The item separator named by the export dialog: "commas", "tabs", or three blanks.
std::string MarkerExportSeparator(std::string_view name);

// Copies the records of every data set between t0 and t1 into `into` (one data set per
// data set of the document, with the same number).
using ExtractSubsetFn = std::function<void(CTavlinDataset& into, double t0, double t1, int mode)>;

// Writes one row (or two, or all) per marker of the panel for the named fields (qualified
// names; the document's data give their types and units). Every field is read only within its own data set's records: a
// shorter data set leaves its items empty (missing in a flatfile) on the rows it has no record for. False after "There
// are no markers in the selected panels" or the open failure's message.
bool ExportMarkerData(const CTavlinPanel& panel, const CTavlinDataset& data, const std::vector<std::string>& fieldNames,
                      const MarkerExportRequest& request, const ExtractSubsetFn& extract, const std::string& path,
                      Prompter& prompter);

}  // namespace tavlin
