#pragma once
// What the marker dialog does to the markers, without a window: the texts it shows for a
// marker, reading its edited values back (ranges typed as times, numbers or "+30 min"),
// and its page-wide actions (copy appearance, make similar markers
// the same, clear all, the one control marker).
#include <string>
#include <vector>

namespace tavlin {

class CTavlinMarker;
class CTavlinPage;
class CTavlinPanel;
class Prompter;

// The marker's values as the dialog edits them.
struct MarkerValues {
  std::string label;
  std::string startText;
  std::string endText;
  bool drawCaps = false;
  bool isOpaque = false;
  bool isTime = false;
  std::string fillColor;
  int lineStyle = -1;  // 0 solid, 1 dashed, 2 dotted
  std::string placement;
  bool rangeControl = false;
  std::string weight = "1";
};

// The placement words of the Vertical drop-down.
const std::vector<std::string>& MarkerPlacements();

// A range end as the dialog shows it: a time text for a time marker, else "%e" below
// 0.001 in magnitude and "%g" above.
std::string MarkerBoundText(double value, bool isTime);
MarkerValues ValuesOfMarker(const CTavlinMarker& marker, Prompter& prompter);
// What the dialog shows without a marker: empty texts, no flags, light gray at the top.
MarkerValues NoMarkerValues();

// Reads the values into the marker. The texts are read as the marker's IsTime (before this
// apply) says; an End text with '+' (not an exponent's "e+") is a duration after the
// start. False, with "Marker start can't be greater than marker end!", when End < Start;
// the marker is then unchanged.
bool ApplyMarkerValues(const MarkerValues& values, CTavlinMarker& marker, Prompter& prompter);

// The Panel drop-down's text of a panel: "Y1, Y2 vs. X".
std::string MarkerPanelText(const CTavlinPanel& panel);

// Every marker of every panel takes the model's appearance.
void CopyMarkerAppearance(CTavlinPage& page, const CTavlinMarker& model);
// In every panel the first marker (other than the model) whose ends lie within a tenth of
// the model's width of the model's ends becomes a copy of it. The number changed.
int MakeSimilarMarkersSame(CTavlinPage& page, const CTavlinMarker& model);
// The marker other than `except` that controls the range of the other panels; null when none.
CTavlinMarker* FindOtherControlMarker(const CTavlinPage& page, const CTavlinMarker* except);

// The text the control check box asks with when another marker controls the range.
extern const char* const kOtherControlMarkerQuestion;

}  // namespace tavlin

namespace tavlin {

// Copies of every panel's markers, to put back when the marker dialog is cancelled.
using PageMarkerCopies = std::vector<std::vector<CTavlinMarker>>;
PageMarkerCopies CopyAllMarkers(const CTavlinPage& page);
void RestoreAllMarkers(CTavlinPage& page, const PageMarkerCopies& copies);

}  // namespace tavlin
