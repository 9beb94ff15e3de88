#pragma once
// Asks on which device a metafile export is to be based (the current display, the
// default printer or a printer to select) and whether a trace's points form one group.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLabel;

namespace tavlin {

class CMetaFileDlg : public QDialog {
  Q_OBJECT
 public:
  // baseDevice: 0 current display, 1 default printer, 2 select a printer; groupPoints:
  // the grouping box's state (the GroupTrace setting).
  CMetaFileDlg(int baseDevice, bool groupPoints, const QString& printerName, QWidget* parent = nullptr);

  int BaseDevice() const;
  bool GroupPoints() const;
  QButtonGroup* DeviceButtons() const { return devices_; }
  QCheckBox* GroupBox() const { return group_; }

 private:
  QButtonGroup* devices_;
  QCheckBox* group_;
};

}  // namespace tavlin
