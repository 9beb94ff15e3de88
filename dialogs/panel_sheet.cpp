/*
 * Moves edits between the controls of several pages and one current panel at a time. A page fills
 * its controls from that panel, and on commit it checks them before it stores anything. Picking
 * another panel commits first and reloads afterwards, so values never land in the wrong panel. The
 * backups are taken in the constructor, before a page can write, and cancelling restores the
 * panels first and their order second.
 */
#include "dialogs/panel_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "plot/tavlin_panel.h"

namespace tavlin {

PanelPage::PanelPage(const QString& title, PanelSheet& sheet)
    : PropertyPage(title),
      sheet_(&sheet),
      panelCombo_(new QComboBox(this)),
      setAll_(new QPushButton(tr("Set &All Panels"), this)),
      body_(new QVBoxLayout) {
  for (CTavlinPanel* panel : sheet.panels()) {
    panelCombo_->addItem(QString::fromStdString(panel->PanelTitle()));
  }
  auto* layout = new QVBoxLayout(this);
  auto* panelRow = new QHBoxLayout;
  panelRow->addWidget(new QLabel(tr("Panel:"), this));
  panelRow->addWidget(panelCombo_, 1);
  panelRow->addWidget(setAll_);
  layout->addLayout(panelRow);
  layout->addLayout(body_);
  layout->addStretch();
  connect(panelCombo_, &QComboBox::activated, this, [this](int index) {
    // A refused switch leaves the picked row in the drop-down, so it is set back to the panel
    // still being edited. The activated signal comes only from the user, so setting the index
    // there starts no further switch.
    if (index >= 0 && !sheet_->SelectPanel(sheet_->panels().at(static_cast<size_t>(index)))) SyncPanelCombo();
  });
  connect(setAll_, &QPushButton::clicked, this, [this] { sheet_->SetAllPanels(*this); });
}

void PanelPage::SyncPanelCombo() {
  const auto& panels = sheet_->panels();
  const auto found = std::find(panels.begin(), panels.end(), sheet_->currentPanel());
  panelCombo_->setCurrentIndex(found == panels.end() ? -1 : static_cast<int>(found - panels.begin()));
}

void PanelPage::Load() {
  SyncPanelCombo();
  LoadPage(*sheet_->currentPanel());
}

bool PanelPage::Commit() {
  if (!CheckPage()) return false;
  StorePage(*sheet_->currentPanel());
  return true;
}

bool PanelPage::CommitNonNegative(CSpinField* field, double& value) {
  if (!CommitReal(field->edit(), value)) return false;
  // Written as a range that must hold, so that a NaN, which fails both comparisons, is refused
  // too.
  if (value >= 0 && value <= 1e99) return true;
  prompter().Warn("Please enter a number between 0 and 1e+99.");
  field->setFocus();
  return false;
}

// backups_ is built from the member and not from the moved-from parameter, so panels_ must stay
// declared before it.
PanelSheet::PanelSheet(const QString& caption, std::vector<CTavlinPanel*> panels, CTavlinPanel* current,
                       QWidget* parent, Prompter* prompter)
    : PropertySheet(caption, parent, prompter), panels_(std::move(panels)), current_(current), backups_(panels_) {}

PanelSheet::~PanelSheet() = default;

bool PanelSheet::SelectPanel(CTavlinPanel* panel) {
  if (!panel || panel == current_) return true;
  if (!CommitPages()) return false;
  current_ = panel;
  for (int index = 0; index < pageCount(); ++index) {
    if (page(index)->loaded()) page(index)->Load();
  }
  return true;
}

bool PanelSheet::SetAllPanels(PanelPage& page) {
  if (!page.Commit()) return false;
  for (CTavlinPanel* panel : panels_) page.StoreIntoEveryPanel(*panel);
  return true;
}

void PanelSheet::reject() {
  backups_.Restore();
  panels_ = backups_.originalOrder();
  PropertySheet::reject();
}

}  // namespace tavlin
