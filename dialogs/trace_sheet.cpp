/*
 * Edits one trace through three pages, where the page in front also decides the trace's plot
 * style. Loading copies the trace into the controls; committing writes them into the live trace,
 * so it changes at each commit and not just when the sheet closes. Pages behind the front one
 * accept a commit without storing. RunTraceSheet takes a backup before the sheet exists and copies
 * it back unless the sheet is accepted. The highlight page works on its own copies of the
 * thresholds and replaces the trace's list with them when it stores.
 */
#include "dialogs/trace_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "app/models/spectra_layout_editor.h"
#include "app/sheets/field_checks.h"
#include "app/sheets/trace_sheet_model.h"
#include "core/strutil/strutil.h"
#include "data/tavlin_data.h"
#include "dialogs/color_combo.h"
#include "dialogs/sheet_controls.h"
#include "plot/annotation.h"
#include "plot/draw/named_colors.h"
#include "plot/tavlin_panel.h"
#include "plot/trace_names.h"

namespace tavlin {

namespace {

// Shared by the size fields and the point interval; StoreTrace checks the interval against the
// same limit as its spin field.
constexpr int kSpinMaximum = 32767;
// GapUnits holds the text of one of these entries, so changing a spelling here would keep stored
// traces from finding their unit in the drop-down.
const std::vector<std::string> kGapUnitNames = {"seconds", "minutes", "hours", "days", "<none>"};
const std::vector<std::string> kRelationNames = {">", ">=", "<", "<="};

QGroupBox* Box(QWidget* owner, const QString& title) { return new QGroupBox(title, owner); }

// The returned layout has no parent yet; the caller must add it to another layout, which then owns
// it.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch();
  return row;
}

int Flag(const QCheckBox* check) { return check->isChecked() ? 1 : 0; }
void SetFlag(QCheckBox* check, int value) { check->setChecked(value != 0); }
void ShowReal(CSpinField* field, double value) { field->setText(Qt8(RealFieldText(value))); }
void ShowReal(QLineEdit* edit, double value) { edit->setText(Qt8(RealFieldText(value))); }

}  // namespace

TraceSheet::TraceSheet(CTavlinTrace& trace, TraceSheetContext context, QWidget* parent, Prompter* prompter)
    : PropertySheet(tr("Trace Properties"), parent, prompter), trace_(&trace), context_(std::move(context)) {
  // The order of the pages must match the style numbers 0, 1 and 2 given in their constructors,
  // because RunTraceSheet passes PlotStyle to ShowPage as a page index.
  AddPage(new TraceLinePage(*this));
  AddPage(new TraceSpectraPage(*this));
  AddPage(new TraceHighlightPage(*this));
  connect(this, &PropertySheet::applied, this, [this] {
    // The callback is optional, and calling an empty std::function would throw.
    if (context_.applied) context_.applied();
  });
}

// Tells whether the page's style is the chosen one. Commit, SetAll and AddToAllPanels ask this
// before they store.
bool TraceSheet::IsShowing(const PropertyPage* page) const { return tabs()->currentWidget() == page; }

// plotStyle is the number the page writes into PlotStyle when it is committed in front. The
// vertical layout made here is the one the derived constructors fetch again and fill below the
// hint.
TracePage::TracePage(const QString& title, TraceSheet& sheet, int plotStyle)
    : PropertyPage(title), sheet_(&sheet), plotStyle_(plotStyle) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("The tab selected above determines the style of trace."), this));
}

void TracePage::Load() { LoadTrace(trace()); }

// The pages write some of the same trace members, such as the X and Y fields, so a page in the
// back would overwrite the front page's choice with its own older values. It returns true so that
// it cannot hold up the sheet either.
bool TracePage::Commit() {
  if (!sheet_->IsShowing(this)) return true;
  trace().PlotStyle = plotStyle_;
  return StoreTrace(trace());
}

FieldCombo* TracePage::NewFieldCombo(const QString& noneEntry) {
  return new FieldCombo(sheet_->context().fields, this, noneEntry);
}

// Creates the controls without placing them: the line page and the highlight page each arrange
// their own set in their own box, while loading and storing go through the two shared methods
// below.
TracePage::LineSymbolControls TracePage::NewLineSymbolControls() {
  LineSymbolControls controls;
  controls.lineColor = NewColorCombo();
  controls.lineStyle = LineStyleCombo(this);
  controls.thickness = NewSizeField();
  controls.symbolShape = SymbolCombo(this);
  controls.symbolColor = NewColorCombo();
  controls.symbolSize = NewSizeField();
  controls.symbolFilled = new QCheckBox(tr("&Filled"), this);
  return controls;
}

// The drop-downs hold names and the trace holds codes, so style and shape are turned into names
// here and back into codes in StoreLineSymbol. The two methods must cover the same members.
void TracePage::ShowLineSymbol(const LineSymbolControls& controls, const CTavlinTrace& trace) {
  ShowColor(controls.lineColor, trace.TraceColor);
  controls.lineStyle->setCurrentText(Qt8(LineStyleName(trace.LineStyle)));
  ShowReal(controls.thickness, trace.LineThickness);
  controls.symbolShape->setCurrentText(Qt8(SymbolName(trace.TraceSymbol)));
  ShowColor(controls.symbolColor, trace.SymbolColor);
  ShowReal(controls.symbolSize, trace.SymbolSize);
  SetFlag(controls.symbolFilled, trace.SymbolFilled);
}

