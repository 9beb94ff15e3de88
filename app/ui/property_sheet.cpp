/*
 * Runs a tabbed dialog whose pages load late and are committed together. Adding or showing a page
 * leads to its EnsureLoaded, which fills the controls once. OK and Apply both go through
 * CommitPages, which asks the loaded pages in tab order to check and store their fields and stops
 * at the first refusal. One prompter, given or made by the sheet, is shared by its pages. The
 * number field with arrows stands apart from this and just rewrites its own text.
 */
#include "app/ui/property_sheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/sheets/field_checks.h"
#include "platform/qt/qt_prompter.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

CSpinField::CSpinField(int spinMinimum, int spinMaximum, double stepSize, QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      spinMinimum_(spinMinimum),
      spinMaximum_(spinMaximum),
      stepSize_(stepSize) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* arrow : {up, down}) {
    arrow->setFixedSize(16, 11);
    // Holding an arrow down repeats clicked, so the value keeps stepping.
    arrow->setAutoRepeat(true);
    arrows->addWidget(arrow);
  }
  edit_->setFixedWidth(80);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addWidget(edit_);
  layout->addLayout(arrows);
  connect(up, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(down, &QToolButton::clicked, this, [this] { StepBy(-1); });
  setFocusProxy(edit_);
}

QString CSpinField::text() const { return edit_->text(); }
void CSpinField::setText(const QString& text) { edit_->setText(text); }

// Steps from the typed text and clamps the sum, so text outside the arrows' range jumps to its
// nearest end: with a range of 0 to 10 and a step of 1, typed 50 becomes 10 on either arrow.
void CSpinField::StepBy(int steps) {
  double value = 0;
  CheckReal(edit_->text().toStdString(), &value);
  value = std::clamp(value + steps * stepSize_, static_cast<double>(spinMinimum_), static_cast<double>(spinMaximum_));
  // Both tests matter: a step of 1 from 2.5 gives 3.5, which the integer form would cut to 3, and
  // a field stepping by 0.5 keeps the real form even at 2.
  const bool whole = stepSize_ == std::floor(stepSize_) && value == std::floor(value);
  edit_->setText(QString::fromStdString(whole ? IntegerFieldText(static_cast<int>(value)) : RealFieldText(value)));
}

PropertyPage::PropertyPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

// Loading once keeps what the user typed when they leave a tab and come back to it.
void PropertyPage::EnsureLoaded() {
  if (loaded_) return;
  Load();
  loaded_ = true;
}

Prompter& PropertyPage::prompter() const { return *prompter_; }

// Returns false in every case, so the commit helpers can pass its result straight on as their own.
bool PropertyPage::Refuse(QLineEdit* edit, const std::string& message) {
  prompter_->Warn(message);
  edit->setFocus();
  edit->selectAll();
  return false;
}

bool PropertyPage::CommitInteger(QLineEdit* edit, int minimum, int maximum, int& value) {
  const FieldCheck check = CheckIntegerInRange(edit->text().toStdString(), minimum, maximum, &value);
  return check.ok || Refuse(edit, check.message);
}

bool PropertyPage::CommitInteger(QLineEdit* edit, int& value) {
  const FieldCheck check = CheckInteger(edit->text().toStdString(), &value);
  return check.ok || Refuse(edit, check.message);
}

bool PropertyPage::CommitReal(QLineEdit* edit, double& value) {
  const FieldCheck check = CheckReal(edit->text().toStdString(), &value);
  return check.ok || Refuse(edit, check.message);
}

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, Prompter* prompter)
    : QDialog(parent),
      tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)),
      prompter_(prompter) {
  if (!prompter_) {
    // The sheet owns this fallback; prompter_ must be settled here because AddPage copies the
    // pointer into each page.
    ownPrompter_ = std::make_unique<QtPrompter>(this);
    prompter_ = ownPrompter_.get();
  }
  setWindowTitle(caption);
  tabs_->setUsesScrollButtons(false);  // every page's tab in sight
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &PropertySheet::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
  connect(applyButton(), &QPushButton::clicked, this, &PropertySheet::Apply);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index < pageCount()) page(index)->EnsureLoaded();
  });
}

// Defaulted here because the header only declares Prompter, and destroying ownPrompter_ needs the
// complete type.
PropertySheet::~PropertySheet() = default;

void PropertySheet::AddPage(PropertyPage* page) {
  // Prompter and list entry come before addTab, since adding the first tab makes it current and
  // can load the page at once through currentChanged.
  page->prompter_ = prompter_;
  pages_.push_back(page);
  tabs_->addTab(page, page->title());
  if (pages_.size() == 1) page->EnsureLoaded();
}

void PropertySheet::ShowPage(int index) { tabs_->setCurrentIndex(index); }

QPushButton* PropertySheet::okButton() const { return buttons_->button(QDialogButtonBox::Ok); }
QPushButton* PropertySheet::cancelButton() const { return buttons_->button(QDialogButtonBox::Cancel); }
QPushButton* PropertySheet::applyButton() const { return buttons_->button(QDialogButtonBox::Apply); }

bool PropertySheet::CommitPages() {
  for (int index = 0; index < pageCount(); ++index) {
    PropertyPage* current = page(index);
    // An unloaded page's controls were never filled from the edited values, so committing them
    // would overwrite good values.
    if (!current->loaded()) continue;
    if (!current->Commit()) {
      // Pages before this one have already stored their values in the edited copy; they are not
      // rolled back.
      ShowPage(index);
      return false;
    }
  }
  return true;
}

void PropertySheet::Apply() {
  if (CommitPages()) emit applied();
}

void PropertySheet::accept() {
  if (!CommitPages()) return;
  // Emitted before the dialog closes, so directly connected slots run while the sheet is still
  // open.
  emit applied();
  QDialog::accept();
}

}  // namespace tavlin
