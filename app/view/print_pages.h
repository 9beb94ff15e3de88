#pragma once
// What a print job prints: how many pages a document's time series fills, which sheets
// a page range and an odd or even subset select, and the time windows of each sheet. A
// sheet holds PageUp pages; sheet k starts (k - 1) x PageUp page steps after the view's
// window. The windows are set on a copy of the page: the document is never touched.
#include <functional>
#include <vector>

#include "app/view/view_drawing.h"
#include "platform/prompts.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinPage;
class CTavlinPanel;
class ViewDocument;

// A panel whose last trace has a time X field: printing moves its window page by page.
bool IsTimeSeriesPanel(const CTavlinPanel& panel);

// The pages the time series fill from the view's windows to the last value of each
// panel's last trace (at least 1), and the sheets of PageUp pages they make.
int PrintPageCount(const CTavlinPage& page, const CTavlinDataset& data);
int PrintSheetCount(const CTavlinPage& page, const CTavlinDataset& data);

enum class PageSubset { kAll = 0, kOdd = 1, kEven = 2 };

// The sheets a job prints, in order: from `from` to `to` (either direction) within
// 1..total, keeping only the subset's parity.
std::vector<int> SheetsToPrint(int from, int to, int total, PageSubset subset);

// The X windows of the time-series panels at the start of a job, and the window of any
// sheet from them.
class PrintWindows {
 public:
  explicit PrintWindows(const CTavlinPage& page);
  // Sets the windows of the sheet on `copy` (a copy of the page the job started from),
  // with their record windows, and updates its panels.
  void Apply(CTavlinPage& copy, int sheet, const CTavlinDataset& data, Prompter& prompter) const;

 private:
  std::vector<double> starts_;
};

// One print job as the print dialog leaves it.
struct PrintJob {
  std::vector<int> sheets;   // in printing order
  int total = 1;             // the sheets of the whole job, for "%total"
  bool currentView = false;  // the selection: one sheet of exactly the current windows
  bool noColor = false;      // printing to a file in black and white
  SheetRequest request;      // title tokens; sizes come from the device
};

// Draws the job's sheets on a printing device, `nextSheet` called between two sheets
// (false aborts the job). Each sheet is laid out for its own page number (the gutter
// may alternate). The document is never touched.
DrawingNotes PrintSheets(ViewDocument& doc, DeviceContext& dc, const PrintJob& job,
                         const std::function<bool()>& nextSheet);

}  // namespace tavlin
