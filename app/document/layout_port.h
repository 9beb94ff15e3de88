#pragma once
// How the document and the view run the layout dialog without knowing the toolkit: the
// opener fills a LayoutSession with deep copies of its panels and variables, runs the
// dialog through a LayoutDialogPort, and on OK swaps the session's lists into its page.
// On Cancel it drops the session: the page was never touched, whatever the dialog removed.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "plot/tavlin_panel.h"
#include "plot/tavlin_variable.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinDoc;
class CTavlinField;

struct LayoutSession {
  // Every field of every data set, in data-set order. Not owned.
  std::vector<CTavlinField*> fields;
  // The panels and variables the dialog edits in place (copies of the page's).
  std::vector<std::unique_ptr<CTavlinPanel>> panels;
  std::vector<std::unique_ptr<CTavlinVariable>> variables;
  // Where the panel tree and the variables list open; null for the first entry.
  const CTavlinPanel* panelToSelect = nullptr;
  const CTavlinVariable* variableToSelect = nullptr;
  // The defaults of new panels; the built-in defaults when null.
  const COptions* settings = nullptr;
  // The data behind the fields, for the first X range of a new time panel; null when the
  // dialog runs for a document that does not exist yet (a new document being set up).
  const CTavlinDataset* data = nullptr;
  // The document the dialog edits; null while a new document is being set up.
  CTavlinDoc* document = nullptr;
  // "Apply": show the current lists in the document (the opener copies them into its
  // page and redraws). Empty when there is no document; the dialog then hides "Apply"
  // and "Spectra".
  std::function<void(const LayoutSession&)> apply;

  // Makes a new field in the document (recording its description, with the document's own
  // messages) and returns the field of that name afterwards, null when there is none. The
  // spectra layout merges multi-channel groups into such a field. Empty without a document.
  std::function<CTavlinField*(std::string_view name, std::string_view units)> addField;

  bool HasDocument() const { return static_cast<bool>(apply); }
};

class LayoutDialogPort {
 public:
  virtual ~LayoutDialogPort() = default;
  // Runs the layout dialog modally over the session; true on OK.
  virtual bool RunLayout(LayoutSession& session) = 0;
};

}  // namespace tavlin
