/*
 * Forwards the view's calls on a ViewDocument to one CTavlinDoc, which it holds by reference and
 * does not own, so the document must outlive the adapter. It turns the view's panel references
 * into the pointers the document takes, and int results into bool. Page and ScrollWarning hand out
 * references, so what the view writes through them changes the document at once.
 */
#pragma once
// The document as the view sees it: CTavlinDoc behind the view's narrow interface.
#include "app/document/tavlin_doc.h"
#include "app/view/view_document.h"

namespace tavlin {

class DocViewAdapter : public ViewDocument {
 public:
  explicit DocViewAdapter(CTavlinDoc& doc) : doc_(doc) {}

  CTavlinDoc& Doc() { return doc_; }
  CTavlinPage& Page() override { return doc_.Page; }
  const CTavlinDataset& Data() const override { return doc_.Data; }
  Prompter& Prompts() override { return doc_.Prompts(); }
  std::string PathName() const override { return doc_.GetPathName(); }
  bool ScrollPanel(CTavlinPanel& panel, double dx) override { return doc_.ScrollPanel(&panel, dx) != 0; }
  bool MovePanel(CTavlinPanel& panel, double dx) override { return doc_.MovePanel(&panel, dx) != 0; }
  bool AdjustAxisMax(CTavlinPanel& panel, double dx) override { return doc_.AdjustAxisMax(&panel, dx) != 0; }
  bool CheckScrollPastEnd() override { return doc_.CheckScrollPastEnd() != 0; }
  bool CheckScrollPastStart() override { return doc_.CheckScrollPastStart() != 0; }
  bool IsPanelAtDataEnd(const CTavlinPanel& panel) const override { return doc_.IsPanelAtDataEnd(&panel); }
  bool IsPanelAtDataStart(const CTavlinPanel& panel) const override { return doc_.IsPanelAtDataStart(&panel); }
  void UpdateAllPanels() override { doc_.UpdateAllPanels(); }
  // Passes true every time, so the view cannot clear the modified mark by this route.
  void SetModifiedFlag() override { doc_.SetModifiedFlag(true); }
  int& ScrollWarning() override { return doc_.ScrollWarningShown; }

 private:
  CTavlinDoc& doc_;
};

}  // namespace tavlin
