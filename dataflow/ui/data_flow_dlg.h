#pragma once
// The "Data Flow" dialog: the fitting catalogue as a tree, the blue print being built as a
// row of icons, the blue-print files used before, Run with its Capture and Template
// options, and a timer that notices once a second when the fittings have ended. The work
// is DataFlowSession's; this is only its window.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "app/commands/data_flow_session.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlin {

class CDataFlow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPollMilliseconds = 1000;
  // While stopped fittings are being waited for: they go within seconds, and the dialog
  // shows it as soon as they have.
  static constexpr int kStoppingPollMilliseconds = 100;

  CDataFlow(DataFlowSession& session, DataFlowSession::ShowDocument show, QWidget* parent = nullptr);
  ~CDataFlow() override;

  QTreeWidget* FittingTree() const { return fittingTree_; }
  QListWidget* BluePrintList() const { return bluePrintList_; }
  QListWidget* BluePrintFiles() const { return bluePrintFiles_; }
  QLabel* Status() const { return status_; }
  QPushButton* RunningButton() const { return runningButton_; }

  // The buttons' work, callable without a click.
  void AddFitting(QTreeWidgetItem* item);
  void RunBluePrint();
  void LoadFile(const QString& path, bool remember);
  void SaveFile(const QString& path);
  void DeleteSelected();
  void MoveSelected(bool left);
  void PollFittings();

  // Where Save (and the save question on closing) writes; a file dialog by default.
  void SetSaveChooser(std::function<QString()> chooser) { saveChooser_ = std::move(chooser); }

  void done(int result) override;

 private:
  void BuildLayout();
  void FillCatalogue();
  void RebuildBluePrintList(std::optional<size_t> select);
  std::optional<size_t> SelectedFitting() const;
  void EditFitting(QListWidgetItem* item);
  void ChooseAndLoad();
  QString ChooseSavePath();
  void ShowRunning(bool running);
  // A progress window of this dialog: its child, so that this modal dialog does not shut
  // its Cancel out, with the dialog disabled while it is up.
  std::unique_ptr<Progress> MakeProgress();
  // Closing, once: OK keeps the options; both store the history and may save.
  void Finish(bool accepted);

  DataFlowSession& session_;
  DataFlowSession::ShowDocument show_;
  QTreeWidget* fittingTree_;
  QListWidget* bluePrintList_;
  QListWidget* bluePrintFiles_;
  QPushButton* runButton_;
  QPushButton* saveButton_;
  QPushButton* loadButton_;
  QPushButton* runningButton_;
  QPushButton* deleteButton_;
  QPushButton* leftButton_;
  QPushButton* rightButton_;
  QLabel* status_;
  QCheckBox* captureBox_;
  QCheckBox* templateBox_;
  QTimer* timer_;
  std::function<QString()> saveChooser_;
  bool closed_ = false;
};

// The view's commands: the dialog over the document's data sets, or over `subset` (the
// records of a marker or a page) when given. New documents of a capture go to `show`.
void RunDataFlowDialog(CTavlinDoc& document, COptions& options, const CTavlinDataset* subset,
                       const DataFlowSession::ShowDocument& show, QWidget* parent);

}  // namespace tavlin