bool TracePage::StoreLineSymbol(const LineSymbolControls& controls, CTavlinTrace& trace) {
  double thickness = 0, size = 0;
  // Both numbers go into locals before the first assignment, so a refused size leaves the line and
  // symbol members of the trace as they were.
  if (!CommitReal(controls.thickness->edit(), thickness) || !CommitReal(controls.symbolSize->edit(), size))
    return false;
  trace.TraceColor = ChosenColor(controls.lineColor);
  trace.LineStyle = LineStyleFromName(Std8(controls.lineStyle->currentText()));
  trace.LineThickness = thickness;
  trace.TraceSymbol = SymbolFromName(Std8(controls.symbolShape->currentText()));
  trace.SymbolColor = ChosenColor(controls.symbolColor);
  trace.SymbolSize = size;
  trace.SymbolFilled = Flag(controls.symbolFilled);
  return true;
}

ColorCombo* TracePage::NewColorCombo() { return new ColorCombo(sheet_->prompter(), this); }

CSpinField* TracePage::NewSizeField() { return new CSpinField(0, kSpinMaximum, 1, this); }

// Stores a chosen field or refuses an empty choice with a warning and the focus on the drop-down.
// The axis is 0 for X, 1 for Y and 2 for Z and selects both the message and what SetTraceField
// sets. A name is also empty when the trace refers to a field that is not in the list.
bool TracePage::StoreRequiredField(FieldCombo* combo, int axis, CTavlinTrace& trace) {
  const std::string name = combo->name();
  if (name.empty()) {
    prompter().Warn(MissingFieldMessage(axis));
    combo->setFocus();
    return false;
  }
  SetTraceField(trace, axis, name, combo->field());
  return true;
}

// The drop-down keeps a colour by name and the trace keeps a COLORREF; ChosenColor converts the
// other way.
void TracePage::ShowColor(ColorCombo* combo, COLORREF color) { combo->setColorName(ColorName(color, prompter())); }

COLORREF TracePage::ChosenColor(ColorCombo* combo) { return ColorFromName(combo->colorName(), prompter()); }

// ------------------------------------------------------------------ Line page

TraceLinePage::TraceLinePage(TraceSheet& sheet)
    : TracePage(tr("Line"), sheet, 0),
      x_(NewFieldCombo()),
      y_(NewFieldCombo()),
      showLine_(new QCheckBox(tr("Show &Line"), this)),
      lineSymbol_(NewLineSymbolControls()),
      mirror_(new QCheckBox(tr("&Mirror"), this)),
      showSymbol_(new QCheckBox(tr("&Show Symbol"), this)),
      colorBy_(NewFieldCombo(tr("None"))),
      every_(new CSpinField(1, kSpinMaximum, 1, this)),
      gapSpan_(new QCheckBox(tr("Do not draw lines between points if"), this)),
      gapTolerance_(new QLineEdit(this)),
      gapUnits_(NamesCombo(this, kGapUnitNames)),
      barShow_(new QCheckBox(tr("&Show bar or line"), this)),
      barPositive_(NewFieldCombo()),
      barNegative_(NewFieldCombo()),
      positiveRelative_(new QCheckBox(tr("Relative to trace"), this)),
      negativeRelative_(new QCheckBox(tr("Relative to trace"), this)),
      barShape_(SymbolCombo(this)),
      barSize_(NewSizeField()),
      barFilled_(new QCheckBox(tr("Filled"), this)),
      barColor_(NewColorCombo()),
      barThickness_(NewSizeField()),
      setAll_(new QPushButton(tr("Set All"), this)) {
  // The cast holds because the TracePage constructor has installed a QVBoxLayout on this page.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* axes = new QFormLayout;
  axes->addRow(tr("X-Axis:"), x_);
  axes->addRow(tr("Y-Axis:"), y_);
  layout->addLayout(axes);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(BuildLineBox());
  left->addWidget(BuildPointsBox());
  columns->addLayout(left);
  columns->addWidget(BuildBarBox());
  layout->addLayout(columns);
  layout->addStretch();
  connect(gapSpan_, &QCheckBox::toggled, this, [this] { RefreshGap(); });
  connect(setAll_, &QPushButton::clicked, this, [this] { SetAll(); });
}

// Places controls that the constructor's initialiser list has already made; adding them to the
// grid moves them from the page to the box as their parent.
QWidget* TraceLinePage::BuildLineBox() {
  auto* box = Box(this, tr("Line and Symbol"));
  auto* grid = new QGridLayout(box);
  grid->addWidget(showLine_, 0, 0);
  grid->addWidget(new QLabel(tr("Color:"), box), 0, 1);
  grid->addWidget(lineSymbol_.lineColor, 0, 2);
  grid->addWidget(new QLabel(tr("Style:"), box), 0, 3);
  grid->addWidget(lineSymbol_.lineStyle, 0, 4);
  grid->addWidget(mirror_, 1, 0);
  grid->addWidget(new QLabel(tr("Thickness:"), box), 1, 1);
  grid->addWidget(lineSymbol_.thickness, 1, 2);
  grid->addWidget(showSymbol_, 2, 0);
  grid->addWidget(new QLabel(tr("Color:"), box), 2, 1);
  grid->addWidget(lineSymbol_.symbolColor, 2, 2);
  grid->addWidget(new QLabel(tr("Shape:"), box), 2, 3);
  grid->addWidget(lineSymbol_.symbolShape, 2, 4);
  grid->addWidget(lineSymbol_.symbolFilled, 3, 0);
  grid->addWidget(new QLabel(tr("Size:"), box), 3, 1);
  grid->addWidget(lineSymbol_.symbolSize, 3, 2);
  grid->addWidget(new QLabel(tr("Color By:"), box), 4, 0);
  grid->addWidget(colorBy_, 4, 1, 1, 4);
  return box;
}

