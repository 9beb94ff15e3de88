/*
 * Connects the widgets of three import dialogs to editor objects that hold the real state. A
 * user's action is passed to the editor, and then a Show or Fill method writes the editor's state
 * back into the widgets that may have changed. Since such writes can raise the same signals as a
 * user, the handlers either listen to signals that only a user causes or check showing_.
 * QtImportDialogs runs two of the dialogs modally and hands their results back to the caller.
 */
#include "data/ui/import_dlgs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "data/options.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// The token list: hidden again, with the focus back in the mask, whenever its drop-down
// closes, whether a token was chosen or not.
class TokenList : public QComboBox {
 public:
  TokenList(QWidget* parent, QLineEdit* mask) : QComboBox(parent), mask_(mask) {}
  void hidePopup() override {
    // The base class closes the popup first; only then is the box itself hidden. The cursor goes
    // to the end of the mask with nothing selected, ready for more typing.
    QComboBox::hidePopup();
    hide();
    mask_->setFocus();
    mask_->end(false);
  }

 private:
  QLineEdit* mask_;
};

}  // namespace

CDelimDlg::CDelimDlg(DelimiterSettings settings, QWidget* parent)
    : QDialog(parent),
      editor_(std::move(settings)),
      choices_(new QButtonGroup(this)),
      delimiters_(new QLineEdit(this)),
      comment_(new QLineEdit(this)),
      headerLines_(new QSpinBox(this)),
      reset_(new QPushButton("Reset", this)) {
  setWindowTitle("Delimiters");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Each field is delimited using:", this), 0, 0, 1, 2);
  // The position in this list is the button's id, which goes to the editor's Choose and comes back
  // from Choice. Reordering the names alone would attach them to the wrong choices.
  const char* const names[] = {"Any possible delimiter", "Tab", "Space", "Bar (|)", "Comma", "Semi-colon"};
  for (int id = 0; id < 6; ++id) {
    auto* button = new QRadioButton(names[id], this);
    choices_->addButton(button, id);
    layout->addWidget(button, 1 + id, 0);
  }
  layout->addWidget(delimiters_, 1, 1);
  layout->addWidget(reset_, 2, 1);
  layout->addWidget(new QLabel("Comments begin with:", this), 7, 0);
  layout->addWidget(comment_, 7, 1);
  layout->addWidget(new QLabel("and extend to end of line.", this), 8, 0, 1, 2);
  layout->addWidget(new QLabel("Number of header lines: ", this), 9, 0);
  // The range must be set before the value: a spin box stops at 99 by default and would cut a
  // larger stored number.
  headerLines_->setRange(0, DelimiterEditor::kMaxHeaderLines);
  layout->addWidget(headerLines_, 9, 1);
  layout->addWidget(DialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel), 10, 0, 1, 2);
  comment_->setText(ToQString(editor_.Settings().comment));
  headerLines_->setValue(editor_.Settings().headerLines);
  // The widgets are filled before the signals are connected, so the initial values are not sent
  // back to the editor as changes.
  Show();
  connect(choices_, &QButtonGroup::idClicked, this, [this](int id) {
    editor_.Choose(id);
    Show();
  });
  connect(reset_, &QPushButton::clicked, this, [this] {
    editor_.Reset();
    Show();
  });
  // textEdited fires for typing but not for setText, so the texts that Show writes do not return
  // here.
  connect(delimiters_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.SetDelimiters(S(text)); });
  connect(comment_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.SetComment(S(text)); });
  connect(headerLines_, &QSpinBox::valueChanged, this, [this](int lines) { editor_.SetHeaderLines(lines); });
}

void CDelimDlg::Show() {
  // Choice() must be one of the ids 0 to 5 given in the constructor, because button() returns null
  // for an unknown id.
  choices_->button(editor_.Choice())->setChecked(true);
  delimiters_->setText(ToQString(editor_.Settings().delimiters));
  delimiters_->setEnabled(editor_.DelimiterEditable());
}

