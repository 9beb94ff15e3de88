#pragma once
// What the view asks of its document: the page and the data it draws, the prompts, the
// per-panel time-window operations and the modified and scroll-warning flags. The
// document implements it; tests and tools give a page and data sets of their own.
#include <string>

#include "platform/prompts.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinPage;
class CTavlinPanel;

class ViewDocument {
 public:
  virtual ~ViewDocument() = default;

  virtual CTavlinPage& Page() = 0;
  virtual const CTavlinDataset& Data() const = 0;
  virtual Prompter& Prompts() = 0;
  // The document's path, for the page title and footer tokens ("" when unsaved).
  virtual std::string PathName() const = 0;

  // Moves the panel's X window by dx seconds when data lies further that way, keeps its
  // traces' record windows in step and updates the panel; true when it moved.
  virtual bool ScrollPanel(CTavlinPanel& panel, double dx) = 0;
  // The same move wherever the window lands (a jump); false for a panel that shows all
  // records.
  virtual bool MovePanel(CTavlinPanel& panel, double dx) = 0;
  // Moves the panel's X maximum by dx (expand and reduce); true when it moved.
  virtual bool AdjustAxisMax(CTavlinPanel& panel, double dx) = 0;
  // True when every panel stands at its data end (start); warns once per document.
  virtual bool CheckScrollPastEnd() = 0;
  virtual bool CheckScrollPastStart() = 0;
  virtual bool IsPanelAtDataEnd(const CTavlinPanel& panel) const = 0;
  virtual bool IsPanelAtDataStart(const CTavlinPanel& panel) const = 0;
  // Recomputes every panel's ranges (and the common Y step when the page asks for it).
  virtual void UpdateAllPanels() = 0;
  virtual void SetModifiedFlag() = 0;
  // The flag that silences the scroll-past warnings; printing sets it while it steps.
  virtual int& ScrollWarning() = 0;
};

}  // namespace tavlin
