/*
 * Turns the clicks of a dialog into calls on a DataFlowSession and shows the result. The
 * blue-print row mirrors the engine's list: a row number is the index passed to the session, so
 * the row is rebuilt after each add, delete, move, load and run. RunBluePrint starts a chain and
 * switches the buttons to running; the polling timer then calls the session's Tick until it
 * reports the end, which switches them back. Closing by any route goes through Finish, which acts
 * once and gives the session its chance to save.
 */
#include "dataflow/ui/data_flow_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/document/tavlin_doc.h"
#include "app/ui/qt_document_host.h"
#include "data/ui/progress_dlg.h"
#include "platform/progress.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {
namespace {

// Item data slot of the catalogue tree that holds the address of a row's fitting. Category rows
// leave it unset, which is how AddFitting tells the two apart.
constexpr int kFittingRole = Qt::UserRole;
constexpr const char* kBluePrintFilter = "Blue Print (*.bp)|*.bp|All Files (*.*)|*.*||";
// How long a fitting may take over an edit (it may be waiting for its user).
constexpr auto kEditBound = std::chrono::minutes(30);

// The provider is static, so one instance serves the tree and the blue-print row. When it has no
// icon for the executable, the style's plain file icon stands in.
QIcon FittingIcon(const CRVNFitting& fitting) {
  static QFileIconProvider provider;
  QIcon icon = provider.icon(QFileInfo(QString::fromStdString(fitting.executable)));
  return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : icon;
}

QPushButton* IconButton(const QString& text, QStyle::StandardPixmap pixmap, const char* name) {
  auto* button = new QPushButton(QApplication::style()->standardIcon(pixmap), text);
  button->setObjectName(name);
  return button;
}

}  // namespace

// The order matters: BuildLayout creates the widgets that the later steps fill, and the session is
// initialised before its catalogue, file list and options are read. The timer starts last, so no
// poll can meet a half-built dialog. The session is held by reference and must outlive the dialog.
CDataFlow::CDataFlow(DataFlowSession& session, DataFlowSession::ShowDocument show, QWidget* parent)
    : QDialog(parent), session_(session), show_(std::move(show)) {
  setWindowTitle("Data Flow");
  saveChooser_ = [this] { return ChooseSavePath(); };
  BuildLayout();
  session_.Initialise();
  FillCatalogue();
  for (const std::string& path : session_.blue_print_files()) bluePrintFiles_->addItem(QString::fromStdString(path));
  captureBox_->setChecked(session_.capture);
  templateBox_->setChecked(session_.use_template);
  ShowRunning(false);
  timer_->start(kPollMilliseconds);
}

// Covers a dialog destroyed without being closed first; after done() the call returns at once.
CDataFlow::~CDataFlow() { Finish(false); }

