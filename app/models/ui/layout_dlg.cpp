/*
 * Builds the layout dialog from two halves that share one editor: the X and Y field lists on the
 * left, and LayoutPanelsBox with the panel tree and variables on the right. A user action is
 * passed to the editor, and the widgets are then filled again from the editor's state. Because
 * filling widgets fires the same signals as a user does, each half has a showing_ flag that its
 * handlers test, so a refresh is not taken for input. Tree items carry their root and child
 * indices as data, which ties a clicked item to the editor's own numbering.
 */
#include "app/models/ui/layout_dlg.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/models/ui/layout_spectra_dlg.h"
#include "data/tavlin_data.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

// The two indices of a TreeItem are stored under separate roles, starting at the first one Qt
// leaves to applications. A panel item has -1 as its child index.
constexpr int kRootRole = Qt::UserRole;
constexpr int kChildRole = Qt::UserRole + 1;
constexpr int kMaxRowColumn = 32767;

QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setToolTip(arrow == Qt::UpArrow ? QObject::tr("Move up") : QObject::tr("Move down"));
  return button;
}

QSpinBox* GridSpin(QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  // The editor gets no row or column below 1 from these boxes, as the range also limits typed
  // values.
  spin->setRange(1, kMaxRowColumn);
  return spin;
}

// A field list wide enough for its widest entry and one more character.
void FitToEntries(QListWidget* list) {
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (int i = 0; i < list->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
  // With a widest entry of 150, an average character of 7 and a frame of 1, this is 150 + 7 + 2 +
  // 24 = 183. An empty list would come to 33 and is raised to 120; a 400 pixel entry is held at
  // 320.
  const int wanted = widest + metrics.averageCharWidth() + 2 * list->frameWidth() + 24;
  list->setMinimumWidth(std::clamp(wanted, 120, 320));
}

// The Add, Remove, Edit, up and down buttons under a list, in one row of the grid.
void AddListButtons(QGridLayout& layout, int row, const QString& addText, QPushButton*& add, QPushButton*& remove,
                    QPushButton*& edit, QToolButton*& up, QToolButton*& down) {
  // The layout must already be set on its group box, since the buttons take that widget as parent.
  // They fill columns 0 to 4, and the callers connect them through the pointers set here.
  QWidget* owner = layout.parentWidget();
  add = new QPushButton(addText, owner);
  remove = new QPushButton(QObject::tr("Remove"), owner);
  edit = new QPushButton(QObject::tr("Edit"), owner);
  up = ArrowButton(Qt::UpArrow, owner);
  down = ArrowButton(Qt::DownArrow, owner);
  const QList<QWidget*> buttons{add, remove, edit, up, down};
  for (int column = 0; column < buttons.size(); ++column) layout.addWidget(buttons[column], row, column);
}

}  // namespace

TreeItem TreeItemOf(const QTreeWidgetItem* item) {
  // With no current item the result is a default TreeItem, which is what the editor's Select()
  // then receives.
  if (!item) return {};
  return {item->data(0, kRootRole).toInt(), item->data(0, kChildRole).toInt()};
}

namespace {

QTreeWidgetItem* Tagged(QTreeWidgetItem* made, TreeItem item, std::string_view text) {
  made->setData(0, kRootRole, item.root);
  made->setData(0, kChildRole, item.child);
  made->setText(0, ToQString(text));
  return made;
}

}  // namespace

// Constructing the item with a parent appends it there and gives the parent ownership. Items must
// therefore be made in index order, as ShowTreeState() finds them again by position.
QTreeWidgetItem* MakeTreeItem(QTreeWidgetItem* parent, TreeItem item, std::string_view text) {
  return Tagged(new QTreeWidgetItem(parent), item, text);
}

QTreeWidgetItem* MakeTreeItem(QTreeWidget* tree, TreeItem item, std::string_view text) {
  return Tagged(new QTreeWidgetItem(tree), item, text);
}

