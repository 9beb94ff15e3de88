#pragma once
// The drop-down of the application's named colours that every sheet uses: each item drawn
// in its colour with its name, the transparent entry as a crossed box.
#include <QColor>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <string>
#include <string_view>

#include "plot/draw/named_colors.h"

namespace tavlin {

class Prompter;

// Draws one colour item: filled with the colour, outlined light grey when selected or
// focused (white otherwise), the name centred at the top in black on light colours and in
// white on dark ones; the transparent colour as a box with both diagonals.
class ColorItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

QColor ToQColor(COLORREF color);

// Whether a colour's name is written in black (the mean of its bytes above 139).
bool ColorNameInBlack(COLORREF color);

class ColorCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit ColorCombo(Prompter& prompter, QWidget* parent = nullptr);

  const CColorItem* currentItem() const;
  std::string colorName() const;
  // Selects the colour of that name (any case); false, keeping the selection, when none.
  bool setColorName(std::string_view name);
  const ColorItemList& items() const { return items_; }

 signals:
  // The user chose an item.
  void colorChosen(const tavlin::CColorItem& item);

 private:
  ColorItemList items_;
};

}  // namespace tavlin