void CDataFlow::BuildLayout() {
  fittingTree_ = new QTreeWidget;
  fittingTree_->setObjectName("fittings");
  fittingTree_->setHeaderLabel("Fittings");
  fittingTree_->setMinimumWidth(220);
  bluePrintList_ = new QListWidget;
  bluePrintList_->setObjectName("bluePrint");
  bluePrintList_->setViewMode(QListView::IconMode);
  bluePrintList_->setFlow(QListView::LeftToRight);
  bluePrintList_->setWrapping(false);
  bluePrintList_->setIconSize(QSize(32, 32));
  bluePrintList_->setSelectionMode(QAbstractItemView::SingleSelection);
  bluePrintList_->setMovement(QListView::Static);
  bluePrintList_->setMinimumHeight(96);
  bluePrintFiles_ = new QListWidget;
  bluePrintFiles_->setObjectName("bluePrintFiles");

  runButton_ = IconButton("Run", QStyle::SP_MediaPlay, "run");
  saveButton_ = IconButton("&Save", QStyle::SP_DialogSaveButton, "save");
  loadButton_ = IconButton("&Load", QStyle::SP_DialogOpenButton, "load");
  runningButton_ = IconButton("&Running", QStyle::SP_BrowserStop, "running");
  deleteButton_ = IconButton("&Delete", QStyle::SP_TrashIcon, "delete");
  leftButton_ = IconButton("&Left", QStyle::SP_ArrowLeft, "left");
  rightButton_ = IconButton("&Right", QStyle::SP_ArrowRight, "right");
  status_ = new QLabel("Idle");
  status_->setObjectName("status");
  captureBox_ = new QCheckBox("Capture output into new document");
  captureBox_->setObjectName("capture");
  templateBox_ = new QCheckBox("Use current document as template");
  templateBox_->setObjectName("template");
  timer_ = new QTimer(this);

  auto* current = new QGroupBox("Current Blue Print");
  auto* currentLayout = new QVBoxLayout(current);
  currentLayout->addWidget(bluePrintList_);
  auto* editRow = new QHBoxLayout;
  for (QPushButton* button : {leftButton_, rightButton_, deleteButton_}) editRow->addWidget(button);
  editRow->addStretch();
  currentLayout->addLayout(editRow);

  auto* files = new QGroupBox("Blue Prints");
  auto* filesLayout = new QVBoxLayout(files);
  filesLayout->addWidget(bluePrintFiles_);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(loadButton_);
  fileRow->addWidget(saveButton_);
  fileRow->addStretch();
  filesLayout->addLayout(fileRow);

  auto* runRow = new QHBoxLayout;
  runRow->addWidget(runButton_);
  runRow->addWidget(runningButton_);
  runRow->addWidget(new QLabel("Status:"));
  runRow->addWidget(status_);
  runRow->addStretch();

  auto* buttons = OkCancelButtons(*this);
  auto* right = new QVBoxLayout;
  right->addWidget(current);
  right->addWidget(files, 1);
  right->addLayout(runRow);
  right->addWidget(captureBox_);
  right->addWidget(templateBox_);
  auto* columns = new QHBoxLayout;
  columns->addWidget(fittingTree_);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(buttons);
  resize(760, 520);

  connect(fittingTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { AddFitting(item); });
  connect(bluePrintList_, &QListWidget::itemDoubleClicked, this, &CDataFlow::EditFitting);
  connect(bluePrintFiles_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { LoadFile(item->text(), false); });
  connect(runButton_, &QPushButton::clicked, this, &CDataFlow::RunBluePrint);
  connect(loadButton_, &QPushButton::clicked, this, &CDataFlow::ChooseAndLoad);
  // The chooser is looked up at the click, not at connection time, so one set later through
  // SetSaveChooser is used. An empty path means that nothing was chosen.
  connect(saveButton_, &QPushButton::clicked, this, [this] {
    const QString path = saveChooser_();
    if (!path.isEmpty()) SaveFile(path);
  });
  // This only asks. The button states stay as they are until a poll finds that the chain has
  // ended.
  connect(runningButton_, &QPushButton::clicked, this, [this] { session_.AskToTerminate(); });
  connect(deleteButton_, &QPushButton::clicked, this, &CDataFlow::DeleteSelected);
  connect(leftButton_, &QPushButton::clicked, this, [this] { MoveSelected(true); });
  connect(rightButton_, &QPushButton::clicked, this, [this] { MoveSelected(false); });
  connect(timer_, &QTimer::timeout, this, &CDataFlow::PollFittings);
}

void CDataFlow::FillCatalogue() {
  fittingTree_->clear();
  for (const auto& category : session_.engine().categories()) {
    auto* root = new QTreeWidgetItem(fittingTree_, {QString::fromStdString(category->name)});
    for (const auto& fitting : category->fittings) {
      auto* child = new QTreeWidgetItem(root, {QString::fromStdString(fitting->name)});
      // The tree stores a bare pointer to a fitting that the engine's category owns. If the
      // categories were ever rebuilt, FillCatalogue would have to run again before a row is used,
      // or AddFitting would follow a dangling pointer.
      child->setData(0, kFittingRole, QVariant::fromValue(static_cast<const void*>(fitting.get())));
      child->setIcon(0, FittingIcon(*fitting));
    }
    root->setExpanded(true);
  }
}

// Clearing the list also loses the selection, so the caller names the row to select afterwards. An
// index past the end is ignored: with three fittings, 2 selects the last and 3 selects nothing.
void CDataFlow::RebuildBluePrintList(std::optional<size_t> select) {
  bluePrintList_->clear();
  for (const auto& fitting : session_.engine().blue_print()) {
    bluePrintList_->addItem(new QListWidgetItem(FittingIcon(*fitting), QString::fromStdString(fitting->name)));
  }
  if (select && *select < static_cast<size_t>(bluePrintList_->count())) {
    QListWidgetItem* item = bluePrintList_->item(static_cast<int>(*select));
    bluePrintList_->setCurrentItem(item);
    bluePrintList_->scrollToItem(item);
  }
  bluePrintList_->setFocus();
}

// The list allows a single selection, so the first selected item is the only one. With none
// selected the result is empty, and the session's delete and move calls receive that empty value.
std::optional<size_t> CDataFlow::SelectedFitting() const {
  const QList<QListWidgetItem*> selected = bluePrintList_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<size_t>(bluePrintList_->row(selected.front()));
}

// The catalogue entry is only the pattern handed to the session; the index that comes back is the
// row to select.
void CDataFlow::AddFitting(QTreeWidgetItem* item) {
  const auto* fitting =
      item ? static_cast<const CRVNFitting*>(item->data(0, kFittingRole).value<const void*>()) : nullptr;
  if (!fitting) return;  // a category
  RebuildBluePrintList(session_.AddFromCatalogue(*fitting));
}

void CDataFlow::DeleteSelected() { RebuildBluePrintList(session_.DeleteFitting(SelectedFitting())); }

