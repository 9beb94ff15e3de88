/*
 * These builders return widgets without a parent, so the caller has to place them in a layout or
 * parent for Qt to own them.
 */
#include "analysis/ui/dialog_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavlin {

QSpinBox* NewSpin(int low, int high, int value) {
  auto* spin = new QSpinBox;
  // The range goes first because setValue clamps to it: a new QSpinBox stops at 99, so 1024 would
  // end up as 99.
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

QGroupBox* RadioGroup(const char* title, std::initializer_list<const char*> labels, QButtonGroup* group) {
  auto* box = new QGroupBox(title);
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const char* label : labels) {
    auto* button = new QRadioButton(label);
    // Callers cast these ids to enums, so the label order carries meaning.
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  return box;
}

QComboBox* NamesCombo(const std::vector<std::string>& names, const std::string& text) {
  auto* combo = new QComboBox;
  combo->setEditable(true);
  for (const std::string& name : names) combo->addItem(QString::fromStdString(name));
  combo->setCurrentText(QString::fromStdString(text));
  return combo;
}

}  // namespace tavlin
