#pragma once
// The spectra layout dialog: three trees of the fields for X, Y and Z, "Add>" for one
// spectra trace, and the panel tree and variables of the layout dialog. The state and
// the operations are the engine's SpectraLayoutEditor (app/models/spectra_layout_editor.h).
#include <QDialog>
#include <memory>

#include "app/models/spectra_layout_editor.h"

class QPushButton;
class QTreeWidget;

namespace tavlin {

class LayoutPanelsBox;

class CLayoutSpectraDlg : public QDialog {
  Q_OBJECT
 public:
  CLayoutSpectraDlg(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks = {}, QWidget* parent = nullptr);
  ~CLayoutSpectraDlg() override;

  SpectraLayoutEditor& Editor() { return *editor_; }
  LayoutPanelsBox* Panels() const { return panels_; }
  QTreeWidget* FieldTree(SpectraLayoutEditor::FieldAxis axis) const { return trees_[axis]; }
  QPushButton* AddTraceButton() const { return addTrace_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;

 private:
  QWidget* MakeFieldTrees();
  void FillFieldTrees();
  void ShowFieldSelections();
  void AddTrace();

  std::unique_ptr<SpectraLayoutEditor> editor_;
  bool showing_ = false;
  QTreeWidget* trees_[3] = {};
  QPushButton* addTrace_;
  LayoutPanelsBox* panels_;
  QPushButton* apply_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace tavlin