QLabel* MakeInstruction(const char* text, QWidget* parent) {
  auto* label = new QLabel(QObject::tr(text), parent);
  return label;
}

QWidget* MakeDialogButtons(QWidget* parent, QPushButton*& apply, QPushButton*& ok, QPushButton*& cancel,
                           QPushButton** spectra) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // A null pointer means a row without the Spectra button; otherwise the button stands at the
  // left, apart from the rest.
  if (spectra) {
    *spectra = new QPushButton(QObject::tr("Spectra"), row);
    layout->addWidget(*spectra);
  }
  layout->addStretch(1);
  apply = new QPushButton(QObject::tr("Apply"), row);
  ok = new QPushButton(QObject::tr("OK"), row);
  cancel = new QPushButton(QObject::tr("Cancel"), row);
  ok->setDefault(true);
  // Push buttons in a dialog are auto-default, so Enter would press Apply or Cancel while one of
  // them has the focus. Turning that off for the three and back on for OK below keeps Enter on OK.
  for (QPushButton* button : {apply, ok, cancel}) {
    button->setAutoDefault(false);
    layout->addWidget(button);
  }
  ok->setAutoDefault(true);
  return row;
}

// ------------------------------------------------------------------ panels and variables

LayoutPanelsBox::LayoutPanelsBox(PanelTreeEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The two Make functions create the widgets that the connections below use, so they come first.
  // The variables' Add button is left unconnected here, because its action needs the field lists
  // of the owning dialog, which reaches it through AddVariableButton().
  layout->addWidget(MakePanelsGroup(), 1);
  layout->addWidget(MakeVariablesGroup(), 0);
  connect(addPanel_, &QPushButton::clicked, this, [this] { Run(&PanelTreeEditor::AddPanel); });
  connect(remove_, &QPushButton::clicked, this, [this] { Run(&PanelTreeEditor::RemoveItem); });
  connect(edit_, &QPushButton::clicked, this, [this] { Run(&PanelTreeEditor::EditItem); });
  connect(up_, &QToolButton::clicked, this, [this] { Run(&PanelTreeEditor::MoveItemUp); });
  connect(down_, &QToolButton::clicked, this, [this] { Run(&PanelTreeEditor::MoveItemDown); });
  connect(removeVariable_, &QPushButton::clicked, this, [this] { Run(&PanelTreeEditor::RemoveVariable); });
  connect(editVariables_, &QPushButton::clicked, this, [this] { Run(&PanelTreeEditor::EditVariables); });
  connect(variableUp_, &QToolButton::clicked, this, [this] { Run(&PanelTreeEditor::MoveVariableUp); });
  connect(variableDown_, &QToolButton::clicked, this, [this] { Run(&PanelTreeEditor::MoveVariableDown); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
    if (!showing_) TreeSelectionChanged();
  });
  // Only top-level items have an expansion state in the editor, so items with a parent are passed
  // over. Both connections below keep their own copy of this lambda, which is why it may be a
  // local.
  const auto expansion = [this](QTreeWidgetItem* item, bool expanded) {
    if (!showing_ && !item->parent()) editor_.SetExpanded(tree_->indexOfTopLevelItem(item), expanded);
  };
  connect(tree_, &QTreeWidget::itemExpanded, this, [expansion](QTreeWidgetItem* item) { expansion(item, true); });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [expansion](QTreeWidgetItem* item) { expansion(item, false); });
  // The spin box also signals when ShowRowColumn() sets it; the flag keeps such a value from being
  // written back as the user's.
  connect(row_, &QSpinBox::valueChanged, this, [this](int value) {
    if (!showing_) editor_.SetRow(value);
  });
  connect(column_, &QSpinBox::valueChanged, this, [this](int value) {
    if (!showing_) editor_.SetColumn(value);
  });
  connect(variables_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showing_) editor_.SelectVariable(row);
  });
  Refresh();
}

