/*
 * Builds a four-page sheet for one axis and moves values between panels and Qt controls through
 * plain field structs. On each page LoadPage turns the panel into fields and shows them, CheckPage
 * reads the controls and can refuse, and StorePage reads them again and commits them. The range
 * page decides between time and value axis and reports a switch through the sheet, so that the
 * annotation page can follow. The tick page remembers the unit each value is written in, which a
 * later unit change needs. RunAxisSheet runs the sheet modally and refreshes the view.
 */
#include "dialogs/axis_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/document/tavlin_doc.h"
#include "app/sheets/axis_range_page_model.h"
#include "app/sheets/field_checks.h"
#include "dialogs/axis_annotation_page.h"
#include "dialogs/markup_edit.h"
#include "dialogs/sheet_controls.h"
#include "platform/prompts.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

// The controls a layout holds, in the order it shows them (group boxes' own controls in
// place), that the Tab key stops at.
void CollectTabStops(const QLayout& layout, std::vector<QWidget*>& stops) {
  // Goes depth first: nested layouts and widgets with a layout of their own are entered, so such a
  // widget contributes its inner controls and not itself. Labels and other widgets without Tab
  // focus are passed over, and so are spacers, which are neither layout nor widget.
  for (int i = 0; i < layout.count(); ++i) {
    QLayoutItem* item = layout.itemAt(i);
    if (const QLayout* inner = item->layout()) {
      CollectTabStops(*inner, stops);
    } else if (QWidget* widget = item->widget()) {
      if (const QLayout* own = widget->layout()) {
        CollectTabStops(*own, stops);
      } else if (widget->focusPolicy() & Qt::TabFocus) {
        stops.push_back(widget);
      }
    }
  }
}

// The Tab key goes through a page's controls in the order they are shown, not in the
// order they were made.
void TabsFollowTheLayout(QWidget& page) {
  if (!page.layout()) return;
  std::vector<QWidget*> stops;
  CollectTabStops(*page.layout(), stops);
  // Each call places the second widget right after the first, so the chain must be linked front to
  // back: stops A, B, C give A-B, then B-C. Starting at 1 makes a page with no stop or a single
  // one a no-op.
  for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QString& text) { return text.toStdString(); }

}  // namespace

AxisSheet::AxisSheet(int axis, const CTavlinOptions& options, std::vector<CTavlinPanel*> panels, CTavlinPanel* current,
                     QWidget* parent, Prompter* prompter)
    : PanelSheet(Caption(axis), std::move(panels), current, parent, prompter), axis_(axis), options_(&options) {
  // The base class already holds the panels at this point, so the Preset functions called below
  // can ask for currentPanel().
  range_ = new AxisRangePage(*this);
  AddPage(range_);
  AddPage(new AxisTickPage(*this, PresetTickUnits()));
  annotation_ = new AxisAnnotationPage(*this, PresetAnnotationUnit());
  AddPage(annotation_);
  AddPage(new AxisLabelPage(*this));
  // The page constructors have filled their layouts by now. Creation order would be wrong for Tab:
  // the range page makes minText_ first but shows it near the bottom.
  for (int i = 0; i < pageCount(); ++i) TabsFollowTheLayout(*page(i));
}

// The first trace alone decides, even when later traces have another data type on this axis.
std::string AxisSheet::PresetAnnotationUnit() const {
  const CTavlinPanel* panel = currentPanel();
  if (!panel || panel->Traces.empty()) return {};
  return panel->Traces.front()->DataType(axis_) == 0 ? "seconds" : "<none>";
}

// Once the range page is loaded its check box wins, so a switch counts before it is stored. range_
// is still null while that page is being constructed, hence the test. A missing or empty panel
// counts as a time axis.
bool AxisSheet::ShowsTimeAxis() const {
  if (range_ && range_->loaded()) return range_->timeAxisCheck()->isChecked();
  const CTavlinPanel* panel = currentPanel();
  return !panel || panel->Traces.empty() || panel->Traces.front()->DataType(axis_) == 0;
}

