/*
 * Runs each analysis command from the user's choice to its result: prepare the selection or range,
 * show a modal dialog, and call the engine when the dialog is accepted. Fourier, spectral and
 * hodogram results go into a new document, which is handed to the show callback when the build
 * reports Done. Filter, correlation and fit work on the given document instead. The minimum
 * variance commands share the document's rotation state and return to unrotated data by reading
 * the files again.
 */
#include "analysis/ui/analysis_commands.h"

#include <QFileDialog>

#include "analysis/ui/correlation_dlg.h"
#include "analysis/ui/filter_dlg.h"
#include "analysis/ui/fit_dlg.h"
#include "analysis/ui/fourier_dlg.h"
#include "analysis/ui/hodogram_dlg.h"
#include "analysis/ui/min_var_dlgs.h"
#include "analysis/ui/spectral_sheet.h"
#include "analysis/ui/stats_dlg.h"
#include "app/commands/command_support.h"
#include "app/commands/fourier_command.h"
#include "app/commands/hodogram_command.h"
#include "app/commands/min_variance_command.h"
#include "app/commands/spectral_command.h"
#include "app/commands/trace_commands.h"
#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "platform/progress.h"
#include "plot/tavlin_marker.h"

namespace tavlin {

namespace {

// The pointers are borrowed from the page, which keeps ownership; they must not be kept after a
// panel is removed.
std::vector<CTavlinPanel*> PanelsOf(CTavlinPage& page) {
  std::vector<CTavlinPanel*> panels;
  for (const auto& panel : page.Panels) panels.push_back(panel.get());
  return panels;
}

constexpr int kIntervalTimeFormat = 12;

// Reads the data files again and redraws: the document is back to its data as read.
void ReturnToDataAsRead(CTavlinDoc& doc) {
  // The order matters: panels are updated from the freshly read data before the views are told to
  // redraw.
  ReloadDataFiles(doc);
  doc.UpdateAllPanels();
  doc.Host().UpdateAllViews();
}

}  // namespace

void RunFourierCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                       const ShowDocument& show, QWidget* parent) {
  // The trace is picked before the dialog is built, because the dialog receives the page's panels
  // and can then start from that selection.
  PickFirstTraceOfPanel(doc, currentPanel);
  const RecordRange range = FourierRecordRange(doc, currentPanel, selectedMarker);
  CFourierDlg dialog(PanelsOf(doc.Page), range.last - range.first, doc.Prompts(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  FourierRequest request = dialog.Request();
  if (request.traces.empty()) return;
  // The record range comes from the panel and marker as computed before the dialog opened; it is
  // written into the request here, so the dialog's own values for these two members do not count.
  request.first = range.first;
  request.last = range.last;
  auto result = std::make_unique<CTavlinDoc>(doc.Host());
  const std::unique_ptr<Progress> progress = doc.Services().MakeProgress();
  // The new document belongs to this function until the build succeeds. On any other outcome the
  // unique_ptr discards it and no window appears.
  if (BuildFourierDocument(doc, request, *result, *progress) == CommandOutcome::Done) show(std::move(result));
}

// The panel's traces are picked first, for the dialog to see. The picked panels and the request
// are both read from the dialog after it closes, which works because the dialog object lives until
// the function returns.
void RunFilterCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, FilterMethod method, QWidget* parent) {
  PickTracesOfPanel(doc.Page, currentPanel);
  CFilterDlg dialog(PanelsOf(doc.Page), method, doc.Prompts(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::unique_ptr<Progress> progress = doc.Services().MakeProgress();
  FilterTraces(doc, dialog.PickedPanels(), dialog.Request(), *progress);
}

void RunCorrelationCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                           QWidget* parent) {
  if (currentPanel == nullptr) return;
  // The source fields come from the current panel alone, while the fields to compare with come
  // from the whole document.
  CCorrelationDlg dialog(CorrelationSources(*currentPanel), CorrelationCandidates(doc), doc.Prompts(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  CorrelateFields(doc, *currentPanel, selectedMarker, dialog.Request());
}

void RunStatisticsCommand(const CTavlinDoc& doc, const CTavlinPanel* currentPanel, QWidget* parent) {
  const auto rows = TraceStatistics(doc, currentPanel);
  // Without rows there is nothing to show, and the command ends without opening a dialog.
  if (!rows) return;
  CStatsDlg dialog(*rows, parent);
  dialog.exec();
}

void RunSpectralCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                        const ShowDocument& show, QWidget* parent) {
  // Clears the selection of the whole page so that the first trace of the current panel, marked
  // below, is the one selected when the sheet opens.
  doc.Page.SelectAllTraces(false);
  if (currentPanel == nullptr || currentPanel->Traces.empty()) return;
  CTavlinTrace& first = *currentPanel->Traces.front();
  first.Selected = 1;
  // The layout of the time field is set before the range is worked out from the same document. A
  // trace whose x name matches no field is passed over here.
  if (CTavlinField* time = doc.Data.FindField(first.DataNameX)) time->ValueLayout = kOneValuePerRecord;
  const SpectralRange range = SpectralAnalysisRange(doc, currentPanel, selectedMarker);
  if (!range.valid) return;
  SpectralSheetSetup setup;
  LoadSpectralSettings(doc.Services().Options(), setup.request);
  // Must follow the loading of the stored settings, so that the time field of this panel has the
  // last word in the request.
  setup.request.timeName = first.DataNameX;
  setup.fieldNames = DocumentFieldNames(doc);
  setup.hasMarker = selectedMarker != nullptr;
  setup.points = range.last - range.first;
  setup.from = time_to_text(range.start, kIntervalTimeFormat);
  setup.to = time_to_text(range.end, kIntervalTimeFormat);
  CSpectralSheet sheet(PanelsOf(doc.Page), setup, doc.Prompts(), parent);
  if (sheet.exec() != QDialog::Accepted) return;
  SpectralRequest request = sheet.Request();
  // Settings are stored after acceptance, so a cancelled sheet leaves the saved ones untouched.
  // The trace pointer and marker times are added afterwards, as they belong to this run.
  StoreSpectralSettings(request, doc.Services().Options());
  // Points into the current panel, so that trace must stay in place until the build below has
  // finished.
  request.firstTrace = &first;
  if (selectedMarker != nullptr) {
    request.markerStart = selectedMarker->Start;
    request.markerEnd = selectedMarker->End;
  }
  auto result = std::make_unique<CTavlinDoc>(doc.Host());
  const std::unique_ptr<Progress> progress = doc.Services().MakeProgress();
  if (BuildSpectraDocument(doc, request, range, *result, *progress) == CommandOutcome::Done) show(std::move(result));
}

void RunHodogramCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                        const ShowDocument& show, QWidget* parent) {
  // The span is needed to fill the dialog; without one the command ends silently. The request
  // finally used is the dialog's, not this initial one.
  const std::optional<HodogramRequest> span = HodogramSpan(doc, currentPanel, selectedMarker);
  if (!span) return;
  CHodoOptsDlg dialog(DocumentFieldNames(doc), *span, {}, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  auto result = std::make_unique<CTavlinDoc>(doc.Host());
  if (BuildHodogramDocument(doc, dialog.Request(), *result) == CommandOutcome::Done) show(std::move(result));
}

void RunFitCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, FitMethod method, QWidget* parent) {
  PickTracesOfPanel(doc.Page, currentPanel);
  CFitDlg dialog(PanelsOf(doc.Page), method, doc.Prompts(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  // Passed to FitTraces as a callback, so the file question is asked by the fit and not by this
  // function. Qt returns an empty path when the user cancels, which becomes std::nullopt.
  const auto chooseFile = [parent]() -> std::optional<std::string> {
    const QString path =
        QFileDialog::getSaveFileName(parent, {}, {}, "ASCII - Comma separated (*.csv);;All files (*.*)");
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  };
  const std::unique_ptr<Progress> progress = doc.Services().MakeProgress();
  FitTraces(doc, dialog.PickedPanels(), dialog.Request(), chooseFile, *progress);
}

void RunMinVarCalculate(CTavlinDoc& doc, const CTavlinPanel* optionPanel, const CTavlinPanel* currentPanel,
                        const CTavlinMarker* selectedMarker, QWidget* parent) {
  // The option panel decides when there is one, and the current panel stands in otherwise. The
  // interval below is always taken from the current panel.
  if (!PlotsTimeSeries(optionPanel != nullptr ? optionPanel : currentPanel)) {
    doc.Prompts().Warn(kMinVarNotTimeSeries);
    return;
  }
  const std::optional<MinVarInterval> interval = MinimumVarianceInterval(doc, currentPanel, selectedMarker);
  if (!interval) return;
  // The calculation has to start from unrotated data, so an existing rotation is removed first,
  // with the user's consent. Answering no ends the command with the rotation still in place.
  if (doc.HasRotation()) {
    if (!doc.Prompts().AskYesNo(kMinVarUnapplyQuestion)) return;
    ReturnToDataAsRead(doc);
  }
  const auto calculate = [&doc](const MinVarChoice& choice, const MinVarInterval& span, bool previewed) {
    // After a preview the files are read again, so that each calculation starts from the data as
    // read and not from the previous preview.
    if (previewed) {
      ReloadDataFiles(doc);
      doc.UpdateAllPanels();
    }
    return CalculateMinimumVariance(doc, choice, span);
  };
  CMinVarDlg dialog(DocumentFieldNames(doc), *interval, calculate, parent);
  // Acceptance keeps the result and marks the document modified. A cancelled dialog has something
  // to undo just when a preview took place; otherwise the costly reread is skipped.
  if (dialog.exec() == QDialog::Accepted) {
    doc.SetModifiedFlag();
  } else if (dialog.Previewed()) {
    ReturnToDataAsRead(doc);
  }
}

void RunMinVarApply(CTavlinDoc& doc, QWidget* parent) {
  // The dialog receives the rotation as a callback that changes the document and redraws at once.
  // The modified flag waits for acceptance.
  const auto apply = [&doc](const MinVarChoice& choice) {
    doc.ApplyRotation(choice.x, choice.y, choice.z);
    doc.UpdateAllPanels();
    doc.Host().UpdateAllViews();
  };
  CMinVarApply dialog(DocumentFieldNames(doc), apply, parent);
  if (dialog.exec() == QDialog::Accepted) doc.SetModifiedFlag();
}

// No dialog and no question: rereading the files is the whole undo.
void RunMinVarUnapply(CTavlinDoc& doc) { ReturnToDataAsRead(doc); }

void RunMinVarView(const CTavlinDoc& doc, QWidget* parent) {
  // The text is produced once, before the dialog opens, so the dialog needs no access to the
  // document.
  CMinVarView dialog(MinimumVarianceText(doc), parent);
  dialog.exec();
}

}  // namespace tavlin
