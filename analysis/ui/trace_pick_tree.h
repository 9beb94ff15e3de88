#pragma once
// The "Traces:" tree of the analysis dialogs: one expanded "Panel %d" item per panel, its
// traces below it by their description. A click on a trace toggles the trace's pick (kept
// in the trace itself) and its image; a click on a panel does nothing.
#include <QTreeWidget>
#include <vector>

class QDialog;
class QLayout;

namespace tavlin {

class CTavlinPanel;
class CTavlinTrace;
class Prompter;

class TracePickTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TracePickTree(QWidget* parent = nullptr);

  void Fill(const std::vector<CTavlinPanel*>& panels, Prompter& prompter);
  // The picked traces, panel by panel in tree order.
  std::vector<const CTavlinTrace*> PickedTraces() const;
  // The panels that hold at least one picked trace, in tree order.
  std::vector<CTavlinPanel*> PanelsWithPicks() const;
  // What a click on the item does (also used by tests).
  void Toggle(QTreeWidgetItem* item);

 private:
  void ShowPick(QTreeWidgetItem* item, bool picked);
  std::vector<CTavlinPanel*> panels_;
};

// Lays out a dialog that picks traces: "Traces:" over the tree (and `belowTree`, when
// given) on the left, the controls on the right, OK and Cancel below.
void LayOutPickDialog(QDialog& dialog, TracePickTree* tree, QWidget* belowTree, QLayout* controls);

}  // namespace tavlin
