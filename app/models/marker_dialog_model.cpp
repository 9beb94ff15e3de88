/*
 * Moves a marker's settings between its stored fields and the texts and flags a dialog edits, and
 * applies changes across a page. ValuesOfMarker fills a MarkerValues, and ApplyMarkerValues checks
 * the edited set before it writes anything back. The page-wide functions walk panels and markers
 * in page order and recognise the model by its address, not by equal contents. CopyAllMarkers must
 * run before the edits that RestoreAllMarkers is to undo.
 */
#include "app/models/marker_dialog_model.h"

#include <algorithm>
#include <cmath>

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"
#include "data/markup.h"
#include "plot/draw/named_colors.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"
#include "plot/time_units.h"

namespace tavlin {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header is what makes this one linkable elsewhere.
const char* const kOtherControlMarkerQuestion =
    "There can only be one control marker in a document.\n"
    "Another marker is defined to be a control marker.\n"
    "\nClear the setting in the other marker?";

namespace {

double ReadBound(const std::string& text, bool isTime) {
  return isTime ? text_to_time_named(text) : ParseDoublePrefix(text);
}

// "+30 min" is a duration after the start; "1e+5" is a number.
bool IsDuration(const std::string& text) {
  return text.find('+') != std::string::npos && text.find("e+") == std::string::npos &&
         text.find("E+") == std::string::npos;
}

}  // namespace

const std::vector<std::string>& MarkerPlacements() {
  static const std::vector<std::string> kPlacements = {"Top",          "Near Top",    "Above Middle", "Middle",
                                                       "Below Middle", "Near Bottom", "Bottom"};
  return kPlacements;
}

// Zero falls in the "%e" branch and shows as "0.000000e+00". Its plus sign belongs to an exponent,
// so IsDuration still lets ApplyMarkerValues read it as a number.
std::string MarkerBoundText(double value, bool isTime) {
  if (isTime) return time_to_text(value, RVN_STYLE);
  return format_text(std::fabs(value) < 0.001 ? "%e" : "%g", value);
}

MarkerValues ValuesOfMarker(const CTavlinMarker& marker, Prompter& prompter) {
  MarkerValues values;
  values.label = marker.Label;
  values.startText = MarkerBoundText(marker.Start, marker.IsTime != 0);
  values.endText = MarkerBoundText(marker.End, marker.IsTime != 0);
  values.drawCaps = marker.DrawCaps != 0;
  values.isOpaque = marker.IsOpaque != 0;
  values.isTime = marker.IsTime != 0;
  values.fillColor = ColorName(marker.RegionColor, prompter);
  values.lineStyle = marker.LineStyle;
  values.placement = marker.Offset;
  values.rangeControl = marker.RangeControl != 0;
  values.weight = marker.MarkerWeight;
  return values;
}

MarkerValues NoMarkerValues() {
  MarkerValues values;
  // MarkerValues starts with a weight of "1", so it is emptied here; lineStyle keeps its -1, which
  // is none of the styles.
  values.weight.clear();
  values.fillColor = "light gray";
  values.placement = "Top";
  return values;
}

bool ApplyMarkerValues(const MarkerValues& values, CTavlinMarker& marker, Prompter& prompter) {
  // The flag is taken from the marker, not from the edited values, because ValuesOfMarker
  // formatted the texts under it. A changed isTime therefore only affects how the bounds are read
  // next time.
  const bool wasTime = marker.IsTime != 0;
  const double start = ReadBound(values.startText, wasTime);
  const double end =
      IsDuration(values.endText) ? start + ParseDuration(values.endText) : ReadBound(values.endText, wasTime);
  // Tested before the first assignment, which keeps a refused marker unchanged. Equal bounds pass,
  // so a marker may have zero width.
  if (end < start) {
    prompter.Inform("Marker start can't be greater than marker end!");
    return false;
  }
  marker.Start = start;
  marker.End = end;
  marker.DrawCaps = values.drawCaps ? 1 : 0;
  marker.IsOpaque = values.isOpaque ? 1 : 0;
  marker.IsTime = values.isTime ? 1 : 0;
  marker.RangeControl = values.rangeControl ? 1 : 0;
  marker.MarkerWeight = values.weight;
  marker.Label = values.label;
  marker.RegionColor = ColorFromName(values.fillColor, prompter);
  marker.LineStyle = values.lineStyle;
  marker.Offset = values.placement;
  return true;
}

std::string MarkerPanelText(const CTavlinPanel& panel) {
  std::string text;
  for (const auto& trace : panel.Traces) {
    if (!text.empty()) text += ", ";
    text += trace->DataNameY;
  }
  text += " vs. ";
  if (!panel.Traces.empty()) text += panel.Traces.front()->DataNameX;
  return text;
}

// Label, bounds, IsTime, Offset and RangeControl are left out, so each marker keeps its place and
// its role.
void CopyMarkerAppearance(CTavlinPage& page, const CTavlinMarker& model) {
  for (const auto& panel : page.Panels) {
    for (const auto& marker : panel->Markers) {
      if (marker.get() == &model) continue;
      marker->DrawCaps = model.DrawCaps;
      marker->IsOpaque = model.IsOpaque;
      marker->MarkRegionShaded = model.MarkRegionShaded;
      marker->MarkLineColored = model.MarkLineColored;
      marker->RegionColor = model.RegionColor;
      marker->LineColor = model.LineColor;
      marker->HatchStyle = model.HatchStyle;
      marker->LineStyle = model.LineStyle;
      marker->MarkerWeight = model.MarkerWeight;
    }
  }
}

int MakeSimilarMarkersSame(CTavlinPage& page, const CTavlinMarker& model) {
  // A model from 100 to 200 gives a tolerance of 10: a marker from 95 to 208 matches, one from 85
  // to 200 does not. A zero-width model matches only identical bounds.
  const double tolerance = (model.End - model.Start) * 0.1;
  const auto near = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };
  int changed = 0;
  for (const auto& panel : page.Panels) {
    for (const auto& marker : panel->Markers) {
      if (marker.get() == &model || !near(marker->Start, model.Start) || !near(marker->End, model.End)) continue;
      marker->CopyMarker(&model);
      ++changed;
      break;
    }
  }
  return changed;
}

// A null `except` excludes nothing, so the first control marker in page order is returned.
CTavlinMarker* FindOtherControlMarker(const CTavlinPage& page, const CTavlinMarker* except) {
  for (const auto& panel : page.Panels) {
    for (const auto& marker : panel->Markers) {
      if (marker.get() != except && marker->RangeControl) return marker.get();
    }
  }
  return nullptr;
}

}  // namespace tavlin

namespace tavlin {

PageMarkerCopies CopyAllMarkers(const CTavlinPage& page) {
  PageMarkerCopies copies;
  for (const auto& panel : page.Panels) {
    // A panel without markers still gets an empty list, because RestoreAllMarkers pairs lists with
    // panels by index.
    auto& list = copies.emplace_back();
    for (const auto& marker : panel->Markers) list.push_back(*marker);
  }
  return copies;
}

void RestoreAllMarkers(CTavlinPage& page, const PageMarkerCopies& copies) {
  for (size_t p = 0; p < page.Panels.size() && p < copies.size(); ++p) {
    auto& markers = page.Panels[p]->Markers;
    // The markers are replaced by new objects, so pointers taken before this call must be looked
    // up again.
    markers.clear();
    for (const CTavlinMarker& marker : copies[p]) markers.push_back(std::make_unique<CTavlinMarker>(marker));
  }
}

}  // namespace tavlin
