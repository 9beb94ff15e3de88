/*
 * Collects the choices for a marker export in one dialog and the fields to write in a second.
 * Radio button ids are positions in the text lists given to RadioBox, and both ApplyEnabling and
 * Request read those ids, so the order of the texts matters. ApplyEnabling greys the choices that
 * do not apply, accept holds the dialog open until a panel is selected, and Request turns the
 * widgets into a MarkerExportRequest.
 */
#include "dialogs/markers/marker_export_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/document/ui/document_menu_data_save.h"
#include "core/time/time_lib.h"
#include "platform/qt/dialog_buttons.h"
#include "plot/annotation.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

// The id of a button is its index in texts, and button 0 starts checked, so texts must hold at
// least one entry: with none, group->button(0) is null. The group belongs to parent, not to the
// box.
QButtonGroup* RadioBox(QWidget* parent, QVBoxLayout& layout, const QString& title, const QStringList& texts) {
  auto* box = new QGroupBox(title, parent);
  auto* column = new QVBoxLayout(box);
  auto* group = new QButtonGroup(parent);
  for (int id = 0; id < texts.size(); ++id) {
    auto* button = new QRadioButton(texts[id], box);
    group->addButton(button, id);
    column->addWidget(button);
  }
  group->button(0)->setChecked(true);
  layout.addWidget(box);
  return group;
}

// The first item that starts with the text, without regard to case.
void SelectItemStartingWith(QComboBox* box, const QString& text) {
  // Without a match the current item stays, which in a freshly filled box is the first.
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      box->setCurrentIndex(i);
      return;
    }
  }
}

// Trimming comes first because section 0 of a text with a leading space is empty: " E6 x" gives
// "E6", not "".
std::string FirstWord(const QString& text) { return text.trimmed().section(' ', 0, 0).toStdString(); }

}  // namespace

CExportMarkerDlg::CExportMarkerDlg(const CTavlinPage& page, int panel, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      panels_(new QListWidget(this)),
      separator_(new QComboBox(this)),
      timeFormat_(new QComboBox(this)),
      numberFormat_(new QComboBox(this)) {
  setWindowTitle(tr("Export Markers"));
  for (const auto& p : page.Panels) panels_->addItem(QString::fromStdString(p->PanelTitle()));
  // An index outside the list falls back to row 0, so -1, or 5 with three panels, selects the
  // first. A page without panels leaves nothing selected, and accept then refuses.
  if (panels_->count() > 0) panels_->setCurrentRow(panel >= 0 && panel < panels_->count() ? panel : 0);

  auto* choices = new QVBoxLayout;
  // Id 3, the data within the marker, is what ApplyEnabling tests; a text inserted before it would
  // shift that id and the selection sent by Request.
  what_ = RadioBox(
      this, *choices, tr("Export"),
      {tr("Start of marker"), tr("End of marker"), tr("Both start and end of marker"), tr("Data within marker")});
  within_ = RadioBox(this, *choices, tr("Within a marker"), {tr("All records"), tr("Average")});
  proximity_ = RadioBox(this, *choices, tr("Data to marker"),
                        {tr("Nearest"), tr("Before"), tr("After"), tr("Interpolated to marker")});
  format_ = RadioBox(this, *choices, tr("File format"), {tr(" Flatfile "), tr("ASCII Table")});

  separator_->addItems({"spaces", "commas", "tabs"});
  separator_->setCurrentText("commas");
  timeFormat_->addItems(TimeFormatComboItems());
  SelectItemStartingWith(timeFormat_, "RVN_STYLE");
  for (const std::string& item : AnnotationStyleComboItems(false)) numberFormat_->addItem(QString::fromStdString(item));
  SelectItemStartingWith(numberFormat_, "E6");
  auto* formats = new QFormLayout;
  formats->addRow(tr("Item Separators:"), separator_);
  formats->addRow(tr("Time Format:"), timeFormat_);
  formats->addRow(tr("Number Format:"), numberFormat_);
  choices->addLayout(formats);

  auto* buttons = OkCancelButtons(*this);
  auto* panelColumn = new QVBoxLayout;
  panelColumn->addWidget(new QLabel(tr("From Panel:"), this));
  panelColumn->addWidget(panels_);
  auto* top = new QHBoxLayout;
  top->addLayout(panelColumn, 1);
  top->addLayout(choices, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);

  connect(what_, &QButtonGroup::idClicked, this, &CExportMarkerDlg::ApplyEnabling);
  connect(format_, &QButtonGroup::idClicked, this, &CExportMarkerDlg::ApplyEnabling);
  // idClicked comes from user clicks, not from setChecked, so the first state is set here: with
  // both ids 0 the text formats and the within choices start disabled.
  ApplyEnabling();
}

void CExportMarkerDlg::ApplyEnabling() {
  // Disabled widgets keep their values, and Request still reads them.
  const bool text = format_->checkedId() == 1;
  separator_->setEnabled(text);
  timeFormat_->setEnabled(text);
  numberFormat_->setEnabled(text);
  const bool within = what_->checkedId() == 3;
  for (QAbstractButton* button : within_->buttons()) button->setEnabled(within);
}

int CExportMarkerDlg::ChosenPanel() const {
  const auto items = panels_->selectedItems();
  return items.isEmpty() ? -1 : panels_->row(items.front());
}

MarkerExportRequest CExportMarkerDlg::Request() const {
  MarkerExportRequest request;
  request.selection = what_->checkedId();
  request.average = within_->checkedId() == 1;
  request.extraction = proximity_->checkedId();
  request.flatfile = format_->checkedId() == 0;
  request.separator = MarkerExportSeparator(separator_->currentText().toStdString());
  request.timeFormat = time_format_code(FirstWord(timeFormat_->currentText()));
  request.numberStyle = ParseAnnotationStyle(FirstWord(numberFormat_->currentText()), prompter_);
  return request;
}

// Returning without the base call keeps the dialog open, so after OK ChosenPanel is a valid row.
void CExportMarkerDlg::accept() {
  if (ChosenPanel() < 0) {
    prompter_.Inform("Not all required selections have been made.\nAt least one panel must be selected.");
    return;
  }
  QDialog::accept();
}

CMarkerFieldsDlg::CMarkerFieldsDlg(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), fields_(new QListWidget(this)) {
  setWindowTitle(tr("Export Marker Data"));
  fields_->setSelectionMode(QAbstractItemView::MultiSelection);
  for (const std::string& name : names) fields_->addItem(QString::fromStdString(name));
  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Fields:"), this));
  layout->addWidget(fields_);
  layout->addWidget(buttons);
}

// Walks the rows from the top, so names come in list order and not in the order of the clicks;
// with nothing selected the result is empty.
std::vector<std::string> CMarkerFieldsDlg::Chosen() const {
  std::vector<std::string> chosen;
  for (int row = 0; row < fields_->count(); ++row) {
    if (fields_->item(row)->isSelected()) chosen.push_back(fields_->item(row)->text().toStdString());
  }
  return chosen;
}

}  // namespace tavlin
