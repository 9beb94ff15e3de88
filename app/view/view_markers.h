#pragma once
// Markers made and changed in the view: the marker a drag draws, the panels it goes to
// by tracking mode, and the matching markers of other panels.
#include <functional>
#include <string>
#include <vector>

namespace tavlin {

class CTavlinDataset;
class CTavlinMarker;
class CTavlinPage;
class CTavlinPanel;

// Adds a copy of the marker to the panel (the document's AddMarker); keepLabel false
// gives the copy an empty label.
using AddMarkerFn = std::function<CTavlinMarker*(CTavlinPanel*, const CTavlinMarker&, bool keepLabel)>;

// The marker a drag from t0 to t1 (in any order) draws in the panel: the X field of its
// last trace, a time marker over a time field.
CTavlinMarker MakeDraggedMarker(const CTavlinPanel& panel, const CTavlinDataset& data, const std::string& label,
                                double t0, double t1);

// The panels a new marker goes to: the whole column in tracking mode 2 (the page's first
// panel first when it is among them), the panel alone in mode 1, none in mode 0.
std::vector<CTavlinPanel*> PanelsForNewMarker(const CTavlinPage& page, CTavlinPanel& panel, int trackingMode);

// Adds the marker to those panels; when the page's first panel is among them only its
// copy keeps the label. The number added.
int AddDraggedMarker(const CTavlinPage& page, CTavlinPanel& panel, const CTavlinMarker& marker, int trackingMode,
                     const AddMarkerFn& add);

// The marker commands act on a marker of a panel; in tracking mode 2 the matching markers
// of the other panels (Start and End within a tenth of the marker's width) change too.
struct MarkerRef {
  CTavlinPanel* panel = nullptr;
  CTavlinMarker* marker = nullptr;
};

// Moves Start and End (or, with endOnly, End alone) by dx. Reducing a marker by at least
// its own width does nothing and gives false.
bool ShiftMarker(const CTavlinPage& page, MarkerRef chosen, double dx, bool endOnly, int trackingMode);

// Removes from every panel the markers whose Start and End equal the marker's exactly,
// the marker itself too (it must not be used afterwards). The number removed.
int DeleteMarkerFromAllPanels(const CTavlinPage& page, const CTavlinMarker& marker);

}  // namespace tavlin
