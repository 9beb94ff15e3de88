#pragma once
// A property sheet that edits the panels of a page one at a time. Every page carries a
// "Panel:" drop-down and a "Set All Panels" button: switching the drop-down commits the
// pages into the panel shown so far, then loads them from the chosen one; "Set All Panels"
// stores what the active page edits into every panel. The sheet backs every panel up when
// it opens; Cancel puts the backups back, undoing also what Apply, switches and "Set All
// Panels" have written.
#include <QString>
#include <memory>
#include <vector>

#include "app/sheets/panel_sheet_model.h"
#include "app/ui/property_sheet.h"

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace tavlin {

class CTavlinPanel;
class PanelSheet;

class PanelPage : public PropertyPage {
  Q_OBJECT
 public:
  PanelPage(const QString& title, PanelSheet& sheet);

  void Load() final;
  bool Commit() final;
  // What "Set All Panels" stores into each panel; by default all the page commits.
  virtual void StoreIntoEveryPanel(CTavlinPanel& panel) { StorePage(panel); }

  QComboBox* panelCombo() const { return panelCombo_; }
  QPushButton* setAllButton() const { return setAll_; }

 protected:
  PanelSheet& sheet() const { return *sheet_; }
  // The page's own controls go below the panel row.
  QVBoxLayout* body() const { return body_; }
  virtual void LoadPage(const CTavlinPanel& panel) = 0;
  // Checks the controls; false (the user told, the field focused) when one is refused.
  virtual bool CheckPage() { return true; }
  virtual void StorePage(CTavlinPanel& panel) = 0;
  // A number from 0 to 1e99 (intervals and spans), refused with the field focused.
  bool CommitNonNegative(CSpinField* field, double& value);

 private:
  void SyncPanelCombo();

  PanelSheet* sheet_;
  QComboBox* panelCombo_;
  QPushButton* setAll_;
  QVBoxLayout* body_;
};

class PanelSheet : public PropertySheet {
  Q_OBJECT
 public:
  // The panels in page order (not owned); the current one must be among them.
  PanelSheet(const QString& caption, std::vector<CTavlinPanel*> panels, CTavlinPanel* current,
             QWidget* parent = nullptr, Prompter* prompter = nullptr);
  ~PanelSheet() override;

  const std::vector<CTavlinPanel*>& panels() const { return panels_; }
  CTavlinPanel* currentPanel() const { return current_; }
  // Commits the shown pages into the current panel and loads them from the new one; false,
  // staying on the current panel, when a page refuses its fields.
  bool SelectPanel(CTavlinPanel* panel);
  // Stores what the page edits into every panel; the current panel stays.
  bool SetAllPanels(PanelPage& page);

 protected:
  // The list in its current order (a page may reorder it); Cancel puts the order back.
  std::vector<CTavlinPanel*>& panelList() { return panels_; }

 public slots:
  void reject() override;

 private:
  std::vector<CTavlinPanel*> panels_;
  CTavlinPanel* current_;
  PanelBackups backups_;
};

}  // namespace tavlin