QWidget* TraceLinePage::BuildPointsBox() {
  auto* box = Box(this, tr("Plot"));
  auto* layout = new QVBoxLayout(box);
  auto* radios = new QGridLayout;
  // AddRadioGroup puts its buttons into a box layout, but these should stand in a grid. The holder
  // takes them for a moment and is deleted once they are in the grid; deleting a layout leaves its
  // widgets alive.
  auto* holder = new QVBoxLayout;
  // The order of the captions fixes the ids, and these are stored unchanged as PlotPoints: 0 is
  // "All points" and 5 is "Every". A caption inserted in the middle would change the meaning of
  // stored values.
  plotPoints_ = AddRadioGroup(
      box, holder, {"All points", "First and Last point", "First point", "Last point", "Major ticks", "Every"});
  const auto buttons = plotPoints_->buttons();
  // Fills the grid column by column, three buttons to a column. Button 5, "Every", lands in row 5
  // % 3 = 2 and column 5 / 3 = 1, so the interval field added at row 2, column 2 stands right
  // beside it.
  for (int index = 0; index < buttons.size(); ++index) radios->addWidget(buttons[index], index % 3, index / 3);
  delete holder;
  radios->addWidget(every_, 2, 2);
  layout->addLayout(radios);
  layout->addWidget(gapSpan_);
  layout->addLayout(Row({new QLabel(tr("separated by more than"), box), gapTolerance_, gapUnits_}));
  layout->addWidget(setAll_, 0, Qt::AlignRight);
  return box;
}

QWidget* TraceLinePage::BuildBarBox() {
  auto* box = Box(this, tr("Bars"));
  auto* form = new QFormLayout(box);
  form->addRow(barShow_);
  form->addRow(tr("Positive:"), barPositive_);
  form->addRow(QString(), positiveRelative_);
  form->addRow(tr("Negative:"), barNegative_);
  form->addRow(QString(), negativeRelative_);
  form->addRow(new QLabel(tr("End Mark"), box));
  form->addRow(tr("Shape:"), barShape_);
  form->addRow(tr("Size:"), barSize_);
  form->addRow(QString(), barFilled_);
  form->addRow(new QLabel(tr("Line"), box));
  form->addRow(tr("Color:"), barColor_);
  form->addRow(tr("Thickness:"), barThickness_);
  return box;
}

void TraceLinePage::LoadTrace(const CTavlinTrace& trace) {
  x_->SelectName(trace.DataNameX);
  y_->SelectName(trace.DataNameY);
  SetFlag(showLine_, trace.PlotLine);
  ShowLineSymbol(lineSymbol_, trace);
  SetFlag(mirror_, trace.Mirrored);
  SetFlag(showSymbol_, trace.PlotSymbol);
  // Colouring by field needs both the flag and the pointer. Without one of them the first entry is
  // selected, which is the "None" entry requested in the constructor.
  if (trace.ColorByField && trace.ColorField) {
    colorBy_->SelectName(trace.ColorField->Name);
  } else {
    colorBy_->setCurrentIndex(0);
  }
  CheckRadio(plotPoints_, trace.PlotPoints);
  every_->setText(Qt8(IntegerFieldText(trace.PlotEvery)));
  SetFlag(gapSpan_, trace.GapSpan);
  ShowReal(gapTolerance_, trace.GapTolerance);
  gapUnits_->setCurrentText(Qt8(trace.GapUnits));
  SetFlag(barShow_, trace.BarShow);
  barPositive_->SelectName(trace.BarPositiveName);
  SetFlag(positiveRelative_, trace.BarPositiveRelative);
  barNegative_->SelectName(trace.BarNegativeName);
  SetFlag(negativeRelative_, trace.BarNegativeRelative);
  barShape_->setCurrentText(Qt8(SymbolName(trace.BarMarkerShape)));
  ShowReal(barSize_, trace.BarMarkerSize);
  SetFlag(barFilled_, trace.BarMarkerFilled);
  ShowColor(barColor_, trace.BarLineColor);
  ShowReal(barThickness_, trace.BarLineThickness);
  // setChecked sends no toggled signal when the state stays the same, so a load has to refresh the
  // gap controls itself.
  RefreshGap();
}