// Skipped until the annotation page is loaded, since before that its controls hold no panel's
// values.
void AxisSheet::AxisKindChanged() {
  if (annotation_ && annotation_->loaded()) annotation_->Refresh();
}

// All three rows start alike: nothing selected without traces, index 0 for data type 0, and
// kNoTimeUnit for other types.
std::array<int, 3> AxisSheet::PresetTickUnits() const {
  const CTavlinPanel* panel = currentPanel();
  if (!panel || panel->Traces.empty()) return {kNoUnitSelected, kNoUnitSelected, kNoUnitSelected};
  const int unit = panel->Traces.front()->DataType(axis_) == 0 ? 0 : kNoTimeUnit;
  return {unit, unit, unit};
}

// Every axis number other than 1 and 2 gets the X caption.
QString AxisSheet::Caption(int axis) {
  return axis == 1 ? tr("Y-Axis Options") : axis == 2 ? tr("Z-Axis Options") : tr("X-Axis Options");
}

AxisRangePage::AxisRangePage(AxisSheet& sheet)
    : AxisPage(tr("Range"), sheet),
      minText_(new QLineEdit(this)),
      maxText_(new QLineEdit(this)),
      span_(new CSpinField(-32767, 32767, 1, this)),
      center_(new QComboBox(this)),
      equalScaling_(new QCheckBox(tr("Equal X && YAxis Scaling"), this)),
      margin_(new CSpinField(0, 100, 1, this)),
      isTimeAxis_(new QCheckBox(tr("Is Time Axis"), this)),
      boundMax_(new CSpinField(-32767, 32767, 1, this)),
      boundMin_(new CSpinField(-32767, 32767, 1, this)),
      boundRange_(new QCheckBox(tr("Bound autoscaling range."), this)) {
  // These texts are also the stored choice: ShowFields selects by findText and ShownFields returns
  // currentText. A centerText missing from the list gives index -1, which clears the selection.
  for (const char* name : kCenterOptionNames) center_->addItem(QString::fromUtf8(name));

  auto* columns = new QHBoxLayout;
  auto* modeBox = new QGroupBox(tr("Range"), this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  // ShowFields finds a button by fields.rangeMode or fields.scaling, and ShownFields stores
  // checkedId() there, so the ids in both groups must agree with the numbers the model uses.
  modes_ = AddRadioGroup(modeBox, modeLayout, {"Auto Range", "Floating Center", "Fixed Min/Max"});
  auto* scalingBox = new QGroupBox(tr("Scaling"), this);
  auto* scalingLayout = new QVBoxLayout(scalingBox);
  scalings_ = AddRadioGroup(scalingBox, scalingLayout, {"Linear", "Log 10", "Natural Log"});
  columns->addWidget(modeBox);
  columns->addWidget(scalingBox);
  body()->addLayout(columns);

  auto* autoBox = new QGroupBox(tr("Auto Range"), this);
  auto* autoForm = new QFormLayout(autoBox);
  auto* marginRow = new QHBoxLayout;
  marginRow->addWidget(margin_);
  marginRow->addWidget(new QLabel(tr("% of range"), autoBox));
  autoForm->addRow(tr("Range Margin:"), marginRow);
  autoForm->addRow(boundRange_);
  autoForm->addRow(tr("Max:"), boundMax_);
  autoForm->addRow(tr("Min:"), boundMin_);
  autoForm->addRow(new QLabel(tr("Note: If min and max are equal they do not apply."), autoBox));
  body()->addWidget(autoBox);

  auto* centerBox = new QGroupBox(tr("Floating Center"), this);
  auto* centerForm = new QFormLayout(centerBox);
  centerForm->addRow(tr("Center:"), center_);
  centerForm->addRow(tr("Span:"), span_);
  body()->addWidget(centerBox);

  auto* fixedBox = new QGroupBox(tr("Fixed Min/Max"), this);
  auto* fixedForm = new QFormLayout(fixedBox);
  fixedForm->addRow(tr("Max:"), maxText_);
  fixedForm->addRow(tr("Min:"), minText_);
  body()->addWidget(fixedBox);

  body()->addWidget(isTimeAxis_);
  body()->addWidget(equalScaling_);

  // These signals come from user clicks and not from setChecked, so ShowFields can fill the
  // controls without setting off SwitchKind halfway.
  connect(modes_, &QButtonGroup::idClicked, this, [this] { RefreshEnables(); });
  connect(boundRange_, &QCheckBox::clicked, this, [this] { RefreshEnables(); });
  connect(isTimeAxis_, &QCheckBox::clicked, this, [this] { SwitchKind(); });
}

// Gives null when the group has no button with that id.
QRadioButton* AxisRangePage::modeButton(int mode) const { return static_cast<QRadioButton*>(modes_->button(mode)); }
QRadioButton* AxisRangePage::scalingButton(int scaling) const {
  return static_cast<QRadioButton*>(scalings_->button(scaling));
}

void AxisRangePage::LoadPage(const CTavlinPanel& panel) {
  ShowFields(LoadAxisRange(panel, axisSheet().axis(), prompter()));
}

void AxisRangePage::ShowFields(const AxisRangeFields& fields) {
  minText_->setText(Text(fields.minText));
  maxText_->setText(Text(fields.maxText));
  // An id without a button leaves the present choice as it is.
  if (QAbstractButton* mode = modes_->button(fields.rangeMode)) mode->setChecked(true);
  if (QAbstractButton* scaling = scalings_->button(fields.scaling)) scaling->setChecked(true);
  span_->setText(Text(RealFieldText(fields.span)));
  center_->setCurrentIndex(center_->findText(Text(fields.centerText)));
  equalScaling_->setChecked(fields.equalScaling);
  margin_->setText(Text(RealFieldText(fields.marginPercent)));
  isTimeAxis_->setChecked(fields.isTimeAxis);
  // Remembers which kind of axis the shown texts are written for. SwitchKind needs it, because a
  // click flips the check box before the handler runs.
  shownTimeAxis_ = fields.isTimeAxis;
  boundMax_->setText(Text(RealFieldText(fields.boundMax)));
  boundMin_->setText(Text(RealFieldText(fields.boundMin)));
  boundRange_->setChecked(fields.boundRange);
  // Must come last, as it works from the controls set above.
  RefreshEnables();
}

// Gathers what can be read without a check. The span, margin and bounds are left out and added by
// ReadFields, which can refuse them.
AxisRangeFields AxisRangePage::ShownFields() const {
  AxisRangeFields fields;
  fields.minText = Text(minText_->text());
  fields.maxText = Text(maxText_->text());
  fields.rangeMode = modes_->checkedId();
  // checkedId() is -1 when no button is chosen; the scaling then becomes 0, while rangeMode passes
  // the -1 on.
  fields.scaling = std::max(0, scalings_->checkedId());
  fields.centerText = Text(center_->currentText());
  fields.equalScaling = equalScaling_->isChecked();
  fields.isTimeAxis = isTimeAxis_->isChecked();
  fields.boundRange = boundRange_->isChecked();
  return fields;
}

bool AxisRangePage::ReadFields(AxisRangeFields& fields) {
  fields = ShownFields();
  // Stops at the first refused number, so a refused margin leaves both bounds unread. The span
  // must not be negative; the margin and bounds are read as plain reals.
  return CommitNonNegative(span_, fields.span) && CommitReal(margin_->edit(), fields.marginPercent) &&
         CommitReal(boundMax_->edit(), fields.boundMax) && CommitReal(boundMin_->edit(), fields.boundMin);
}

bool AxisRangePage::CheckPage() {
  AxisRangeFields fields;
  if (!ReadFields(fields)) return false;
  // Judges the values together, and only after each number could be read by itself.
  if (const auto refusal = CheckAxisRange(fields)) {
    prompter().Warn(*refusal);
    return false;
  }
  return true;
}

void AxisRangePage::StorePage(CTavlinPanel& panel) {
  AxisRangeFields fields;
  // Reads the controls afresh instead of relying on an earlier CheckPage; a refused number leaves
  // the panel untouched.
  if (ReadFields(fields)) CommitAxisRange(fields, panel, axisSheet().axis(), prompter());
}

void AxisRangePage::SwitchKind() {
  AxisRangeFields fields = ShownFields();
  fields.isTimeAxis = shownTimeAxis_;
  ReadFields(fields);
  // ReadFields refills the whole struct, including the check box the click has already flipped, so
  // the old kind is put back. When a time axis is switched off, the fields say true, matching the
  // texts still shown, and SwitchAxisKind gets false as the target.
  fields.isTimeAxis = shownTimeAxis_;
  SwitchAxisKind(fields, isTimeAxis_->isChecked(), sheet().currentPanel()->Axis(axisSheet().axis()));
  ShowFields(fields);
  // Told last, when ShowFields has settled the check box that ShowsTimeAxis reads.
  axisSheet().AxisKindChanged();
}

void AxisRangePage::RefreshEnables() {
  // ShownFields carries no span, margin or bounds, so the enabling rules can depend only on the
  // choices and texts it does read.
  const AxisRangeEnables enables = RangePageEnables(ShownFields());
  // A QButtonGroup is not a widget and cannot be disabled as a whole, so its buttons are switched
  // one by one.
  for (QAbstractButton* button : modes_->buttons()) button->setEnabled(enables.modeAndScaling);
  for (QAbstractButton* button : scalings_->buttons()) button->setEnabled(enables.modeAndScaling);
  boundRange_->setEnabled(enables.boundCheck);
  boundMax_->setEnabled(enables.boundValues);
  boundMin_->setEnabled(enables.boundValues);
  margin_->setEnabled(enables.margin);
  center_->setEnabled(enables.center);
  span_->setEnabled(enables.span);
  minText_->setEnabled(enables.fixedRange);
  maxText_->setEnabled(enables.fixedRange);
}

bool RunAxisSheet(CTavlinDoc& document, int axis, CTavlinPanel* panel, QWidget* parent,
                  const std::function<void()>& relayout, Prompter* prompter) {
  auto& pagePanels = document.Page.Panels;
  // With no panels there is nothing to edit, and neither the document nor the view is touched.
  if (pagePanels.empty()) return false;
  std::vector<CTavlinPanel*> panels;
  // The sheet only borrows these pointers; the page's own list keeps the panels.
  for (const auto& each : pagePanels) panels.push_back(each.get());
  // Has to be settled before panels is moved into the sheet below.
  if (!panel) panel = panels.front();
  // Captures by reference, which holds because exec() returns before these locals go out of scope.
  const auto refresh = [&] {
    document.UpdateAllPanels();
    if (relayout) relayout();
  };
  AxisSheet sheet(axis, document.Page.Options, std::move(panels), panel, parent, prompter);
  QObject::connect(&sheet, &PropertySheet::applied, &sheet, refresh);
  const bool accepted = sheet.exec() == QDialog::Accepted;
  // Acts on the panel settled at the start, whichever one the sheet shows when it closes, and for
  // every axis.
  if (accepted) {
    document.SetModifiedFlag();
    panel->AutoLabelY = 0;  // the view's selected panel keeps the label set here
  }
  // Also needed after Cancel: an earlier Apply may have drawn values that have since been
  // restored.
  refresh();
  return accepted;
}

}  // namespace tavlin

