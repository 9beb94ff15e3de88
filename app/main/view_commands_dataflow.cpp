#include "app/app_settings.h"
#include "app/main/view_command_sets.h"
#include "app/tavlin_doc.h"
#include "app/ui/qt_document_host.h"
#include "dataflow/ui/data_flow_dlg.h"

namespace tavlin {

void RegisterDataFlowCommands(ViewCommandRegistry& registry, CommandContext& context) {
  const DataFlowSession::ShowDocument show = [&host = context.host](std::unique_ptr<CTavlinDoc> document) {
    host.ShowDocument(std::move(document));
  };
  ViewCommand allData;
  allData.popupPath = "Data F&low/&All Data";
  allData.run = [&context, show](CTavlinDoc& doc, CTavlinView&) {
    RunDataFlowDialog(doc, context.settings.options, nullptr, show, context.owner);
  };
  registry.Add(std::move(allData));
}

}  // namespace tavlin
