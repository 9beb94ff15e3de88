/*
 * Edits the markers of a page's panels in place, one marker at a time. The form shows shown_, the
 * list shows panel_'s markers, and each list item carries a raw pointer to its marker. Choosing
 * another marker or panel first writes the form back through ApplyShown, which can refuse and so
 * undo the choice. Moves in the list change only the list until WriteOrderBack carries them to the
 * panel. Since changes land in the page before OK, RunMarkerDialog copies all markers beforehand
 * and restores them unless the dialog is accepted.
 */
#include "dialogs/markers/marker_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "app/document/tavlin_doc.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/color_combo.h"
#include "dialogs/markers/marker_copy_dlg.h"
#include "platform/qt/dialog_buttons.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

constexpr int kMarkerRole = Qt::UserRole + 1;

QString Text(const std::string& text) { return QString::fromStdString(text); }

CTavlinMarker* MarkerOf(const QListWidgetItem* item) {
  return item ? static_cast<CTavlinMarker*>(item->data(kMarkerRole).value<void*>()) : nullptr;
}

}  // namespace

CMarkerDialog::CMarkerDialog(CTavlinPage& page, CTavlinPanel* panel, int marker, Prompter& prompter, AddMarkerFn add,
                             QWidget* parent)
    : QDialog(parent), page_(page), prompter_(prompter), add_(std::move(add)) {
  setWindowTitle(tr("Marker Options"));
  BuildControls();
  FillPanels(panel);
  // An index out of range, such as -1, leaves the form empty. Otherwise SelectMarker selects the
  // row, and the selection signal fills the form through OnMarkerChosen.
  if (panel_ && marker >= 0 && marker < static_cast<int>(panel_->Markers.size())) {
    SelectMarker(panel_->Markers[static_cast<size_t>(marker)].get());
  }
}

void CMarkerDialog::BuildControls() {
  panels_ = new QComboBox(this);
  list_ = new QListWidget(this);
  // Wide enough for the range of a time marker.
  list_->setMinimumWidth(
      list_->fontMetrics().horizontalAdvance("2008-Mar-15 04:15:01.584 to 2008-Mar-15 06:57:03.585") + 24);
  label_ = new QLineEdit(this);
  start_ = new QLineEdit(this);
  end_ = new QLineEdit(this);
  // Wide enough for a time.
  const int timeWidth = start_->fontMetrics().horizontalAdvance("2008-Mar-15 04:15:01.584") + 16;
  start_->setMinimumWidth(timeWidth);
  end_->setMinimumWidth(timeWidth);
  isTime_ = new QCheckBox(tr("Is Time"), this);
  drawBorders_ = new QCheckBox(tr("Draw Borders"), this);
  opaque_ = new QCheckBox(tr("Draw Opaque"), this);
  fill_ = new ColorCombo(prompter_, this);
  lineStyle_ = new QComboBox(this);
  lineStyle_->addItems({"solid", "dashed", "dotted"});
  vertical_ = new QComboBox(this);
  vertical_->setEditable(true);
  for (const std::string& word : MarkerPlacements()) vertical_->addItem(Text(word));
  weight_ = new QLineEdit(this);
  control_ = new QCheckBox(tr("Marker controls range of data displayed in other panels"), this);
  connect(drawBorders_, &QCheckBox::toggled, lineStyle_, &QWidget::setEnabled);

  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(new QLabel(tr("Panel:"), this));
  listColumn->addWidget(panels_);
  listColumn->addWidget(new QLabel(tr("Markers:"), this));
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(list_, 1);
  auto* arrows = new QVBoxLayout;
  // slot is generic so that lambdas and member functions both fit. The text becomes the object
  // name, which is how Button finds the widget; autoDefault is off so that Enter in a line edit
  // does not press one of these.
  const auto addButton = [this](QBoxLayout* layout, const QString& text, auto slot) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(text);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    layout->addWidget(button);
    return button;
  };
  addButton(arrows, tr("Up"), [this] { OnMove(-1); });
  addButton(arrows, tr("Down"), [this] { OnMove(+1); });
  arrows->addStretch();
  listRow->addLayout(arrows);
  listColumn->addLayout(listRow);

  auto* form = new QFormLayout;
  form->addRow(tr("Label:"), label_);
  form->addRow(tr("Start At:"), start_);
  form->addRow(tr("End At:"), end_);
  form->addRow(QString(), isTime_);
  form->addRow(tr("Fill Color:"), fill_);
  form->addRow(QString(), drawBorders_);
  form->addRow(tr("Line Style:"), lineStyle_);
  form->addRow(tr("Line Weight:"), weight_);
  form->addRow(QString(), opaque_);
  form->addRow(tr("Vertical:"), vertical_);

  auto* actions = new QVBoxLayout;
  addButton(actions, tr("Copy..."), &CMarkerDialog::OnCopy);
  addButton(actions, tr("Remove"), &CMarkerDialog::OnRemove);
  addButton(actions, tr("Remove  (all panels)"), &CMarkerDialog::OnRemoveAllPanels);
  addButton(actions, tr("Copy Appearance"), &CMarkerDialog::OnCopyAppearance);
  addButton(actions, tr("Make Similiar\nthe Same"), &CMarkerDialog::OnMakeSimilar);
  addButton(actions, tr("Clear All Markers"), &CMarkerDialog::OnClearAll);
  actions->addStretch();

  auto* buttons = OkCancelButtons(*this);

  auto* top = new QHBoxLayout;
  top->addLayout(listColumn, 3);
  top->addLayout(form, 3);
  top->addLayout(actions, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(control_);
  layout->addWidget(buttons);

  connect(panels_, &QComboBox::currentIndexChanged, this, &CMarkerDialog::OnPanelChosen);
  connect(list_, &QListWidget::itemSelectionChanged, this, &CMarkerDialog::OnMarkerChosen);
  // clicked, unlike toggled, is silent on setChecked, so ShowMarker can fill the box without
  // raising the question about another control marker.
  connect(control_, &QCheckBox::clicked, this, &CMarkerDialog::OnControlClicked);
}

