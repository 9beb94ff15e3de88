#pragma once
// The analysis commands as the view runs them: the parameter dialog, then the engine
// command under a progress window. The view hands in its current panel and selected
// marker; a new document (the spectra) goes to `show`, which gives it its window through
// the document manager.
#include <functional>
#include <memory>

#include "app/commands/filter_command.h"
#include "app/commands/fit_command.h"

class QWidget;

namespace tavlin {

class CTavlinDoc;
class CTavlinMarker;
class CTavlinPanel;

using ShowDocument = std::function<void(std::unique_ptr<CTavlinDoc>)>;

void RunFourierCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                       const ShowDocument& show, QWidget* parent);
void RunFilterCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, FilterMethod method, QWidget* parent);
void RunCorrelationCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                           QWidget* parent);
void RunStatisticsCommand(const CTavlinDoc& doc, const CTavlinPanel* currentPanel, QWidget* parent);
void RunSpectralCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                        const ShowDocument& show, QWidget* parent);
void RunHodogramCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, const CTavlinMarker* selectedMarker,
                        const ShowDocument& show, QWidget* parent);
void RunFitCommand(CTavlinDoc& doc, CTavlinPanel* currentPanel, FitMethod method, QWidget* parent);
// Minimum variance: the calculation over the option panel's data (its first trace must plot
// against time), the rotation of three fields, the return to the data as read, the result.
void RunMinVarCalculate(CTavlinDoc& doc, const CTavlinPanel* optionPanel, const CTavlinPanel* currentPanel,
                        const CTavlinMarker* selectedMarker, QWidget* parent);
void RunMinVarApply(CTavlinDoc& doc, QWidget* parent);
void RunMinVarUnapply(CTavlinDoc& doc);
void RunMinVarView(const CTavlinDoc& doc, QWidget* parent);

}  // namespace tavlin
