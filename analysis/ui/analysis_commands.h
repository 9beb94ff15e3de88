#pragma once
// The analysis commands as the view runs them: the parameter dialog, then the engine
// command under a progress window. The view hands in its current panel and selected
// marker; a new document (the spectra) goes to `show`, which gives it its window through
// the document manager.
#include <functional>
#include <memory>

#include "analysis/filter_command.h"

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

}  // namespace tavlin
