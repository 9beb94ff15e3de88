#pragma once
// Engine side of the trace sheet and the colour bar dialog: the fields a trace may name,
// the required-name checks of each drawing style, the settings one trace hands to the
// others of the page, and the colour coding of a spectra trace as the dialog edits it.
#include <string>
#include <vector>

namespace tavlin {

class CTavlinDataset;
class CTavlinField;
class CTavlinPage;
class CTavlinPanel;
class CTavlinTrace;
class Prompter;

// Every field of every data set, in data-set order.
std::vector<CTavlinField*> CollectFields(const CTavlinDataset& data);
// The field of that name in the list; null when none.
CTavlinField* FindListedField(const std::vector<CTavlinField*>& fields, const std::string& name);

// The message that refuses an empty field name on an axis (0 X, 1 Y, 2 Z).
const char* MissingFieldMessage(int axis);
// Names a trace's field on an axis (0 X, 1 Y, 2 Z); the units follow a listed field.
void SetTraceField(CTavlinTrace& trace, int axis, const std::string& name, const CTavlinField* field);

// The gap settings (span flag, tolerance, units) of the trace go to every trace of the page.
void CopyGapSettingsToPage(const CTavlinTrace& from, const std::vector<CTavlinPanel*>& panels);
// Every panel that does not hold the trace itself gets a copy of it at the end of its
// traces; returns how many copies were made.
int AddTraceToPanels(const CTavlinTrace& trace, const std::vector<CTavlinPanel*>& panels);

// The spectra traces (PlotStyle 1) of a panel, in trace order.
std::vector<CTavlinTrace*> SpectraTraces(const CTavlinPanel& panel);

// What the colour bar dialog edits of a spectra trace.
struct ColorBarFields {
  std::string minText, maxText;  // "%g"
  int colorTable = 0;
  int scaling = -1;    // 0 linear, 1 log10; -1 none chosen
  int placement = -1;  // 0 top, 1 bottom, 2 left, 3 right, 4 not shown; -1 none chosen
  std::string styleText;
  std::string label;
};
ColorBarFields LoadColorBar(const CTavlinTrace& trace, Prompter& prompter);
// Empty or unreadable range texts store 0; an unchosen radio group stores nothing.
void StoreColorBar(const ColorBarFields& fields, CTavlinTrace& trace, Prompter& prompter);

// The "%g" text of the sheets' real fields.
std::string GText(double value);

}  // namespace tavlin