QPushButton* CMarkerDialog::Button(const QString& text) const { return findChild<QPushButton*>(text); }

void CMarkerDialog::FillPanels(CTavlinPanel* panel) {
  // The first addItem makes index 0 current, which would otherwise run OnPanelChosen before panel_
  // is set.
  const QSignalBlocker blocker(panels_);
  for (const auto& p : page_.Panels) panels_->addItem(Text(MarkerPanelText(*p)));
  const int index = panel ? page_.IndexOfPanel(panel) : -1;
  panelIndex_ = std::max(0, index);
  panel_ = page_.GetPanelAt(panelIndex_);
  panels_->setCurrentIndex(panelIndex_);
  FillList();
  ShowMarker(nullptr);
}

void CMarkerDialog::FillList() {
  // Rebuilding the list must not run OnMarkerChosen, because shown_ may still point to a marker of
  // the panel being left.
  const QSignalBlocker blocker(list_);
  list_->clear();
  if (!panel_) return;
  for (const auto& marker : panel_->Markers) {
    auto* item = new QListWidgetItem(Text(marker->RangeText()), list_);
    item->setData(kMarkerRole, QVariant::fromValue(static_cast<void*>(marker.get())));
  }
}

void CMarkerDialog::ShowMarker(CTavlinMarker* marker) {
  shown_ = marker;
  const MarkerValues values = marker ? ValuesOfMarker(*marker, prompter_) : NoMarkerValues();
  label_->setText(Text(values.label));
  start_->setText(Text(values.startText));
  end_->setText(Text(values.endText));
  drawBorders_->setChecked(values.drawCaps);
  // toggled fires only on a change. If the box was unchecked already and stays so, the connection
  // does not run, so the state of the line style is set here.
  lineStyle_->setEnabled(values.drawCaps);
  opaque_->setChecked(values.isOpaque);
  isTime_->setChecked(values.isTime);
  fill_->setColorName(values.fillColor);
  lineStyle_->setCurrentIndex(values.lineStyle);
  // MatchFixedString ignores case. A placement outside the list is kept as free text, and
  // ValuesShown reads it back through currentText.
  const int placement = vertical_->findText(Text(values.placement), Qt::MatchFixedString);
  if (placement >= 0) {
    vertical_->setCurrentIndex(placement);
  } else {
    vertical_->setEditText(Text(values.placement));
  }
  control_->setChecked(values.rangeControl);
  weight_->setText(Text(values.weight));
}

MarkerValues CMarkerDialog::ValuesShown() const {
  MarkerValues values;
  values.label = label_->text().toStdString();
  values.startText = start_->text().toStdString();
  values.endText = end_->text().toStdString();
  values.drawCaps = drawBorders_->isChecked();
  values.isOpaque = opaque_->isChecked();
  values.isTime = isTime_->isChecked();
  values.fillColor = fill_->colorName();
  values.lineStyle = lineStyle_->currentIndex();
  values.placement = vertical_->currentText().toStdString();
  values.rangeControl = control_->isChecked();
  values.weight = weight_->text().toStdString();
  return values;
}

