#include "analysis/ui/analysis_commands.h"

#include "analysis/fourier_command.h"
#include "analysis/trace_commands.h"
#include "analysis/ui/correlation_dlg.h"
#include "analysis/ui/filter_dlg.h"
#include "analysis/ui/fourier_dlg.h"
#include "analysis/ui/stats_dlg.h"
#include "app/tavlin_doc.h"
#include "platform/progress.h"

namespace tavlin {

namespace {

std::vector<CTavlinPanel*> PanelsOf(CTavlinPage& page) {
  std::vector<CTavlinPanel*> panels;
  for (const auto& panel : page.Panels) panels.push_back(panel.get());
  return panels;
}

}  // namespace

void RunFourierCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                       const ShowDocument& show, QWidget* parent) {
  PickFirstTraceOfPanel(doc, currentPanel);
  const RecordRange range = FourierRecordRange(doc, currentPanel, selectedMarker);
  CFourierDlg dialog(PanelsOf(doc.Page), range.last - range.first, doc.Prompts(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  FourierRequest request = dialog.Request();
  if (request.traces.empty()) return;
  request.first = range.first;
  request.last = range.last;
  auto result = std::make_unique<CTavlinDoc>(doc.Host());
  const std::unique_ptr<Progress> progress = doc.Services().MakeProgress();
  if (BuildFourierDocument(doc, request, *result, *progress) == CommandOutcome::Done) show(std::move(result));
}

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
  CCorrelationDlg dialog(CorrelationSources(*currentPanel), CorrelationCandidates(doc), doc.Prompts(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  CorrelateFields(doc, *currentPanel, selectedMarker, dialog.Request());
}

void RunStatisticsCommand(const CTavlinDoc& doc, const CTavlinPanel* currentPanel, QWidget* parent) {
  const auto rows = TraceStatistics(doc, currentPanel);
  if (!rows) return;
  CStatsDlg dialog(*rows, parent);
  dialog.exec();
}

}  // namespace tavlin