namespace tavlin {

AxisTickPage::AxisTickPage(AxisSheet& sheet, const std::array<int, 3>& units)
    : AxisPage(tr("Ticks"), sheet),
      style_(new QComboBox(this)),
      thickness_(new CSpinField(0, 2048, 1, this)),
      note_(new QLabel(this)),
      units_(units) {
  // The position in this list is what the fields carry as styleIndex, so the order must stay in
  // step with the model.
  style_->addItems({tr("Inside Only"), tr("Outside Only"), tr("Inside and Outside"), tr("No Ticks")});
  auto* styleForm = new QFormLayout;
  styleForm->addRow(tr("Tick &Style:"), style_);
  body()->addLayout(styleForm);
  auto* placement = new QGroupBox(tr("&Placement"), this);
  auto* sideLayout = new QHBoxLayout(placement);
  // The loop variable refers to the array element itself, so each new box lands in sides_. The
  // boxes get their captions in Refresh, which knows the axis.
  for (QCheckBox*& side : sides_) {
    side = new QCheckBox(placement);
    sideLayout->addWidget(side);
  }
  body()->addWidget(placement);

  auto* grid = new QGridLayout;
  // The row number ties these captions to rows_, units_ and TickRow, so all of them must keep the
  // same order.
  const char* captions[] = {"M&ajor tick every:", "M&inor tick every:", "&First tick at:"};
  for (int row = 0; row < 3; ++row) {
    RowControls& controls = rows_[static_cast<size_t>(row)];
    controls.value = new CSpinField(0, 2048, 1, this);
    controls.unit = new QComboBox(this);
    for (const char* name : kTickUnitNames) controls.unit->addItem(QString::fromUtf8(name));
    controls.automatic = new QCheckBox(tr("Auto"), this);
    auto* caption = new QLabel(tr(captions[row]), this);
    // A label's shortcut letter moves the focus to its buddy, here the text edit inside the spin
    // field.
    caption->setBuddy(controls.value->edit());
    grid->addWidget(caption, row, 0);
    grid->addWidget(controls.value, row, 1);
    grid->addWidget(controls.unit, row, 2);
    grid->addWidget(controls.automatic, row, 3);
    // Only the two interval rows have a tick count; the first-tick row has none.
    if (row < 2) {
      numbers_[static_cast<size_t>(row)] = new CSpinField(0, 2048, 1, this);
      grid->addWidget(new QLabel(tr("Number"), this), row, 4);
      grid->addWidget(numbers_[static_cast<size_t>(row)], row, 5);
    }
    connect(controls.automatic, &QCheckBox::clicked, this, [this] { Refresh(); });
    // activated reports user choices only, so setCurrentIndex in ShowFields and Refresh converts
    // nothing. The row is captured by value because the loop variable is gone when the signal
    // arrives.
    connect(controls.unit, &QComboBox::activated, this,
            [this, row](int unit) { ChangeUnit(static_cast<TickRow>(row), unit); });
  }
  body()->addLayout(grid);

  auto* lengthForm = new QFormLayout;
  const char* lengthCaptions[] = {"Major length:", "Minor length:"};
  for (size_t index = 0; index < lengths_.size(); ++index) {
    lengths_[index] = new CSpinField(0, 2048, 1, this);
    lengthForm->addRow(tr(lengthCaptions[index]), lengths_[index]);
  }
  lengthForm->addRow(tr("Line thickness:"), thickness_);
  body()->addLayout(lengthForm);
  body()->addWidget(note_);
  auto* fixedNote = new QLabel(tr("When autoticks is chosen the number of ticks is an upper bound. The actual "
                                  "number of ticks will be determined based on the range of the data."),
                               this);
  fixedNote->setWordWrap(true);
  body()->addWidget(fixedNote);
}

void AxisTickPage::LoadPage(const CTavlinPanel& panel) {
  // Hands over the units now in use, first those from the constructor and later those last shown,
  // so the model can take them into account for the newly loaded panel.
  ShowFields(LoadAxisTicks(panel, axisSheet().axis(), units_));
  Refresh();
}

void AxisTickPage::ShowFields(const AxisTickFields& fields) {
  for (size_t row = 0; row < rows_.size(); ++row) {
    rows_[row].value->setText(Text(RealFieldText(fields.rows[row].value)));
    rows_[row].unit->setCurrentIndex(fields.rows[row].unit);
    rows_[row].automatic->setChecked(fields.rows[row].automatic);
    // units_ names the unit the value text is written in and must change together with that text.
    units_[row] = fields.rows[row].unit;
  }
  style_->setCurrentIndex(fields.styleIndex);
  sides_[0]->setChecked(fields.firstSide);
  sides_[1]->setChecked(fields.secondSide);
  lengths_[0]->setText(Text(IntegerFieldText(fields.lenMajor)));
  lengths_[1]->setText(Text(IntegerFieldText(fields.lenMinor)));
  numbers_[0]->setText(Text(IntegerFieldText(fields.numMajor)));
  numbers_[1]->setText(Text(IntegerFieldText(fields.numMinor)));
  thickness_->setText(Text(RealFieldText(fields.lineThickness)));
}

bool AxisTickPage::ReadFields(AxisTickFields& fields) {
  for (size_t row = 0; row < rows_.size(); ++row) {
    // Taken from units_ and not from the combo, which may already show another unit after
    // ChangeUnit has turned back on an unreadable value.
    fields.rows[row].unit = units_[row];
    fields.rows[row].automatic = rows_[row].automatic->isChecked();
    // The first tick may lie anywhere; the intervals are never negative.
    const bool committed = row == kFirstTickRow ? CommitReal(rows_[row].value->edit(), fields.rows[row].value)
                                                : CommitNonNegative(rows_[row].value, fields.rows[row].value);
    if (!committed) return false;
  }
  fields.styleIndex = style_->currentIndex();
  fields.firstSide = sides_[0]->isChecked();
  fields.secondSide = sides_[1]->isChecked();
  // Both lengths must lie from 0 to 100, while the counts and the thickness are read without a
  // range here. The first refusal ends the chain.
  return CommitInteger(lengths_[0]->edit(), 0, 100, fields.lenMajor) &&
         CommitInteger(lengths_[1]->edit(), 0, 100, fields.lenMinor) &&
         CommitInteger(numbers_[0]->edit(), fields.numMajor) && CommitInteger(numbers_[1]->edit(), fields.numMinor) &&
         CommitReal(thickness_->edit(), fields.lineThickness);
}

bool AxisTickPage::CheckPage() {
  AxisTickFields fields;
  return ReadFields(fields);
}

void AxisTickPage::StorePage(CTavlinPanel& panel) {
  AxisTickFields fields;
  if (ReadFields(fields)) CommitAxisTicks(fields, panel, axisSheet().axis());
}

void AxisTickPage::ChangeUnit(TickRow row, int newUnit) {
  // Starts from the old unit, since the text still belongs to it although the combo already shows
  // the new one.
  TickRowFields fields{0.0, units_[row], false};
  // Returning before units_ changes keeps it true to the text left in the field.
  if (!CommitReal(rows_[row].value->edit(), fields.value)) return;
  ChangeTickUnit(fields, newUnit);
  units_[row] = newUnit;
  rows_[row].value->setText(Text(RealFieldText(fields.value)));
}

void AxisTickPage::Refresh() {
  const bool xAxis = axisSheet().axis() == 0;
  // Only the X axis has its sides at bottom and top; Y and Z both use left and right.
  sides_[0]->setText(xAxis ? tr("&Bottom") : tr("&Left"));
  sides_[1]->setText(xAxis ? tr("&Top") : tr("&Right"));
  const bool locked = TicksLockedBySameYRange(axisSheet().axis(), axisSheet().options());
  note_->setText(locked ? tr("Same Y-Axis range is active.") : QString());
  for (size_t row = 0; row < rows_.size(); ++row) {
    const bool automatic = rows_[row].automatic->isChecked();
    rows_[row].automatic->setEnabled(!locked);
    rows_[row].value->setEnabled(!locked && !automatic);
    rows_[row].unit->setEnabled(!locked && !automatic);
    // The count is enabled the opposite way to value and unit: with Auto on the user sets an upper
    // bound, with Auto off the interval itself. The size test skips the first-tick row, which has
    // no count.
    if (row < numbers_.size()) numbers_[row]->setEnabled(!locked && automatic);
  }
  // Locked rows keep the units and values they show.
  if (locked) return;
  AxisTickFields fields;
  for (size_t row = 0; row < rows_.size(); ++row) {
    fields.rows[row] = {0.0, units_[row], rows_[row].automatic->isChecked()};
    // One unreadable value ends the refresh before any row is rewritten, so text the user is still
    // correcting stays in place.
    if (!CheckReal(rows_[row].value->text().toStdString(), &fields.rows[row].value).ok) return;
  }
  // May change both unit and value of a row, which is why unit memory, combo and text are all
  // written back together below.
  ShowAutomaticRowsInBestUnits(fields);
  for (size_t row = 0; row < rows_.size(); ++row) {
    units_[row] = fields.rows[row].unit;
    rows_[row].unit->setCurrentIndex(units_[row]);
    rows_[row].value->setText(Text(RealFieldText(fields.rows[row].value)));
  }
}

}  // namespace tavlin

