/*
 * Builds the page property sheet and runs it on a document. Its three pages share one
 * CTavlinOptions object, reached through the sheet: Load copies the options into the widgets and
 * Commit writes them back, returning false when a number is refused. RunPageSheet wraps the sheet
 * in a PageOptionsEdit, which must be finished before the closing layout so that the view is laid
 * out from the settled options. The widgets hold plain text, so numbers are checked at Commit and
 * not while typing. Font rows, margins and units rely on parallel lists that must keep the same
 * order.
 */
#include "dialogs/page_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/document/tavlin_doc.h"
#include "app/sheets/field_checks.h"
#include "app/sheets/page_sheet_model.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/color_combo.h"
#include "dialogs/markup_edit.h"
#include "platform/qt/qt_text.h"
#include "plot/draw/named_colors.h"
#include "plot/tavlin_options.h"
#include "plot/time_units.h"

namespace tavlin {
namespace {

// Upper bound for the spin fields on these pages, except the print margins; Commit also passes it
// as the limit for the column count.
constexpr int kSpinMaximum = 32767;

// Both helpers use the sheet model's formatting, so a number looks the same whichever page shows
// it.
QString RealText(double value) { return ToQString(RealFieldText(value)); }
QString IntegerText(int value) { return ToQString(IntegerFieldText(value)); }

// QObject::tr looks the caption up in the QObject translation context, not in that of the page
// class.
QCheckBox* MakeCheck(const char* caption, QWidget* parent) { return new QCheckBox(QObject::tr(caption), parent); }

// The options keep flags as int. Nonzero values show as checked, and CommitCheck writes back
// exactly 1 or 0, so a stored 5 becomes 1 once the page is committed.
void LoadCheck(QCheckBox* check, int value) { check->setChecked(value != 0); }
void CommitCheck(const QCheckBox* check, int& value) { value = check->isChecked() ? 1 : 0; }

}  // namespace

// The options are held by pointer and not copied, so the object passed in must outlive the sheet.
CTavlinPageSheet::CTavlinPageSheet(CTavlinOptions& options, QWidget* parent, Prompter* prompter)
    : PropertySheet(tr("Page Properties"), parent, prompter), options_(&options) {
  AddPage(new CTavlinPageText(*this));
  AddPage(new CTavlinPageLayout(*this));
  AddPage(new CTavlinPageData(*this));
}

// ------------------------------------------------------------------ Text

CTavlinPageText::CTavlinPageText(CTavlinPageSheet& sheet)
    : PageOptionsPage(tr("Text"), sheet),
      title_(new MarkupEdit(sheet.prompter(), true, this)),
      showTitle_(MakeCheck("Show Title", this)),
      footer_(new QLineEdit(this)),
      showFooter_(MakeCheck("Show Footer", this)),
      readability_(MakeCheck("Maintain readability of text when viewing multiple pages per sheet.", this)),
      markerTitle_(new QLineEdit(this)),
      showNames_(MakeCheck("Show trace names when displayed mouse track.", this)) {
  // The constructor only lays out widgets; values arrive with Load. fonts_ and sizes_ are the
  // exception to the initializer list: they stay null until the row loop below fills them.
  auto* layout = new QVBoxLayout(this);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel(tr("Page Title:"), this));
  titleRow->addStretch();
  titleRow->addWidget(showTitle_);
  layout->addLayout(titleRow);
  title_->editor()->setFixedHeight(60);
  layout->addWidget(title_);
  auto* footerRow = new QHBoxLayout;
  footerRow->addWidget(new QLabel(tr("Page Footer:"), this));
  footerRow->addStretch();
  footerRow->addWidget(showFooter_);
  layout->addLayout(footerRow);
  layout->addWidget(footer_);

  auto* fontsBox = new QGroupBox(tr("Fonts"), this);
  auto* fonts = new QGridLayout(fontsBox);
  // The captions follow the FontRow order, as FontTargets does. A new or moved row must change in
  // the enum, here and in FontTargets, or a caption would stand beside another font's values.
  const std::array<const char*, kFontRows> captions = {"Title:", "Labels:", "Variables:", "Footer:", "Markers:"};
  for (int row = 0; row < kFontRows; ++row) {
    auto* face = new QComboBox(fontsBox);
    // Editable, so that a face missing from kPageFontFaces can be shown and kept. In a fixed list
    // setCurrentText would ignore an unknown name, and the next Commit would replace the
    // document's font.
    face->setEditable(true);
    for (const std::string_view name : kPageFontFaces) face->addItem(ToQString(name));
    fonts_[row] = face;
    sizes_[row] = new CSpinField(0, kSpinMaximum, 1, fontsBox);
    fonts->addWidget(new QLabel(tr(captions[row]), fontsBox), row, 0);
    fonts->addWidget(face, row, 1);
    fonts->addWidget(sizes_[row], row, 2);
    fonts->addWidget(new QLabel(tr("points"), fontsBox), row, 3);
  }
  fonts->setColumnStretch(1, 1);
  layout->addWidget(fontsBox);
  layout->addWidget(readability_);
  auto* markerRow = new QFormLayout;
  markerRow->addRow(tr("Default Marker Title: "), markerTitle_);
  layout->addLayout(markerRow);
  layout->addWidget(showNames_);
  layout->addStretch();
}