bool TraceLinePage::StoreTrace(CTavlinTrace& trace) {
  if (!StoreRequiredField(x_, 0, trace) || !StoreRequiredField(y_, 1, trace)) return false;
  double gapTolerance = 0, barSize = 0, barThickness = 0;
  int every = 1;
  // The chain stops at the first refused field. StoreLineSymbol stands last because it writes into
  // the trace, so the plain numbers have all been accepted by then.
  if (!CommitInteger(every_->edit(), 1, kSpinMaximum, every) || !CommitReal(gapTolerance_, gapTolerance) ||
      !CommitReal(barSize_->edit(), barSize) || !CommitReal(barThickness_->edit(), barThickness) ||
      !StoreLineSymbol(lineSymbol_, trace)) {
    return false;
  }
  trace.PlotLine = Flag(showLine_);
  trace.Mirrored = Flag(mirror_);
  trace.PlotSymbol = Flag(showSymbol_);
  // The "None" entry gives a null field, and the flag on the next line is derived from it, so the
  // two agree after a store.
  trace.ColorField = colorBy_->field();
  trace.ColorByField = trace.ColorField ? 1 : 0;
  // checkedId() is -1 when LoadTrace met a value without a button; that is stored as 0, "All
  // points".
  trace.PlotPoints = std::max(0, plotPoints_->checkedId());
  trace.PlotEvery = every;
  trace.GapSpan = Flag(gapSpan_);
  trace.GapTolerance = gapTolerance;
  trace.GapUnits = Std8(gapUnits_->currentText());
  trace.BarShow = Flag(barShow_);
  // The bar fields are optional, unlike the axes: with nothing selected an empty name is stored
  // and the commit goes on.
  trace.BarPositiveName = barPositive_->name();
  trace.BarPositiveRelative = Flag(positiveRelative_);
  trace.BarNegativeName = barNegative_->name();
  trace.BarNegativeRelative = Flag(negativeRelative_);
  trace.BarMarkerShape = SymbolFromName(Std8(barShape_->currentText()));
  trace.BarMarkerSize = barSize;
  trace.BarMarkerFilled = Flag(barFilled_);
  trace.BarLineColor = ChosenColor(barColor_);
  trace.BarLineThickness = barThickness;
  return true;
}

void TraceLinePage::RefreshGap() {
  gapTolerance_->setEnabled(gapSpan_->isChecked());
  gapUnits_->setEnabled(gapSpan_->isChecked());
}

// Copies this trace's settings to the traces of the context's panels after the user agrees. The
// copy reads the trace and not the controls, so the page must be committed first; a refused field
// ends it before another trace is touched.
void TraceLinePage::SetAll() {
  if (!prompter().AskOkCancel("This will set all traces to the same line drawing properties.\n Are you sure?")) return;
  if (!sheet().IsShowing(this) || !Commit()) return;
  CopyGapSettingsToPage(trace(), sheet().context().panels);
}

// ------------------------------------------------------------------ Spectra page

TraceSpectraPage::TraceSpectraPage(TraceSheet& sheet)
    : TracePage(tr("Spectra"), sheet, 1),
      x_(NewFieldCombo()),
      y_(NewFieldCombo()),
      z_(NewFieldCombo()),
      xIndex_(new QCheckBox(tr("Index"), this)),
      yIndex_(new QCheckBox(tr("Index"), this)),
      min_(new QLineEdit(this)),
      max_(new QLineEdit(this)),
      guess_(new QPushButton(tr("Guess"), this)),
      annotation_(new QComboBox(this)),
      rangeLimit_(new QCheckBox(tr("Show frequencies"), this)),
      rangeMin_(new QLineEdit(this)),
      rangeMax_(new QLineEdit(this)),
      sample_(new ColorTableSample(this)) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* axes = new QGridLayout;
  int row = 0;
  // The Z axis has no "Index" box, so its tuple carries a null pointer. The cast gives the three
  // tuples one type, which the braced list needs.
  for (auto [caption, combo, index] : {std::tuple{"X-Axis:", x_, xIndex_}, std::tuple{"Y-Axis:", y_, yIndex_},
                                       std::tuple{"Z-Axis:", z_, static_cast<QCheckBox*>(nullptr)}}) {
    axes->addWidget(new QLabel(tr(caption), this), row, 0);
    axes->addWidget(combo, row, 1);
    if (index) axes->addWidget(index, row, 2);
    ++row;
  }
  axes->setColumnStretch(1, 1);
  layout->addLayout(axes);

  auto* columns = new QHBoxLayout;
  auto* tableBox = Box(this, tr("Color Table"));
  auto* tableLayout = new QVBoxLayout(tableBox);
  // The ids serve as ColorTableID and, in ShowSample, as indexes into the context's tables, so the
  // captions must keep the order of those tables.
  tables_ = AddRadioGroup(tableBox, tableLayout, {"Rainbow", "Cool", "Hot", "Copper", "Extreme Hot-Cold", "Gray"});
  columns->addWidget(tableBox);
  columns->addWidget(sample_);

  auto* middle = new QVBoxLayout;
  auto* rangeBox = Box(this, tr("Range"));
  auto* rangeForm = new QFormLayout(rangeBox);
  rangeForm->addRow(tr("Minimum:"), min_);
  rangeForm->addRow(tr("Maximum:"), max_);
  rangeForm->addRow(QString(), guess_);
  middle->addWidget(rangeBox);
  auto* scalingBox = Box(this, tr("Scaling"));
  auto* scalingLayout = new QVBoxLayout(scalingBox);
  // LoadTrace checks these by DataScale, so 0 is linear and 1 is Log10.
  scaling_ = AddRadioGroup(scalingBox, scalingLayout, {"Linear", "Log10"});
  middle->addWidget(scalingBox);
  columns->addLayout(middle);

  auto* placementBox = Box(this, tr("Placement"));
  auto* placementLayout = new QVBoxLayout(placementBox);
  // The ids stand for ColorBarPlace; the last one, 4, is the choice without a colour bar.
  placement_ =
      AddRadioGroup(placementBox, placementLayout, {"Top", "Bottom", "Left", "Right", "Do not show colorbar."});
  columns->addWidget(placementBox);
  layout->addLayout(columns);

  // The entries must exist before a load, because SelectAnnotationStyle searches them. This page
  // takes the number styles once, whereas the highlight page refills its list to suit the Y field.
  FillAnnotationStyles(annotation_, false);
  auto* lower = new QFormLayout;
  lower->addRow(tr("Annotation Style:"), annotation_);
  layout->addLayout(lower);
  layout->addLayout(
      Row({rangeLimit_, new QLabel(tr("between:"), this), rangeMin_, new QLabel(tr("and:"), this), rangeMax_}));
  layout->addStretch();

  connect(guess_, &QPushButton::clicked, this, [this] { Guess(); });
  // idClicked comes from clicks and not from CheckRadio, which is why LoadTrace calls ShowSample
  // itself.
  connect(tables_, &QButtonGroup::idClicked, this, [this] { ShowSample(); });
  for (QCheckBox* check : {xIndex_, yIndex_, rangeLimit_}) {
    connect(check, &QCheckBox::toggled, this, [this] { RefreshEnables(); });
  }
}

