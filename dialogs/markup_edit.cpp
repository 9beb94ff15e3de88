/*
 * Inserts markup codes into a plain text edit and draws marked-up text in a preview. Menu entries
 * and colour picks end in InsertCode, which edits the text; the edit's change signal is then
 * passed on as textChanged. MarkupPreview is separate: its setters store the value and request a
 * repaint, and paintEvent measures and draws anew.
 */
#include "dialogs/markup_edit.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/color_combo.h"
#include "platform/qt/qpainter_dc.h"
#include "plot/draw/text_markup.h"

namespace tavlin {

// An empty caption makes a separator in BuildMenu. The array size must equal the number of
// entries: a slot left over would hold a null caption, which BuildMenu dereferences.
const std::array<MarkupEntry, 17> kMarkupCodeEntries = {{
    {"Backs&pace", "\\P"},
    {"Backslash (\\\\)", "\\\\"},
    {"&Bold", "\\B"},
    {"&Italic", "\\I"},
    {"Newline", "\\N"},
    {"S&uperscript", "\\U"},
    {"Subscript", "\\D"},
    {"&Underline", "\\L"},
    {"", ""},
    {"&Smaller", "\\H8"},
    {"&Larger", "\\H12"},
    {"", ""},
    {"&Arrow Font", "\\A"},
    {"&Greek Font", "\\G"},
    {"&Symbol Font", "\\S"},
    {"&Original Font", "\\O"},
    {"Original Font and Size", "\\R"},
}};

const std::array<MarkupEntry, 8> kPageTokenEntries = {{
    {"&Time", "%time"},
    {"&Date", "%date"},
    {"&Year", "%year"},
    {"Day &Of Year", "%doy"},
    {"Page &Number", "%page"},
    {"&Total Pages", "%total"},
    {"&File name", "%file"},
    {"D&ata File Name", "%flat"},
}};

MarkupEdit::MarkupEdit(Prompter& prompter, bool withPageTokens, QWidget* parent)
    : QWidget(parent),
      edit_(new QPlainTextEdit(this)),
      colors_(new ColorCombo(prompter, this)),
      format_(new QPushButton(tr("Format..."), this)),
      formatMenu_(BuildMenu(kMarkupCodeEntries)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(format_);
  // Without page tokens token_ and tokenMenu_ stay null, and so do the results of their accessors.
  if (withPageTokens) {
    token_ = new QPushButton(tr("Token..."), this);
    tokenMenu_ = BuildMenu(kPageTokenEntries);
    buttons->addWidget(token_);
    connect(token_, &QPushButton::clicked, this,
            [this] { tokenMenu_->popup(token_->mapToGlobal(token_->rect().bottomLeft())); });
  }
  buttons->addWidget(colors_);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(format_, &QPushButton::clicked, this,
          [this] { formatMenu_->popup(format_->mapToGlobal(format_->rect().bottomLeft())); });
  connect(colors_, &ColorCombo::colorChosen, this,
          [this](const CColorItem& item) { InsertCode(QString::fromStdString("\\C" + item.Key)); });
  connect(edit_, &QPlainTextEdit::textChanged, this, &MarkupEdit::textChanged);
  setFocusProxy(edit_);
}

template <size_t N>
QMenu* MarkupEdit::BuildMenu(const std::array<MarkupEntry, N>& entries) {
  auto* menu = new QMenu(this);
  for (const MarkupEntry& entry : entries) {
    if (*entry.caption == '\0') {
      menu->addSeparator();
      continue;
    }
    // Copied into the lambda, as this local ends with the pass of the loop while the action lives
    // on.
    const QString code = QString::fromUtf8(entry.code);
    menu->addAction(QString::fromUtf8(entry.caption), this, [this, code] { InsertCode(code); });
  }
  return menu;
}

std::string MarkupEdit::text() const { return edit_->toPlainText().toStdString(); }

void MarkupEdit::setText(const std::string& text) { edit_->setPlainText(QString::fromStdString(text)); }

void MarkupEdit::InsertCode(const QString& code) {
  edit_->insertPlainText(code);
  edit_->setFocus();
}

MarkupPreview::MarkupPreview(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::Box); }

void MarkupPreview::setText(const std::string& text) {
  text_ = text;
  update();
}

void MarkupPreview::setFaceName(const std::string& faceName) {
  faceName_ = faceName;
  update();
}

void MarkupPreview::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect area = contentsRect();
  QPainter painter(this);
  painter.setClipRect(area);
  QPainterDC dc(painter);
  // QRect right() and bottom() name the last pixel, so 1 is added for an exclusive edge: left 1
  // and width 238 give right() 238 and edge 239.
  dc.FillRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, Brush::Solid(dc.State().bkColor));
  if (!faceName_.empty()) {
    Font font;
    // Integer division: an area 58 high gives 14, passed as -14.
    font.height = -(area.height() / 4);
    font.faceName = faceName_;
    dc.SelectFont(font);
  }
  // Measured after the font is selected, since the extent depends on it. Text wider than the area
  // gets a negative offset, for 300 in 238 it is -31, and the clip cuts both sides alike.
  const Size extent = MeasureRichText(dc, text_);
  DrawRichText(dc, area.left() + (area.width() - extent.cx) / 2, area.top() + (area.height() - extent.cy) / 2, text_,
               false);
}

}  // namespace tavlin
