/*
 * Gathers the conditions and the look for a set of markers and hands them over as one
 * MarkerWizardRequest. FieldBox, RelationBox and ValueBox create widgets while the members are
 * initialised, so they may use the dialog as parent but no later member. A blank entry at the top
 * of the field boxes stands for no choice; accept looks for it and refuses OK, so Request is best
 * read after the dialog was accepted.
 */
#include "dialogs/markers/marker_wizard_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

// Both colour lists go into the request as text, so a renamed entry changes what the request
// carries. The preset light gray must stay in this list, as setCurrentText ignores a text that a
// fixed list lacks.
const QStringList kRegionColors = {"white",     "light gray", "light/med gray", "medium gray", "dark/med gray",
                                   "dark gray", "black",      "cyan",           "magenta"};
const QStringList kLineColors = {"black",     "red",    "blue", "green",  "cyan",   "magenta", "light gray",
                                 "dark gray", "purple", "pink", "orange", "yellow", "brown"};

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

}  // namespace

CMarkerWizard::CMarkerWizard(const std::vector<std::string>& fieldNames, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      xField_(FieldBox(fieldNames)),
      yField_(FieldBox(fieldNames)),
      relation_(RelationBox(true)),
      level_(ValueBox()),
      useSecond_(new QCheckBox(tr("and"), this)),
      secondField_(FieldBox(fieldNames)),
      secondRelation_(RelationBox(false)),
      secondLevel_(ValueBox()),
      regionColor_(new QComboBox(this)),
      label_(new QLineEdit(this)),
      lineStyle_(new QComboBox(this)),
      lineColor_(new QComboBox(this)),
      minimumSpan_(ValueBox()),
      allPanels_(new QCheckBox(tr("Place markers in all panels."), this)),
      axisLabel_(new QLabel(tr("axis."), this)) {
  setWindowTitle(tr("Marker Wizard"));
  regionColor_->addItems(kRegionColors);
  regionColor_->setCurrentText("light gray");
  // Request sends the index of the style, so the order counts: solid is 0, dashed 1, dotted 2.
  lineStyle_->addItems({"solid", "dashed", "dotted"});
  lineColor_->addItems(kLineColors);
  allPanels_->setChecked(true);
  // The box starts unticked and toggled has not fired yet, so the second condition is disabled by
  // hand.
  FollowAndBox(false);
  connect(useSecond_, &QCheckBox::toggled, this, &CMarkerWizard::FollowAndBox);
  // Keeps the end of the minimum span sentence in step with the x field: choosing "Time" shows
  // "Time.", the blank entry brings back "axis.".
  connect(xField_, &QComboBox::currentTextChanged, this,
          [this](const QString& name) { axisLabel_->setText(name.isEmpty() ? tr("axis.") : name + "."); });

  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(new QLabel(tr("Define marker when"), this), row, 0);
  grid->addWidget(yField_, row, 1);
  grid->addWidget(new QLabel(tr("is"), this), row, 2);
  grid->addWidget(relation_, row, 3);
  // The last widget of a grid row advances row, so a widget added after it lands in the next row.
  grid->addWidget(level_, row++, 4);
  grid->addWidget(useSecond_, row, 0);
  grid->addWidget(secondField_, row, 1);
  grid->addWidget(new QLabel(tr("is"), this), row, 2);
  grid->addWidget(secondRelation_, row, 3);
  grid->addWidget(secondLevel_, row++, 4);
  grid->addWidget(new QLabel(tr("Use the color "), this), row, 0);
  grid->addWidget(regionColor_, row, 1);
  grid->addWidget(new QLabel(tr("for each marker."), this), row++, 2, 1, 3);
  grid->addWidget(new QLabel(tr("Title each marker with:"), this), row, 0);
  grid->addWidget(label_, row++, 1, 1, 4);
  grid->addWidget(new QLabel(tr("Use"), this), row, 0);
  grid->addWidget(xField_, row, 1);
  grid->addWidget(new QLabel(tr("to set start and end points."), this), row++, 2, 1, 3);
  grid->addWidget(new QLabel(tr("and a "), this), row, 0);
  grid->addWidget(lineStyle_, row, 1);
  grid->addWidget(lineColor_, row, 2, 1, 2);
  grid->addWidget(new QLabel(tr("line to mark the edges of the marker."), this), row++, 4);
  grid->addWidget(new QLabel(tr("Do not create markers that span less than "), this), row, 0);
  grid->addWidget(minimumSpan_, row, 1);
  grid->addWidget(new QLabel(tr("units along"), this), row, 2);
  grid->addWidget(axisLabel_, row++, 3, 1, 2);
  grid->addWidget(allPanels_, row++, 0, 1, 5);

  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

// The blank first item is current until the user picks, which is how accept can tell a missing
// field.
QComboBox* CMarkerWizard::FieldBox(const std::vector<std::string>& names) {
  auto* box = new QComboBox(this);
  box->addItem(QString());
  for (const std::string& name : names) box->addItem(QString::fromStdString(name));
  return box;
}

// With withInitial true the first relation is preselected; with false a blank item comes first,
// and that is what shows.
QComboBox* CMarkerWizard::RelationBox(bool withInitial) {
  auto* box = new QComboBox(this);
  if (!withInitial) box->addItem(QString());
  for (const char* relation : kMarkerRelations) box->addItem(QString::fromLatin1(relation));
  return box;
}

// A level is a value of the scanned field: negative (a southward Bz) or large (an energy in
// eV) as the data are, so the box takes any number, with six decimals; the arrows step by one.
QDoubleSpinBox* CMarkerWizard::ValueBox() {
  auto* box = new QDoubleSpinBox(this);
  box->setDecimals(6);
  // The lower end is minus max because min() of a double is the smallest positive normal number.
  // The default range of the box, 0 to 99.99, would clip the levels.
  box->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
  box->setValue(0);
  return box;
}

void CMarkerWizard::FollowAndBox(bool checked) {
  secondField_->setEnabled(checked);
  secondRelation_->setEnabled(checked);
  secondLevel_->setEnabled(checked);
}

// Second field, relation and level are copied even when their box is unticked; useSecond tells
// whether they count.
MarkerWizardRequest CMarkerWizard::Request() const {
  MarkerWizardRequest request;
  request.xField = Text(xField_);
  request.yField = Text(yField_);
  request.relation = Text(relation_);
  request.level = level_->value();
  request.useSecond = useSecond_->isChecked();
  request.secondField = Text(secondField_);
  request.secondRelation = Text(secondRelation_);
  request.secondLevel = secondLevel_->value();
  request.minimumSpan = minimumSpan_->value();
  request.label = label_->text().toStdString();
  request.regionColor = Text(regionColor_);
  request.lineColor = Text(lineColor_);
  request.lineStyle = lineStyle_->currentIndex();
  request.allPanels = allPanels_->isChecked();
  return request;
}

// Checks x, y and then the ticked second field, and stops at the first one missing, so the user
// sees one message at a time and the dialog stays open.
void CMarkerWizard::accept() {
  if (xField_->currentText().isEmpty()) {
    prompter_.Inform("You must specify a field name for the X-Axis.");
    return;
  }
  if (yField_->currentText().isEmpty()) {
    prompter_.Inform("You must specify a field name for the Y-Axis.");
    return;
  }
  if (useSecond_->isChecked() && secondField_->currentText().isEmpty()) {
    prompter_.Inform("You must specify a field name for the \"And\" Y-Axis.");
    return;
  }
  QDialog::accept();
}

}  // namespace tavlin
