#pragma once
// "Marker Options": the markers of the page edited panel by panel (label, range,
// appearance, placement, order), removed, copied to other panels, made alike or cleared,
// and the document's one control marker chosen. It works on the live markers; the caller
// keeps copies and restores them on Cancel (RunMarkerDialog does).
#include <QDialog>

#include "app/models/marker_dialog_model.h"
#include "app/view/view_markers.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavlin {

class CTavlinDoc;
class CTavlinPage;
class CTavlinPanel;
class CTavlinView;
class ColorCombo;
class Prompter;

class CMarkerDialog : public QDialog {
  Q_OBJECT
 public:
  // panel may be null (the first panel is taken); marker is an index in its list, -1 none.
  // add puts a copy of a marker into a panel (the document's AddMarker).
  CMarkerDialog(CTavlinPage& page, CTavlinPanel* panel, int marker, Prompter& prompter, AddMarkerFn add,
                QWidget* parent = nullptr);

  // The marker last edited, and whether the control check box was clicked.
  CTavlinMarker* EditedMarker() const { return shown_; }
  bool ControlChanged() const { return controlChanged_; }
  CTavlinPanel* CurrentPanel() const { return panel_; }

  QComboBox* PanelBox() const { return panels_; }
  QListWidget* MarkerList() const { return list_; }
  QLineEdit* LabelEdit() const { return label_; }
  QLineEdit* StartEdit() const { return start_; }
  QLineEdit* EndEdit() const { return end_; }
  QCheckBox* ControlBox() const { return control_; }
  // The buttons by their text: "Up", "Down", "Copy...", "Remove", ...
  QPushButton* Button(const QString& text) const;

  void accept() override;

 private:
  void BuildControls();
  void FillPanels(CTavlinPanel* panel);
  void FillList();
  void ShowMarker(CTavlinMarker* marker);
  MarkerValues ValuesShown() const;
  bool ApplyShown();
  void WriteOrderBack();
  CTavlinMarker* SelectedMarker() const;
  // The selected marker; null, after the message, when there is none.
  CTavlinMarker* SelectedOrSay(const char* message) const;
  void SelectMarker(const CTavlinMarker* marker);

  void OnPanelChosen(int index);
  void OnMarkerChosen();
  void OnMove(int step);
  void OnRemove();
  void OnRemoveAllPanels();
  void OnCopy();
  void OnCopyAppearance();
  void OnMakeSimilar();
  void OnClearAll();
  void OnControlClicked();

  CTavlinPage& page_;
  Prompter& prompter_;
  AddMarkerFn add_;
  CTavlinPanel* panel_ = nullptr;
  CTavlinMarker* shown_ = nullptr;
  bool controlChanged_ = false;
  int panelIndex_ = -1;

  QComboBox* panels_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* label_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLineEdit* end_ = nullptr;
  QCheckBox* isTime_ = nullptr;
  QCheckBox* drawBorders_ = nullptr;
  QCheckBox* opaque_ = nullptr;
  ColorCombo* fill_ = nullptr;
  QComboBox* lineStyle_ = nullptr;
  QComboBox* vertical_ = nullptr;
  QLineEdit* weight_ = nullptr;
  QCheckBox* control_ = nullptr;
};

// The view's way in (context menu and double click): keeps copies of every marker, runs
// the dialog on the panel and marker (indices; -1 for none), and on OK marks the document
// modified and, when the control marker changed, shows its range in the other panels; on
// Cancel puts the copies back. The view forgets its markers and repaints either way.
void RunMarkerDialog(CTavlinDoc& doc, CTavlinView& view, int panel, int marker, QWidget* parent);

}  // namespace tavlin
