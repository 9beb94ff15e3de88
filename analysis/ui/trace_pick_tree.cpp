/*
 * Shows panels and their traces as a two-level tree in which the tick image mirrors the trace's
 * own Selected flag. Fill builds the items and stores a plain trace pointer in each trace item; a
 * click goes to Toggle, which changes the flag and then the image. The queries read the flags when
 * they are called, so the tree keeps no second list of picks. Panels and traces are not owned here
 * and must outlive their items, or Fill must be called again.
 */
#include "analysis/ui/trace_pick_tree.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/commands/filter_command.h"
#include "platform/qt/dialog_buttons.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

constexpr int kImageSize = 13;

// The 13-pixel box of an unpicked (empty) or picked (ticked) trace.
QIcon PickImage(bool picked) {
  QPixmap pixmap(kImageSize, kImageSize);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  // With a one-pixel pen the outline covers pixels 1 to 11 of 0 to 12, which leaves a white margin
  // of one pixel on each side.
  painter.drawRect(1, 1, kImageSize - 3, kImageSize - 3);
  if (picked) {
    QPen pen(Qt::black, 2);
    painter.setPen(pen);
    painter.drawLine(3, 6, 5, 9);
    painter.drawLine(5, 9, 9, 3);
  }
  return QIcon(pixmap);
}

// Meant for trace items only: Fill stores no pointer in panel items, so one of those gives null
// here.
CTavlinTrace* TraceOf(const QTreeWidgetItem* item) {
  return static_cast<CTavlinTrace*>(item->data(0, Qt::UserRole).value<void*>());
}

}  // namespace

TracePickTree::TracePickTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setMinimumWidth(340);  // the trace descriptions are long: show most of one
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Toggle(item); });
}

void TracePickTree::Fill(const std::vector<CTavlinPanel*>& panels, Prompter& prompter) {
  clear();
  panels_ = panels;
  for (size_t p = 0; p < panels.size(); ++p) {
    auto* panelItem = new QTreeWidgetItem(this, {QStringLiteral("Panel %1").arg(p + 1)});
    for (const auto& trace : panels[p]->Traces) {
      auto* item = new QTreeWidgetItem(panelItem, {QString::fromStdString(trace->DescribeTrace(false, prompter))});
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(trace.get())));
      // The image starts from the flag the trace already has, so picks survive a refill.
      ShowPick(item, trace->Selected != 0);
    }
    panelItem->setExpanded(true);
  }
}

void TracePickTree::ShowPick(QTreeWidgetItem* item, bool picked) { item->setIcon(0, PickImage(picked)); }

void TracePickTree::Toggle(QTreeWidgetItem* item) {
  // A panel item has no parent, which is how it is told from a trace; it must not reach TraceOf.
  if (item == nullptr || item->parent() == nullptr) return;
  CTavlinTrace* trace = TraceOf(item);
  trace->Selected = trace->Selected != 0 ? 0 : 1;
  ShowPick(item, trace->Selected != 0);
  // Drops Qt's row highlight and current item, so that the tick alone shows what is picked.
  clearSelection();
  setCurrentItem(nullptr);
}

std::vector<const CTavlinTrace*> TracePickTree::PickedTraces() const {
  std::vector<const CTavlinTrace*> traces;
  for (int p = 0; p < topLevelItemCount(); ++p) {
    const QTreeWidgetItem* panelItem = topLevelItem(p);
    for (int t = 0; t < panelItem->childCount(); ++t) {
      const CTavlinTrace* trace = TraceOf(panelItem->child(t));
      if (trace->Selected != 0) traces.push_back(trace);
    }
  }
  return traces;
}

// Walks the panel list kept by Fill instead of the items, because panel items carry no pointer
// back to their panel.
std::vector<CTavlinPanel*> TracePickTree::PanelsWithPicks() const {
  std::vector<CTavlinPanel*> panels;
  for (CTavlinPanel* panel : panels_) {
    if (HasPickedTrace(*panel)) panels.push_back(panel);
  }
  return panels;
}

void LayOutPickDialog(QDialog& dialog, TracePickTree* tree, QWidget* belowTree, QLayout* controls) {
  auto* buttons = OkCancelButtons(dialog);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Traces:"));
  left->addWidget(tree);
  if (belowTree != nullptr) left->addWidget(belowTree);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(controls);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(columns);
  layout->addWidget(buttons);
}

}  // namespace tavlin
