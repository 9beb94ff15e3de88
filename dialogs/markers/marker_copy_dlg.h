#pragma once
// "Copy Marker": the panels a marker is copied to, and whether the copies keep its title.
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QCheckBox;
class QListWidget;

namespace tavlin {

class CCopyMarkerDialog : public QDialog {
  Q_OBJECT
 public:
  // One entry per panel: its name and its position in the page.
  CCopyMarkerDialog(const std::vector<std::pair<QString, int>>& panels, QWidget* parent = nullptr);

  // The positions of the selected entries in list order.
  std::vector<int> ChosenPanels() const;
  bool CopyTitle() const;
  QListWidget* PanelList() const { return list_; }
  QCheckBox* TitleBox() const { return title_; }

 private:
  QListWidget* list_;
  QCheckBox* title_;
};

}  // namespace tavlin