// Pairs row n with the options' face and height, so Load and Commit can walk the rows in a loop.
// The method is const but hands out writable pointers into the shared options, and they are valid
// as long as the options object lives.
std::array<std::pair<std::string*, double*>, CTavlinPageText::kFontRows> CTavlinPageText::FontTargets() const {
  CTavlinOptions& o = options();
  return {{{&o.TitleFont, &o.TitleFontHeight},
           {&o.LabelFont, &o.LabelFontHeight},
           {&o.NumberFont, &o.NumberFontHeight},
           {&o.FooterFont, &o.FooterFontHeight},
           {&o.MarkerFont, &o.MarkerFontHeight}}};
}

// Fills each widget from the options and overwrites whatever was typed. Rows are addressed by
// index, so row 2, captioned "Variables:", shows NumberFont and NumberFontHeight.
void CTavlinPageText::Load() {
  const CTavlinOptions& o = options();
  title_->setText(o.TitleString);
  LoadCheck(showTitle_, o.ShowTitle);
  footer_->setText(ToQString(o.FooterString));
  LoadCheck(showFooter_, o.ShowFooter);
  const auto targets = FontTargets();
  for (size_t row = 0; row < targets.size(); ++row) {
    fonts_[row]->setCurrentText(ToQString(*targets[row].first));
    sizes_[row]->setText(RealText(*targets[row].second));
  }
  LoadCheck(readability_, o.MaintainReadability);
  markerTitle_->setText(ToQString(o.DefaultMarkerTitle));
  LoadCheck(showNames_, o.ShowNames);
}

// Heights come first because they are the part that can be refused. A refusal in row 3 returns
// before any face, title or check is written, though the heights of rows 0 to 2 have been
// committed by then.
bool CTavlinPageText::Commit() {
  CTavlinOptions& o = options();
  const auto targets = FontTargets();
  for (size_t row = 0; row < targets.size(); ++row) {
    if (!CommitReal(sizes_[row]->edit(), *targets[row].second)) return false;
  }
  // A separate loop, so that no face changes until all five heights are accepted.
  for (size_t row = 0; row < targets.size(); ++row) *targets[row].first = fonts_[row]->currentText().toStdString();
  o.TitleString = title_->text();
  CommitCheck(showTitle_, o.ShowTitle);
  o.FooterString = footer_->text().toStdString();
  CommitCheck(showFooter_, o.ShowFooter);
  CommitCheck(readability_, o.MaintainReadability);
  o.DefaultMarkerTitle = markerTitle_->text().toStdString();
  CommitCheck(showNames_, o.ShowNames);
  return true;
}

// The base class handles the event first, then the title takes the focus. This happens whenever
// the page is shown, so coming back from another page also puts the cursor in the title.
void CTavlinPageText::showEvent(QShowEvent* event) {
  PageOptionsPage::showEvent(event);
  title_->setFocus();
}

// ------------------------------------------------------------------ Layout

