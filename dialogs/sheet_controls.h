#pragma once
// Controls that several sheets share: radio groups numbered from 0, the field drop-down of
// the trace pages, the style-name drop-downs and the vertical sample of a colour table.
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QString>
#include <initializer_list>
#include <string>
#include <vector>

#include "plot/draw/color_tables.h"

class QBoxLayout;

namespace tavlin {

class CTavlinField;

QString Qt8(const std::string& text);
std::string Std8(const QString& text);

// Radio buttons with the captions, ids 0, 1, ... in order, added to the layout.
QButtonGroup* AddRadioGroup(QWidget* owner, QBoxLayout* layout, std::initializer_list<const char*> captions);
// Checks the button of that id; with an id outside the group, none.
void CheckRadio(QButtonGroup* group, int id);

// The names of a list of fields, each with its field as item data.
class FieldCombo : public QComboBox {
  Q_OBJECT
 public:
  // noneEntry: a first entry that names no field ("None"); empty for none.
  FieldCombo(const std::vector<CTavlinField*>& fields, QWidget* parent = nullptr, const QString& noneEntry = {});
  // Selects the entry of that text; nothing selected when there is none.
  void SelectName(const std::string& name);
  std::string name() const;
  // The selected field; null for the "None" entry or no selection.
  CTavlinField* field() const;
};

// A drop-down of fixed names.
QComboBox* NamesCombo(QWidget* parent, const std::vector<std::string>& names);
// "solid" ... "dot-dot-dash"; "circle" ... "bar".
QComboBox* LineStyleCombo(QWidget* parent);
QComboBox* SymbolCombo(QWidget* parent);
// Fills the drop-down with the time or the number annotation styles, keeping its text when
// the new list holds it.
void FillAnnotationStyles(QComboBox* combo, bool timeStyles);
// Selects the entry that starts with the keyword and a blank.
void SelectAnnotationStyle(QComboBox* combo, const std::string& keyword);

// A vertical strip of a colour table: entry 0 at the bottom, 256 bands, the space left
// above the last band in entry 255.
class ColorTableSample : public QFrame {
  Q_OBJECT
 public:
  explicit ColorTableSample(QWidget* parent = nullptr);
  void setTable(const ColorTable* table);
  QSize sizeHint() const override { return {40, 140}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ColorTable* table_ = nullptr;
};

// The tops of the sample's bands in a strip of that height: band i starts at
// bottom - int(height * i / 256); a band is drawn only when its top differs from the one
// before (-1 marks the skipped ones).
std::vector<int> ColorTableBandTops(int top, int bottom);

}  // namespace tavlin
