#pragma once
// "Nudge Panel...": shifts traces along the X axis by an amount in seconds, minutes,
// hours, days or records, trace by trace; and RunNudgeDialog, the view's way in.
#include <QDialog>
#include <functional>
#include <optional>

#include "app/sheets/nudge_model.h"

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace tavlin {

class CSpinField;
class CTavlinDoc;
class Prompter;

class CNudgeDlg : public QDialog {
  Q_OBJECT
 public:
  // apply: shows the nudges as they stand ("Apply").
  CNudgeDlg(NudgeSession& session, Prompter& prompter, std::function<void()> apply, QWidget* parent = nullptr);

  QComboBox* panelCombo() const { return panels_; }
  QComboBox* traceCombo() const { return traces_; }
  CSpinField* amountField() const { return amount_; }
  QRadioButton* unitButton(int unit) const;
  QPushButton* nudgeAllButton() const { return nudgeAll_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* okButton() const { return ok_; }

 public slots:
  void accept() override;

 private:
  // The amount and unit as typed; none (the user told) when the amount is no number.
  std::optional<NudgeSetting> Typed();
  void FillTraces();
  void ShowCurrent();
  // Stores what was typed, then acts on the session; false when the amount was refused.
  bool WithTyped(const std::function<void(const NudgeSetting&)>& act);

  NudgeSession& session_;
  Prompter& prompter_;
  std::function<void()> applyChanges_;
  QComboBox* panels_;
  QComboBox* traces_;
  CSpinField* amount_;
  QButtonGroup* units_;
  QPushButton* nudgeAll_;
  QPushButton* apply_;
  QPushButton* ok_;
};

// Runs the dialog on the document's page, showing the given panel first. repaint shows
// the traces as nudged; it runs on Apply and after the dialog closes. On OK the document
// is marked modified; otherwise every trace gets its nudge back. Returns whether OK
// closed it.
bool RunNudgeDialog(CTavlinDoc& document, const CTavlinPanel* current, QWidget* parent,
                    const std::function<void()>& repaint, Prompter* prompter = nullptr);

}  // namespace tavlin
