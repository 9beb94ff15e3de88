/*
 * Dialogs that show the data sets and their fields, let the user pick or order entries, and define
 * new fields. List and tree entries carry plain pointers to the data sets and fields in item
 * roles, so the document's data must outlive the dialog and stay unchanged while it is open.
 * Choices are gathered from the widgets in accept, so a cancel drops them; the file order is the
 * exception, as each move changes the path list at once. The data options dialog only plans new
 * fields in its tree and creates them on acceptance.
 */
#include "app/document/ui/data_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/derived_fields.h"
#include "data/tavlin_data.h"
#include "data/ui/progress_dlg.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"
#include "plot/time_units.h"

namespace tavlin {

namespace {

// The field role holds the source field of a list entry, a copied field or a matrix component. The
// data role is set on top-level tree entries and holds the data set the new field belongs to.
constexpr int kFieldRole = Qt::UserRole;
constexpr int kDataRole = Qt::UserRole + 1;

// The type is not checked, so T must be what was stored under that role. A role that was never set
// gives null, which CDataOptions::accept relies on.
template <typename T>
T* PointerOf(const QVariant& value) {
  return static_cast<T*>(value.value<void*>());
}

// QVariant stores a plain void*, so const is cast away here; callers that read a pointer back
// decide on its constness again.
QVariant PointerVariant(const void* pointer) { return QVariant::fromValue(const_cast<void*>(pointer)); }

QLineEdit* ReadOnlyEdit(const QString& text, const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setReadOnly(true);
  edit->setObjectName(name);
  // Shows the start of a long path rather than its end.
  edit->setCursorPosition(0);
  return edit;
}

void AddFieldEntries(QListWidget& list, const CTavlinData& data) {
  for (const auto& field : data.Fields) {
    // Passing the list as parent both appends the entry and gives the list ownership. Nothing is
    // cleared, so calls for several data sets add up.
    auto* item = new QListWidgetItem(ToQString(field->Name), &list);
    item->setData(kFieldRole, PointerVariant(field.get()));
  }
}

QPushButton* ArrowButton(QStyle::StandardPixmap icon, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setIcon(parent->style()->standardIcon(icon));
  return button;
}

}  // namespace

// --- CDataPropDlg --------------------------------------------------------------------------

CDataPropDlg::CDataPropDlg(const CTavlinData& data, QWidget* parent) : QDialog(parent), fields_(new QListWidget(this)) {
  setWindowTitle(tr("Data Properties..."));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // The object names are the untranslated labels, colon included, so that Text("Records:") finds
  // its value in any interface language.
  form->addRow(tr("Name:"), ReadOnlyEdit(ToQString(CompactPathText(data.FileName, 40)), "Name:", this));
  form->addRow(tr("File name:"), ReadOnlyEdit(ToQString(data.DataPath), "File name:", this));
  form->addRow(tr("Records:"), ReadOnlyEdit(QString::number(data.RecordCount), "Records:", this));
  form->addRow(tr("Type:"), ReadOnlyEdit(ToQString(std::string(FileTypeName(data.FileType))), "Type:", this));
  form->addRow(tr("Fields:"), fields_);
  AddFieldEntries(*fields_, data);
  layout->addLayout(form);
  auto* buttons = DialogButtons(*this, QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

QString CDataPropDlg::Text(const char* label) const {
  const auto* edit = findChild<QLineEdit*>(QString::fromUtf8(label));
  return edit ? edit->text() : QString();
}

// --- CFieldDlg -----------------------------------------------------------------------------

CFieldDlg::CFieldDlg(const CTavlinDataset& data, QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
  setWindowTitle(tr("Fields"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Fields:"), this));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const auto& set : data.Data) AddFieldEntries(*list_, *set);
  layout->addWidget(list_);
  AddOkCancel(*this, *layout);
}

void CFieldDlg::accept() {
  // Cleared first, so that a second accept does not add to an earlier choice. The fields come out
  // in list order, whatever the order in which they were clicked.
  chosen_.clear();
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) chosen_.push_back(PointerOf<CTavlinField>(list_->item(row)->data(kFieldRole)));
  }
  QDialog::accept();
}

// --- CFieldSelectDlg -----------------------------------------------------------------------

CFieldSelectDlg::CFieldSelectDlg(std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), names_(names), list_(new QListWidget(this)) {
  setWindowTitle(tr("Field List"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Select the fields to export:"), this));
  // The check marks alone carry the choice; a row selection beside them would be misleading.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  for (const std::string& name : names_) {
    auto* item = new QListWidgetItem(ToQString(name), list_);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Checked);
  }
  layout->addWidget(list_);
  AddOkCancel(*this, *layout);
}

void CFieldSelectDlg::accept() {
  std::vector<std::string> kept;
  for (int row = 0; row < list_->count(); ++row) {
    // Row and index agree because the list is filled from names_ and never sorted. Going by index
    // keeps two equal names apart, and unchecking all of them gives an empty list.
    if (list_->item(row)->checkState() == Qt::Checked) kept.push_back(names_[static_cast<size_t>(row)]);
  }
  names_ = std::move(kept);
  QDialog::accept();
}

// --- CFileInfoDlg --------------------------------------------------------------------------

CFileInfoDlg::CFileInfoDlg(std::vector<std::string>& paths, QWidget* parent)
    : QDialog(parent), paths_(paths), list_(new QListWidget(this)) {
  setWindowTitle(tr("File Information"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("The selected files were given the following index numbers. "), this));
  auto* row = new QHBoxLayout;
  row->addWidget(list_);
  auto* arrows = new QVBoxLayout;
  QPushButton* up = ArrowButton(QStyle::SP_ArrowUp, this);
  QPushButton* down = ArrowButton(QStyle::SP_ArrowDown, this);
  up->setObjectName("up");
  down->setObjectName("down");
  connect(up, &QPushButton::clicked, this, [this] { MoveSelected(true); });
  connect(down, &QPushButton::clicked, this, [this] { MoveSelected(false); });
  arrows->addWidget(up);
  arrows->addWidget(down);
  arrows->addStretch();
  row->addLayout(arrows);
  layout->addLayout(row);
  auto* join = new QCheckBox(tr("Join files"), this);
  join->setEnabled(false);
  layout->addWidget(join);
  for (const char* note : {"Note: The index number for the first file may be omitted.",
                           "When using a field from a file you must prefix the field name with the index number "
                           "for the file."}) {
    auto* label = new QLabel(tr(note), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  AddOkCancel(*this, *layout);
  setMinimumWidth(460);
  Fill(0);
}

// Rebuilds all rows, since a move changes the numbers in front of the paths. Numbers start at 1,
// and the row to select is clamped to the list, so an empty list selects nothing.
void CFileInfoDlg::Fill(int selectRow) {
  list_->clear();
  for (size_t i = 0; i < paths_.size(); ++i) {
    list_->addItem(QString::number(i + 1) + ") " + ToQString(CompactPathText(paths_[i], 40)));
  }
  if (list_->count() > 0) list_->setCurrentRow(std::clamp(selectRow, 0, list_->count() - 1));
}

void CFileInfoDlg::MoveSelected(bool up) {
  const int row = list_->currentRow();
  // There is no current row (-1) in an empty list. When MoveEntry reports no move, the list and
  // its selection stay as they are; otherwise the selection follows the path, from row 2 up to row
  // 1, so that repeated clicks move the same file on.
  if (row < 0 || !MoveEntry(paths_, static_cast<size_t>(row), up)) return;
  Fill(up ? row - 1 : row + 1);
}

// --- CDataOptions --------------------------------------------------------------------------

CDataOptions::CDataOptions(CTavlinDataset& data, QWidget* parent)
    : QDialog(parent),
      data_(data),
      files_(new QComboBox(this)),
      fields_(new QListWidget(this)),
      tree_(new QTreeWidget(this)) {
  setWindowTitle(tr("Data Options..."));
  auto* layout = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(tr("Data File:"), this));
  fileRow->addWidget(files_, 1);
  layout->addLayout(fileRow);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Exiting Fields"), this), 0, 0);
  grid->addWidget(new QLabel(tr("New Fields"), this), 0, 2);
  fields_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->addWidget(fields_, 1, 0);
  auto* buttons = new QVBoxLayout;
  const auto addButton = [this, buttons](const QString& text, void (CDataOptions::*slot)()) {
    auto* button = new QPushButton(text, this);
    connect(button, &QPushButton::clicked, this, slot);
    buttons->addWidget(button);
  };
  addButton(tr("New ->"), &CDataOptions::OnNew);
  addButton(tr("Create ->"), &CDataOptions::OnCreate);
  addButton(tr("<- Delete"), &CDataOptions::OnDelete);
  buttons->addStretch();
  grid->addLayout(buttons, 1, 1);
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  grid->addWidget(tree_, 1, 2);
  layout->addLayout(grid);
  AddOkCancel(*this, *layout);

  // Each entry carries its data set, so sorting by path below cannot separate the two. The combo
  // box index must not be used as an index into data_.Data.
  for (const auto& set : data_.Data) files_->addItem(ToQString(set->GetBasePath()), PointerVariant(set.get()));
  files_->model()->sort(0);
  files_->setCurrentIndex(0);
  // Connected only after sorting and selecting, so that neither refills the list. The explicit
  // call then fills it once, and with no data set it just leaves it empty.
  connect(files_, &QComboBox::currentIndexChanged, this, &CDataOptions::FillFields);
  FillFields();
}

CTavlinData* CDataOptions::SelectedData() const {
  return files_->currentIndex() < 0 ? nullptr : PointerOf<CTavlinData>(files_->currentData());
}

void CDataOptions::FillFields() {
  fields_->clear();
  if (const CTavlinData* data = SelectedData()) AddFieldEntries(*fields_, *data);
}

QTreeWidgetItem* CDataOptions::AddEntry(const QString& label, CTavlinData* data) {
  auto* entry = new QTreeWidgetItem(tree_, {label});
  entry->setFlags(entry->flags() | Qt::ItemIsEditable);
  // The data set is remembered for each entry, because the user may choose another file in the
  // combo box before accepting.
  entry->setData(0, kDataRole, PointerVariant(data));
  tree_->setCurrentItem(entry);
  // Opens the name for typing at once, which works only because the entry was made editable above.
  tree_->editItem(entry);
  return entry;
}

void CDataOptions::OnNew() {
  if (CTavlinData* data = SelectedData()) AddEntry(QStringLiteral("Field"), data);
}

void CDataOptions::OnCreate() {
  CTavlinData* data = SelectedData();
  const QList<QListWidgetItem*> chosen = fields_->selectedItems();
  if (!data || chosen.isEmpty()) return;
  std::vector<QListWidgetItem*> inOrder;
  // The rows are walked because selectedItems() promises no order, and the order of the components
  // matters in a matrix.
  for (int row = 0; row < fields_->count(); ++row) {
    if (fields_->item(row)->isSelected()) inOrder.push_back(fields_->item(row));
  }
  // One chosen field makes a copy: "Bx" gives the entry "CopyOfBx", with its source on the entry
  // itself. Choosing Bx, By and Bz gives one "Matrix" entry with three children, each holding its
  // source.
  if (inOrder.size() == 1) {
    QTreeWidgetItem* entry = AddEntry(QStringLiteral("CopyOf") + inOrder.front()->text(), data);
    entry->setData(0, kFieldRole, inOrder.front()->data(kFieldRole));
    return;
  }
  QTreeWidgetItem* matrix = AddEntry(QStringLiteral("Matrix"), data);
  for (QListWidgetItem* field : inOrder) {
    // Children lack the editable flag, so only the name of the matrix can be changed.
    auto* child = new QTreeWidgetItem(matrix, {field->text()});
    child->setData(0, kFieldRole, field->data(kFieldRole));
  }
  matrix->setExpanded(true);
}

// Deleting an item takes it out of the tree with its children. If the current item is a component,
// only that one leaves its matrix; with no current item this deletes null, which does nothing.
void CDataOptions::OnDelete() { delete tree_->currentItem(); }

void CDataOptions::accept() {
  CProgressDlg progress;
  progress.Create(this);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* entry = tree_->topLevelItem(i);
    std::vector<const CTavlinField*> sources;
    // A matrix has its sources on its children, a copy on the entry itself, and an entry from
    // "New" has neither, so its source list stays empty. A matrix that lost all its children ends
    // up the same way.
    for (int c = 0; c < entry->childCount(); ++c)
      sources.push_back(PointerOf<CTavlinField>(entry->child(c)->data(0, kFieldRole)));
    if (auto* single = PointerOf<CTavlinField>(entry->data(0, kFieldRole))) sources.push_back(single);
    // The name is read only now, so it is the one the user last typed. Entries are handled from
    // top to bottom, each in the data set it was made for.
    CreateDerivedField(*PointerOf<CTavlinData>(entry->data(0, kDataRole)), entry->text(0).toStdString(), sources,
                       progress);
  }
  progress.DestroyWindow();
  QDialog::accept();
}

}  // namespace tavlin
