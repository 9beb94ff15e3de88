/*
 * Writes chosen fields of one data set to a flatfile, a Tecplot file or a text file. Picking a
 * data set refills the field list, and each change of format or selection passes through
 * ApplyEnabling, which greys out the controls that do not apply. Saving gathers the selected
 * fields, turns the widgets into a request, asks for a path and exports. The list items hold plain
 * pointers into the document, so its data sets and fields must stay in place while the dialog is
 * open.
 */
#include "app/document/ui/document_menu_data_save.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/document/doc_commands_export.h"
#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "plot/time_units.h"

namespace tavlin {

namespace {

// Both lists keep their pointer under this role: a CTavlinData in dataSets_, a CTavlinField in
// fields_.
constexpr int kItemRole = Qt::UserRole + 1;

// The first word of an entry is the name that Request looks up; the rest is a sample for the user.
// The constructor picks its default by position, so inserting or reordering entries shifts that
// default.
const char* const kTimeFormatItems[] = {
    "AMERDATE  1/19/83 11:45:30.234",
    "EURODATE  19.1.83 11:45:30.234",
    "ABBRAMER  jan 19, 1983 11:45:30.234",
    "ABBREURO  19 jan 1983 11:45:30.234",
    "LONGAMER  january 19, 1983 11:45:30.234",
    "LONGEURO  19 january 1983 11:45:30.234",
    "NUMERICAL 83.019 11:45:30.234",
    "DAYNUMBER 1983 303 11:45:30.234",
    "JAPANDATE 83.1.19 11:45:30.234",
    "NIPPONDATE 83.19.1 11:45:30.234",
    "HIGHLOW   83 01 19 00 11 45 30.234",
    "ISEEDATE  83 019 JAN 19 11 45 30.234",
    "RVN_STYLE 1989-JAN-19 11:45:30.234",
    "ABBRRVN_STYLE 1989/01/19 11:45:30.234",
    "PDS_STYLE 1989-01-19T11:45:30.234Z",
    "ISO       U19890119T114530.234",
    "BINARY    758979930.234",
    "PVODATE1  79319 86399.999",
    "PVODATE2  79319 86399999",
    "GLLDATE   1979 319 86399.999",
    "GLLSCLK   RIM:MOD91:MOD10:MOD 8",
    "CLUSTER   19-01-1989 11:45:30.234",
};

// The pointer travels as void*, so nothing checks T: it must be exactly the type stored in that
// list.
template <typename T>
T* ItemPointer(const QListWidgetItem* item) {
  return static_cast<T*>(item->data(kItemRole).value<void*>());
}

// Button ids are positions in texts, and Request reads them as such, so reordering the texts
// changes what is exported. texts must not be empty, because the first button is checked at the
// end.
QButtonGroup* RadioGroup(QWidget* parent, QLayout& layout, const QStringList& texts) {
  auto* group = new QButtonGroup(parent);
  for (int id = 0; id < texts.size(); ++id) {
    auto* button = new QRadioButton(texts[id], parent);
    group->addButton(button, id);
    layout.addWidget(button);
  }
  group->button(0)->setChecked(true);
  return group;
}

}  // namespace

QStringList TimeFormatComboItems() {
  QStringList items;
  for (const char* format : kTimeFormatItems) items << QString::fromLatin1(format);
  return items;
}

CDataSaveDlg::CDataSaveDlg(CTavlinDoc& doc, QWidget* parent)
    : QDialog(parent),
      doc_(doc),
      dataSets_(new QListWidget(this)),
      fields_(new QListWidget(this)),
      flatfile_(new QCheckBox(tr("Save as Flatfile"), this)),
      tecplot_(new QCheckBox(tr("Save as Tecplot data file."), this)),
      ascii_(new QCheckBox(tr("Save as ASCII data file."), this)),
      timeFormat_(new QComboBox(this)),
      flagText_(new QLineEdit(this)),
      update_(new QCheckBox(tr("Update document with location of data."), this)) {
  setWindowTitle(tr("Save Data As..."));
  // The file dialog sits behind a member so that it can be replaced; an empty string stands for a
  // cancelled choice.
  chooser_ = [](QWidget* owner, const QString& filter, const QString& suffix) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  fields_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  flatfile_->setChecked(true);
  timeFormat_->addItems(TimeFormatComboItems());
  timeFormat_->setEditable(true);
  // Index 12, counted from 0, is the "RVN_STYLE" entry.
  timeFormat_->setCurrentIndex(12);

  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  lists->addWidget(dataSets_);
  lists->addWidget(fields_);
  layout->addLayout(lists);
  for (QCheckBox* box : {flatfile_, tecplot_, ascii_}) {
    layout->addWidget(box);
    // clicked is sent for the user's clicks but not for setChecked, so clearing the other boxes in
    // ChooseOnly does not call back into it.
    connect(box, &QCheckBox::clicked, this, [this, box] { ChooseOnly(box); });
  }
  auto* kindRow = new QHBoxLayout;
  kinds_ = RadioGroup(this, *kindRow, {tr("Upper (DES)"), tr("Lower (FFH)")});
  layout->addLayout(kindRow);
  auto* separatorRow = new QHBoxLayout;
  separators_ = RadioGroup(this, *separatorRow, {tr("Comma"), tr("Tab"), tr("Space")});
  layout->addLayout(separatorRow);
  auto* form = new QFormLayout;
  form->addRow(tr("Time Format:"), timeFormat_);
  form->addRow(tr("Indicate flags with:"), flagText_);
  layout->addLayout(form);
  layout->addWidget(update_);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(tr("&Save"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The dialog closes only after a finished export; a cancelled file choice or a failure leaves it
  // open with the settings kept.
  connect(save, &QPushButton::clicked, this, [this] {
    if (OnSave()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(dataSets_, &QListWidget::currentRowChanged, this, [this] {
    FillFields();
    ApplyEnabling();
  });
  connect(fields_, &QListWidget::itemSelectionChanged, this, &CDataSaveDlg::ApplyEnabling);
  FillDataSets();
  ApplyEnabling();
}

void CDataSaveDlg::FillDataSets() {
  dataSets_->clear();
  for (const auto& data : doc_.Data.Data) {
    // Internal data are listed by their number, other data by a shortened form of their file name.
    const std::string text = data->HasInternalFields() ? "<Internal Data " + std::to_string(data->DataNumber) + ">"
                                                       : CompactPathText(data->FileName, 40);
    auto* item = new QListWidgetItem(QString::fromStdString(text), dataSets_);
    item->setData(kItemRole, QVariant::fromValue(static_cast<void*>(data.get())));
  }
  // Once the signals are connected this already fills the fields; the direct call after it also
  // serves a document without data sets. Filling twice is harmless, as FillFields starts by
  // clearing the list.
  if (dataSets_->count() > 0) dataSets_->setCurrentRow(0);
  FillFields();
}

void CDataSaveDlg::FillFields() {
  fields_->clear();
  const QListWidgetItem* current = dataSets_->currentItem();
  if (!current) return;
  const auto* data = ItemPointer<CTavlinData>(current);
  for (const auto& field : data->Fields) {
    // The index is stripped for display only; the stored pointer still identifies the field.
    auto* item = new QListWidgetItem(QString::fromStdString(CTavlinDataset::StripDataIndex(field->Name)), fields_);
    item->setData(kItemRole, QVariant::fromValue(static_cast<void*>(field.get())));
  }
  // Everything starts selected, so a save without further clicks exports the whole data set.
  fields_->selectAll();
  update_->setChecked(data->HasInternalFields());
}

// Makes the three boxes exclusive, but unlike radio buttons a click on the ticked one clears it
// and leaves none. Request then yields ExportForm::None and OnSave stops.
void CDataSaveDlg::ChooseOnly(QCheckBox* box) {
  for (QCheckBox* other : {flatfile_, tecplot_, ascii_}) {
    if (other != box) other->setChecked(false);
  }
  ApplyEnabling();
}

void CDataSaveDlg::ApplyEnabling() {
  const bool ascii = ascii_->isChecked();
  timeFormat_->setEnabled(ascii);
  flagText_->setEnabled(ascii);
  for (QAbstractButton* button : separators_->buttons()) button->setEnabled(ascii);
  for (QAbstractButton* button : kinds_->buttons()) button->setEnabled(flatfile_->isChecked());
  // The count test keeps an empty list, where 0 equals 0, from passing as fully selected.
  const bool allSelected = fields_->count() > 0 && fields_->selectedItems().size() == fields_->count();
  update_->setEnabled(flatfile_->isChecked() && allSelected);
}

DataExportRequest CDataSaveDlg::Request() const {
  DataExportRequest request;
  request.form = flatfile_->isChecked()  ? ExportForm::Flatfile
                 : tecplot_->isChecked() ? ExportForm::Tecplot
                 : ascii_->isChecked()   ? ExportForm::Ascii
                                         : ExportForm::None;
  // Id 1, "Lower (FFH)", gives format 2; "Upper (DES)" gives 1. OnSave relies on the same 2 to
  // choose the file ending.
  request.flatfileFormat = kinds_->checkedId() == 1 ? 2 : 1;
  static const char* const kSeparators[] = {", ", "\t", " "};
  // checkedId is -1 when no button is checked; max turns that into 0, the comma.
  request.text.separator = kSeparators[std::max(0, separators_->checkedId())];
  const std::string format = timeFormat_->currentText().toStdString();
  // Cuts at the first blank, so an entry such as "ISO       U19890119T114530.234" gives "ISO". The
  // box is editable: for typed text without a blank, find returns npos and substr keeps all of it.
  request.text.timeFormat = time_format_code(format.substr(0, format.find(' ')));
  request.text.flagText = flagText_->text().toStdString();
  return request;
}

bool CDataSaveDlg::OnSave() {
  const QListWidgetItem* current = dataSets_->currentItem();
  if (!current) return false;
  std::vector<const CTavlinField*> fields;
  // Goes by row rather than through selectedItems, so the fields are exported in list order
  // however they were clicked.
  for (int row = 0; row < fields_->count(); ++row) {
    if (fields_->item(row)->isSelected()) fields.push_back(ItemPointer<CTavlinField>(fields_->item(row)));
  }
  // Checked before the file dialog opens, so the user is not asked for a path when the selection
  // is turned down.
  if (!CheckExportFields(fields, doc_.Prompts())) return false;
  const DataExportRequest request = Request();
  if (request.form == ExportForm::None) return false;
  const bool lower = request.form == ExportForm::Flatfile && request.flatfileFormat == 2;
  const QString filter = request.form == ExportForm::Flatfile
                             ? (lower ? tr("Flatfile (*.ffh)") : tr("Flatfile (*.des)"))
                         : request.form == ExportForm::Tecplot ? tr("Tecplot (*.dat)")
                                                               : tr("ASCII - Comma separated (*.csv)");
  const QString suffix = request.form == ExportForm::Flatfile  ? (lower ? "ffh" : "des")
                         : request.form == ExportForm::Tecplot ? "dat"
                                                               : "txt";
  const QString path = chooser_(this, filter + tr(";;All files (*)"), suffix);
  if (path.isEmpty()) return false;
  // The export comes before any change to the document: if it fails, the data path and the
  // modified flag stay as they were.
  if (!ExportFields(fields, request, path.toStdString(), doc_.Prompts())) return false;
  if (request.form == ExportForm::Flatfile && update_->isChecked()) {
    ItemPointer<CTavlinData>(current)->SetDataPath(path.toStdString());
    doc_.SetModifiedFlag();
  }
  return true;
}

}  // namespace tavlin
