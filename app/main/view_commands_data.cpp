// The document's data commands of the view menus: the calculator, new fields from old
// ones, and the two tracking lines the document keeps.
#include "app/document/tavlin_doc.h"
#include "app/document/ui/data_dialogs.h"
#include "app/main/view_command_sets.h"
#include "app/models/ui/calculator_dlg.h"
#include "app/view/ui/tavlin_view.h"

namespace tavlin {

namespace {

// The pointer to member picks the document flag, so one function serves both tracking lines. The
// check mark is read from the document each time it is asked for.
ViewCommand TrackingLineCommand(const QString& text, int CTavlinDoc::*flag) {
  ViewCommand command;
  command.menuPath = QStringLiteral("&Graph/") + text;
  command.checked = [flag](CTavlinDoc& doc, CTavlinView&) { return doc.*flag != 0; };
  command.run = [flag](CTavlinDoc& doc, CTavlinView& view) {
    // Any nonzero value counts as on and becomes 0; 0 becomes 1.
    doc.*flag = doc.*flag ? 0 : 1;
    doc.SetModifiedFlag();
    // Both flags are copied, whichever one changed, so the mouse controller agrees with the
    // document before the repaint.
    view.Mouse().TrackHorizontal = doc.TrackHorizontal != 0;
    view.Mouse().TrackVertical = doc.TrackVertical != 0;
    view.update();
  };
  return command;
}

}  // namespace

void RegisterDataCommands(ViewCommandRegistry& registry, CommandContext& context) {
  ViewCommand calculate;
  calculate.popupPath = QStringLiteral("Calculate...");
  calculate.run = [&context](CTavlinDoc& doc, CTavlinView& view) {
    CCalculateDlg(doc, context.owner).exec();
    // The view is refreshed however the calculator was closed, unlike Data Options below.
    view.OnUpdate();
  };
  registry.Add(std::move(calculate));

  ViewCommand options;
  options.menuPath = QStringLiteral("&Graph/&Data Options...");
  options.run = [&context](CTavlinDoc& doc, CTavlinView& view) {
    // Anything but acceptance leaves without refreshing the view.
    if (CDataOptions(doc.Data, context.owner).exec() != QDialog::Accepted) return;
    view.OnUpdate();
  };
  registry.Add(std::move(options));
  ViewCommand documentOptions;  // the document has no options dialog: always disabled
  documentOptions.menuPath = QStringLiteral("&Graph/Document Options...");
  registry.Add(std::move(documentOptions));
  registry.Add(TrackingLineCommand(QStringLiteral("Show Horizontal Tracking"), &CTavlinDoc::TrackHorizontal));
  registry.Add(TrackingLineCommand(QStringLiteral("Show Vertical Tracking"), &CTavlinDoc::TrackVertical));
}

}  // namespace tavlin