void TraceSpectraPage::LoadTrace(const CTavlinTrace& trace) {
  x_->SelectName(trace.DataNameX);
  y_->SelectName(trace.DataNameY);
  z_->SelectName(trace.DataNameZ);
  SetFlag(xIndex_, trace.XIndex);
  SetFlag(yIndex_, trace.YIndex);
  CheckRadio(tables_, trace.ColorTableID);
  min_->setText(Qt8(GText(trace.MinVal)));
  max_->setText(Qt8(GText(trace.MaxVal)));
  CheckRadio(scaling_, trace.DataScale);
  CheckRadio(placement_, trace.ColorBarPlace);
  SelectAnnotationStyle(annotation_, AnnotationStyleKeyword(trace.BarAnnotateStyle, prompter()));
  SetFlag(rangeLimit_, trace.RangeLimit);
  ShowReal(rangeMin_, trace.RangeMin);
  ShowReal(rangeMax_, trace.RangeMax);
  RefreshEnables();
  ShowSample();
}

bool TraceSpectraPage::StoreTrace(CTavlinTrace& trace) {
  const bool xIndex = xIndex_->isChecked();
  const bool yIndex = yIndex_->isChecked();
  // An axis that runs over the index needs no field, so its check is skipped; Z must have one in
  // either case. With "Index" ticked for X and no X field chosen, the first test is false at once
  // and the page goes on to Y.
  if ((!xIndex && !StoreRequiredField(x_, 0, trace)) || (!yIndex && !StoreRequiredField(y_, 1, trace)) ||
      !StoreRequiredField(z_, 2, trace)) {
    return false;
  }
  double rangeMin = 0, rangeMax = 0;
  if (!CommitReal(rangeMin_, rangeMin) || !CommitReal(rangeMax_, rangeMax)) return false;
  // An indexed axis takes whatever its disabled drop-down holds, which may be an empty name with a
  // null field. This waits until both range numbers have been accepted.
  if (xIndex) SetTraceField(trace, 0, x_->name(), x_->field());
  if (yIndex) SetTraceField(trace, 1, y_->name(), y_->field());
  trace.XIndex = xIndex ? 1 : 0;
  trace.YIndex = yIndex ? 1 : 0;
  ColorBarFields bar;
  bar.minText = Std8(min_->text());
  bar.maxText = Std8(max_->text());
  // The colour table falls back to 0 when no button is checked, while scaling and placement are
  // passed on as -1 in that case.
  bar.colorTable = std::max(0, tables_->checkedId());
  bar.scaling = scaling_->checkedId();
  bar.placement = placement_->checkedId();
  bar.styleText = Std8(annotation_->currentText());
  // The page has no control for the label, so the trace's own label is handed through.
  bar.label = trace.BarLabel;
  StoreColorBar(bar, trace, prompter());
  trace.RangeLimit = Flag(rangeLimit_);
  trace.RangeMin = rangeMin;
  trace.RangeMax = rangeMax;
  return true;
}

// Proposes colour limits for the chosen Z field. The numbers now in the two edits go in by
// reference and come back changed, and they are shown only when GuessColorRange succeeds. The
// trace itself is not touched until the page is committed. Without a Z field the button does
// nothing.
void TraceSpectraPage::Guess() {
  const CTavlinField* field = z_->field();
  if (!field) return;
  double minimum = parse_leading_double(Std8(min_->text()));
  double maximum = parse_leading_double(Std8(max_->text()));
  if (!GuessColorRange(*field, minimum, maximum)) return;
  min_->setText(Qt8(GText(minimum)));
  max_->setText(Qt8(GText(maximum)));
}

void TraceSpectraPage::RefreshEnables() {
  // A disabled drop-down keeps its selection, so clearing "Index" brings the earlier field back
  // into use.
  x_->setEnabled(!xIndex_->isChecked());
  y_->setEnabled(!yIndex_->isChecked());
  rangeMin_->setEnabled(rangeLimit_->isChecked());
  rangeMax_->setEnabled(rangeLimit_->isChecked());
}

