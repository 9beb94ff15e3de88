// The data-flow commands of the view's context menu: the dialog over all data, over the
// records of the highlighted marker, or over those of the displayed page.
#include "app/document/doc_subset.h"
#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/settings/app_settings.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/tavlin_view.h"
#include "dataflow/ui/data_flow_dlg.h"
#include "plot/tavlin_marker.h"

namespace tavlin {
namespace {

// The dialog over the records of every data set between t0 and t1; the copies go when
// the dialog has closed.
void RunOnInterval(CTavlinDoc& doc, CommandContext& context, const DataFlowSession::ShowDocument& show, double t0,
                   double t1) {
  CTavlinDataset subset;
  ExtractDataSubset(doc.Data, doc.Page, subset.Data, nullptr, nullptr, t0, t1, kSubsetNearest);
  RunDataFlowDialog(doc, context.settings.options, &subset, show, context.owner);
}

ViewCommand DataFlowCommand(const char* popupPath, CommandState state,
                            std::function<void(CTavlinDoc&, CTavlinView&)> run) {
  ViewCommand command;
  command.popupPath = popupPath;
  command.state = state;
  command.run = std::move(run);
  return command;
}

}  // namespace

void RegisterDataFlowCommands(ViewCommandRegistry& registry, CommandContext& context) {
  const DataFlowSession::ShowDocument show = [&context](std::unique_ptr<CTavlinDoc> document) {
    if (context.host.ShowDocument(std::move(document)) == nullptr) {
      context.prompter.Warn("Could not create new data window");
    }
  };
  registry.Add(
      DataFlowCommand("Data F&low/&All Data", CommandState::Always, [&context, show](CTavlinDoc& doc, CTavlinView&) {
        RunDataFlowDialog(doc, context.settings.options, nullptr, show, context.owner);
      }));
  registry.Add(DataFlowCommand("Data F&low/&Marker", CommandState::HighlightedMarker,
                               [&context, show](CTavlinDoc& doc, CTavlinView& view) {
                                 const CTavlinMarker* marker = view.Mouse().HighlightedMarker();
                                 if (!marker || doc.Page.Panels.empty()) return;
                                 RunOnInterval(doc, context, show, marker->Start, marker->End);
                               }));
  registry.Add(
      DataFlowCommand("Data F&low/&Page", CommandState::Always, [&context, show](CTavlinDoc& doc, CTavlinView&) {
        double t0 = 0.0, t1 = 0.0;
        if (PageSubsetInterval(doc.Page, t0, t1)) RunOnInterval(doc, context, show, t0, t1);
      }));
}

}  // namespace tavlin
