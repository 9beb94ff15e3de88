// The marker commands: marker list files and the data at markers (File > Markers),
// deleting, moving and resizing the chosen marker, showing markers at all, the title of a
// marker drawn with the mouse, and the marker dialog and wizard of the context menu.
#include <QFileDialog>

#include "app/document/doc_subset.h"
#include "app/document/marker_files.h"
#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/models/marker_wizard.h"
#include "app/settings/app_settings.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/markers/marker_dlg.h"
#include "dialogs/markers/marker_export_dlg.h"
#include "dialogs/markers/marker_title_dlg.h"
#include "dialogs/markers/marker_wizard_dlg.h"

namespace tavlin {

namespace {

// A file chosen in a save or open chooser; empty when cancelled.
QString ChooseFile(QWidget* owner, QFileDialog::AcceptMode mode, const QString& suffix, const QString& filter) {
  // Opening demands an existing file, while saving accepts a new name and starts from one made of
  // the suffix, such as "marker.mrk" for "mrk". The file list is tested besides the dialog result,
  // so front() is not called on an empty list.
  QFileDialog dialog(owner);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(suffix);
  dialog.setNameFilter(filter);
  dialog.selectFile(mode == QFileDialog::AcceptSave ? "marker." + suffix : QString());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

// Lays out before asking for the paint: update() merely queues the paint event, so the new layout
// is in place when that event is handled.
void Repaint(CTavlinView& view) {
  view.LayoutPage();
  view.update();
}

// The index of a marker in its panel's list; -1 when it is not there.
int MarkerIndex(const CTavlinPanel* panel, const CTavlinMarker* marker) {
  // Markers are compared by address, so two with equal times stay distinct. Null arguments also
  // give -1, which lets callers pass on whatever the mouse state holds.
  if (!panel || !marker) return -1;
  for (size_t i = 0; i < panel->Markers.size(); ++i) {
    if (panel->Markers[i].get() == marker) return static_cast<int>(i);
  }
  return -1;
}

// Each registration below fills one of the two paths and leaves the other empty.
ViewCommand Command(const QString& menuPath, const QString& popupPath, CommandState state,
                    std::function<void(CTavlinDoc&, CTavlinView&)> run, const QKeySequence& key = {}) {
  ViewCommand command;
  command.menuPath = menuPath;
  command.popupPath = popupPath;
  command.state = state;
  command.run = std::move(run);
  command.key = key;
  return command;
}

void ExportMarkerList(CTavlinDoc& doc, QWidget* owner) {
  const QString path = ChooseFile(owner, QFileDialog::AcceptSave, "mrk", "Marker file (*.mrk);;All Files (*)");
  if (!path.isEmpty()) WriteMarkerList(doc.Page, path.toStdString(), doc.Services());
}

// A cancelled chooser, a failed read or a false result from AddMarkersToAllPanels ends the import
// early. The modified flag and the repaint come last, so none of these marks the document as
// changed.
void ImportMarkerList(CTavlinDoc& doc, CTavlinView& view, QWidget* owner) {
  const QString path =
      ChooseFile(owner, QFileDialog::AcceptOpen, "mrk", "Marker file (*.mrk);;Tavlin file (*.tvl);;All Files (*)");
  MarkerList markers;
  if (path.isEmpty() || !ReadMarkerList(path.toStdString(), doc.Services(), markers)) return;
  if (!AddMarkersToAllPanels(doc.Page, markers, doc.Prompts())) return;
  doc.SetModifiedFlag(true);
  Repaint(view);
}

// Two dialogs and a file chooser run in turn; cancelling one of them ends the command before
// ExportMarkerData is reached.
void ExportMarkerDataCommand(CTavlinDoc& doc, CTavlinView& view, QWidget* owner, const ExtractSubsetFn& extract) {
  CExportMarkerDlg setup(doc.Page, doc.Page.IndexOfPanel(view.Mouse().HighlightedPanel()), doc.Prompts(), owner);
  if (setup.exec() != QDialog::Accepted) return;
  CMarkerFieldsDlg fields(QualifiedFieldNames(doc.Data), owner);
  if (fields.exec() != QDialog::Accepted) return;
  // The panel is looked up after the dialogs because its index comes from the accepted setup.
  // Testing for markers before the chooser spares the user from naming a file for an empty export.
  const CTavlinPanel* panel = doc.Page.GetPanelAt(setup.ChosenPanel());
  if (!panel || panel->Markers.empty()) {
    doc.Prompts().Inform("There are no markers in the selected panels");
    return;
  }
  // Read before the chooser opens, since the flatfile setting decides between the "des" and "asc"
  // suffixes.
  const MarkerExportRequest request = setup.Request();
  const QString path = request.flatfile
                           ? ChooseFile(owner, QFileDialog::AcceptSave, "des", "Flatfile file (*.des);;All Files (*)")
                           : ChooseFile(owner, QFileDialog::AcceptSave, "asc", "ASCII file (*.asc);;All Files (*)");
  if (path.isEmpty()) return;
  ExportMarkerData(*panel, doc.Data, fields.Chosen(), request, extract, path.toStdString(), doc.Prompts());
}

// The records of every data set between two times, the page's traces finding them.
ExtractSubsetFn SubsetExtractor(const CTavlinDoc& doc) {
  // Captures a reference to the document, so the function must not be kept longer than the
  // document lives. The export command makes a new one for every run.
  return [&doc](CTavlinDataset& into, double t0, double t1, int mode) {
    ExtractDataSubset(doc.Data, doc.Page, into.Data, nullptr, nullptr, t0, t1, mode);
  };
}

void RunWizard(CTavlinDoc& doc, CTavlinView& view, QWidget* owner) {
  CMarkerWizard wizard(QualifiedFieldNames(doc.Data), doc.Prompts(), owner);
  if (wizard.exec() != QDialog::Accepted) return;
  // The progress object is a local that lasts until this function returns, so the reference given
  // to RunMarkerWizard stays valid for the whole run.
  const auto progress = doc.Services().MakeProgress();
  RunMarkerWizard(doc, view.Mouse().CurrentPanel(), wizard.Request(), *progress);
  Repaint(view);
}

}  // namespace

// The handlers copy the owner pointer instead of referring to the local variable, which is gone
// once this function returns while the registry still holds them.
void RegisterMarkerCommands(ViewCommandRegistry& registry, CommandContext& context) {
  QWidget* owner = context.owner;
  registry.Add(Command("&File/Mar&kers/&Export Marker List...", {}, CommandState::Always,
                       [owner](CTavlinDoc& doc, CTavlinView&) { ExportMarkerList(doc, owner); }));
  registry.Add(Command("&File/Mar&kers/&Import Marker List...", {}, CommandState::Always,
                       [owner](CTavlinDoc& doc, CTavlinView& view) { ImportMarkerList(doc, view, owner); }));
  registry.Add(Command("&File/Mar&kers/Export Marker &Data...", {}, CommandState::Always,
                       [owner](CTavlinDoc& doc, CTavlinView& view) {
                         ExportMarkerDataCommand(doc, view, owner, SubsetExtractor(doc));
                       }));

  registry.Add(Command("&Edit/Delete &Marker", {}, CommandState::HighlightedMarker,
                       [](CTavlinDoc&, CTavlinView& view) { view.OnEditDeleteMarker(); }));
  registry.Add(Command(
      "&View/&Marker/Move &Left", {}, CommandState::HighlightedMarker,
      [](CTavlinDoc&, CTavlinView& view) { view.OnMarkerMoveLeft(); }, QKeySequence(Qt::SHIFT | Qt::Key_Left)));
  registry.Add(Command(
      "&View/&Marker/Move &Right", {}, CommandState::HighlightedMarker,
      [](CTavlinDoc&, CTavlinView& view) { view.OnMarkerMoveRight(); }, QKeySequence(Qt::SHIFT | Qt::Key_Right)));
  registry.Add(Command(
      "&View/&Marker/&Expand", {}, CommandState::HighlightedMarker,
      [](CTavlinDoc&, CTavlinView& view) { view.OnMarkerExpand(); }, QKeySequence(Qt::ALT | Qt::Key_Right)));
  registry.Add(Command(
      "&View/&Marker/&Reduce", {}, CommandState::HighlightedMarker,
      [](CTavlinDoc&, CTavlinView& view) { view.OnMarkerReduce(); }, QKeySequence(Qt::ALT | Qt::Key_Left)));
  // Built apart from the others because Command takes no check mark function. The mark is worked
  // out from the page options when asked for, and a non-zero ShowMarkers counts as shown.
  ViewCommand display = Command("&View/Display &Markers", {}, CommandState::Always,
                                [](CTavlinDoc&, CTavlinView& view) { view.OnViewDisplayMarkers(); });
  display.checked = [](CTavlinDoc& doc, CTavlinView&) { return doc.Page.Options.ShowMarkers != 0; };
  registry.Add(std::move(display));

  // Offered even when no marker is highlighted; MarkerIndex then passes -1. Panel and marker go to
  // the dialog as positions, not as pointers.
  registry.Add(Command({}, "&Marker Options...", CommandState::Always, [owner](CTavlinDoc& doc, CTavlinView& view) {
    CTavlinPanel* panel = view.Mouse().HighlightedPanel();
    RunMarkerDialog(doc, view, doc.Page.IndexOfPanel(panel), MarkerIndex(panel, view.Mouse().HighlightedMarker()),
                    owner);
  }));
  registry.Add(Command({}, "&Marker Wizard...", CommandState::Always,
                       [owner](CTavlinDoc& doc, CTavlinView& view) { RunWizard(doc, view, owner); }));
  // The capture binds to the settings object itself, not to the context, so the settings have to
  // outlive this hook.
  registry.Hooks().markerTitle = [owner, &settings = context.settings](CTavlinDoc& doc, CTavlinView&,
                                                                       std::string& label) {
    return AskMarkerTitle(doc.Page.Options, settings.options, label, owner);
  };
  registry.Hooks().markerDialog = [owner](CTavlinDoc& doc, CTavlinView& view, int panel, int marker) {
    RunMarkerDialog(doc, view, panel, marker, owner);
  };
}

}  // namespace tavlin
