// The subset commands: the data of the page's time interval, or of the highlighted
// marker's, in a new document window; and the window a drag over the panels asks for.
#include <memory>

#include "app/document/doc_subset.h"
#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/tavlin_view.h"
#include "plot/tavlin_marker.h"

namespace tavlin {
namespace {

constexpr const char* kNoDataWindowMessage = "Could not create new data window";

// The data of the panels first..last (null: the page's first, its last) between t0 and
// t1 in a new window. The pointer is not tracked while the window is made.
void OpenSubsetWindow(CommandContext& context, CTavlinDoc& doc, CTavlinView& view, const CTavlinPanel* first,
                      const CTavlinPanel* last, double t0, double t1) {
  const int tracking = view.TrackingMode;
  view.TrackingMode = 0;
  std::unique_ptr<CTavlinDoc> subset = MakeSubsetDocument(doc, first, last, t0, t1);
  if (!subset || context.host.ShowDocument(std::move(subset)) == nullptr) context.prompter.Warn(kNoDataWindowMessage);
  view.TrackingMode = tracking;
}

const CTavlinPanel* PanelAt(const CTavlinDoc& doc, int index) {
  const auto& panels = doc.Page.Panels;
  return index >= 0 && index < static_cast<int>(panels.size()) ? panels[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace

void RegisterSubsetCommands(ViewCommandRegistry& registry, CommandContext& context) {
  ViewCommand page;
  page.menuPath = "&Edit/&Subset/&Page";
  page.run = [&context](CTavlinDoc& doc, CTavlinView& view) {
    double t0 = 0, t1 = 0;
    if (PageSubsetInterval(doc.Page, t0, t1)) OpenSubsetWindow(context, doc, view, nullptr, nullptr, t0, t1);
  };
  registry.Add(std::move(page));

  ViewCommand marker;
  marker.menuPath = "&Edit/&Subset/&Marker";
  marker.state = CommandState::HighlightedMarker;
  marker.run = [&context](CTavlinDoc& doc, CTavlinView& view) {
    const CTavlinMarker* chosen = view.Mouse().HighlightedMarker();
    if (chosen != nullptr) OpenSubsetWindow(context, doc, view, nullptr, nullptr, chosen->Start, chosen->End);
  };
  registry.Add(std::move(marker));

  registry.Hooks().subset = [&context](CTavlinDoc& doc, CTavlinView& view, int firstPanel, int lastPanel, double t0,
                                       double t1) {
    const CTavlinPanel* first = PanelAt(doc, firstPanel);
    if (first == nullptr) return;
    OpenSubsetWindow(context, doc, view, first, PanelAt(doc, lastPanel), t0, t1);
  };
}

}  // namespace tavlin
