/*
 * Builds small controls that several sheets share and converts between stored values and what the
 * controls show. Text passes between UTF-8 strings and QString here. The field and style
 * drop-downs are matched by text, and a text they lack leaves nothing selected, which a field
 * drop-down reports as an empty name and a null field. The colour strip first works out its band
 * edges and then paints from them.
 */
#include "dialogs/sheet_controls.h"

#include <QBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <algorithm>

#include "data/tavlin_data.h"
#include "dialogs/color_combo.h"
#include "plot/annotation.h"
#include "plot/trace_names.h"

namespace tavlin {

QString Qt8(const std::string& text) { return QString::fromStdString(text); }
std::string Std8(const QString& text) { return text.toStdString(); }

QButtonGroup* AddRadioGroup(QWidget* owner, QBoxLayout* layout, std::initializer_list<const char*> captions) {
  auto* group = new QButtonGroup(owner);
  int id = 0;
  for (const char* caption : captions) {
    auto* button = new QRadioButton(QObject::tr(caption), owner);
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  return group;
}

void CheckRadio(QButtonGroup* group, int id) {
  if (QAbstractButton* button = group->button(id)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while the buttons are cleared. Afterwards checkedId() gives -1.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

FieldCombo::FieldCombo(const std::vector<CTavlinField*>& fields, QWidget* parent, const QString& noneEntry)
    : QComboBox(parent) {
  if (!noneEntry.isEmpty()) addItem(noneEntry, QVariant::fromValue<void*>(nullptr));
  for (CTavlinField* field : fields) addItem(Qt8(field->Name), QVariant::fromValue<void*>(field));
  setMaxVisibleItems(20);
  // Qt selects the first entry added to an empty drop-down; clearing that keeps a field from
  // looking chosen before SelectName runs.
  setCurrentIndex(-1);
}

void FieldCombo::SelectName(const std::string& name) { setCurrentIndex(findText(Qt8(name), Qt::MatchExactly)); }

// Asks field() first, so the caption of the entry without a field is not returned as a field name.
std::string FieldCombo::name() const { return field() ? Std8(currentText()) : std::string(); }

CTavlinField* FieldCombo::field() const {
  return currentIndex() < 0 ? nullptr : static_cast<CTavlinField*>(currentData().value<void*>());
}

QComboBox* NamesCombo(QWidget* parent, const std::vector<std::string>& names) {
  auto* combo = new QComboBox(parent);
  for (const std::string& name : names) combo->addItem(Qt8(name));
  return combo;
}

QComboBox* LineStyleCombo(QWidget* parent) {
  return NamesCombo(parent, {"solid", "dashed", "dotted", "dot-dash", "dot-dot-dash"});
}

QComboBox* SymbolCombo(QWidget* parent) {
  return NamesCombo(parent, {"circle", "square", "diamond", "triangle", "cross", "bar"});
}

void FillAnnotationStyles(QComboBox* combo, bool timeStyles) {
  const QString kept = combo->currentText();
  combo->clear();
  for (const std::string& item : AnnotationStyleComboItems(timeStyles)) combo->addItem(Qt8(item));
  combo->setCurrentIndex(combo->findText(kept));
}

void SelectAnnotationStyle(QComboBox* combo, const std::string& keyword) {
  for (int index = 0; index < combo->count(); ++index) {
    // The added blank keeps a keyword from matching a longer one that begins with the same
    // letters.
    if (combo->itemText(index).startsWith(Qt8(keyword + " "))) {
      combo->setCurrentIndex(index);
      return;
    }
  }
  combo->setCurrentIndex(-1);
}

ColorTableSample::ColorTableSample(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setMinimumSize(24, 100);
}

// Keeps the pointer only, so the table must live as long as the sample may paint it.
void ColorTableSample::setTable(const ColorTable* table) {
  table_ = table;
  update();
}

std::vector<int> ColorTableBandTops(int top, int bottom) {
  const int height = bottom - top;
  std::vector<int> tops(kColorTableSize, -1);
  int previous = bottom;
  for (int i = 0; i < kColorTableSize; ++i) {
    // The product is taken in 64 bits so that it cannot overflow. In a strip 100 high, entries 1
    // and 2 give an offset of 0 and are skipped, while entry 3 gives 300 / 256 = 1 and gets an
    // edge one row up.
    const int edge = bottom - static_cast<int>(static_cast<int64_t>(height) * i / kColorTableSize);
    if (i == 0 || edge != previous) tops[static_cast<size_t>(i)] = edge;
    previous = edge;
  }
  return tops;
}

void ColorTableSample::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!table_) return;
  QPainter painter(this);
  const QRect area = contentsRect();
  const int bottom = area.bottom() + 1;
  const std::vector<int> tops = ColorTableBandTops(area.top(), bottom);
  // Each band reaches from its own top edge down to the top of the band below.
  int below = bottom;
  for (size_t i = 0; i < tops.size(); ++i) {
    if (tops[i] < 0) continue;
    if (tops[i] < below)
      painter.fillRect(QRect(area.left(), tops[i], area.width(), below - tops[i]), ToQColor((*table_)[i]));
    below = std::min(below, tops[i]);
  }
  // Rounding down leaves rows at the top: with a height of 100 the last edge lies 99 above the
  // bottom, so one row remains.
  if (below > area.top()) {
    painter.fillRect(QRect(area.left(), area.top(), area.width(), below - area.top()), ToQColor(table_->back()));
  }
}

}  // namespace tavlin
