// The layout dialog over an open document: the dialog edits copies of the page's panels
// and variables; OK puts the copies in the page, Cancel puts back what the page had before
// (an "Apply" in between may have shown the copies).
#include "app/document/layout_port.h"
#include "app/document/tavlin_doc.h"

namespace tavlin {

namespace {

std::vector<std::unique_ptr<CTavlinPanel>> CopyPanels(const std::vector<std::unique_ptr<CTavlinPanel>>& panels,
                                                      const CTavlinPanel* select, const CTavlinPanel** selected) {
  std::vector<std::unique_ptr<CTavlinPanel>> copies;
  for (const auto& panel : panels) {
    auto copy = std::make_unique<CTavlinPanel>();
    copy->CopyPanel(panel.get(), true, true);
    if (selected && panel.get() == select) *selected = copy.get();
    copies.push_back(std::move(copy));
  }
  return copies;
}

std::vector<std::unique_ptr<CTavlinVariable>> CopyVariables(
    const std::vector<std::unique_ptr<CTavlinVariable>>& variables) {
  std::vector<std::unique_ptr<CTavlinVariable>> copies;
  for (const auto& variable : variables) {
    auto copy = std::make_unique<CTavlinVariable>();
    copy->CopyVariable(variable.get());
    copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace

bool CTavlinDoc::EditLayout(const CTavlinPanel* panelToSelect) {
  LayoutSession session;
  session.fields = Data.AllFields();
  session.panels = CopyPanels(Page.Panels, panelToSelect, &session.panelToSelect);
  session.variables = CopyVariables(Page.Variables);
  session.settings = &Services().Options();
  session.data = &Data;
  session.document = this;
  auto savedPanels = CopyPanels(Page.Panels, nullptr, nullptr);
  auto savedVariables = CopyVariables(Page.Variables);
  session.apply = [this](const LayoutSession& shown) {
    Page.Panels = CopyPanels(shown.panels, nullptr, nullptr);
    Page.Variables = CopyVariables(shown.variables);
    UpdateAllPanels();
    host_->UpdateAllViews();
  };
  // The field is described in the document as well, so that it is made again when the
  // document is opened (and, merged from channels, filled from them again).
  session.addField = [this](std::string_view name, std::string_view units) -> CTavlinField* {
    CFieldItem item;
    item.Name = name;
    item.Units = units;
    if (!Data.FindField(item.Name) && !AddNewField(item)) return nullptr;
    if (!HasFieldItem(item.Name)) AddFieldDescription(item.Name, item.Units);
    SetModifiedFlag();
    return Data.FindField(item.Name);
  };
  const bool accepted = host_->LayoutPort().RunLayout(session);
  if (accepted) {
    Page.Panels = std::move(session.panels);
    Page.Variables = std::move(session.variables);
    SetModifiedFlag();
  } else {
    Page.Panels = std::move(savedPanels);
    Page.Variables = std::move(savedVariables);
  }
  UpdateAllPanels();
  host_->UpdateAllViews();
  return accepted;
}

}  // namespace tavlin