QWidget* LayoutPanelsBox::MakePanelsGroup() {
  auto* group = new QGroupBox(tr("Panels"), this);
  auto* layout = new QGridLayout(group);
  tree_ = new QTreeWidget(group);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
  tree_->setMinimumSize(380, 240);
  layout->addWidget(tree_, 0, 0, 1, 7);
  AddListButtons(*layout, 1, tr("Add"), addPanel_, remove_, edit_, up_, down_);
  row_ = GridSpin(group);
  column_ = GridSpin(group);
  auto* position = new QHBoxLayout;
  position->addWidget(new QLabel(tr("Row:"), group));
  position->addWidget(row_);
  position->addSpacing(12);
  position->addWidget(new QLabel(tr("Column:"), group));
  position->addWidget(column_);
  position->addStretch(1);
  layout->addLayout(position, 2, 0, 1, 7);
  // No button stands in column 6, so it takes the spare width and the buttons keep their natural
  // size at the left.
  layout->setColumnStretch(6, 1);
  return group;
}

QWidget* LayoutPanelsBox::MakeVariablesGroup() {
  auto* group = new QGroupBox(tr("Variables"), this);
  auto* layout = new QGridLayout(group);
  layout->addWidget(MakeInstruction("Select an X-Axis field and one or more Y-Axis fields, then press Add to\n"
                                    "show their values at the cursor in the page's variable table.",
                                    group),
                    0, 0, 1, 7);
  variables_ = new QListWidget(group);
  variables_->setSelectionMode(QAbstractItemView::SingleSelection);
  variables_->setMinimumHeight(90);
  variables_->setMaximumHeight(140);
  layout->addWidget(variables_, 1, 0, 1, 7);
  AddListButtons(*layout, 2, tr("Add "), addVariable_, removeVariable_, editVariables_, variableUp_, variableDown_);
  layout->setColumnStretch(6, 1);
  return group;
}

// Every operation is followed by a full refresh, whether or not it changed anything, so none of
// them has to report what it touched.
void LayoutPanelsBox::Run(void (PanelTreeEditor::*operation)()) {
  (editor_.*operation)();
  Refresh();
}

void LayoutPanelsBox::Refresh() {
  FillTree();
  ShowRowColumn();
  FillVariables();
}

void LayoutPanelsBox::FillTree() {
  // Clearing the tree and adding items can change the current item; without the flag those changes
  // would reach Select() and replace the selection that ShowTreeState() is about to restore.
  showing_ = true;
  tree_->clear();
  for (int root = 0; root < editor_.RootCount(); ++root) {
    // The panel's text stays empty here because ShowTreeState() writes it. Trace texts are set in
    // this loop only.
    QTreeWidgetItem* item = MakeTreeItem(tree_, {root, -1}, "");
    for (int child = 0; child < editor_.ChildCount(root); ++child) {
      MakeTreeItem(item, {root, child}, editor_.ItemText({root, child}));
    }
  }
  ShowTreeState();
  showing_ = false;
}

// Panel texts, expansion and the current item from the editor, on the items as they stand
// (trace texts change only with the tree, and describing a trace may ask about its colour).
void LayoutPanelsBox::ShowTreeState() {
  // FillTree() calls this with the flag already set, TreeSelectionChanged() with it clear. Putting
  // the old value back suits both, where a plain false would end the caller's guard early.
  const bool wasShowing = showing_;
  showing_ = true;
  const TreeItem selected = editor_.Selection();
  QTreeWidgetItem* current = nullptr;
  for (int root = 0; root < tree_->topLevelItemCount(); ++root) {
    QTreeWidgetItem* item = tree_->topLevelItem(root);
    item->setText(0, ToQString(editor_.ItemText({root, -1})));
    item->setExpanded(editor_.IsExpanded(root));
    // A selection of {2, -1} picks the third top-level item, and {2, 0} the first child of that
    // item. If nothing matches, current stays null and the tree is left without a current item.
    if (selected == TreeItem{root, -1}) current = item;
    if (selected.root == root && selected.child >= 0) current = item->child(selected.child);
  }
  tree_->setCurrentItem(current);
  if (current) tree_->scrollToItem(current);
  showing_ = wasShowing;
}

