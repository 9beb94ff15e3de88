/*
 * Builds the dialog in which one field each for X, Y and Z becomes a spectra trace, and keeps its
 * widgets in step with a SpectraLayoutEditor. A choice in a tree goes to the editor through
 * SelectField; a button runs an editor operation and then redraws from the editor's state, so the
 * editor's selection is the one that counts. While the code itself fills the trees or sets their
 * current items, showing_ is true, so the signals this raises are not taken for choices of the
 * user.
 */
#include "app/models/ui/layout_spectra_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/models/ui/layout_dlg.h"
#include "data/tavlin_data.h"

namespace tavlin {

using Axis = SpectraLayoutEditor::FieldAxis;

// The order matters: the editor is made in the initializer list because the panels box takes a
// reference to it, and panels_ must exist before its button is connected. The field trees are
// created early for the layout but filled last.
CLayoutSpectraDlg::CLayoutSpectraDlg(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks, QWidget* parent)
    : QDialog(parent), editor_(std::make_unique<SpectraLayoutEditor>(session, prompter, std::move(hooks))) {
  setWindowTitle(tr("Spectra Layout"));
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* body = new QHBoxLayout;
  body->addWidget(MakeFieldTrees(), 1);
  panels_ = new LayoutPanelsBox(*editor_, this);
  body->addWidget(panels_, 1);
  layout->addLayout(body, 1);
  layout->addWidget(MakeDialogButtons(this, apply_, ok_, cancel_, nullptr));
  connect(panels_->AddVariableButton(), &QPushButton::clicked, this, [this] {
    editor_->AddVariables();
    panels_->Refresh();
  });
  connect(apply_, &QPushButton::clicked, this, [this] {
    editor_->Apply();
    panels_->Refresh();
  });
  connect(ok_, &QPushButton::clicked, this, &CLayoutSpectraDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CLayoutSpectraDlg::reject);
  apply_->setVisible(editor_->HasDocument());
  FillFieldTrees();
}

CLayoutSpectraDlg::~CLayoutSpectraDlg() = default;

QWidget* CLayoutSpectraDlg::MakeFieldTrees() {
  auto* box = new QWidget(this);
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MakeInstruction("Select the time field for X, the channel field for Y and the field of\n"
                                    "values for Z, then press Add> to make a spectrogram. A group of\n"
                                    "channels is merged into one field first.",
                                    box),
                    0, 0, 1, 3);
  static constexpr const char* kTitles[] = {"X-Axis", "Y-Axis", "Z-Axis"};
  // The axis value serves as index into kTitles and trees_ and as grid column, so the three axes
  // must keep the values 0 to 2.
  for (const Axis axis : {Axis::kX, Axis::kY, Axis::kZ}) {
    layout->addWidget(new QLabel(tr(kTitles[axis]), box), 1, axis);
    QTreeWidget*& tree = trees_[axis];
    tree = new QTreeWidget(box);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(true);
    tree->setMinimumWidth(130);
    layout->addWidget(tree, 2, axis);
    // The capture copies the axis and the tree pointer, so the handler does not depend on the
    // loop's variables.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this, axis, tree] {
      if (!showing_) editor_->SelectField(axis, TreeItemOf(tree->currentItem()));
    });
  }
  auto* merges = new QHBoxLayout;
  // The merges run from "Add>" when a group is chosen; the buttons stay off.
  for (const char* name : {"MergeY", "MergeZ"}) {
    auto* button = new QPushButton(tr(name), box);
    button->setEnabled(false);
    merges->addWidget(button);
  }
  merges->addStretch(1);
  addTrace_ = new QPushButton(tr("Add>"), box);
  merges->addWidget(addTrace_);
  layout->addLayout(merges, 3, 0, 1, 3);
  layout->setRowStretch(2, 1);
  connect(addTrace_, &QPushButton::clicked, this, &CLayoutSpectraDlg::AddTrace);
  return box;
}

// Gives all three trees the same entries. Each item carries its position in the editor's field
// tree: {2, -1} is the third field itself, {2, 0} its first channel. Clearing loses the current
// items, so the selections are put back from the editor at the end.
void CLayoutSpectraDlg::FillFieldTrees() {
  showing_ = true;
  const auto& entries = editor_->FieldTree();
  for (QTreeWidget* tree : trees_) {
    tree->clear();
    for (int root = 0; root < static_cast<int>(entries.size()); ++root) {
      const FieldTreeEntry& entry = entries[static_cast<size_t>(root)];
      QTreeWidgetItem* item = MakeTreeItem(tree, {root, -1}, entry.field->Name);
      for (int child = 0; child < static_cast<int>(entry.channels.size()); ++child) {
        MakeTreeItem(item, {root, child}, entry.channels[static_cast<size_t>(child)]->Name);
      }
    }
  }
  showing_ = false;
  ShowFieldSelections();
}

// Finds items by position, which works because FillFieldTrees adds them in the editor's order: {2,
// 1} leads to the second child of the third top-level item. No selection gives a null item, which
// clears the tree's current item.
void CLayoutSpectraDlg::ShowFieldSelections() {
  showing_ = true;
  for (const Axis axis : {Axis::kX, Axis::kY, Axis::kZ}) {
    QTreeWidget* tree = trees_[axis];
    const TreeItem selected = editor_->FieldSelection(axis);
    QTreeWidgetItem* item = selected.IsNone() ? nullptr : tree->topLevelItem(selected.root);
    if (item && selected.child >= 0) item = item->child(selected.child);
    tree->setCurrentItem(item);
    if (item) tree->scrollToItem(item);
  }
  showing_ = false;
}

// The field count is taken beforehand because merging a group can add a field. Only a changed
// count needs the trees rebuilt; otherwise restoring the selections is enough.
void CLayoutSpectraDlg::AddTrace() {
  const size_t before = editor_->FieldTree().size();
  editor_->AddTrace();
  if (editor_->FieldTree().size() != before) {
    FillFieldTrees();
  } else {
    ShowFieldSelections();
  }
  panels_->Refresh();
}

// The editor's Ok runs before the dialog closes, whichever way it is accepted. Cancel goes to
// reject and calls no editor operation.
void CLayoutSpectraDlg::accept() {
  editor_->Ok();
  QDialog::accept();
}

}  // namespace tavlin
