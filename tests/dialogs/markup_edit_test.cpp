/*
 * Tests the text field with formatting codes, the colour drop-down it contains and the preview
 * that draws such text. Menu entries and colours are triggered as a user would, and the resulting
 * string is compared in full, because the place of insertion matters as much as the code. The
 * drawing tests render into images and look at pixels instead of at state.
 */
#include "dialogs/markup_edit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTextCursor>

#include "dialogs/color_combo.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

// The caption has to match exactly, with the ampersand that marks the shortcut key. A miss gives
// nullptr, which the tests below do not check before they call trigger().
QAction* FindAction(QMenu* menu, const QString& caption) {
  for (QAction* action : menu->actions()) {
    if (action->text() == caption) return action;
  }
  return nullptr;
}

// textCursor() returns a copy, so moving it changes nothing in the editor until it is set back.
void PlaceCaret(QPlainTextEdit* edit, int position) {
  QTextCursor cursor = edit->textCursor();
  cursor.setPosition(position);
  edit->setTextCursor(cursor);
}

TEST(MarkupEdit, PopupEntriesAndColoursInsertTheirCodesAtTheCaret) {
  ScriptedPrompter prompter;
  MarkupEdit field(prompter, false);
  EXPECT_EQ(field.tokenButton(), nullptr);
  EXPECT_EQ(field.formatMenu()->actions().size(), 17);
  field.setText("AB");
  PlaceCaret(field.editor(), 1);
  // With the caret at 1, between A and B, the code lands in the middle. The caret then stands
  // behind the inserted code, which is why the colour code chosen next follows \H12 and not A.
  FindAction(field.formatMenu(), "&Larger")->trigger();
  EXPECT_EQ(field.text(), "A\\H12B");

  ColorCombo* colors = field.colorCombo();
  ASSERT_TRUE(colors->setColorName("RED"));
  const std::string key = colors->currentItem()->Key;
  // Selecting a colour by name does not count as a user's pick, so activated is emitted by hand to
  // make the field insert the code.
  emit colors->activated(colors->currentIndex());
  EXPECT_EQ(field.text(), "A\\H12\\C" + key + "B");
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(MarkupEdit, PageTextsOfferTheTokens) {
  ScriptedPrompter prompter;
  MarkupEdit field(prompter, true);
  ASSERT_NE(field.tokenMenu(), nullptr);
  EXPECT_EQ(field.tokenMenu()->actions().size(), 8);
  field.setText("page  of");
  // Position 5 lies between the two spaces, so the token ends up with one space on each side.
  PlaceCaret(field.editor(), 5);
  FindAction(field.tokenMenu(), "Page &Number")->trigger();
  EXPECT_EQ(field.text(), "page %page of");
}

TEST(ColorCombo, NamesAreBlackOnLightColoursAndWhiteOnDarkOnes) {
  struct Case {
    COLORREF color;
    bool black;
  };
  // Means 140, 139, 255, 0 and 85.
  for (const Case& c :
       {Case{0x8C8C8C, true}, Case{0x8B8B8B, false}, Case{0xFFFFFF, true}, Case{0, false}, Case{0x0000FF, false}}) {
    // The cases 140 and 139 pin the limit from both sides. In a COLORREF the lowest byte is red,
    // so 0x0000FF is pure red with a mean of 255 / 3 = 85, which takes a white name.
    EXPECT_EQ(ColorNameInBlack(c.color), c.black) << std::hex << c.color;
  }
}

TEST(ColorCombo, TransparentItemIsACrossedBoxAndOthersAreFilled) {
  ScriptedPrompter prompter;
  ColorCombo combo(prompter);
  int transparent = -1, red = -1;
  for (int index = 0; index < combo.count(); ++index) {
    const COLORREF color = combo.items()[static_cast<size_t>(index)]->Color;
    // The transparent entry is recognised by the special value 256, and red by its COLORREF with
    // red in the low byte.
    if (color == 256) transparent = index;
    if (color == 0x0000FF) red = index;
  }
  ASSERT_GE(transparent, 0);
  ASSERT_GE(red, 0);
  const auto draw = [&](int index) {
    QImage image(60, 20, QImage::Format_RGB32);
    // Grey is neither of the colours expected below, so a pixel the delegate failed to paint
    // cannot pass for white or black.
    image.fill(Qt::gray);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 20);
    combo.itemDelegate()->paint(&painter, option, combo.model()->index(index, 0));
    return image;
  };
  const QImage crossed = draw(transparent);
  // In a 60 by 20 box the diagonals cross column 10 near rows 3 and 17, so row 10 is well clear of
  // both.
  EXPECT_EQ(crossed.pixelColor(10, 10), QColor(Qt::white));  // inside, off the diagonals
  EXPECT_EQ(crossed.pixelColor(0, 0), QColor(Qt::black));    // corner and diagonal
  EXPECT_EQ(crossed.pixelColor(59, 0), QColor(Qt::black));
  const QImage filled = draw(red);
  EXPECT_EQ(filled.pixelColor(30, 18), QColor(255, 0, 0));
  EXPECT_EQ(filled.pixelColor(0, 10), QColor(Qt::white));  // the outline, not selected
}

// The rows of the preview's image that hold dark (text) pixels.
int InkedRows(MarkupPreview& preview) {
  const QImage image = preview.grab().toImage();
  int rows = 0;
  // The outer two pixels on every side are skipped so that a frame is not counted as text.
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) {
      if (qGray(image.pixel(x, y)) < 100) {
        ++rows;
        // One dark pixel is enough; leaving the row here keeps it from being counted twice, so the
        // result is a height and not an amount of ink.
        break;
      }
    }
  }
  return rows;
}

TEST(MarkupPreview, DrawsTheTextAndLargerCodeMakesItTaller) {
  MarkupPreview preview;
  preview.resize(240, 80);
  preview.setFaceName("DejaVu Sans");
  preview.setText("");
  // The empty text sets the baseline: with zero rows here, the rows counted later can only come
  // from the letters.
  EXPECT_EQ(InkedRows(preview), 0);
  preview.setText("HH");
  const int plain = InkedRows(preview);
  EXPECT_GT(plain, 0);
  // Only the second H is enlarged, yet the count must grow, since it covers every row touched by
  // either letter.
  preview.setText("H\\H12H");
  EXPECT_GT(InkedRows(preview), plain);
}

}  // namespace
}  // namespace tavlin
