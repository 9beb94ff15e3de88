#pragma once
// File > Save Data As...: picks a data set, its fields and an output form (flatfile, Tecplot
// or ASCII text) and writes them.
#include <QDialog>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavlin {

class CTavlinDoc;
struct DataExportRequest;

// The time formats the export dialogs offer: each format's name and an example.
QStringList TimeFormatComboItems();

class CDataSaveDlg : public QDialog {
  Q_OBJECT
 public:
  // Asks for the output path given a filter: empty when cancelled.
  using PathChooser = std::function<QString(QWidget* parent, const QString& filter, const QString& suffix)>;

  explicit CDataSaveDlg(CTavlinDoc& doc, QWidget* parent = nullptr);

  void SetPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }
  QListWidget* DataSetList() const { return dataSets_; }
  QListWidget* FieldList() const { return fields_; }
  QCheckBox* FlatfileBox() const { return flatfile_; }
  QCheckBox* TecplotBox() const { return tecplot_; }
  QCheckBox* AsciiBox() const { return ascii_; }
  QButtonGroup* KindButtons() const { return kinds_; }
  QButtonGroup* SeparatorButtons() const { return separators_; }
  QComboBox* TimeFormatBox() const { return timeFormat_; }
  QLineEdit* FlagEdit() const { return flagText_; }
  QCheckBox* UpdateBox() const { return update_; }

  // "&Save": true when a file was written (the dialog then closes).
  bool OnSave();

 private:
  void FillDataSets();
  void FillFields();
  void ApplyEnabling();
  void ChooseOnly(QCheckBox* box);
  DataExportRequest Request() const;

  CTavlinDoc& doc_;
  PathChooser chooser_;
  QListWidget* dataSets_;
  QListWidget* fields_;
  QCheckBox* flatfile_;
  QCheckBox* tecplot_;
  QCheckBox* ascii_;
  QButtonGroup* kinds_;
  QButtonGroup* separators_;
  QComboBox* timeFormat_;
  QLineEdit* flagText_;
  QCheckBox* update_;
};

}  // namespace tavlin