// False means that the values were refused; OnPanelChosen and OnMarkerChosen then put the old
// choice back. With no marker shown there is nothing to write, which counts as success.
bool CMarkerDialog::ApplyShown() {
  if (!shown_) return true;
  if (!ApplyMarkerValues(ValuesShown(), *shown_, prompter_)) return false;
  // The list shows the range as it now is.
  for (int row = 0; row < list_->count(); ++row) {
    if (MarkerOf(list_->item(row)) == shown_) list_->item(row)->setText(Text(shown_->RangeText()));
  }
  return true;
}

// The panel's markers take the order of the list.
void CMarkerDialog::WriteOrderBack() {
  if (!panel_) return;
  auto& markers = panel_->Markers;
  // Only ownership moves between the vectors; the markers stay at their addresses, so the pointers
  // in the list items and shown_ stay valid.
  std::vector<std::unique_ptr<CTavlinMarker>> ordered;
  for (int row = 0; row < list_->count(); ++row) {
    const CTavlinMarker* wanted = MarkerOf(list_->item(row));
    const auto found = std::find_if(markers.begin(), markers.end(), [&](const auto& m) { return m.get() == wanted; });
    if (found != markers.end()) ordered.push_back(std::move(*found));
  }
  // Entries moved out above are null by now. What remains was not in the list and goes to the end,
  // so no marker is lost: markers 1, 2, 3 with a list of 3, 1 become 3, 1, 2.
  for (auto& rest : markers) {
    if (rest) ordered.push_back(std::move(rest));
  }
  markers = std::move(ordered);
}

CTavlinMarker* CMarkerDialog::SelectedMarker() const {
  const auto items = list_->selectedItems();
  return items.isEmpty() ? nullptr : MarkerOf(items.front());
}

CTavlinMarker* CMarkerDialog::SelectedOrSay(const char* message) const {
  CTavlinMarker* marker = SelectedMarker();
  if (!marker) prompter_.Inform(message);
  return marker;
}

void CMarkerDialog::SelectMarker(const CTavlinMarker* marker) {
  for (int row = 0; row < list_->count(); ++row) {
    if (MarkerOf(list_->item(row)) == marker) list_->setCurrentRow(row);
  }
}

void CMarkerDialog::OnPanelChosen(int index) {
  if (!ApplyShown()) {
    const QSignalBlocker blocker(panels_);
    panels_->setCurrentIndex(panelIndex_);
    return;
  }
  // The list and panel_ still belong to the old panel here; once either changes, a pending reorder
  // could not be saved.
  WriteOrderBack();
  panelIndex_ = index;
  panel_ = page_.GetPanelAt(index);
  FillList();
  ShowMarker(nullptr);
}

void CMarkerDialog::OnMarkerChosen() {
  CTavlinMarker* chosen = SelectedMarker();
  // Selecting the marker already shown must not reload the form, which would drop unsaved edits.
  if (chosen == shown_) return;
  if (!ApplyShown()) {
    const QSignalBlocker blocker(list_);
    list_->clearSelection();
    SelectMarker(shown_);
    return;
  }
  ShowMarker(chosen);
}

void CMarkerDialog::OnMove(int step) {
  const int row = list_->currentRow();
  if (!SelectedOrSay("Select a marker and try again.") || row < 0) return;
  const int target = row + step;
  // The ends do not wrap: with three rows, Up on row 0 gives -1 and Down on row 2 gives 3, and
  // both are ignored.
  if (target < 0 || target >= list_->count()) return;
  // Taking the selected item out changes the selection for a moment; unblocked, that could make
  // OnMarkerChosen apply and reload the form. takeItem hands over ownership and insertItem gives
  // it back.
  const QSignalBlocker blocker(list_);
  QListWidgetItem* item = list_->takeItem(row);
  list_->insertItem(target, item);
  list_->setCurrentRow(target);
}

void CMarkerDialog::OnRemove() {
  CTavlinMarker* marker = SelectedOrSay("Select a marker to remove.");
  if (!marker) return;
  // FillList rebuilds from the panel's markers, so a pending reorder has to be saved first. The
  // form is emptied before the deletion so that shown_ does not point to a deleted marker; unsaved
  // edits to it are dropped.
  WriteOrderBack();
  ShowMarker(nullptr);
  panel_->DeleteMarker(marker, prompter_);
  FillList();
}

