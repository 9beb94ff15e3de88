/*
 * Edits the shift of traces on a NudgeSession that holds the settings and the current panel and
 * trace. Before an action on the session, WithTyped reads the amount and unit and passes them
 * along, so a change of panel or trace carries the typed setting with it. ShowCurrent then puts
 * the setting of the new trace into the fields. RunNudgeDialog owns the session, marks the
 * document modified on OK and restores on Cancel.
 */
#include "dialogs/nudge_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/document/tavlin_doc.h"
#include "app/sheets/field_checks.h"
#include "app/ui/property_sheet.h"
#include "platform/qt/qt_prompter.h"
#include "platform/qt/qt_text.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

CNudgeDlg::CNudgeDlg(NudgeSession& session, Prompter& prompter, std::function<void()> apply, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      applyChanges_(std::move(apply)),
      panels_(new QComboBox(this)),
      traces_(new QComboBox(this)),
      amount_(new CSpinField(-32767, 32767, 1, this)),
      units_(new QButtonGroup(this)),
      nudgeAll_(new QPushButton(tr("&Nudge All Panels"), this)),
      apply_(new QPushButton(tr("Apply"), this)),
      ok_(new QPushButton(tr("OK"), this)) {
  setWindowTitle(tr("Nudge Panel..."));
  auto* layout = new QVBoxLayout(this);
  auto* note =
      new QLabel(tr("Nudging will shift one or more traces in the selected panel by a specific amount."), this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* choices = new QFormLayout;
  choices->addRow(tr("Panel"), panels_);
  choices->addRow(tr("Trace"), traces_);
  choices->addRow(tr("&Amount:"), amount_);
  layout->addLayout(choices);
  auto* unitBox = new QGroupBox(this);
  auto* unitRow = new QHBoxLayout(unitBox);
  for (const char* caption : {"&Seconds", "&Minutes", "&Hours", "&Days", "&Records"}) {
    auto* button = new QRadioButton(tr(caption), unitBox);
    // The id is the number of buttons so far, so Seconds gets 0 and Records 4; these ids are the
    // unit in NudgeSetting.
    units_->addButton(button, units_->buttons().size());
    unitRow->addWidget(button);
  }
  layout->addWidget(unitBox);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(nudgeAll_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  ok_->setDefault(true);
  // With the policy set next, the width follows 40 characters and not the longest trace
  // description.
  traces_->setMinimumContentsLength(40);
  traces_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  for (int index = 0; index < session_.panelCount(); ++index) {
    panels_->addItem(ToQString(session_.panel(index).PanelTitle()));
  }
  panels_->setCurrentIndex(session_.panelIndex());
  FillTraces();
  // activated comes from the user's choice alone, so the setCurrentIndex calls here do not call
  // back. If the typed amount is refused the session keeps its panel, and the last line puts the
  // box back on it.
  connect(panels_, &QComboBox::activated, this, [this](int index) {
    if (WithTyped([&](const NudgeSetting& typed) { session_.SelectPanel(index, typed); })) FillTraces();
    panels_->setCurrentIndex(session_.panelIndex());
  });
  connect(traces_, &QComboBox::activated, this, [this](int index) {
    WithTyped([&](const NudgeSetting& typed) { session_.SelectTrace(index, typed); });
    traces_->setCurrentIndex(session_.traceIndex());
    ShowCurrent();
  });
  connect(nudgeAll_, &QPushButton::clicked, this,
          [this] { WithTyped([&](const NudgeSetting& typed) { session_.NudgeAllPanels(typed); }); });
  connect(apply_, &QPushButton::clicked, this, [this] {
    // The callback may be empty, and it is skipped when the amount is refused.
    if (WithTyped([&](const NudgeSetting& typed) { session_.Store(typed); }) && applyChanges_) applyChanges_();
  });
  connect(ok_, &QPushButton::clicked, this, &CNudgeDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CNudgeDlg::reject);
}

QRadioButton* CNudgeDlg::unitButton(int unit) const { return static_cast<QRadioButton*>(units_->button(unit)); }

std::optional<NudgeSetting> CNudgeDlg::Typed() {
  NudgeSetting typed;
  const FieldCheck check = CheckReal(amount_->text().toStdString(), &typed.amount);
  if (!check.ok) {
    prompter_.Warn(check.message);
    amount_->edit()->setFocus();
    return std::nullopt;
  }
  typed.unit = units_->checkedId();
  return typed;
}

// With no current trace there is no setting to check, so act gets a default one and the user can
// leave a panel without traces. Otherwise act runs when the amount parses; false means a message
// was shown and act was not called.
bool CNudgeDlg::WithTyped(const std::function<void(const NudgeSetting&)>& act) {
  if (!session_.currentTrace()) {
    act(NudgeSetting{});
    return true;
  }
  const std::optional<NudgeSetting> typed = Typed();
  if (typed) act(*typed);
  return typed.has_value();
}

void CNudgeDlg::FillTraces() {
  traces_->clear();
  // A negative index means no panel is current; the list then stays empty.
  if (session_.panelIndex() >= 0) {
    for (const auto& trace : session_.panel(session_.panelIndex()).Traces) {
      traces_->addItem(ToQString(trace->DescribeTrace(true, prompter_)));
    }
  }
  traces_->setCurrentIndex(session_.traceIndex());
  ShowCurrent();
}

void CNudgeDlg::ShowCurrent() {
  const NudgeSetting shown = session_.Shown();
  amount_->setText(ToQString(RealFieldText(shown.amount)));
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
  // states are set; a unit matching no button then leaves them all clear.
  units_->setExclusive(false);
  for (QAbstractButton* button : units_->buttons()) button->setChecked(units_->id(button) == shown.unit);
  units_->setExclusive(true);
}

// A refused amount keeps the dialog open with the focus in the amount field.
void CNudgeDlg::accept() {
  if (WithTyped([&](const NudgeSetting& typed) { session_.Store(typed); })) QDialog::accept();
}

bool RunNudgeDialog(CTavlinDoc& document, const CTavlinPanel* current, QWidget* parent,
                    const std::function<void()>& repaint, Prompter* prompter) {
  QtPrompter ownPrompter(parent);
  // Declared before the dialog, which keeps a reference to it.
  NudgeSession session(document.Page, current);
  CNudgeDlg dialog(session, prompter ? *prompter : ownPrompter, repaint, parent);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (accepted) {
    document.SetModifiedFlag();
  } else {
    session.Restore();
  }
  // Repaints after Cancel too, since Apply may have drawn shifted traces before.
  if (repaint) repaint();
  return accepted;
}

}  // namespace tavlin
