/*
 * Counts the pages the data fills, picks the sheets and draws them on a copy of the document's
 * page. For each sheet PrintSheets sizes the page, moves the time windows, lays out and then
 * draws; the order matters, as the layout works from the windows already set. Prompts raised on
 * the way go to one deferred prompter, whose texts are returned with the notes.
 */
#include "app/view/print_pages.h"

#include <algorithm>
#include <cmath>

#include "app/view/page_layout.h"
#include "app/view/time_navigation.h"
#include "app/view/view_document.h"
#include "data/tavlin_data.h"
#include "plot/axis_range.h"
#include "plot/tavlin_page.h"

namespace tavlin {

namespace {

// Pages are counted in int; a window too small for its data could ask for more.
constexpr double kMostPages = 1'000'000;

}  // namespace

// The emptiness test comes first because back() on an empty list is undefined; PrintPageCount
// relies on it for its own back().
bool IsTimeSeriesPanel(const CTavlinPanel& panel) {
  return !panel.Traces.empty() && panel.Traces.back()->DataTypeX == 0;
}

int PrintPageCount(const CTavlinPage& page, const CTavlinDataset& data) {
  double pages = 1;
  for (const auto& panel : page.Panels) {
    const CTavlinAxis& x = panel->XAxis;
    if (!IsTimeSeriesPanel(*panel) || x.Max - x.Min == 0) continue;
    const CTavlinField* field = data.FindField(panel->Traces.back()->DataNameX);
    if (field == nullptr || field->Values() == nullptr || field->DataPoints <= 0) continue;
    const int64_t count = std::min(field->DataPoints, field->ValueCount());
    if (count <= 0) continue;
    const double step = PageStep(*panel, page.Options);
    if (!UsablePageStep(step)) continue;
    const double last = field->Values()[count - 1];
    // From Min 0 with step 10, a last value of 25 gives ceil(2.5) = 3 pages. Data ending before
    // the window gives a negative count and a NaN compares false, so both leave `pages` as it was.
    pages = std::max(pages, std::min(std::ceil((last - x.Min) / step), kMostPages));
  }
  return static_cast<int>(pages);
}

int PrintSheetCount(const CTavlinPage& page, const CTavlinDataset& data) {
  const int pageUp = PagesPerView(page.Options);
  // Rounds up: 5 pages at 2 per sheet make (5 + 1) / 2 = 3 sheets.
  return (PrintPageCount(page, data) + pageUp - 1) / pageUp;
}

std::vector<int> SheetsToPrint(int from, int to, int total, PageSubset subset) {
  std::vector<int> sheets;
  if (total < 1) return sheets;
  from = std::clamp(from, 1, total);
  to = std::clamp(to, 1, total);
  const int direction = to >= from ? 1 : -1;
  // The end is tested after the sheet is handled, so both ends count in either direction: 5 to 2
  // visits 5, 4, 3, 2, and kOdd keeps 5 and 3.
  for (int sheet = from;; sheet += direction) {
    const bool odd = sheet % 2 != 0;
    if (subset == PageSubset::kAll || (subset == PageSubset::kOdd) == odd) sheets.push_back(sheet);
    if (sheet == to) break;
  }
  return sheets;
}

PrintWindows::PrintWindows(const CTavlinPage& page) {
  for (const auto& panel : page.Panels) starts_.push_back(panel->XAxis.Min);
}

void PrintWindows::Apply(CTavlinPage& copy, int sheet, const CTavlinDataset& data, Prompter& prompter) const {
  const int pageUp = PagesPerView(copy.Options);
  const size_t count = std::min(starts_.size(), copy.Panels.size());
  for (size_t i = 0; i < count; ++i) {
    CTavlinPanel& panel = *copy.Panels[i];
    if (!IsTimeSeriesPanel(panel)) continue;
    const double span = panel.XAxis.Max - panel.XAxis.Min;
    const double step = PageStep(panel, copy.Options);
    // Counted from the job's start, not from the previous sheet, so sheets may come in any order:
    // with step 10 and 2 pages per sheet, sheet 3 is offset by 10 x 4 = 40.
    const double offset = UsablePageStep(step) ? step * ((sheet - 1) * pageUp) : 0.0;
    panel.XAxis.Min = starts_[i] + offset;
    panel.XAxis.Max = panel.XAxis.Min + span;
    SetTraceRecordWindows(panel, data);
  }
  UpdateAllPanels(copy, data, prompter);
}

DrawingNotes PrintSheets(ViewDocument& doc, DeviceContext& dc, const PrintJob& job,
                         const std::function<bool()>& nextSheet) {
  DeferredPrompter deferred;
  const PrintWindows windows(doc.Page());
  PageCopy copy(doc.Page(), doc.Data(), deferred);
  CTavlinPage& page = copy.Page();
  page.Options.PrintToFile = job.noColor ? 1 : 0;
  page.Options.PrintToFileNoColor = job.noColor ? 1 : 0;
  const Size paper{dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
  DrawingNotes notes;
  bool first = true;
  for (const int sheet : job.sheets) {
    if (!first && !nextSheet()) break;
    first = false;
    SheetRequest request = job.request;
    request.pageTotal = job.total;
    // Set before MeasurePage, which picks the side of an alternating gutter by this number.
    request.view.currentPage = sheet;
    request.outputRect = {0, 0, paper.cx, paper.cy};
    request.view.pageExtent = paper;
    request.view.pageExtent = PageExtentFor(paper, page.Options.PageUp, MeasurePage(dc, page.Options, request.view));
    if (!job.currentView) windows.Apply(page, sheet, doc.Data(), deferred);
    LayoutPageForOutput(page, dc, request.view, doc.Data(), deferred);
    const DrawingNotes drawn = DrawSheet(dc, page, doc.Data(), request);
    notes.variablesIncomplete = notes.variablesIncomplete || drawn.variablesIncomplete;
    for (const std::string& text : drawn.messages) deferred.Ask(text, PromptButtons::Ok, PromptIcon::None);
  }
  notes.messages = std::move(deferred.texts);
  return notes;
}

}  // namespace tavlin