void LayoutPanelsBox::ShowRowColumn() {
  // Setting the boxes to another panel's values would otherwise call SetRow() and SetColumn(). The
  // flag ends as false whatever it was before, so this must not be called from code that still
  // needs the guard.
  showing_ = true;
  row_->setValue(editor_.Row());
  column_->setValue(editor_.Column());
  const bool enabled = editor_.RowColumnEnabled();
  row_->setEnabled(enabled);
  column_->setEnabled(enabled);
  edit_->setEnabled(editor_.CanEditItem());
  editVariables_->setEnabled(editor_.CanEditVariables());
  showing_ = false;
}

void LayoutPanelsBox::FillVariables() {
  // Clearing the list can signal row -1, which would drop the editor's variable selection before
  // it is read back below.
  showing_ = true;
  variables_->clear();
  for (const auto& variable : editor_.Variables()) variables_->addItem(ToQString(variable->Name));
  variables_->setCurrentRow(editor_.VariableSelection());
  showing_ = false;
}

void LayoutPanelsBox::TreeSelectionChanged() {
  // The editor must take the new selection first, since both calls below read from it. They change
  // the existing items only: a FillTree() here would delete the tree's items while the tree is
  // still sending its change signal.
  editor_.Select(TreeItemOf(tree_->currentItem()));
  // Leaving a panel stores its Row and Column, which its text shows.
  ShowTreeState();
  ShowRowColumn();
}

// ------------------------------------------------------------------ the dialog

CLayoutDlg::CLayoutDlg(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      hooks_(hooks),
      editor_(std::make_unique<LayoutEditor>(session, prompter, std::move(hooks))) {
  setWindowTitle(tr("Layout"));
  auto* layout = new QVBoxLayout(this);
  // The window cannot be made smaller than its contents need, but it can grow.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* body = new QHBoxLayout;
  // Both halves read the editor while they are built, so it has to exist by now. On resizing, the
  // panels get two parts of the width to the lists' one.
  body->addWidget(MakeFieldLists(), 1);
  panels_ = new LayoutPanelsBox(*editor_, this);
  body->addWidget(panels_, 2);
  layout->addLayout(body, 1);
  layout->addWidget(MakeDialogButtons(this, apply_, ok_, cancel_, &spectra_));
  // Adding variables uses the fields selected on the left and changes the list on the right, so
  // the dialog handles this button of the panels box itself.
  connect(panels_->AddVariableButton(), &QPushButton::clicked, this, &CLayoutDlg::AddVariables);
  connect(apply_, &QPushButton::clicked, this, &CLayoutDlg::Apply);
  connect(ok_, &QPushButton::clicked, this, &CLayoutDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CLayoutDlg::reject);
  connect(spectra_, &QPushButton::clicked, this, &CLayoutDlg::RunSpectra);
  // Without a document there is nothing to show the layout in yet.
  apply_->setVisible(editor_->HasDocument());
  spectra_->setVisible(editor_->HasDocument());
  // The lists were filled without regard to the selection, so the editor's initial choice is shown
  // last.
  ShowFieldSelections();
}

CLayoutDlg::~CLayoutDlg() = default;

QWidget* CLayoutDlg::MakeFieldLists() {
  auto* box = new QWidget(this);
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MakeInstruction("Select one X-Axis field and one or more Y-Axis\n"
                                    "fields, then press Add>: with \"New Panel\" selected\n"
                                    "they make a new panel, with a panel or trace\n"
                                    "selected they are added to that panel.",
                                    box),
                    0, 0, 1, 3);
  layout->addWidget(new QLabel(tr("X-Axis"), box), 1, 0);
  layout->addWidget(new QLabel(tr("Y-Axis"), box), 1, 1);
  xList_ = new QListWidget(box);
  yList_ = new QListWidget(box);
  xList_->setSelectionMode(QAbstractItemView::SingleSelection);
  yList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Both lists take the fields in the editor's order, so a row number is also the index of a
  // field. They are filled before their signals are connected, and nothing reaches the editor
  // meanwhile.
  for (const CTavlinField* field : editor_->Fields()) {
    xList_->addItem(ToQString(field->Name));
    yList_->addItem(ToQString(field->Name));
  }
  // The width is measured from the entries and so can only be set once they are in.
  FitToEntries(xList_);
  FitToEntries(yList_);
  layout->addWidget(xList_, 2, 0);
  layout->addWidget(yList_, 2, 1);
  addTraces_ = new QPushButton(tr("Add>"), box);
  layout->addWidget(addTraces_, 2, 2, Qt::AlignVCenter);
  layout->setRowStretch(2, 1);
  connect(addTraces_, &QPushButton::clicked, this, &CLayoutDlg::AddTraces);
  connect(xList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showing_) editor_->SelectX(row);
  });
  connect(yList_, &QListWidget::itemSelectionChanged, this, [this] {
    if (showing_) return;
    // The whole selection is collected afresh in ascending order, not just the change: with the
    // second and fourth rows selected, the editor gets {1, 3}. No selected row gives an empty
    // list.
    std::vector<int> rows;
    for (int i = 0; i < yList_->count(); ++i) {
      if (yList_->item(i)->isSelected()) rows.push_back(i);
    }
    editor_->SetYSelection(rows);
  });
  return box;
}