namespace tavlin {

AxisLabelPage::AxisLabelPage(AxisSheet& sheet)
    : AxisPage(tr("Labels"), sheet),
      text_(new MarkupEdit(sheet.prompter(), false, this)),
      vertical_(new QRadioButton(tr("Vertical"), this)),
      horizontal_(new QRadioButton(tr("Horizontal"), this)),
      margin_(new CSpinField(0, 2048, 1, this)),
      default_(new QPushButton(tr("Default"), this)),
      preview_(new MarkupPreview(this)) {
  body()->addWidget(new QLabel(tr("Text"), this));
  body()->addWidget(text_);
  auto* row = new QHBoxLayout;
  auto* orientation = new QGroupBox(tr("Orientation"), this);
  auto* orientationLayout = new QVBoxLayout(orientation);
  orientationLayout->addWidget(vertical_);
  orientationLayout->addWidget(horizontal_);
  row->addWidget(orientation);
  auto* marginRow = new QFormLayout;
  auto* marginFields = new QHBoxLayout;
  marginFields->addWidget(margin_);
  marginFields->addWidget(new QLabel(tr("pts"), this));
  marginRow->addRow(tr("Margin:"), marginFields);
  row->addLayout(marginRow);
  row->addWidget(default_);
  body()->addLayout(row);
  body()->addWidget(preview_);
  preview_->setFaceName(sheet.options().LabelFont);
  // The preview's only source of text: LoadPage and UseDefaultText set text_ alone and leave the
  // rest to this signal.
  connect(text_, &MarkupEdit::textChanged, this, [this] { preview_->setText(text_->text()); });
  connect(default_, &QPushButton::clicked, this, [this] { UseDefaultText(); });
}

void AxisLabelPage::LoadPage(const CTavlinPanel& panel) {
  const auto fields = LoadAxisLabel(panel, axisSheet().axis());
  // Without label fields every editing control is switched off and keeps what it showed. The
  // element type is spelled out because the pointers belong to different classes.
  for (QWidget* control : std::initializer_list<QWidget*>{text_, vertical_, horizontal_, margin_, default_}) {
    control->setEnabled(fields.has_value());
  }
  if (!fields) return;
  text_->setText(fields->text);
  (fields->horizontal ? horizontal_ : vertical_)->setChecked(true);
  margin_->setText(Text(IntegerFieldText(fields->margin)));
  text_->setFocus();
}

bool AxisLabelPage::ReadFields(AxisLabelFields& fields) {
  fields.text = text_->text();
  fields.horizontal = horizontal_->isChecked();
  // An axis without a label passes with its margin unread, so the disabled page cannot hold up the
  // sheet.
  return !AxisHasLabel(axisSheet().axis()) || CommitInteger(margin_->edit(), 0, 2048, fields.margin);
}

bool AxisLabelPage::CheckPage() {
  AxisLabelFields fields;
  return ReadFields(fields);
}

void AxisLabelPage::StorePage(CTavlinPanel& panel) {
  AxisLabelFields fields;
  if (ReadFields(fields)) CommitAxisLabel(fields, panel, axisSheet().axis());
}

void AxisLabelPage::StoreIntoEveryPanel(CTavlinPanel& panel) {
  AxisLabelFields fields;
  if (ReadFields(fields)) CommitAxisLabelLayout(fields, panel, axisSheet().axis());
}

void AxisLabelPage::UseDefaultText() {
  const int axis = axisSheet().axis();
  // The question is asked for the Y axis only. For axis 0 or 2 the first test is already true and
  // units are included without asking.
  const bool withUnits = axis != 1 || prompter().AskYesNo("Include units in the label?");
  // When there is no default text, the user's text stays.
  if (const auto text = DefaultAxisLabel(*sheet().currentPanel(), axis, withUnits)) text_->setText(*text);
}

}  // namespace tavlin