// The selection is read before the rebuild clears it, and the index returned by the session
// becomes the new one.
void CDataFlow::MoveSelected(bool left) {
  const std::optional<size_t> selected = SelectedFitting();
  RebuildBluePrintList(left ? session_.MoveLeft(selected) : session_.MoveRight(selected));
}

std::unique_ptr<Progress> CDataFlow::MakeProgress() {
  auto progress = std::make_unique<CProgressDlg>();
  progress->Create(this);
  return progress;
}

// The row is passed on as the blue-print index, which holds only while the list and the engine's
// blue print are in step. The progress window lives until this method returns.
void CDataFlow::EditFitting(QListWidgetItem* item) {
  if (!item) return;
  const std::unique_ptr<Progress> progress = MakeProgress();
  progress->SetStatus("Editing " + item->text().toStdString() + "...");
  session_.EditFitting(static_cast<size_t>(bluePrintList_->row(item)), kEditBound, progress.get());
}

void CDataFlow::ChooseAndLoad() {
  const QString path = QFileDialog::getOpenFileName(this, "Load Blue Print", QString(), QtFileFilter(kBluePrintFilter));
  if (path.isEmpty()) return;
  LoadFile(path, true);
}

// A double click in the file list passes false for remember, because the path is already listed
// there; the Load button passes true and so adds a row.
void CDataFlow::LoadFile(const QString& path, bool remember) {
  session_.Load(path.toStdString(), remember);
  RebuildBluePrintList(std::nullopt);
  if (remember) bluePrintFiles_->addItem(path);
}

// Returns an empty string when the dialog is cancelled. The default suffix applies to a name typed
// without one: chain becomes chain.bp.
QString CDataFlow::ChooseSavePath() {
  QFileDialog dialog(this, "Save Blue Print", QString::fromStdString(session_.saved_path()),
                     QtFileFilter(kBluePrintFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("bp");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

void CDataFlow::SaveFile(const QString& path) {
  if (session_.Save(path.toStdString())) bluePrintFiles_->addItem(path);
}

// The check boxes are copied first, so that the session has the current options when it confirms
// and runs. A refused confirmation returns before the buttons change. Run is disabled before the
// chain starts, and only a Tick that returns true enables it again.
void CDataFlow::RunBluePrint() {
  session_.capture = captureBox_->isChecked();
  session_.use_template = templateBox_->isChecked();
  if (!session_.ConfirmBluePrint()) return;
  ShowRunning(true);
  const std::unique_ptr<Progress> progress = MakeProgress();
  session_.Run(*progress);
  RebuildBluePrintList(std::nullopt);
}

// The timer is stopped during Tick because Tick is given the show callback: should that run an
// event loop of its own, a timeout in it would enter this method a second time.
void CDataFlow::PollFittings() {
  timer_->stop();
  if (session_.Tick(show_)) {
    ShowRunning(false);
    RebuildBluePrintList(std::nullopt);
  }
  // The dialog may have been closed during Tick, and restarting the timer then would poll a closed
  // session. Otherwise the interval is chosen afresh each time: 100 ms while the session is
  // stopping, 1000 ms at other times.
  if (!closed_) timer_->start(session_.stopping() ? kStoppingPollMilliseconds : kPollMilliseconds);
}

void CDataFlow::ShowRunning(bool running) {
  runningButton_->setEnabled(running);
  runButton_->setEnabled(!running);  // a second chain would share the capture file
  status_->setText(running ? "Running" : "Idle");
}

// OK, Cancel, Escape and the window's close button all arrive here. Finish comes first, so that a
// save dialog it opens still has this window on screen as its parent.
void CDataFlow::done(int result) {
  Finish(result == QDialog::Accepted);
  QDialog::done(result);
}

// The flag is set before any other work, because Close may open a file dialog whose event loop
// could lead back here; the second call then does nothing. Without OK the check boxes are not
// copied, though a run made earlier has already stored their state of that moment.
void CDataFlow::Finish(bool accepted) {
  if (closed_) return;
  closed_ = true;
  timer_->stop();
  if (accepted) {
    session_.capture = captureBox_->isChecked();
    session_.use_template = templateBox_->isChecked();
    session_.AcceptAndClear();
  }
  // The chooser is passed as a callback, so the user is asked for a path only if the session calls
  // it. An empty string tells the session that none was chosen.
  session_.Close([this] { return saveChooser_().toStdString(); });
}

void RunDataFlowDialog(CTavlinDoc& document, COptions& options, const CTavlinDataset* subset,
                       const DataFlowSession::ShowDocument& show, QWidget* parent) {
  // The session is declared before the dialog and so destroyed after it, which the dialog's
  // destructor relies on. The subset is set before the dialog's constructor initialises the
  // session.
  DataFlowSession session(document, options);
  if (subset) session.UseSubset(*subset);
  CDataFlow dialog(session, show, parent);
  dialog.exec();
}

}  // namespace tavlin
