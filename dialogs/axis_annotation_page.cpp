/*
 * Edits how one axis is annotated, with a small dialog for the two-line date format. LoadPage
 * copies the panel's settings into the controls; CheckPage and StorePage both read them back
 * through ReadFields, and only StorePage changes the panel. Beside each unit combo the page keeps
 * the unit its number is expressed in, because the combo already shows the new unit when
 * ChangeUnit has to convert from the old one. Refresh fits the controls to the kind of axis and
 * refills the style list.
 */
#include "dialogs/axis_annotation_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sheets/field_checks.h"
#include "dialogs/axis_sheet.h"
#include "dialogs/color_combo.h"
#include "platform/qt/dialog_buttons.h"
#include "plot/annotation.h"
#include "plot/time_units.h"

namespace tavlin {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The names are added untranslated because they also serve as keys: LoadPage finds the current
// unit by its text, and ChangeUnit passes that text to the conversion.
QComboBox* UnitCombo(QWidget* owner) {
  auto* combo = new QComboBox(owner);
  for (const char* name : kAnnotationUnitNames) combo->addItem(QString::fromUtf8(name));
  return combo;
}

}  // namespace

// The format is one string split over two edit fields, and format() joins them again. The example
// is filled only by the Preview button, so it starts empty and does not follow typing.
EditDateDialog::EditDateDialog(const std::string& format, QWidget* parent)
    : QDialog(parent), line1_(new QLineEdit(this)), line2_(new QLineEdit(this)), example_(new QLineEdit(this)) {
  setWindowTitle(tr("Edit Date Format"));
  const auto lines = SplitDateFormat(format);
  line1_->setText(Text(lines[0]));
  line2_->setText(Text(lines[1]));
  example_->setReadOnly(true);
  auto* form = new QFormLayout;
  form->addRow(tr("Line 1:"), line1_);
  form->addRow(tr("Line 2:"), line2_);
  form->addRow(tr("Example:"), example_);
  auto* preview = new QPushButton(tr("Preview"), this);
  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(preview);
  layout->addWidget(buttons);
  connect(preview, &QPushButton::clicked, this, &EditDateDialog::ShowExample);
}

std::string EditDateDialog::format() const {
  return JoinDateFormat(line1_->text().toStdString(), line2_->text().toStdString());
}

void EditDateDialog::ShowExample() {
  example_->setText(Text(DateFormatExample(line1_->text().toStdString(), line2_->text().toStdString())));
}

AxisAnnotationPage::AxisAnnotationPage(AxisSheet& sheet, const std::string& unitText)
    : AxisPage(tr("Annotation"), sheet),
      annotateMajor_(new QCheckBox(tr("Annotate major ticks"), this)),
      annotationOn_(new QCheckBox(tr("Annotate along axis"), this)),
      showDate_(new QCheckBox(tr("Show Date"), this)),
      drawZero_(new QCheckBox(tr("Draw Line at Axis Zero"), this)),
      annotateFirst_(new QCheckBox(tr("Annotate first tick."), this)),
      interval_(new CSpinField(0, 2048, 1, this)),
      intervalUnit_(UnitCombo(this)),
      first_(new CSpinField(0, 2048, 1, this)),
      firstUnit_(UnitCombo(this)),
      color_(new ColorCombo(sheet.prompter(), this)),
      side_(new QComboBox(this)),
      style_(new QComboBox(this)),
      dateFormat_(new QPushButton(tr("Date Format..."), this)),
      intervalUnitText_(unitText),
      firstUnitText_(unitText) {
  for (QCheckBox* check : {annotationOn_, annotateMajor_, annotateFirst_, drawZero_}) body()->addWidget(check);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Annotate Every:"), this), 0, 0);
  grid->addWidget(interval_, 0, 1);
  grid->addWidget(intervalUnit_, 0, 2);
  grid->addWidget(new QLabel(tr("First Annotation:"), this), 1, 0);
  grid->addWidget(first_, 1, 1);
  grid->addWidget(firstUnit_, 1, 2);
  body()->addLayout(grid);
  auto* form = new QFormLayout;
  form->addRow(tr("Color:"), color_);
  form->addRow(tr("Place Annotation on:"), side_);
  form->addRow(tr("Annotation Style:"), style_);
  body()->addLayout(form);
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(showDate_);
  dateRow->addWidget(dateFormat_);
  body()->addLayout(dateRow);
  style_->setEditable(true);
  // The side is loaded and stored as an index into this list, so the order of the names carries
  // meaning and must not be changed here alone.
  for (const char* side : AnnotationSideNames(sheet.axis())) side_->addItem(QString::fromUtf8(side));
  // The signals clicked and activated come from the user's actions, not from setChecked or
  // setCurrentIndex. LoadPage can therefore fill the controls without setting off a unit
  // conversion, but has to call Refresh itself.
  connect(annotateMajor_, &QCheckBox::clicked, this, [this] { Refresh(); });
  connect(intervalUnit_, &QComboBox::activated, this,
          [this] { ChangeUnit(interval_, intervalUnit_, intervalUnitText_); });
  connect(firstUnit_, &QComboBox::activated, this, [this] { ChangeUnit(first_, firstUnit_, firstUnitText_); });
  connect(dateFormat_, &QPushButton::clicked, this, [this] { EditDateFormat(); });
}