// Members are initialised in the order the class declares them. maskEdit_ stands before tokens_
// there, and must stay so, because TokenList stores its pointer.
CDataTypeDlg::CDataTypeDlg(std::vector<std::unique_ptr<CTavlinField>> fields, const COptions& options, QWidget* parent)
    : QDialog(parent),
      editor_(std::move(fields), options),
      list_(new QListWidget(this)),
      formats_(new QComboBox(this)),
      fixed_(new QRadioButton("Fixed", this)),
      mask_(new QRadioButton("Mask", this)),
      maskEdit_(new QLineEdit(this)),
      token_(new QPushButton("Token", this)),
      tokens_(new TokenList(this, maskEdit_)),
      sample_(new QLabel(this)),
      join_(new QPushButton("Join with next", this)) {
  setWindowTitle("Data Type");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "The format of the data file does not include type information for each field. To assist Tavlin in using the "
      "data please indicate the data type for each field. ",
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  layout->addWidget(new QLabel("Field Name / Time", this));
  layout->addWidget(list_);
  // A sample's row in the box is the format index exchanged with the editor, so this list must not
  // be sorted.
  for (std::string_view sample : kTimeFormatSamples) formats_->addItem(ToQString(sample));
  auto* style = new QButtonGroup(this);
  // The ids are the editor's own style constants, so the clicked id can go straight to SetStyle.
  style->addButton(fixed_, DataTypeEditor::kFixed);
  style->addButton(mask_, DataTypeEditor::kMask);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(fixed_);
  formatRow->addWidget(formats_);
  layout->addLayout(formatRow);
  auto* maskRow = new QHBoxLayout;
  maskRow->addWidget(mask_);
  maskRow->addWidget(maskEdit_);
  maskRow->addWidget(token_);
  maskRow->addWidget(tokens_);
  layout->addLayout(maskRow);
  for (const char* token : DataTypeEditor::kTokens) tokens_->addItem(token);
  // Sorting breaks the link between a row and its place in kTokens, which is why the handler for a
  // chosen token passes its text and not its index.
  tokens_->model()->sort(0);
  tokens_->hide();
  layout->addWidget(new QLabel("Data Sample:", this));
  layout->addWidget(sample_);
  layout->addWidget(join_);
  layout->addWidget(DialogButtons(*this, QDialogButtonBox::Ok));
  FillList();
  ShowEditor();
  // The selection, not the current row: the list makes its first row current when it
  // takes the focus, and the dialog opens with no field shown.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged also fires when FillList sets flags and check marks; those changes came from the
    // editor and must not go back to it.
    if (showing_) return;
    editor_.SetChecked(static_cast<size_t>(list_->row(item)), item->checkState() == Qt::Checked);
    ShowEditor();
  });
  connect(style, &QButtonGroup::idClicked, this, [this](int id) {
    // Saves what was typed before the style changes; otherwise ShowEditor would overwrite it with
    // the editor's older mask.
    ReadControls();
    editor_.SetStyle(id);
    ShowEditor();
  });
  connect(join_, &QPushButton::clicked, this, [this] { Join(); });
  connect(token_, &QPushButton::clicked, this, [this] {
    // With no current row the box shows the placeholder instead of the token chosen last time. It
    // must be visible before its popup opens, since it is hidden between uses.
    tokens_->setCurrentIndex(-1);
    tokens_->setPlaceholderText("Select a token");
    tokens_->show();
    tokens_->showPopup();
    tokens_->setFocus();
  });
  connect(tokens_, &QComboBox::activated, this, [this](int index) {
    ReadControls();
    editor_.AppendToken(S(tokens_->itemText(index)));
    ShowEditor();
    maskEdit_->end(false);
  });
}

