/*
 * Builds the marker a drag describes, spreads it over panels, and later shifts or deletes it
 * together with its counterparts. Markers in different panels hold no link to each other: they
 * belong together only because their Start and End agree, closely for a shift and exactly for a
 * deletion. The tracking mode decides how far an addition or a shift reaches, while a deletion
 * covers the whole page.
 */
#include "app/view/view_markers.h"

#include <algorithm>

#include "data/tavlin_data.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

CTavlinMarker MakeDraggedMarker(const CTavlinPanel& panel, const CTavlinDataset& data, const std::string& label,
                                double t0, double t1) {
  CTavlinMarker marker;
  marker.Label = label;
  marker.DrawCaps = 1;
  marker.MarkRegionShaded = 1;
  marker.RegionColor = 0xE6E6E6;
  marker.LineStyle = 0;
  marker.HatchStyle = 0;
  // Ordering the ends here keeps the width from being negative, which the width test in
  // ShiftMarker counts on.
  marker.Start = std::min(t0, t1);
  marker.End = std::max(t0, t1);
  if (!panel.Traces.empty()) {
    marker.Data = panel.Traces.back()->DataNameX;
    const CTavlinField* x = data.FindField(marker.Data);
    marker.IsTime = x && x->Type == 0 ? 1 : 0;
  }
  return marker;
}

std::vector<CTavlinPanel*> PanelsForNewMarker(const CTavlinPage& page, CTavlinPanel& panel, int trackingMode) {
  if (trackingMode == 1) return {&panel};
  std::vector<CTavlinPanel*> panels;
  if (trackingMode != 2) return panels;
  for (const auto& other : page.Panels) {
    if (other->Column == panel.Column) panels.push_back(other.get());
  }
  // Panels come in page order, so the page's first panel, when in the column, leads.
  return panels;
}

int AddDraggedMarker(const CTavlinPage& page, CTavlinPanel& panel, const CTavlinMarker& marker, int trackingMode,
                     const AddMarkerFn& add) {
  const std::vector<CTavlinPanel*> targets = PanelsForNewMarker(page, panel, trackingMode);
  const bool firstPanelAmongThem =
      !targets.empty() && !page.Panels.empty() && targets.front() == page.Panels.front().get();
  int added = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    // If the page's first panel leads the targets, copies after it lose the label; in a column
    // without that panel each copy keeps it. A null from add is not counted.
    if (add(targets[i], marker, !firstPanelAmongThem || i == 0)) ++added;
  }
  return added;
}

bool ShiftMarker(const CTavlinPage& page, MarkerRef chosen, double dx, bool endOnly, int trackingMode) {
  if (!chosen.panel || !chosen.marker) return false;
  CTavlinMarker& marker = *chosen.marker;
  // With Start 10 and End 14, an End shift of -4 is refused, while -3 leaves a marker of width 1.
  if (endOnly && dx < 0 && -dx >= marker.End - marker.Start) return false;
  const auto shift = [&](CTavlinMarker& m) {
    if (!endOnly) m.Start += dx;
    m.End += dx;
  };
  if (trackingMode == 2) {
    const double tolerance = (marker.End - marker.Start) * 0.1;
    for (const auto& panel : page.Panels) {
      if (panel.get() == chosen.panel) continue;
      if (CTavlinMarker* match = panel->FindMarkerByRange(marker.Start, marker.End, tolerance)) shift(*match);
    }
  }
  // The chosen marker moves last, because the search above compares the other panels with its old
  // Start and End.
  shift(marker);
  return true;
}

int DeleteMarkerFromAllPanels(const CTavlinPage& page, const CTavlinMarker& marker) {
  // Copies are needed: the marker passed in may itself be erased in the loop, and later panels are
  // still compared with its range.
  const double start = marker.Start;
  const double end = marker.End;
  int removed = 0;
  for (const auto& panel : page.Panels) {
    auto& list = panel->Markers;
    const auto same = [&](const auto& m) { return m->Start == start && m->End == end; };
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
    removed += static_cast<int>(before - list.size());
  }
  return removed;
}

}  // namespace tavlin
