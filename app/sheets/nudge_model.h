#pragma once
// The nudge dialog's work on the page: which panel and trace it shows, the amount and unit
// typed for each trace (kept when the user moves to another trace), copying one trace's
// nudge to the same trace of every panel, and putting every nudge back on Cancel.
#include <string>
#include <vector>

namespace tavlin {

class CTavlinPage;
class CTavlinPanel;
class CTavlinTrace;

// Unit codes: 0 seconds, 1 minutes, 2 hours, 3 days, 4 records; -1 none chosen.
struct NudgeSetting {
  double amount = 0;
  int unit = -1;
  bool operator==(const NudgeSetting&) const = default;
};

class NudgeSession {
 public:
  // Remembers every trace's nudge. current: the panel shown first (the first when it is
  // not on the page).
  NudgeSession(CTavlinPage& page, const CTavlinPanel* current);

  int panelCount() const { return static_cast<int>(panels_.size()); }
  CTavlinPanel& panel(int index) const { return *panels_[static_cast<size_t>(index)]; }
  // -1 when the page has no panels (or the panel no traces).
  int panelIndex() const { return panelIndex_; }
  int traceIndex() const { return traceIndex_; }
  CTavlinTrace* currentTrace() const;
  // The shown trace's nudge (amount 0 and no unit when none is shown).
  NudgeSetting Shown() const;

  // Each first stores what was typed into the trace shown so far.
  void SelectPanel(int index, const NudgeSetting& typed);
  void SelectTrace(int index, const NudgeSetting& typed);
  void Store(const NudgeSetting& typed);
  // The shown trace's position in every panel takes its nudge; panels with fewer traces
  // are left alone.
  void NudgeAllPanels(const NudgeSetting& typed);
  // Every trace's nudge as it was when the session began, with the shift in seconds that
  // the last drawing derived from it (the panel's record window is found with that).
  void Restore();

 private:
  struct Backup {
    NudgeSetting setting;
    double seconds = 0;
  };
  std::vector<CTavlinPanel*> panels_;
  std::vector<std::vector<Backup>> backups_;
  int panelIndex_ = -1;
  int traceIndex_ = -1;
};

}  // namespace tavlin