CTavlinPageLayout::CTavlinPageLayout(CTavlinPageSheet& sheet)
    : PageOptionsPage(tr("Layout"), sheet),
      spacing_(new CSpinField(0, kSpinMaximum, 1, this)),
      columns_(new CSpinField(0, kSpinMaximum, 1, this)),
      gutter_(new CSpinField(0, kSpinMaximum, 1, this)),
      displayGutter_(MakeCheck("Display on screen", this)),
      alternateGutter_(MakeCheck("Alternate top/bottom when printing", this)),
      evenPage_(MakeCheck("First page has offset at bottom", this)),
      proportional_(MakeCheck("Make panel height proportional to range.", this)),
      orientation_(new QButtonGroup(this)),
      background_(new ColorCombo(sheet.prompter(), this)),
      labelMargin_(new QLineEdit(this)) {
  // margins_ and the orientation buttons are created in this body and not in the initializer list,
  // as they are built in loops together with their captions.
  auto* layout = new QVBoxLayout(this);
  auto* panels = new QFormLayout;
  panels->addRow(tr("Intra-panel Spacing:\n(in points)"), spacing_);
  panels->addRow(tr("# Columns per page:"), columns_);
  layout->addLayout(panels);

  auto* gutterBox = new QGroupBox(tr("Gutter"), this);
  auto* gutter = new QGridLayout(gutterBox);
  gutter->addWidget(new QLabel(tr("Width:"), gutterBox), 0, 0);
  gutter->addWidget(gutter_, 0, 1);
  gutter->addWidget(displayGutter_, 1, 0, 1, 2);
  gutter->addWidget(alternateGutter_, 2, 0, 1, 2);
  gutter->addWidget(evenPage_, 3, 0, 1, 2);
  gutter->setColumnStretch(2, 1);
  layout->addWidget(gutterBox);
  layout->addWidget(proportional_);

  auto* row = new QHBoxLayout;
  auto* orientationBox = new QGroupBox(tr("Orientation"), this);
  auto* orientation = new QVBoxLayout(orientationBox);
  for (const char* caption : {"Portrait", "Landscape"}) {
    auto* button = new QRadioButton(tr(caption), orientationBox);
    // The id is the number of buttons already in the group, read before this one is added:
    // Portrait gets 0 and Landscape 1. These ids are the very values stored in PageOrientation, so
    // changing the caption order would change what saved options mean.
    orientation_->addButton(button, orientation_->buttons().size());
    orientation->addWidget(button);
  }
  row->addWidget(orientationBox);
  auto* backgroundBox = new QGroupBox(tr("Background"), this);
  auto* background = new QFormLayout(backgroundBox);
  background->addRow(tr("Color:"), background_);
  row->addWidget(backgroundBox);
  layout->addLayout(row);

  auto* marginsBox = new QGroupBox(tr("Print Margins"), this);
  auto* margins = new QGridLayout(marginsBox);
  // Same order as the Margin enum and MarginTargets, since marginField uses the enum value as an
  // index into margins_.
  const std::array<const char*, 4> captions = {"Top:", "Bottom:", "Left:", "Right:"};
  for (int margin = 0; margin < 4; ++margin) {
    margins_[margin] = new CSpinField(0, 100, 0.1, marginsBox);
    // Two margins share a grid row, each taking a label column and a field column. Margin 1
    // (Bottom) lands in row 0, columns 2 and 3; margin 2 (Left) in row 1, columns 0 and 1.
    margins->addWidget(new QLabel(tr(captions[margin]), marginsBox), margin / 2, (margin % 2) * 2);
    margins->addWidget(margins_[margin], margin / 2, (margin % 2) * 2 + 1);
  }
  margins->addWidget(new QLabel(tr("All dimensions in inches"), marginsBox), 2, 0, 1, 4);
  layout->addWidget(marginsBox);
  auto* labelRow = new QFormLayout;
  labelRow->addRow(tr("Left Label Margin:"), labelMargin_);
  layout->addLayout(labelRow);
  layout->addStretch();
}

// The cast holds because the constructor adds nothing but radio buttons to the group. An id other
// than 0 or 1 gives null.
QRadioButton* CTavlinPageLayout::orientationButton(int orientation) const {
  return static_cast<QRadioButton*>(orientation_->button(orientation));
}

// Pointers into the shared options in Margin order: top, bottom, left, right. Load reads through
// them and Commit writes through them.
std::array<double*, 4> CTavlinPageLayout::MarginTargets() const {
  CTavlinOptions& o = options();
  return {&o.PageMarginTop, &o.PageMarginBottom, &o.PageMarginLeft, &o.PageMarginRight};
}

// Fills the page from the options; numbers go in as text, in the form that Commit parses back.
void CTavlinPageLayout::Load() {
  const CTavlinOptions& o = options();
  spacing_->setText(RealText(o.IntraPanelSpacing));
  columns_->setText(IntegerText(o.GraphCols));
  gutter_->setText(RealText(o.GutterWidth));
  LoadCheck(displayGutter_, o.DisplayGutter);
  LoadCheck(alternateGutter_, o.AltGutter);
  LoadCheck(evenPage_, o.EvenPage);
  LoadCheck(proportional_, o.Proportional);
  // A stored orientation with no matching button checks nothing here, and Commit then leaves the
  // stored value alone as long as no button is checked.
  if (QAbstractButton* button = orientation_->button(o.PageOrientation)) button->setChecked(true);
  // The options hold a color value while the combo works with names, so the color is turned into a
  // name here and back into a value in Commit.
  background_->setColorName(ColorName(o.Background, prompter()));
  const auto margins = MarginTargets();
  for (size_t margin = 0; margin < margins.size(); ++margin) margins_[margin]->setText(RealText(*margins[margin]));
  labelMargin_->setText(RealText(o.LabeLeftMargin));
}