void AxisAnnotationPage::LoadPage(const CTavlinPanel& panel) {
  const AxisAnnotationFields fields =
      LoadAxisAnnotation(panel, axisSheet().axis(), intervalUnitText_, firstUnitText_, prompter());
  annotationOn_->setChecked(fields.annotationOn);
  interval_->setText(Text(RealFieldText(fields.interval)));
  intervalUnit_->setCurrentIndex(intervalUnit_->findText(Text(fields.intervalUnit)));
  first_->setText(Text(RealFieldText(fields.firstAnnotation)));
  firstUnit_->setCurrentIndex(firstUnit_->findText(Text(fields.firstUnit)));
  annotateMajor_->setChecked(fields.annotateMajorTicks);
  showDate_->setChecked(fields.showDate);
  dateFormatText_ = fields.dateFormat;
  drawZero_->setChecked(fields.drawZero);
  annotateFirst_->setChecked(fields.annotateFirst);
  side_->setCurrentIndex(fields.sideIndex);
  color_->setColorName(fields.colorName);
  style_->setCurrentText(Text(fields.styleText));
  Refresh();
  // This search has to follow Refresh, which refills the list. The added space makes the match
  // cover a whole first word: a style text of 1 finds an item starting with "1 " but not one
  // starting with "10". When nothing matches, the text stays as loaded.
  const int item = style_->findText(Text(fields.styleText + " "), Qt::MatchStartsWith);
  if (item >= 0) style_->setCurrentIndex(item);
}

// The units come from the stored strings, not from the combos, since those strings say what the
// numbers are expressed in. The numbers are parsed last and the interval first: if it is refused,
// the first annotation is not parsed and the result is false, with the other fields already
// filled.
bool AxisAnnotationPage::ReadFields(AxisAnnotationFields& fields) {
  fields.annotationOn = annotationOn_->isChecked();
  fields.intervalUnit = intervalUnitText_;
  fields.firstUnit = firstUnitText_;
  fields.annotateMajorTicks = annotateMajor_->isChecked();
  fields.showDate = showDate_->isChecked();
  fields.dateFormat = dateFormatText_;
  fields.drawZero = drawZero_->isChecked();
  fields.annotateFirst = annotateFirst_->isChecked();
  fields.styleText = style_->currentText().toStdString();
  fields.sideIndex = side_->currentIndex();
  fields.colorName = color_->colorName();
  return CommitNonNegative(interval_, fields.interval) && CommitReal(first_->edit(), fields.firstAnnotation);
}

// Parses into a throwaway structure, so the check leaves the panel untouched.
bool AxisAnnotationPage::CheckPage() {
  AxisAnnotationFields fields;
  return ReadFields(fields);
}

// The fields are parsed again here, and nothing is committed if that fails.
void AxisAnnotationPage::StorePage(CTavlinPanel& panel) {
  AxisAnnotationFields fields;
  if (ReadFields(fields)) CommitAxisAnnotation(fields, panel, axisSheet().axis(), prompter());
}

// Keeps the same length of time while its unit changes: if hours and days are the units, 48 with
// hours stored becomes 2 when days are chosen. The stored unit is updated last, since the
// conversion needs the old one, and the next change then starts from days.
void AxisAnnotationPage::ChangeUnit(CSpinField* value, QComboBox* unit, std::string& unitText) {
  double number = 0;
  if (!CommitReal(value->edit(), number)) return;
  const std::string newUnit = unit->currentText().toStdString();
  value->setText(Text(RealFieldText(ConvertTimeUnitsByName(number, unitText, newUnit))));
  unitText = newUnit;
}

// An accepted format is only kept in the page; the panel receives it with the other fields in
// StorePage.
void AxisAnnotationPage::EditDateFormat() {
  EditDateDialog dialog(dateFormatText_, this);
  if (dialog.exec() == QDialog::Accepted) dateFormatText_ = dialog.format();
}

void AxisAnnotationPage::Refresh() {
  const bool timeAxis = axisSheet().ShowsTimeAxis();
  for (QWidget* control : std::initializer_list<QWidget*>{showDate_, dateFormat_, intervalUnit_, firstUnit_}) {
    control->setEnabled(timeAxis);
  }
  // Ticks at the major marks make both numbers unnecessary, so their fields are disabled.
  // ReadFields still parses them, so they must hold valid numbers even then.
  interval_->setEnabled(!annotateMajor_->isChecked());
  first_->setEnabled(!annotateMajor_->isChecked());
  // Clearing an editable combo empties its text, and adding the first item then selects it. The
  // text is therefore saved beforehand and put back last, which also keeps a typed style that is
  // not in the list.
  const QString styleText = style_->currentText();
  style_->clear();
  for (const std::string& item : AnnotationStyleComboItems(timeAxis)) style_->addItem(Text(item));
  style_->setCurrentText(styleText);
}

}  // namespace tavlin