void CLayoutDlg::ShowFieldSelections() {
  // Each setSelected() below may signal a change. Without the flag the first one would send a
  // half-finished selection to the editor, and IsYSelected() would answer from that for the
  // remaining rows.
  showing_ = true;
  xList_->setCurrentRow(editor_->XSelection());
  const std::vector<int> selected = editor_->YSelection();
  for (int i = 0; i < yList_->count(); ++i) yList_->item(i)->setSelected(editor_->IsYSelected(i));
  if (!selected.empty()) {
    // A plain setCurrentRow() would also select this row and drop the others. NoUpdate moves only
    // the current position, so with {1, 3} both rows stay selected and row 3 is scrolled into
    // view.
    yList_->setCurrentRow(selected.back(), QItemSelectionModel::NoUpdate);
    yList_->scrollToItem(yList_->item(selected.back()));
  }
  showing_ = false;
}

void CLayoutDlg::AddTraces() {
  editor_->AddTraces();
  // The field selection and the panels are both read back from the editor, so whatever the
  // operation changed in either half is shown.
  ShowFieldSelections();
  panels_->Refresh();
}

void CLayoutDlg::AddVariables() {
  editor_->AddVariables();
  ShowFieldSelections();
  panels_->Refresh();
}

void CLayoutDlg::Apply() {
  editor_->Apply();
  // Applying keeps the dialog open, so the panels are read again; the field lists are left as they
  // are.
  panels_->Refresh();
}

void CLayoutDlg::accept() {
  // The editor finishes its work before the dialog closes. RunSpectra() calls the base class's
  // accept() to close without this step.
  editor_->Ok();
  QDialog::accept();
}

// The spectra dialog works on the same lists and hands them back; this dialog then closes
// with OK without committing its own tree over them.
void CLayoutDlg::RunSpectra() {
  // This must come before the session is handed over, as the spectra dialog works on that same
  // session object. The inner block destroys that dialog before this one closes.
  editor_->PrepareSpectra();
  {
    CLayoutSpectraDlg spectra(editor_->Session(), prompter_, hooks_, this);
    spectra.exec();
  }
  QDialog::accept();
}

}  // namespace tavlin
