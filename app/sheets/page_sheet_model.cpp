#include "app/sheets/page_sheet_model.h"

#include "app/document/tavlin_doc.h"

namespace tavlin {

// Edits the document's options in place and keeps a copy from construction, which Finish puts
// back, without marking the document modified, on a refusal.
PageOptionsEdit::PageOptionsEdit(CTavlinDoc& document) : document_(document), backup_(document.Page.Options) {}

CTavlinOptions& PageOptionsEdit::options() const { return document_.Page.Options; }

void PageOptionsEdit::Finish(bool accepted) {
  if (accepted) {
    document_.SetModifiedFlag();
  } else {
    document_.Page.Options = backup_;
  }
  document_.UpdateAllPanels();
}

}  // namespace tavlin
