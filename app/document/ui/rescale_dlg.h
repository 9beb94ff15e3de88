#pragma once
// The two small questions of the document's commands: which axes follow the data after data
// files were added or replaced, and which portion of the data a document saved with its data
// keeps.
#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace tavlin {

class CRescaleDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CRescaleDlg(QWidget* parent = nullptr);

  // The boxes as the command reads them: only OK takes the ticks over, so after Cancel both
  // stay clear.
  bool RescaleX() const { return rescaleX_; }
  bool RescaleY() const { return rescaleY_; }
  QCheckBox* XBox() const { return xBox_; }
  QCheckBox* YBox() const { return yBox_; }

  void accept() override;

 private:
  QCheckBox* xBox_;
  QCheckBox* yBox_;
  bool rescaleX_ = false;
  bool rescaleY_ = false;
};

class CSaveDataDlg : public QDialog {
  Q_OBJECT
 public:
  // portion: 0 the fields the plot uses, 1 all data.
  explicit CSaveDataDlg(int portion, QWidget* parent = nullptr);

  int Portion() const;
  QButtonGroup* PortionButtons() const { return portions_; }

 private:
  QButtonGroup* portions_;
};

}  // namespace tavlin
