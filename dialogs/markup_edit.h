#pragma once
// The markup-text field of the sheets: a text edit with a "Format..." button whose popup
// inserts the backslash codes, optionally a "Token..." button for the page tokens, and a
// colour drop-down that inserts colour codes. Everything is inserted at the caret.
#include <QFrame>
#include <QString>
#include <QWidget>
#include <array>
#include <string>

class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace tavlin {

class ColorCombo;
class Prompter;

struct MarkupEntry {
  const char* caption;  // "" for a separator
  const char* code;
};

// The popup entries in menu order.
extern const std::array<MarkupEntry, 17> kMarkupCodeEntries;
extern const std::array<MarkupEntry, 8> kPageTokenEntries;

class MarkupEdit : public QWidget {
  Q_OBJECT
 public:
  MarkupEdit(Prompter& prompter, bool withPageTokens, QWidget* parent = nullptr);

  std::string text() const;
  void setText(const std::string& text);
  // Replaces the selection with the code and gives the edit the focus again.
  void InsertCode(const QString& code);

  QPlainTextEdit* editor() const { return edit_; }
  ColorCombo* colorCombo() const { return colors_; }
  QPushButton* formatButton() const { return format_; }
  QPushButton* tokenButton() const { return token_; }
  QMenu* formatMenu() const { return formatMenu_; }
  QMenu* tokenMenu() const { return tokenMenu_; }

 signals:
  void textChanged();

 private:
  template <size_t N>
  QMenu* BuildMenu(const std::array<MarkupEntry, N>& entries);

  QPlainTextEdit* edit_;
  ColorCombo* colors_;
  QPushButton* format_;
  QPushButton* token_ = nullptr;
  QMenu* formatMenu_;
  QMenu* tokenMenu_ = nullptr;
};

// The text drawn as the plot draws it, centred; with a face name, in that face at a quarter
// of the preview's height.
class MarkupPreview : public QFrame {
  Q_OBJECT
 public:
  explicit MarkupPreview(QWidget* parent = nullptr);
  void setText(const std::string& text);
  void setFaceName(const std::string& faceName);
  QSize sizeHint() const override { return {240, 60}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
  std::string faceName_;
};

}  // namespace tavlin
