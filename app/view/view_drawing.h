#pragma once
// The view's sheet: a title line, an optional footer line and one, two or four pages of
// the document's page, each page showing its panels and, beneath the bottom panel of
// each column, the variable table. The same drawing serves the window, the printer and
// metafile export. The further pages of a sheet show the following time windows; they
// are stepped on copies of the panels, so drawing never changes the document. Nothing
// is asked of the user while drawing: what must be told is reported after it.
#include <string>
#include <vector>

#include "app/view/page_layout.h"
#include "platform/device_context.h"
#include "platform/prompts.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinOptions;
class CTavlinPage;

inline constexpr const char* kVariablesIncompleteMessage =
    "Not all variables were updated because of incomplete information."
    "\nThis can occur when there is no trace defined in the adjacent panel"
    "\nor the designated field does not exist.";

// What one drawing of a sheet needs besides the page and its data.
struct SheetRequest {
  ViewGeometry view;
  Rect outputRect;  // the printed or exported sheet; the client area is used otherwise
  int pageTotal = 0;
  std::string documentPath;
  std::string dataFileName = "Unknown";
};

// What a drawing found that the user must be told once it is over.
struct DrawingNotes {
  bool variablesIncomplete = false;
  std::vector<std::string> messages;  // messages of the range updates, each once
};

// Collects the messages asked during drawing, each once, answering the first button.
class DeferredPrompter : public Prompter {
 public:
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override;
  std::vector<std::string> texts;
};

// The sheet's area: the output rectangle when printing or exporting, else the client area.
Rect SheetFrame(const DeviceContext& dc, const SheetRequest& request);
// Where the further pages of a sheet go, relative to the first: half the sheet's width
// to the right, and the lower row one page height down, so that it ends where the
// footer and the bottom margin begin.
std::vector<Point> PageOrigins(int pagesPerView, const Rect& frame, Size pageExtent);
// The page background colour; the transparent sentinel shows white.
COLORREF SheetBackground(const CTavlinOptions& options);

// Draws the sheet; the page must have been laid out for the device.
DrawingNotes DrawSheet(DeviceContext& dc, CTavlinPage& page, const CTavlinDataset& data, const SheetRequest& request);
// Shows what the drawing found: the messages, then the incomplete-table message once.
void ReportDrawingNotes(const DrawingNotes& notes, Prompter& prompter);

}  // namespace tavlin
