#pragma once
// "Export Markers": the panel whose markers are exported and how (which records, text or
// flatfile, separators and formats), and the list of fields to export.
#include <QDialog>
#include <string>
#include <vector>

#include "app/document/marker_files.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;

namespace tavlin {

class CTavlinPage;
class Prompter;

class CExportMarkerDlg : public QDialog {
  Q_OBJECT
 public:
  // panel: the caller's panel (index), -1 for the first.
  CExportMarkerDlg(const CTavlinPage& page, int panel, Prompter& prompter, QWidget* parent = nullptr);

  // The chosen panel's index; -1 for none.
  int ChosenPanel() const;
  MarkerExportRequest Request() const;

  QListWidget* PanelList() const { return panels_; }
  QButtonGroup* WhatButtons() const { return what_; }
  QButtonGroup* WithinButtons() const { return within_; }
  QButtonGroup* ProximityButtons() const { return proximity_; }
  QButtonGroup* FormatButtons() const { return format_; }
  QComboBox* SeparatorBox() const { return separator_; }
  QComboBox* TimeFormatBox() const { return timeFormat_; }
  QComboBox* NumberFormatBox() const { return numberFormat_; }

  void accept() override;

 private:
  void ApplyEnabling();

  Prompter& prompter_;
  QListWidget* panels_;
  QButtonGroup* what_;
  QButtonGroup* within_;
  QButtonGroup* proximity_;
  QButtonGroup* format_;
  QComboBox* separator_;
  QComboBox* timeFormat_;
  QComboBox* numberFormat_;
};

// The second step of the export: the fields (of all data sets) to write.
class CMarkerFieldsDlg : public QDialog {
  Q_OBJECT
 public:
  CMarkerFieldsDlg(const std::vector<std::string>& names, QWidget* parent = nullptr);
  std::vector<std::string> Chosen() const;
  QListWidget* FieldList() const { return fields_; }

 private:
  QListWidget* fields_;
};

}  // namespace tavlin