// Numbers are committed before checks, orientation and color, and the first refusal ends the
// method. The later settings are therefore untouched when a number is refused, while numbers ahead
// of the refused one have already been taken.
bool CTavlinPageLayout::Commit() {
  CTavlinOptions& o = options();
  // A page needs at least one column.
  if (!CommitReal(spacing_->edit(), o.IntraPanelSpacing) ||
      !CommitInteger(columns_->edit(), 1, kSpinMaximum, o.GraphCols) || !CommitReal(gutter_->edit(), o.GutterWidth)) {
    return false;
  }
  const auto margins = MarginTargets();
  for (size_t margin = 0; margin < margins.size(); ++margin) {
    if (!CommitReal(margins_[margin]->edit(), *margins[margin])) return false;
  }
  if (!CommitReal(labelMargin_, o.LabeLeftMargin)) return false;
  CommitCheck(displayGutter_, o.DisplayGutter);
  CommitCheck(alternateGutter_, o.AltGutter);
  CommitCheck(evenPage_, o.EvenPage);
  CommitCheck(proportional_, o.Proportional);
  // checkedId is -1 when no button is checked, and that must not be stored as an orientation.
  if (orientation_->checkedId() >= 0) o.PageOrientation = orientation_->checkedId();
  o.Background = ColorFromName(background_->colorName(), prompter());
  return true;
}

// ------------------------------------------------------------------ Data

CTavlinPageData::CTavlinPageData(CTavlinPageSheet& sheet)
    : PageOptionsPage(tr("Data"), sheet),
      overlap_(new CSpinField(0, kSpinMaximum, 1, this)),
      sameYRange_(MakeCheck("Use Same Y-axis range for all autoscaled panels", this)),
      majorTicks_(new QLineEdit(this)),
      minorTicks_(new QLineEdit(this)),
      showVariables_(MakeCheck("Show variable values if nearest points to tick is", this)),
      tolerance_(new QLineEdit(this)),
      units_(new QComboBox(this)),
      skipBlank_(MakeCheck("&Skip blank pages.", this)) {
  // Builds the page and wires up the signals that keep the dependent fields enabled and the
  // tolerance in step with its unit.
  auto* layout = new QVBoxLayout(this);
  auto* overlap = new QHBoxLayout;
  overlap->addWidget(new QLabel(tr("Overlap data in each page by"), this));
  overlap->addWidget(overlap_);
  overlap->addWidget(new QLabel(tr("major ticks."), this));
  overlap->addStretch();
  layout->addLayout(overlap);

  auto* sameBox = new QGroupBox(this);
  auto* same = new QFormLayout(sameBox);
  same->addRow(sameYRange_);
  same->addRow(tr("# major ticks:"), majorTicks_);
  same->addRow(tr("# minor ticks:"), minorTicks_);
  layout->addWidget(sameBox);

  auto* variablesBox = new QGroupBox(this);
  auto* variables = new QVBoxLayout(variablesBox);
  variables->addWidget(showVariables_);
  auto* tolerance = new QHBoxLayout;
  tolerance->addWidget(new QLabel(tr("closer than "), variablesBox));
  tolerance->addWidget(tolerance_);
  // The combo is not editable, so the user can pick only from kToleranceUnits.
  for (const std::string_view unit : kToleranceUnits) units_->addItem(ToQString(unit));
  tolerance->addWidget(units_);
  tolerance->addStretch();
  variables->addLayout(tolerance);
  variables->addWidget(new QLabel(tr("Note: Gap settings are now a trace property."), variablesBox));
  layout->addWidget(variablesBox);
  layout->addWidget(skipBlank_);
  layout->addStretch();

  connect(sameYRange_, &QCheckBox::toggled, this, [this] { RefreshEnables(); });
  connect(showVariables_, &QCheckBox::toggled, this, [this] { RefreshEnables(); });
  // textActivated fires for a choice by the user and not for setCurrentText. Load can therefore
  // set the unit without converting the tolerance it has just shown; currentTextChanged would run
  // the conversion there too.
  connect(units_, &QComboBox::textActivated, this, &CTavlinPageData::ChangeUnit);
}