void TraceSpectraPage::ShowSample() {
  const ColorTableSet* tables = sheet().context().colorTables;
  const int id = tables_->checkedId();
  // The sample gets a pointer into the context's tables. It gets null, and paints no bands, when
  // there are no tables or when the id is outside them, such as -1 for no checked button.
  sample_->setTable(tables && id >= 0 && id < kColorTableCount ? &(*tables)[static_cast<size_t>(id)] : nullptr);
}

// ------------------------------------------------------------------ Highlight page

TraceHighlightPage::TraceHighlightPage(TraceSheet& sheet)
    : TracePage(tr("Highlight"), sheet, 2),
      x_(NewFieldCombo()),
      y_(NewFieldCombo()),
      markLine_(new QCheckBox(tr("Vertical Line"), this)),
      lineSymbol_(NewLineSymbolControls()),
      markSymbol_(new QCheckBox(tr("Symbol"), this)),
      markValue_(new QLineEdit(this)),
      markEvery_(new QLineEdit(this)),
      labelWith_(new QCheckBox(tr("Label with"), this)),
      format_(new QComboBox(this)),
      setBackground_(new QCheckBox(tr("Set background"), this)),
      thresholds_(new QListWidget(this)),
      relation_(NamesCombo(this, kRelationNames)),
      thresholdValue_(new QLineEdit(this)),
      thresholdColor_(NewColorCombo()),
      addThreshold_(new QPushButton(tr("Add"), this)),
      deleteThreshold_(new QPushButton(tr("Delete"), this)),
      up_(new QPushButton(QString::fromUtf8("\u25B2"), this)),
      down_(new QPushButton(QString::fromUtf8("\u25BC"), this)),
      addToAll_(new QPushButton(tr("Add to All Panels"), this)) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* axes = new QFormLayout;
  axes->addRow(tr("X-Axis:"), x_);
  axes->addRow(tr("Y-Axis:"), y_);
  layout->addLayout(axes);
  auto* columns = new QHBoxLayout;
  columns->addWidget(BuildMarkBox());
  columns->addWidget(BuildThresholdBox());
  layout->addLayout(columns);
  layout->addWidget(addToAll_, 0, Qt::AlignLeft);
  layout->addStretch();
  // The format list depends on the type of the Y field, so each change of that field refills it.
  connect(y_, &QComboBox::currentIndexChanged, this, [this] { RefreshFormats(); });
  connect(labelWith_, &QCheckBox::toggled, this, [this] { RefreshEnables(); });
  connect(thresholds_, &QListWidget::currentRowChanged, this, [this](int row) {
    // When the row changes, the controls still hold the threshold of the previous row, which
    // shownThreshold_ remembers. They must be written back before ShowThreshold fills them with
    // the new row, or the edits would be lost.
    KeepThresholdEdits();
    ShowThreshold(row);
  });
  connect(addThreshold_, &QPushButton::clicked, this, [this] { AddThreshold(); });
  connect(deleteThreshold_, &QPushButton::clicked, this, [this] { DeleteThreshold(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveThreshold(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveThreshold(1); });
  connect(addToAll_, &QPushButton::clicked, this, [this] { AddToAllPanels(); });
}

// Defined where CTavlinThreshold is a complete type, as the unique_ptrs in edited_ need for their
// destruction.
TraceHighlightPage::~TraceHighlightPage() = default;

QWidget* TraceHighlightPage::BuildMarkBox() {
  auto* box = Box(this, tr("Mark"));
  auto* grid = new QGridLayout(box);
  grid->addWidget(markLine_, 0, 0);
  grid->addWidget(lineSymbol_.lineColor, 0, 1);
  grid->addWidget(lineSymbol_.lineStyle, 0, 2);
  grid->addWidget(lineSymbol_.thickness, 0, 3);
  grid->addWidget(markSymbol_, 1, 0);
  grid->addWidget(lineSymbol_.symbolShape, 1, 1);
  grid->addWidget(lineSymbol_.symbolColor, 1, 2);
  grid->addWidget(lineSymbol_.symbolSize, 1, 3);
  grid->addWidget(lineSymbol_.symbolFilled, 2, 1);
  auto* placeRow = new QHBoxLayout;
  placeRow->addWidget(new QLabel(tr("Place on:"), box));
  // The ids are stored as SymbolAxis: 0 top, 1 bottom, 2 both.
  placeOn_ = AddRadioGroup(box, placeRow, {"Top", "Bottom", "Both top and bottom"});
  grid->addLayout(placeRow, 3, 0, 1, 4);
  auto* whenBox = Box(box, tr("When Y"));
  auto* whenLayout = new QGridLayout(whenBox);
  // A temporary holder as in BuildPointsBox, here so that each button can sit beside its own edit.
  auto* whenHolder = new QVBoxLayout;
  // Id 1, "Every:", is the value StoreTrace tests before it insists on an interval other than 0.
  whenY_ = AddRadioGroup(whenBox, whenHolder, {"Equals:", "Every:"});
  delete whenHolder;
  whenLayout->addWidget(whenY_->button(0), 0, 0);
  whenLayout->addWidget(markValue_, 0, 1);
  whenLayout->addWidget(whenY_->button(1), 1, 0);
  whenLayout->addWidget(markEvery_, 1, 1);
  grid->addWidget(whenBox, 4, 0, 1, 4);
  auto* labelRow = new QHBoxLayout;
  labelRow->addWidget(labelWith_);
  labelAxis_ = AddRadioGroup(box, labelRow, {"X", "Y"});
  labelRow->addWidget(new QLabel(tr("Format:"), box));
  labelRow->addWidget(format_, 1);
  grid->addLayout(labelRow, 5, 0, 1, 4);
  return box;
}

QWidget* TraceHighlightPage::BuildThresholdBox() {
  auto* box = Box(this, tr("Background"));
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(setBackground_);
  layout->addWidget(thresholds_);
  auto* form = new QFormLayout;
  form->addRow(tr("When Y is"), relation_);
  form->addRow(tr("Value:"), thresholdValue_);
  form->addRow(tr("Color:"), thresholdColor_);
  layout->addLayout(form);
  layout->addLayout(Row({addThreshold_, deleteThreshold_, up_, down_}));
  for (QPushButton* arrow : {up_, down_}) arrow->setFixedWidth(32);
  return box;
}

void TraceHighlightPage::LoadTrace(const CTavlinTrace& trace) {
  x_->SelectName(trace.DataNameX);
  y_->SelectName(trace.DataNameY);
  SetFlag(markLine_, trace.MarkLine);
  ShowLineSymbol(lineSymbol_, trace);
  SetFlag(markSymbol_, trace.MarkSymbol);
  CheckRadio(placeOn_, trace.SymbolAxis);
  CheckRadio(whenY_, trace.MarkWhenY);
  ShowReal(markValue_, trace.MarkValue);
  ShowReal(markEvery_, trace.MarkEvery);
  SetFlag(labelWith_, trace.LabelWithValue);
  CheckRadio(labelAxis_, trace.LabelWithAxis);
  // Selecting the same Y field again sends no signal, so the list is refilled here by hand. It
  // must happen before the next line, which looks for the trace's format among the entries.
  RefreshFormats();
  SelectAnnotationStyle(format_, AnnotationStyleKeyword(trace.MarkFormat, prompter()));
  SetFlag(setBackground_, trace.SetBackground);
  // Each threshold is copied into a new object, so adding, deleting and moving stay within the
  // page until StoreTrace.
  edited_.clear();
  for (const auto& threshold : trace.Thresholds) {
    edited_.push_back(std::make_unique<CTavlinThreshold>());
    edited_.back()->CopyThreshold(threshold.get());
  }
  // -1 means that the controls belong to no threshold, so KeepThresholdEdits has nothing to write
  // back.
  shownThreshold_ = -1;
  ListThresholds(edited_.empty() ? -1 : 0);
  RefreshEnables();
}

bool TraceHighlightPage::StoreTrace(CTavlinTrace& trace) {
  if (!StoreRequiredField(x_, 0, trace) || !StoreRequiredField(y_, 1, trace)) return false;
  double value = 0, every = 0;
  if (!CommitReal(markValue_, value) || !CommitReal(markEvery_, every)) return false;
  trace.MarkLine = Flag(markLine_);
  trace.MarkValue = value;
  trace.MarkEvery = every;
  trace.MarkWhenY = std::max(0, whenY_->checkedId());
  // An interval of 0 is refused only while "Every:" is chosen; with "Equals:" it passes and is
  // stored.
  if (trace.MarkWhenY == 1 && every == 0) {
    prompter().Warn("The Mark Every interval is 0. You will need to set this to a non-zero value.");
    markEvery_->setFocus();
    return false;
  }
  if (!StoreLineSymbol(lineSymbol_, trace)) return false;
  trace.MarkSymbol = Flag(markSymbol_);
  trace.SymbolAxis = std::max(0, placeOn_->checkedId());
  trace.LabelWithValue = Flag(labelWith_);
  trace.LabelWithAxis = std::max(0, labelAxis_->checkedId());
  trace.MarkFormat = ParseAnnotationStyle(Std8(format_->currentText()), prompter());
  trace.SetBackground = Flag(setBackground_);
  // The threshold on show may have been changed without leaving its row, so its controls are read
  // once more before the copies go into the trace.
  KeepThresholdEdits();
  // The trace's list is emptied and rebuilt, so deletions and the new order carry over without
  // matching old entries to new ones.
  trace.DeleteThresholds();
  for (const auto& threshold : edited_) trace.AddThreshold()->CopyThreshold(threshold.get());
  return true;
}

void TraceHighlightPage::RefreshFormats() {
  const CTavlinField* field = y_->field();
  // A Y field of type 0 gets the time styles; another type, or no field at all, gets the number
  // styles. A chosen format survives if the new list also holds it.
  FillAnnotationStyles(format_, field && field->Type == 0);
}

void TraceHighlightPage::RefreshEnables() {
  format_->setEnabled(labelWith_->isChecked());
  labelAxis_->button(1)->setEnabled(labelWith_->isChecked());
}

// Writes the controls back into the copy they were filled from and renews its line in the list.
// The range test covers -1 as well as a row that edited_ no longer has. It runs before a row
// change, an addition, a move and a store.
void TraceHighlightPage::KeepThresholdEdits() {
  if (shownThreshold_ < 0 || shownThreshold_ >= static_cast<int>(edited_.size())) return;
  CTavlinThreshold& threshold = *edited_[static_cast<size_t>(shownThreshold_)];
  threshold.Relat = std::max(0, RelationFromName(Std8(relation_->currentText())));
  // This text is taken without a check that could refuse it, so leaving a row cannot fail.
  threshold.Value = parse_leading_double(Std8(thresholdValue_->text()));
  threshold.Color = ChosenColor(thresholdColor_);
  if (QListWidgetItem* item = thresholds_->item(shownThreshold_)) {
    item->setText(Qt8(threshold.DescribeThreshold(prompter())));
  }
}

// Records the row even when it is -1. The controls then keep their last contents, but these are
// not written back, because no threshold counts as shown.
void TraceHighlightPage::ShowThreshold(int row) {
  shownThreshold_ = row;
  if (row < 0 || row >= static_cast<int>(edited_.size())) return;
  const CTavlinThreshold& threshold = *edited_[static_cast<size_t>(row)];
  relation_->setCurrentText(Qt8(RelationName(threshold.Relat)));
  thresholdValue_->setText(Qt8(GText(threshold.Value)));
  ShowColor(thresholdColor_, threshold.Color);
}

void TraceHighlightPage::ListThresholds(int selected) {
  // clear() and setCurrentRow() would otherwise run the row handler in the middle of the rebuild,
  // and that would write the controls into edited_ under an outdated row. ShowThreshold is
  // therefore called directly at the end.
  const QSignalBlocker blocker(thresholds_);
  thresholds_->clear();
  for (const auto& threshold : edited_) thresholds_->addItem(Qt8(threshold->DescribeThreshold(prompter())));
  thresholds_->setCurrentRow(selected);
  ShowThreshold(selected);
}

void TraceHighlightPage::AddThreshold() {
  // Showing the new threshold overwrites the controls, so pending edits are kept first. The new
  // one goes to the end and is selected: with two present it becomes row 2.
  KeepThresholdEdits();
  edited_.push_back(std::make_unique<CTavlinThreshold>());
  ListThresholds(static_cast<int>(edited_.size()) - 1);
}

void TraceHighlightPage::DeleteThreshold() {
  const int row = thresholds_->currentRow();
  if (row < 0) return;
  edited_.erase(edited_.begin() + row);
  // The controls still show the deleted threshold, while its row number now belongs to the one
  // that followed. Forgetting the row keeps the old values out of that neighbour.
  shownThreshold_ = -1;
  // The selection stays on the same row or drops to the last one: deleting row 2 of three selects
  // row 1, and deleting the sole threshold gives -1.
  ListThresholds(std::min(row, static_cast<int>(edited_.size()) - 1));
}

void TraceHighlightPage::MoveThreshold(int step) {
  const int row = thresholds_->currentRow();
  if (row < 0) {
    prompter().Warn("Select a highlight and try again.");
    return;
  }
  const int target = row + step;
  // A move past either end is dropped without a message.
  if (target < 0 || target >= static_cast<int>(edited_.size())) return;
  // Must come before the swap, since shownThreshold_ names the position the threshold has now.
  // After the swap the edits would go into its neighbour.
  KeepThresholdEdits();
  std::swap(edited_[static_cast<size_t>(row)], edited_[static_cast<size_t>(target)]);
  ListThresholds(target);
}

void TraceHighlightPage::AddToAllPanels() {
  // Commits the page first, so that the panels receive the values on show; a refused field stops
  // before any panel gets the trace.
  if (sheet().IsShowing(this) && !Commit()) return;
  AddTraceToPanels(trace(), sheet().context().panels);
}

// ------------------------------------------------------------------ running it

bool RunTraceSheet(CTavlinTrace& trace, TraceSheetContext context, QWidget* parent, Prompter* prompter) {
  // Taken before the sheet exists, because each commit writes straight into the caller's trace.
  CTavlinTrace backup;
  backup.CopyTrace(&trace);
  // The colour field and its flag are remembered separately and set again after CopyTrace, so
  // putting them back does not depend on what that call does with them.
  const CTavlinField* colorField = trace.ColorField;
  const int colorBy = trace.ColorByField;
  // Copied before the context is moved into the sheet, since a moved-from std::function can no
  // longer be relied on.
  const std::function<void()> showChange = context.applied;
  TraceSheet sheet(trace, std::move(context), parent, prompter);
  bool appliedOnce = false;
  QObject::connect(&sheet, &PropertySheet::applied, &sheet, [&appliedOnce] { appliedOnce = true; });
  // The style picks the first page, and the clamp brings odd values into range: -1 opens page 0
  // and 5 opens page 2. It has to happen before exec(), because the page in front decides the
  // style a commit stores.
  sheet.ShowPage(std::clamp(trace.PlotStyle, 0, 2));
  const bool accepted = sheet.exec() == QDialog::Accepted;
  if (!accepted) {
    // Runs whenever the sheet was not accepted, even without an Apply, and also undoes commits
    // made by the pages' own buttons.
    trace.CopyTrace(&backup);
    trace.ColorField = colorField;
    trace.ColorByField = colorBy;
    // What an Apply showed is taken back: the views show the trace as it was.
    if (appliedOnce && showChange) showChange();
  }
  return accepted;
}

}  // namespace tavlin
