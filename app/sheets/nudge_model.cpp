/*
 * Writes typed nudges straight into the page's traces while remembering where each stood, so
 * Restore can undo the session. Changing panel or trace first stores the typed setting in the
 * trace shown until then. Plain pointers to the panels are kept, so these must outlive the
 * session, and backups are matched by position, so traces must not be reordered before Restore.
 */
#include "app/sheets/nudge_model.h"

#include <algorithm>

#include "plot/tavlin_page.h"

namespace tavlin {
namespace {

NudgeSetting NudgeOf(const CTavlinTrace& trace) { return {trace.Nudge, trace.NudgeUnits}; }

void SetNudge(CTavlinTrace& trace, const NudgeSetting& setting) {
  trace.Nudge = setting.amount;
  trace.NudgeUnits = setting.unit;
}

CTavlinTrace* TraceAt(const CTavlinPanel& panel, int index) {
  if (index < 0 || static_cast<size_t>(index) >= panel.Traces.size()) return nullptr;
  return panel.Traces[static_cast<size_t>(index)].get();
}

}  // namespace

NudgeSession::NudgeSession(CTavlinPage& page, const CTavlinPanel* current) {
  for (const auto& each : page.Panels) {
    panels_.push_back(each.get());
    std::vector<Backup>& traces = backups_.emplace_back();
    for (const auto& trace : each->Traces) traces.push_back({NudgeOf(*trace), trace->NudgeSeconds});
  }
  if (panels_.empty()) return;
  // A negative index, for a panel not on the page, becomes the first panel.
  panelIndex_ = std::max(page.IndexOfPanel(current), 0);
  traceIndex_ = panel(panelIndex_).Traces.empty() ? -1 : 0;
}

CTavlinTrace* NudgeSession::currentTrace() const {
  return panelIndex_ < 0 ? nullptr : TraceAt(panel(panelIndex_), traceIndex_);
}

NudgeSetting NudgeSession::Shown() const {
  const CTavlinTrace* trace = currentTrace();
  return trace ? NudgeOf(*trace) : NudgeSetting{};
}

void NudgeSession::Store(const NudgeSetting& typed) {
  if (CTavlinTrace* trace = currentTrace()) SetNudge(*trace, typed);
}

void NudgeSession::SelectPanel(int index, const NudgeSetting& typed) {
  // Stored before the index is tested, so the typed setting is kept even when the move is refused.
  Store(typed);
  if (index < 0 || index >= panelCount()) return;
  panelIndex_ = index;
  traceIndex_ = panel(index).Traces.empty() ? -1 : 0;
}

void NudgeSession::SelectTrace(int index, const NudgeSetting& typed) {
  Store(typed);
  if (panelIndex_ >= 0 && TraceAt(panel(panelIndex_), index)) traceIndex_ = index;
}

void NudgeSession::NudgeAllPanels(const NudgeSetting& typed) {
  Store(typed);
  // Without a shown trace there is no position to copy to the other panels.
  if (!currentTrace()) return;
  for (CTavlinPanel* each : panels_) {
    if (CTavlinTrace* trace = TraceAt(*each, traceIndex_)) SetNudge(*trace, typed);
  }
}

void NudgeSession::Restore() {
  for (size_t p = 0; p < panels_.size(); ++p) {
    const auto& traces = panels_[p]->Traces;
    // Traces beyond the remembered count have no backup and are left alone.
    for (size_t t = 0; t < traces.size() && t < backups_[p].size(); ++t) {
      SetNudge(*traces[t], backups_[p][t].setting);
      traces[t]->NudgeSeconds = backups_[p][t].seconds;
    }
  }
}

}  // namespace tavlin
