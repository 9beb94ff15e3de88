/*
 * Edits panels through three pages: traces and clipping, size and place, and grids. Each page
 * fills its widgets in LoadPage and writes them to a panel on storing; layout and grid values go
 * through a temporary fields struct, so a refused number leaves the panel alone. Trace edits,
 * additions and deletions act on the panel's objects at once, while row moves wait for StorePage.
 * Traces taken out of a panel pass to the sheet, which keeps them alive. RunPanelSheet lends the
 * sheet raw pointers, and after OK puts the owning list in the order the sheet returns.
 */
#include "dialogs/panel_prop_sheet.h"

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
#include <QVBoxLayout>
#include <algorithm>

#include "app/document/tavlin_doc.h"
#include "app/sheets/field_checks.h"
#include "app/sheets/trace_sheet_model.h"
#include "dialogs/color_combo.h"
#include "dialogs/sheet_controls.h"
#include "dialogs/trace_sheet.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

// Upper bound for the place, grid thickness and outline fields.
constexpr int kSpinMaximum = 32767;
// The position in this list is the unit value exchanged with the sheet model: the page stores the
// combo's index, not its text. Reordering the names would change the meaning of each stored unit.
const std::vector<std::string> kUnitNames = {"in.", "cm.", "mm", "pt."};
// Suggestions for the grid combos. These are editable and read as text, so another name can be
// shown or typed.
const std::vector<std::string> kGridColorNames = {"black",  "red",  "blue",   "green",  "light gray", "dark gray",
                                                  "purple", "pink", "orange", "yellow", "brown"};
const std::vector<std::string> kGridStyleNames = {"solid", "dashed", "dotted", "dot-dash", "dot-dot-dash"};

// Gives const and non-const pointers the one type void* inside a QVariant. Items are written and
// read back as void*, and findData compares entries by that same type.
void* Data(const void* pointer) { return const_cast<void*>(pointer); }

// Editable, so that a name outside the list can still be displayed; a fixed combo would ignore it
// in setCurrentText.
QComboBox* EditableNames(QWidget* parent, const std::vector<std::string>& names) {
  QComboBox* combo = NamesCombo(parent, names);
  combo->setEditable(true);
  return combo;
}

}  // namespace

// ------------------------------------------------------------------ the sheet

PanelPropSheet::PanelPropSheet(std::vector<CTavlinPanel*> panels, CTavlinPanel* current, PanelSheetServices services,
                               QWidget* parent, Prompter* prompter)
    : PanelSheet(tr("Panel Properties"), std::move(panels), current, parent, prompter), services_(std::move(services)) {
  // The layout and grid pages are remembered because the sheet itself reads them in
  // StoreSharedInto and ApplyOverlayChoice; the trace page needs no such access.
  AddPage(new PanelTracePage(*this));
  layout_ = new PanelLayoutPage(*this);
  AddPage(layout_);
  grid_ = new PanelGridPage(*this);
  AddPage(grid_);
  // The overlay choice is carried out before the caller's callback, so whatever that callback
  // redraws already has the overlay in place.
  connect(this, &PropertySheet::applied, this, [this] {
    ApplyOverlayChoice();
    if (services_.applied) services_.applied();
  });
}

// Defined here, where CTavlinTrace is a complete type, which destroying the kept traces requires.
PanelPropSheet::~PanelPropSheet() = default;

// Copies the settings that panels can share from the pages, and the trace styles from the current
// panel, into the given one. The row, column and spans are left out (false), or the panels would
// all claim the same place on the page.
void PanelPropSheet::StoreSharedInto(CTavlinPanel& panel) {
  // A page the user has not opened may still have empty widgets. Both are loaded before being
  // read, so that real values are stored and not blanks.
  grid_->EnsureLoaded();
  layout_->EnsureLoaded();
  grid_->StoreIntoPanel(panel);
  layout_->StoreLayout(panel, false);
  CopyTraceStyles(*currentPanel(), panel);
}

// Takes ownership of a trace removed from a panel, so raw pointers to it stay valid while the
// sheet exists. Null is accepted and ignored.
void PanelPropSheet::KeepDeleted(std::unique_ptr<CTavlinTrace> trace) {
  if (trace) deleted_.push_back(std::move(trace));
}