void CMarkerDialog::OnRemoveAllPanels() {
  CTavlinMarker* marker = SelectedOrSay("Select a marker to remove.");
  if (!marker) return;
  WriteOrderBack();
  ShowMarker(nullptr);
  DeleteMarkerFromAllPanels(page_, *marker);
  FillList();
}

void CMarkerDialog::OnCopy() {
  CTavlinMarker* marker = SelectedOrSay("Select a marker to copy");
  if (!marker) return;
  // Stores the form first, so that the copies take the values on screen.
  if (!ApplyShown()) return;
  std::vector<std::pair<QString, int>> others;
  for (int index = 0; index < static_cast<int>(page_.Panels.size()); ++index) {
    // FillPanels adds the panels in page order, so a combo index is also a page position.
    if (index != panelIndex_) others.emplace_back(panels_->itemText(index), index);
  }
  CCopyMarkerDialog copy(others, this);
  if (copy.exec() != QDialog::Accepted) return;
  const std::vector<int> chosen = copy.ChosenPanels();
  if (chosen.empty()) {
    prompter_.Inform("No panels selected - marker not copied");
    return;
  }
  for (const int index : chosen) add_(page_.GetPanelAt(index), *marker, copy.CopyTitle());
}

void CMarkerDialog::OnCopyAppearance() {
  if (!shown_) {
    prompter_.Inform("Select a marker to copy.");
    return;
  }
  if (!ApplyShown()) return;
  CopyMarkerAppearance(page_, *shown_);
}

void CMarkerDialog::OnMakeSimilar() {
  CTavlinMarker* marker = SelectedOrSay("Select a marker that all similiar markers will be made to appear like.");
  if (!marker) return;
  if (!ApplyShown()) return;
  MakeSimilarMarkersSame(page_, *marker);
}

void CMarkerDialog::OnClearAll() {
  if (!prompter_.AskYesNo("Are you sure?")) return;
  // Must come before the deletion, for shown_ may point to one of the markers that go.
  ShowMarker(nullptr);
  for (const auto& panel : page_.Panels) panel->DeleteAllMarkers();
  FillList();
}

void CMarkerDialog::OnControlClicked() {
  // Set on each click, even one undone below; after OK, RunMarkerDialog then knows to apply the
  // range again.
  controlChanged_ = true;
  if (!control_->isChecked()) return;
  CTavlinMarker* other = FindOtherControlMarker(page_, shown_);
  if (!other) return;
  if (prompter_.AskYesNo(kOtherControlMarkerQuestion)) {
    // Written to the other marker at once, while the shown marker gets its own flag only through
    // ApplyShown. On cancel the copies in RunMarkerDialog undo it.
    other->RangeControl = 0;
  } else {
    control_->setChecked(false);
  }
}

void CMarkerDialog::accept() {
  WriteOrderBack();
  if (CTavlinMarker* marker = SelectedMarker()) {
    if (marker != shown_) ShowMarker(marker);
    ApplyShown();
  }
  QDialog::accept();
}

void RunMarkerDialog(CTavlinDoc& doc, CTavlinView& view, int panel, int marker, QWidget* parent) {
  const PageMarkerCopies copies = CopyAllMarkers(doc.Page);
  const AddMarkerFn add = [&doc](CTavlinPanel* to, const CTavlinMarker& m, bool keepLabel) {
    return doc.AddMarker(to, m, keepLabel);
  };
  CMarkerDialog dialog(doc.Page, doc.Page.GetPanelAt(panel), marker, doc.Prompts(), add, parent);
  if (dialog.exec() == QDialog::Accepted) {
    if (dialog.ControlChanged()) {
      if (CTavlinMarker* control = FindOtherControlMarker(doc.Page, nullptr)) {
        // ApplyMarkerRangeToOtherPanels takes no marker, so the control marker is flagged as
        // selected just for the call.
        control->Selected = 1;
        doc.ApplyMarkerRangeToOtherPanels();
        control->Selected = 0;
      }
      doc.UpdateAllPanels();
    }
    doc.SetModifiedFlag(true);
  } else {
    RestoreAllMarkers(doc.Page, copies);
  }
  // Runs after OK and Cancel alike, since markers may have been deleted or restored either way.
  view.Mouse().ForgetMarkers();
  view.LayoutPage();
  view.update();
}

}  // namespace tavlin
