#pragma once
// Moving through a long time series: page by page, sheet by sheet, by scroll steps, by
// growing or shrinking the window, by vertical range and by jumping to a time. Every
// panel has its own X window; they move together. The further pages of a 2- or 4-up
// sheet are stepped on copies of the panels, so that drawing never changes the document.
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/prompts.h"
#include "plot/tavlin_page.h"

namespace tavlin {

class CTavlinDataset;
class ViewDocument;

// The time one page moves the panel's window: its span less PanelShift scroll steps.
// Zero or negative when the overlap eats the span; such a panel does not page.
double PageStep(const CTavlinPanel& panel, const CTavlinOptions& options);
bool UsablePageStep(double step);

// Whether the trace has at least one X value (with its time offset) in its panel's window.
bool TraceShowsData(const CTavlinPanel& panel, const CTavlinTrace& trace, const CTavlinDataset& data);
bool AnyTraceShowsData(std::span<CTavlinPanel* const> panels, const CTavlinDataset& data);

// Where a panel's window stands against its traces' data: at the start when the whole
// window lies at least one window width before every trace's first value, at the end
// when it lies one width after every last value. A panel without traces is neither.
bool PanelAtDataStart(const CTavlinPanel& panel, const CTavlinDataset& data);
bool PanelAtDataEnd(const CTavlinPanel& panel, const CTavlinDataset& data);

// Whether the panel's window can move that way (direction +1 later, -1 earlier): some
// trace's data lies beyond its end (before its start), and its traces do not show all
// records.
bool PanelHasDataFurther(const CTavlinPanel& panel, const CTavlinDataset& data, int direction);
// Moves the panel's window by dx when some trace's data lies further that way, sets its
// traces' record windows and updates the panel. True when it moved (dx 0 counts as moved).
bool ScrollPanelWindow(CTavlinPanel& panel, double dx, const CTavlinDataset& data, Prompter& prompter);
// The same move wherever the window lands; false for a panel that shows all records.
bool MovePanelWindow(CTavlinPanel& panel, double dx, const CTavlinDataset& data, Prompter& prompter);
// Whether x lies within the time span of some trace's data (first to last value, with the
// trace's time offset).
bool PanelDataSpans(const CTavlinPanel& panel, const CTavlinDataset& data, double x);
// Each trace's first and last record: those nearest the window's ends (less its offset).
void SetTraceRecordWindows(CTavlinPanel& panel, const CTavlinDataset& data);

// One page step (direction +1 or -1) of the panels through `scroll`, repeated over blank
// pages while the options ask for it and `atEnd` does not stop it. True when anything
// moved. Always ends: a step that moves no window stops the repeat.
using PanelScroll = std::function<bool(CTavlinPanel&, double)>;
bool StepPanels(std::span<CTavlinPanel* const> panels, int direction, const CTavlinOptions& options,
                const CTavlinDataset& data, const PanelScroll& scroll, const std::function<bool()>& atEnd);

std::vector<CTavlinPanel*> PanelsOf(const CTavlinPage& page);

// A page of copied panels, variables and options: the further pages of a sheet are
// stepped on from it, and printing sets each sheet's windows on it. The document's page
// is never touched.
class PageCopy {
 public:
  PageCopy(const CTavlinPage& source, const CTavlinDataset& data, Prompter& prompter);
  // One page forward; false (nothing changed) at the end of the data.
  bool StepForward();
  CTavlinPage& Page() { return page_; }

 private:
  CTavlinPage page_;
  const CTavlinDataset& data_;
  Prompter& prompter_;
};

// The navigation commands over a document.
class TimeNavigator {
 public:
  explicit TimeNavigator(ViewDocument& document) : doc_(document) {}

  bool StepPageForward() { return StepPage(+1); }
  bool StepPageBack() { return StepPage(-1); }
  // Pages per view steps; true when any moved.
  bool StepSheet(int direction);
  // Scroll Forward / Backward by the first panel's scroll step (its large one with Ctrl).
  bool ScrollBy(int direction, bool large);
  // Expand (+1) or Reduce (-1): every panel's X maximum moves by its scroll step.
  bool AdjustWindow(int direction);
  // Increase (+1) or Decrease (-1) of the vertical range: tracking mode 2 all panels, 1
  // the tracked one, 0 none. With Shift the panel's shift moves, else its range shift.
  void ChangeVerticalRange(int direction, bool shift, int trackingMode, CTavlinPanel* tracked);
  // Moves every panel by the distance from the first panel's minimum to t: a panel whose
  // window then starts within its data always, another only as a scroll would (towards
  // data beyond its window).
  bool JumpTo(double t);
  // The first panel's X minimum: the position bar's position.
  double Position() const;

 private:
  bool StepPage(int direction);
  bool ShiftAll(double dx, int direction);
  void UpdateForSameRange();

  ViewDocument& doc_;
};

// What the main frame's position bar shows for a page: the span of the data and the window
// in view.
struct PositionBarState {
  double rangeStart = 0;
  double rangeEnd = 0;
  double position = 0;   // where the window in view starts
  double windowEnd = 0;  // and ends
};
// Range over every trace's times (a trace against another X: its panel's window); the
// window from the smallest X minimum to the largest X maximum over the panels of every
// page the view shows (its further pages step on as drawing steps them). All 0 for a page
// without panels.
PositionBarState PositionBarFor(const CTavlinPage& page, const CTavlinDataset& data);

}  // namespace tavlin