void PanelPropSheet::ApplyOverlayChoice() {
  // Before its first load the overlay combo is empty and would read as "no overlay", which would
  // be taken for a choice the user never made.
  if (!layout_->loaded()) return;
  ApplyOverlay(panelList(), *currentPanel(), layout_->chosenOverlay());
  // Loaded again so that the page shows the panel as it stands after the overlay was applied.
  layout_->Load();
}

// ------------------------------------------------------------------ Trace page

PanelTracePage::PanelTracePage(PanelPropSheet& sheet)
    : PanelPropPage(tr("Trace"), sheet),
      clipTop_(new QCheckBox(tr("Top"), this)),
      clipBottom_(new QCheckBox(tr("Bottom"), this)),
      list_(new QListWidget(this)),
      description_(new QLabel(this)),
      add_(new QPushButton(tr("Add"), this)),
      edit_(new QPushButton(tr("Edit"), this)),
      delete_(new QPushButton(tr("Delete"), this)),
      setSame_(new QPushButton(tr("Set Same"), this)),
      up_(new QPushButton(QString::fromUtf8("\u25B2"), this)),
      down_(new QPushButton(QString::fromUtf8("\u25BC"), this)) {
  // Lays out the clip checks, the trace list with its arrows, the description and the buttons. The
  // buttons act on the list's current row.
  auto* clip = new QGroupBox(tr("Clip"), this);
  auto* clipLayout = new QHBoxLayout(clip);
  clipLayout->addWidget(clipTop_);
  clipLayout->addWidget(clipBottom_);
  clipLayout->addStretch();
  body()->addWidget(clip);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(list_, 1);
  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  for (QPushButton* arrow : {up_, down_}) {
    arrow->setFixedWidth(32);
    arrows->addWidget(arrow);
  }
  arrows->addStretch();
  listRow->addLayout(arrows);
  body()->addLayout(listRow);
  description_->setWordWrap(true);
  body()->addWidget(description_);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {add_, edit_, delete_, setSame_}) buttons->addWidget(button);
  buttons->addStretch();
  body()->addLayout(buttons);
  list_->setMinimumWidth(460);
  // AddTrace and EditTrace open the trace sheet through this member, so assigning another callable
  // replaces the dialog for both. It must return whether the edit was accepted, as AddTrace
  // depends on it.
  editTrace = [this](CTavlinTrace& trace) { return RunTraceSheetOn(trace); };

  connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowDescription(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { EditTrace(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddTrace(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditTrace(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteTrace(); });
  connect(setSame_, &QPushButton::clicked, this, [this] { SetSame(); });
  connect(up_, &QPushButton::clicked, this,
          [this] { MoveTrace(-1, "Select one or more Y-Axis fields and try again."); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveTrace(1, "Select a trace and try again."); });
}

// Selects the first trace; an empty panel passes null, which matches no row and leaves the
// selection empty.
void PanelTracePage::LoadPage(const CTavlinPanel& panel) {
  const ClipFlags clip = ClipFlagsOf(panel.Clip);
  clipTop_->setChecked(clip.top);
  clipBottom_->setChecked(clip.bottom);
  ListTraces(panel, panel.Traces.empty() ? nullptr : panel.Traces.front().get());
}

// The list rows decide the trace order. Traces that OrderTraces returns as left over go to the
// sheet, which keeps them alive.
void PanelTracePage::StorePage(CTavlinPanel& panel) {
  panel.Clip = ClipValue({clipTop_->isChecked(), clipBottom_->isChecked()});
  std::vector<CTavlinTrace*> order;
  for (int row = 0; row < list_->count(); ++row) order.push_back(TraceAt(row));
  for (auto& left : OrderTraces(panel, order)) propSheet().KeepDeleted(std::move(left));
}

// Rebuilds the list from the panel and selects the row of the given trace, or none if it is null
// or not in the panel. The trace is compared by address only.
void PanelTracePage::ListTraces(const CTavlinPanel& panel, const CTavlinTrace* selected) {
  // Clearing and filling would emit currentRowChanged for half-built lists. With signals blocked,
  // ShowDescription has to be called by hand at the end.
  const QSignalBlocker blocker(list_);
  list_->clear();
  int selectedRow = -1;
  for (const auto& trace : panel.Traces) {
    // The count before the item is added is the row it will get: with two rows in the list, the
    // third trace becomes row 2.
    if (trace.get() == selected) selectedRow = list_->count();
    // Passing list_ as the parent appends the item, so no addItem call follows.
    auto* item = new QListWidgetItem(Qt8(trace->DescribeTrace(false, prompter())), list_);
    item->setData(Qt::UserRole, QVariant::fromValue(Data(trace.get())));
  }
  list_->setCurrentRow(selectedRow);
  ShowDescription();
}

// Any row outside the list, including the -1 that means no selection, gives null. The pointer is
// borrowed, so the trace must outlive its row.
CTavlinTrace* PanelTracePage::TraceAt(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? static_cast<CTavlinTrace*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void PanelTracePage::ShowDescription() {
  const CTavlinTrace* trace = TraceAt(list_->currentRow());
  description_->setText(trace ? Qt8(trace->DescribeTrace(true, prompter())) : QString());
}

// Opens the trace sheet with the field list and callback this sheet was given, so Apply there
// refreshes the view just as Apply here does. The color tables are those of the current panel and
// are passed by address, not copied.
bool PanelTracePage::RunTraceSheetOn(CTavlinTrace& trace) {
  TraceSheetContext context;
  context.fields = propSheet().services().fields;
  context.panels = sheet().panels();
  context.colorTables = &sheet().currentPanel()->ColorTables;
  context.applied = propSheet().services().applied;
  return RunTraceSheet(trace, std::move(context), this, &prompter());
}

void PanelTracePage::AddTrace() {
  CTavlinPanel& panel = *sheet().currentPanel();
  // Puts moved rows and clip checks into the panel first. ListTraces below rebuilds the list from
  // the panel, and without this step the rows would jump back to their old order.
  StorePage(panel);
  panel.Traces.push_back(std::make_unique<CTavlinTrace>());
  CTavlinTrace* trace = panel.Traces.back().get();
  // A trace the user gave up on names no field; it does not stay in the panel.
  if (!editTrace(*trace)) propSheet().KeepDeleted(TakeTrace(panel, trace));
  // After an accepted edit the new trace is last and becomes selected. After a refusal the pointer
  // matches nothing in the panel, so no row is selected.
  ListTraces(panel, trace);
}

// Also run by a double click. With no row selected it does nothing and gives no message.
void PanelTracePage::EditTrace() {
  CTavlinTrace* trace = TraceAt(list_->currentRow());
  if (!trace) return;
  editTrace(*trace);
  // Only this row's text is renewed. Listing the panel again would lose row moves that have not
  // been stored yet.
  if (QListWidgetItem* item = list_->currentItem()) item->setText(Qt8(trace->DescribeTrace(false, prompter())));
  ShowDescription();
}

// Takes the trace out of the panel at once, without waiting for StorePage. The row still refers to
// it until it is removed, which is fine because the sheet now owns the trace.
void PanelTracePage::DeleteTrace() {
  const int row = list_->currentRow();
  if (row < 0) {
    prompter().Warn("Select a trace and try again.");
    return;
  }
  propSheet().KeepDeleted(TakeTrace(*sheet().currentPanel(), TraceAt(row)));
  // takeItem hands the item to the caller, so it has to be deleted here.
  delete list_->takeItem(row);
  // Selects the row above: deleting row 2 selects row 1. Deleting row 0 passes -1, which selects
  // nothing.
  list_->setCurrentRow(row - 1);
  ShowDescription();
}

// Moves the selected row by step, -1 for up and 1 for down. Only the list changes; the panel gets
// the new order in StorePage.
void PanelTracePage::MoveTrace(int step, const char* refusal) {
  const int row = list_->currentRow();
  if (row < 0) {
    prompter().Warn(refusal);
    return;
  }
  const int target = row + step;
  // The first row cannot go up nor the last one down; the request is dropped without a message.
  if (target < 0 || target >= list_->count()) return;
  // The item leaves the list and goes back in at the target index of the shortened list. With A,
  // B, C and A moved down, B, C remain and inserting at 1 gives B, A, C.
  QListWidgetItem* item = list_->takeItem(row);
  list_->insertItem(target, item);
  list_->setCurrentRow(target);
}

// Copies the selected trace's style to the other traces in the list. The trace objects change
// immediately, and each row's text is renewed in case the description reflects the style.
void PanelTracePage::SetSame() {
  const CTavlinTrace* model = TraceAt(list_->currentRow());
  if (!model) {
    prompter().Warn("Select a trace to set all other like and try again.");
    return;
  }
  for (int row = 0; row < list_->count(); ++row) {
    CTavlinTrace* trace = TraceAt(row);
    if (trace == model) continue;
    trace->CopyStyle(model);
    list_->item(row)->setText(Qt8(trace->DescribeTrace(false, prompter())));
  }
}

// ------------------------------------------------------------------ Layout page

PanelLayoutPage::PanelLayoutPage(PanelPropSheet& sheet)
    : PanelPropPage(tr("Layout"), sheet),
      relative_(new QLineEdit(this)),
      background_(new ColorCombo(sheet.prompter(), this)),
      frame_(new ColorCombo(sheet.prompter(), this)),
      overlay_(new QComboBox(this)),
      title_(new QLineEdit(this)) {
  // Builds the four length rows and the four place fields in loops. The index in rows_ is also the
  // index into useFixed, length and unit of PanelLayoutFields, so the captions must keep that
  // order.
  auto* sizeBox = new QGroupBox(tr("Fixed Size and Position"), this);
  auto* sizeGrid = new QGridLayout(sizeBox);
  const char* captions[] = {"Width:", "Height:", "Left:", "Top:"};
  for (size_t row = 0; row < rows_.size(); ++row) {
    LengthRow& controls = rows_[row];
    controls.check = new QCheckBox(tr(captions[row]), sizeBox);
    controls.value = new QLineEdit(sizeBox);
    controls.unit = NamesCombo(sizeBox, kUnitNames);
    controls.unit->setMinimumContentsLength(4);
    sizeGrid->addWidget(controls.check, static_cast<int>(row), 0);
    sizeGrid->addWidget(controls.value, static_cast<int>(row), 1);
    sizeGrid->addWidget(controls.unit, static_cast<int>(row), 2);
    connect(controls.check, &QCheckBox::toggled, this, [this] { RefreshEnables(); });
  }
  auto* columns = new QHBoxLayout;
  columns->addWidget(sizeBox);
  auto* placeBox = new QGroupBox(tr("Place"), this);
  auto* placeForm = new QFormLayout(placeBox);
  const char* placeCaptions[] = {"Row:", "Column:", "Row Span:", "Column Span:"};
  // The order row, column, row span, column span is repeated in LoadPage and ReadFields, and the
  // three must agree.
  for (size_t index = 0; index < place_.size(); ++index) {
    place_[index] = new CSpinField(1, kSpinMaximum, 1, placeBox);
    placeForm->addRow(tr(placeCaptions[index]), place_[index]);
  }
  columns->addWidget(placeBox);
  body()->addLayout(columns);
  auto* form = new QFormLayout;
  form->addRow(tr("Relative Vertical Size (%):"), relative_);
  form->addRow(tr("Background:"), background_);
  form->addRow(tr("Frame:"), frame_);
  form->addRow(tr("Overlay on panel:"), overlay_);
  form->addRow(tr("Title:"), title_);
  body()->addLayout(form);
}

void PanelLayoutPage::ListOverlays() {
  overlay_->clear();
  // Entry 0 is blank and carries a null pointer, which chosenOverlay returns as "no overlay".
  overlay_->addItem(QString(), QVariant::fromValue<void*>(nullptr));
  for (CTavlinPanel* panel : sheet().panels()) {
    // A panel cannot lie on itself, so the current one is left out: with three panels the combo
    // holds the blank entry and two others. Entries carry the panel's address, so panels with
    // equal titles stay distinct.
    if (panel != sheet().currentPanel()) overlay_->addItem(Qt8(panel->PanelTitle()), QVariant::fromValue(Data(panel)));
  }
}

// An index of -1 means the combo has not been filled; this counts as no overlay, like the blank
// entry.
CTavlinPanel* PanelLayoutPage::chosenOverlay() const {
  return overlay_->currentIndex() < 0 ? nullptr : static_cast<CTavlinPanel*>(overlay_->currentData().value<void*>());
}

// Shows the panel's layout. The conversion is given the screen resolution from the sheet's
// services, since the lengths are shown in units the user picks.
void PanelLayoutPage::LoadPage(const CTavlinPanel& panel) {
  const PanelLayoutFields fields = LoadPanelLayout(panel, propSheet().services().pixelsPerInch, prompter());
  for (size_t row = 0; row < rows_.size(); ++row) {
    rows_[row].check->setChecked(fields.useFixed[row]);
    rows_[row].value->setText(Qt8(RealFieldText(fields.length[row])));
    rows_[row].unit->setCurrentIndex(fields.unit[row]);
  }
  relative_->setText(Qt8(RealFieldText(fields.relativePercent)));
  background_->setColorName(fields.background);
  frame_->setColorName(fields.frame);
  const std::array<int, 4> place = {fields.row, fields.column, fields.rowSpan, fields.columnSpan};
  for (size_t index = 0; index < place_.size(); ++index) place_[index]->setText(Qt8(IntegerFieldText(place[index])));
  title_->setText(Qt8(fields.title));
  // The entries depend on which panel is current, so they are rebuilt before one of them is
  // selected.
  ListOverlays();
  // findData gives -1 when the target is not among the entries; max turns that into 0, the blank
  // entry.
  overlay_->setCurrentIndex(
      std::max(0, overlay_->findData(QVariant::fromValue(Data(OverlayTarget(sheet().panels(), panel))))));
  // setChecked emits nothing when the state stays the same, so the enabled states are set here as
  // well.
  RefreshEnables();
}

// Gathers the widgets into fields and stops at the first refused number. Lengths are read even in
// rows whose check is off, so their disabled fields must hold numbers too. On false the struct is
// only partly filled and must not be used.
bool PanelLayoutPage::ReadFields(PanelLayoutFields& fields) {
  for (size_t row = 0; row < rows_.size(); ++row) {
    fields.useFixed[row] = rows_[row].check->isChecked();
    fields.unit[row] = rows_[row].unit->currentIndex();
    if (!CommitReal(rows_[row].value, fields.length[row])) return false;
  }
  if (!CommitReal(relative_, fields.relativePercent)) return false;
  int* const place[] = {&fields.row, &fields.column, &fields.rowSpan, &fields.columnSpan};
  for (size_t index = 0; index < place_.size(); ++index) {
    if (!CommitInteger(place_[index]->edit(), *place[index])) return false;
  }
  fields.background = background_->colorName();
  fields.frame = frame_->colorName();
  fields.title = Std8(title_->text());
  return true;
}

// A trial reading into a throwaway struct: it tells whether the page can be stored, without
// touching a panel.
bool PanelLayoutPage::CheckPage() {
  PanelLayoutFields fields;
  return ReadFields(fields);
}

// The panel is written only after all fields have been read, so it never gets half a layout.
// withGridPlace false leaves the panel its own place, as StoreSharedInto needs.
bool PanelLayoutPage::StoreLayout(CTavlinPanel& panel, bool withGridPlace) {
  PanelLayoutFields fields;
  if (!ReadFields(fields)) return false;
  CommitPanelLayout(fields, panel, withGridPlace, prompter());
  return true;
}

// A length and its unit count only while the row's check is on; otherwise both are disabled but
// keep their contents.
void PanelLayoutPage::RefreshEnables() {
  for (const LengthRow& row : rows_) {
    row.value->setEnabled(row.check->isChecked());
    row.unit->setEnabled(row.check->isChecked());
  }
}

// ------------------------------------------------------------------ Grid page

PanelGridPage::PanelGridPage(PanelPropSheet& sheet)
    : PanelPropPage(tr("Grid"), sheet), outline_(new CSpinField(0, kSpinMaximum, 1, this)) {
  // Major and minor grids have the same controls, so BuildSet makes them twice and fills the
  // SetControls it is handed.
  auto* columns = new QHBoxLayout;
  columns->addWidget(BuildSet(tr("Major Grids"), major_));
  columns->addWidget(BuildSet(tr("Minor Grids"), minor_));
  body()->addLayout(columns);
  auto* form = new QFormLayout;
  form->addRow(tr("Outline thickness: "), outline_);
  body()->addLayout(form);
}

QWidget* PanelGridPage::BuildSet(const QString& title, SetControls& set) {
  auto* box = new QGroupBox(title, this);
  auto* form = new QFormLayout(box);
  set.color = EditableNames(box, kGridColorNames);
  set.style = EditableNames(box, kGridStyleNames);
  set.thickness = new CSpinField(0, kSpinMaximum, 1, box);
  set.vertical = new QCheckBox(tr("Vertical"), box);
  set.horizontal = new QCheckBox(tr("Horizontal"), box);
  form->addRow(tr("Color:"), set.color);
  form->addRow(tr("Style:"), set.style);
  form->addRow(tr("Thickness:"), set.thickness);
  form->addRow(set.vertical);
  form->addRow(set.horizontal);
  return box;
}

void PanelGridPage::LoadPage(const CTavlinPanel& panel) {
  const PanelGridFields fields = LoadPanelGrid(panel, prompter());
  // The pairs hold pointers, so although each pair is copied by the loop, the writes reach the
  // controls of major_ and minor_.
  for (auto [set, shown] : {std::pair{&major_, &fields.major}, std::pair{&minor_, &fields.minor}}) {
    set->color->setCurrentText(Qt8(shown->color));
    set->style->setCurrentText(Qt8(shown->style));
    set->thickness->setText(Qt8(RealFieldText(shown->thickness)));
    set->vertical->setChecked(shown->vertical);
    set->horizontal->setChecked(shown->horizontal);
  }
  outline_->setText(Qt8(RealFieldText(fields.outline)));
}

// Reads both sets and then the outline. Color and style are taken as typed; the thicknesses and
// the outline can be refused, and a false result leaves the struct incomplete.
bool PanelGridPage::ReadFields(PanelGridFields& fields) {
  for (auto [set, read] : {std::pair{&major_, &fields.major}, std::pair{&minor_, &fields.minor}}) {
    read->color = Std8(set->color->currentText());
    read->style = Std8(set->style->currentText());
    read->vertical = set->vertical->isChecked();
    read->horizontal = set->horizontal->isChecked();
    if (!CommitReal(set->thickness->edit(), read->thickness)) return false;
  }
  return CommitReal(outline_->edit(), fields.outline);
}

bool PanelGridPage::CheckPage() {
  PanelGridFields fields;
  return ReadFields(fields);
}

// When a number is refused the panel keeps its whole grid; no part of the page is stored.
void PanelGridPage::StorePage(CTavlinPanel& panel) {
  PanelGridFields fields;
  if (ReadFields(fields)) CommitPanelGrid(fields, panel, prompter());
}

// ------------------------------------------------------------------ running it

bool RunPanelSheet(std::vector<std::unique_ptr<CTavlinPanel>>& panels, CTavlinPanel* current,
                   PanelSheetServices services, QWidget* parent, Prompter* prompter) {
  // With no panels there is nothing to edit, and list.front() below needs at least one.
  if (panels.empty()) return false;
  std::vector<CTavlinPanel*> list;
  // The sheet works on borrowed pointers while the caller's vector goes on owning the panels.
  for (const auto& panel : panels) list.push_back(panel.get());
  if (!current) current = list.front();
  PanelPropSheet sheet(list, current, std::move(services), parent, prompter);
  if (sheet.exec() != QDialog::Accepted) return false;
  // Rebuilds the owning list in the sheet's order: with A, B, C and a result of C, A, B each owner
  // is found by address and moved over. Emptied slots hold null and match no later search.
  std::vector<std::unique_ptr<CTavlinPanel>> ordered;
  for (CTavlinPanel* panel : sheet.resultOrder()) {
    const auto found =
        std::find_if(panels.begin(), panels.end(), [&](const auto& each) { return each.get() == panel; });
    ordered.push_back(std::move(*found));
  }
  // The old vector is replaced here, which destroys any panel that was not moved into the new one.
  panels = std::move(ordered);
  return true;
}

bool RunPanelSheet(CTavlinDoc& document, CTavlinPanel* current, QWidget* parent, const std::function<void()>& relayout,
                   Prompter* prompter) {
  // relayout is captured by value because this callable is copied into the services and called
  // from both the panel sheet and the trace sheets it opens.
  const auto refresh = [&document, relayout] {
    document.UpdateAllPanels();
    if (relayout) relayout();
  };
  PanelSheetServices services;
  services.fields = CollectFields(document.Data);
  // Without a parent the services keep their default resolution.
  if (parent) services.pixelsPerInch = parent->logicalDpiY();
  services.applied = refresh;
  const bool accepted = RunPanelSheet(document.Page.Panels, current, std::move(services), parent, prompter);
  if (accepted) document.SetModifiedFlag();
  // Also runs after Cancel, since Apply may already have changed what the view shows.
  refresh();
  return accepted;
}

}  // namespace tavlin