// Shows the options, then sets the enabled states to match.
void CTavlinPageData::Load() {
  const CTavlinOptions& o = options();
  overlap_->setText(IntegerText(o.PanelShift));
  LoadCheck(sameYRange_, o.SetSameYRange);
  majorTicks_->setText(IntegerText(o.MajorTickDiv));
  minorTicks_->setText(IntegerText(o.MinorTickDiv));
  LoadCheck(showVariables_, o.SpanVarGaps);
  tolerance_->setText(RealText(o.VarTolerance));
  // Records the unit the tolerance text is in. ChangeUnit converts from this value, so it must be
  // set together with the tolerance.
  unitShown_ = o.VarUnits;
  units_->setCurrentText(ToQString(o.VarUnits));
  LoadCheck(skipBlank_, o.SkipBlankPages);
  // Called directly because toggled is emitted only on a change: loading an unchecked flag into an
  // unchecked box would leave the dependent fields as they were.
  RefreshEnables();
}

// Tick counts and tolerance are read even while their fields are disabled, so they must hold valid
// numbers whatever the checks say. The checks, unit and blank-page flag are written only after all
// four numbers pass.
bool CTavlinPageData::Commit() {
  CTavlinOptions& o = options();
  if (!CommitInteger(overlap_->edit(), o.PanelShift) || !CommitInteger(majorTicks_, o.MajorTickDiv) ||
      !CommitInteger(minorTicks_, o.MinorTickDiv) || !CommitReal(tolerance_, o.VarTolerance)) {
    return false;
  }
  CommitCheck(sameYRange_, o.SetSameYRange);
  CommitCheck(showVariables_, o.SpanVarGaps);
  // Taken from unitShown_ and not from the combo. A stored unit that the list does not offer thus
  // survives OK, unless the user picks another one.
  o.VarUnits = unitShown_;
  CommitCheck(skipBlank_, o.SkipBlankPages);
  return true;
}

// Disabling leaves the text in place, so the earlier numbers are there again when the check is set
// back.
void CTavlinPageData::RefreshEnables() {
  majorTicks_->setEnabled(sameYRange_->isChecked());
  minorTicks_->setEnabled(sameYRange_->isChecked());
  tolerance_->setEnabled(showVariables_->isChecked());
  units_->setEnabled(showVariables_->isChecked());
}

// Rewrites the tolerance so that it means the same length of time in the new unit: 120 shown in
// seconds becomes 2 when minutes is picked.
void CTavlinPageData::ChangeUnit(const QString& unit) {
  const std::string chosen = unit.toStdString();
  double value = 0;
  // Text that is not a number stays as typed. unitShown_ still moves on below, so a number typed
  // afterwards is taken to be in the unit now on display.
  if (CheckReal(tolerance_->text().toStdString(), &value).ok) {
    tolerance_->setText(RealText(ConvertTimeUnitsByName(value, unitShown_, chosen)));
  }
  unitShown_ = chosen;
}

// ------------------------------------------------------------------ running it

bool RunPageSheet(CTavlinDoc& document, QWidget* parent, const std::function<void()>& relayout, Prompter* prompter) {
  // Declared before the sheet, so it is destroyed after it; the sheet's pages point into
  // edit.options().
  PageOptionsEdit edit(document);
  // Runs on each Apply: the panels are updated first, so that relayout works from their new state.
  // An empty relayout is allowed.
  const auto refresh = [&] {
    document.UpdateAllPanels();
    if (relayout) relayout();
  };
  CTavlinPageSheet sheet(edit.options(), parent, prompter);
  QObject::connect(&sheet, &PropertySheet::applied, &sheet, refresh);
  // Blocks until the sheet closes; Apply reaches refresh through the signal while this call is
  // running.
  const bool accepted = sheet.exec() == QDialog::Accepted;
  // Must come before the last relayout. After Cancel the options are put back here, and laying out
  // earlier would draw the page with the abandoned values.
  edit.Finish(accepted);
  if (relayout) relayout();
  return accepted;
}

// Passing the current PageUp back to SetPageMode makes the view lay itself out again under the
// edited options. The value is read at each call, so it is the one in force at that moment.
bool RunPageSheet(CTavlinDoc& document, CTavlinView& view, QWidget* parent) {
  return RunPageSheet(document, parent, [&view, &document] { view.SetPageMode(document.Page.Options.PageUp); });
}

}  // namespace tavlin