void CDataTypeDlg::FillList() {
  // Clearing the list and setting its current row raise selection signals. Without the flag,
  // SelectionChanged would alter the editor's selection halfway through the refill.
  showing_ = true;
  list_->clear();
  for (size_t i = 0; i < editor_.Count(); ++i) {
    auto* item = new QListWidgetItem(ToQString(editor_.Field(i).Name), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(editor_.Checked(i) ? Qt::Checked : Qt::Unchecked);
  }
  list_->setCurrentRow(editor_.Selected());
  showing_ = false;
}

// Edits to the mask and the format box have no handler of their own, so the editor learns of them
// only here. Call this before any step that changes the selection or ends in ShowEditor, or fresh
// input is lost.
void CDataTypeDlg::ReadControls() {
  editor_.SetFormatIndex(formats_->currentIndex());
  editor_.SetMask(S(maskEdit_->text()));
}

void CDataTypeDlg::SelectionChanged() {
  if (showing_) return;
  ReadControls();
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  // The controls were read above while the former selection still stood; only now does the editor
  // switch. An empty selection is passed on as -1.
  editor_.Select(selected.isEmpty() ? -1 : list_->row(selected.front()));
  ShowEditor();
}

void CDataTypeDlg::Join() {
  ReadControls();
  editor_.JoinWithNext();
  // Joining can change the names and the number of rows, so the list is rebuilt from the editor
  // before the controls are refreshed.
  FillList();
  ShowEditor();
}

void CDataTypeDlg::ShowEditor() {
  // The flag is a plain bool, not a counter: FillList and ShowEditor each clear it on leaving, so
  // they are called one after the other and never inside each other.
  showing_ = true;
  formats_->setCurrentIndex(editor_.FormatIndex());
  maskEdit_->setText(ToQString(editor_.Mask()));
  sample_->setText(ToQString(editor_.Sample()));
  fixed_->setChecked(editor_.Style() == DataTypeEditor::kFixed);
  mask_->setChecked(editor_.Style() == DataTypeEditor::kMask);
  formats_->setEnabled(editor_.FormatListEnabled());
  maskEdit_->setEnabled(editor_.MaskEnabled());
  token_->setEnabled(editor_.MaskEnabled());
  join_->setEnabled(editor_.JoinEnabled());
  showing_ = false;
}

void CDataTypeDlg::accept() {
  // Picks up a mask typed just before OK, which no other handler has passed on.
  ReadControls();
  editor_.Accept();
  QDialog::accept();
}

CAssignFieldDlg::CAssignFieldDlg(std::vector<std::string> expected, std::vector<std::string> columns,
                                 Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      editor_(std::move(expected), std::move(columns)),
      prompter_(prompter),
      available_(new QListWidget(this)),
      list_(new QListWidget(this)) {
  setWindowTitle("Assign Data Field");
  auto* layout = new QGridLayout(this);
  auto* help = new QLabel(
      "Click a name in \"Available Fields\", then the entry in \"Data Field Assignments\" it is assigned to.", this);
  help->setWordWrap(true);
  layout->addWidget(help, 0, 0, 1, 2);
  layout->addWidget(new QLabel("Available Fields", this), 1, 0);
  layout->addWidget(new QLabel("Data Field Assignments", this), 1, 1);
  layout->addWidget(available_, 2, 0);
  layout->addWidget(list_, 2, 1);
  layout->addWidget(DialogButtons(*this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel), 3, 0, 1, 2);
  for (const std::string& column : editor_.Columns()) available_->addItem(ToQString(column));
  ShowEntries();
  // itemClicked reacts to clicks only, so setCurrentRow in ShowEntries cannot trigger another
  // assignment, while clicking the same entry again can.
  connect(list_, &QListWidget::itemClicked, this, [this] { AssignSelected(); });
}

void CAssignFieldDlg::ShowEntries() {
  // Clearing the list loses the current row, so it is saved first and restored after the refill.
  // At the first fill it is -1, meaning no row.
  const int row = list_->currentRow();
  list_->clear();
  for (const std::string& entry : editor_.Entries()) list_->addItem(ToQString(entry));
  list_->setCurrentRow(row);
}

void CAssignFieldDlg::AssignSelected() {
  const int entry = list_->currentRow();
  const int column = available_->currentRow();
  // Without a current row the index is -1, which the casts below would turn into a huge position.
  // Until both lists have one, a click assigns nothing.
  if (entry < 0 || column < 0) return;
  editor_.Assign(static_cast<size_t>(entry), static_cast<size_t>(column));
  ShowEntries();
}

void CAssignFieldDlg::accept() {
  // The editor decides whether the assignments will do and receives assignments_ to fill in; if it
  // refuses, the dialog stays open.
  if (editor_.Accept(prompter_, assignments_)) QDialog::accept();
}

bool QtImportDialogs::EditDelimiters(DelimiterSettings& settings) {
  CDelimDlg dialog(settings);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The dialog worked on its own copy, so after Cancel the caller's settings are unchanged.
  settings = dialog.Settings();
  return true;
}

void QtImportDialogs::EditDataTypes(std::vector<std::unique_ptr<CTavlinField>>& fields, const COptions& options) {
  // The fields are moved into the dialog, leaving the caller's vector empty. They are taken back
  // whatever exec returned, since closing the dialog without OK would otherwise lose them.
  CDataTypeDlg dialog(std::move(fields), options);
  dialog.exec();
  fields = dialog.TakeFields();
}

}  // namespace tavlin
