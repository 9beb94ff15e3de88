/*
 * Fills a combo box with named colours and paints each row itself. The list built in the
 * constructor stays parallel to the rows, so a row number leads straight to its colour item, while
 * the delegate gets the colour through the item data.
 */
#include "dialogs/color_combo.h"

#include <QPainter>

#include "core/strutil/file_lookup.h"

namespace tavlin {

namespace {

// The constructor stores each COLORREF under this role and the delegate reads it back when
// painting.
constexpr int kColorItemRole = Qt::UserRole + 1;

}  // namespace

QColor ToQColor(COLORREF color) {
  // Red sits in the lowest byte: 0x336699 gives red 153, green 102 and blue 51.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

bool ColorNameInBlack(COLORREF color) {
  const unsigned sum = (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF);
  // Dividing by 3.0 keeps the fraction: a sum of 417 is exactly 139 and gives white, 418 gives
  // black.
  return sum / 3.0 > 139;
}

void ColorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto color = static_cast<COLORREF>(index.data(kColorItemRole).toUInt());
  // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so the
  // box is shrunk to stay inside the row.
  const QRect box = option.rect.adjusted(0, 0, -1, -1);
  painter->save();
  if (color == kTransparentColor) {
    painter->fillRect(option.rect, Qt::white);
    painter->setPen(Qt::black);
    painter->drawRect(box);
    painter->drawLine(box.topLeft(), box.bottomRight());
    painter->drawLine(box.bottomLeft(), box.topRight());
  } else {
    const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    painter->fillRect(option.rect, ToQColor(color));
    painter->setPen(highlighted ? QColor(200, 200, 200) : QColor(Qt::white));
    painter->drawRect(box);
  }
  painter->setPen(ColorNameInBlack(color) ? Qt::black : Qt::white);
  painter->drawText(option.rect.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}

ColorCombo::ColorCombo(Prompter& prompter, QWidget* parent) : QComboBox(parent), items_(BuildColorItemList(prompter)) {
  setItemDelegate(new ColorItemDelegate(this));
  for (const auto& item : items_) {
    addItem(QString::fromStdString(item->Name));
    setItemData(count() - 1, static_cast<uint>(item->Color), kColorItemRole);
  }
  // On an empty list the index stays -1, and currentItem returns null.
  setCurrentIndex(0);
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < count()) emit colorChosen(*items_[static_cast<size_t>(index)]);
  });
}

const CColorItem* ColorCombo::currentItem() const {
  const int index = currentIndex();
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

std::string ColorCombo::colorName() const {
  const CColorItem* item = currentItem();
  return item ? item->Name : std::string();
}

bool ColorCombo::setColorName(std::string_view name) {
  for (size_t index = 0; index < items_.size(); ++index) {
    // The first match wins. Selecting this way emits no colorChosen, which follows user choices
    // only.
    if (EqualIgnoringCase(items_[index]->Name, name)) {
      setCurrentIndex(static_cast<int>(index));
      return true;
    }
  }
  return false;
}

}  // namespace tavlin
