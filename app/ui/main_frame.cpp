#include "app/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/document/ui/document_commands.h"
#include "app/settings/app_settings.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

constexpr int kPositionBarHeight = 22;
constexpr int kLockKeysInterval = 250;  // milliseconds

QAction* AddCommand(QMenu* menu, const QString& text, const std::function<void()>& command,
                    QKeySequence shortcut = {}) {
  QAction* action = menu->addAction(text);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  if (command) {
    QObject::connect(action, &QAction::triggered, action, [command] { command(); });
  } else {
    action->setEnabled(false);
  }
  return action;
}

ScrollCode ScrollCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineRight;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageLeft;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageRight;
    case QAbstractSlider::SliderMove: return ScrollCode::ThumbTrack;
    default: return ScrollCode::Other;
  }
}

}  // namespace

CPositionBarWidget::CPositionBarWidget(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollBar(Qt::Horizontal, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(scroll_);
  setFixedHeight(kPositionBarHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  scroll_->setObjectName(QStringLiteral("positionScroll"));
  // The thumb darker than its groove: in the light default style the thumb is the lighter
  // part, and the groove beside it reads as the thumb standing at the other end. Without
  // data there is no thumb: it would claim a window over data that are not there.
  scroll_->setStyleSheet(QStringLiteral(
      "QScrollBar:horizontal { background: palette(base); border: 1px solid palette(mid); height: 14px;"
      " margin: 0 16px; }"
      "QScrollBar::handle:horizontal { background: palette(dark); min-width: 16px; margin: 2px 0; }"
      "QScrollBar::handle:horizontal:disabled { background: transparent; }"
      "QScrollBar::add-line:horizontal { width: 16px; subcontrol-position: right; subcontrol-origin: margin; }"
      "QScrollBar::sub-line:horizontal { width: 16px; subcontrol-position: left; subcontrol-origin: margin; }"));
  scroll_->setEnabled(false);
  connect(scroll_, &QAbstractSlider::actionTriggered, this, &CPositionBarWidget::Scrolled);
}

void CPositionBarWidget::ShowModel() {
  const ScrollBarState& state = model_.scroll();
  const QSignalBlocker quiet(scroll_);
  scroll_->setEnabled(state.enabled);
  // The thumb's length against the groove's is the page against range and page together:
  // the data in view against all of it.
  scroll_->setRange(0, std::max(0, state.maximum - state.page));
  scroll_->setPageStep(std::max(state.page, 1));
  scroll_->setSliderPosition(state.position);
}

void CPositionBarWidget::Reset() {
  model_ = CPositionBar();
  ShowModel();
}

void CPositionBarWidget::SetBounds(double start, double end, double windowStart, double windowEnd) {
  model_.SetBounds(start, end, windowStart, windowEnd);
  ShowModel();
}

void CPositionBarWidget::Scrolled(int action) {
  const ScrollRequest request = model_.OnScroll(ScrollCodeOf(action), scroll_->sliderPosition());
  if (request.kind != ScrollRequest::None && onScroll) onScroll(request);
  // The thumb shows where the view went, which may be nowhere (at the end of the data,
  // or without a view).
  const QSignalBlocker quiet(scroll_);
  scroll_->setSliderPosition(model_.scroll().position);
}

CMainFrame::CMainFrame(ApplicationSettings& settings, DocumentManager& documents, FrameCommands commands,
                       QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      documents_(documents),
      commands_(std::move(commands)),
      mdiArea_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("TAVLIN"));
  setObjectName(QStringLiteral("MainFrame"));
  setCentralWidget(mdiArea_);
  mdiArea_->setBackground(QColor(128, 128, 128));
  setAcceptDrops(true);
  CreateMenus();
  CreateBars();
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CMainFrame::ChildActivated);
  documentCommands_->SetCurrentWindowSource([this] { return CurrentWindow(); });
  qApp->installEventFilter(this);
  positionBar_->onScroll = [this](const ScrollRequest& request) { return ScrollActiveView(request); };
  if (!settings_.barState.empty()) {
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(settings_.barState)));
  }
}

CMainFrame::~CMainFrame() {
  // The area's windows go with the base class, after this frame's members are gone.
  mdiArea_->disconnect(this);
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  newAction_ = AddCommand(file, tr("&New"), commands_.newDocument, QKeySequence::New);
  AddCommand(file, tr("&Open TAVLIN file..."), commands_.openDocument, QKeySequence::Open);
  documentCommands_ = new DocumentCommands(*mdiArea_, this);
  documentCommands_->AddFileCommands(*file);
  QMenu* fromUrl = file->addMenu(tr("New from URL"));
  AddCommand(fromUrl, tr("&THEMIS..."), commands_.themisDownload);
  urlAction_ = AddCommand(fromUrl, tr("SPASE or URL"), commands_.urlDownload);
  file->addSeparator();
  AddCommand(file, tr("Print &multiple files..."), commands_.printMultiple);
  AddCommand(file, tr("P&rint Setup..."), commands_.printSetup);
  file->addSeparator();
  recentMenu_ = file->addMenu(tr("Recent &Files"));
  UpdateRecentFiles();
  file->addSeparator();
  QAction* exit = file->addAction(tr("E&xit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  documentCommands_->AddEditCommands(*edit);
  AddCommand(edit, tr("&Preferences"), commands_.preferences);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName(QStringLiteral("viewMenu"));
  documentCommands_->AddViewCommands(*view);
  documentCommands_->AddGraphCommands(*menuBar()->addMenu(tr("&Graph")));

  QMenu* window = menuBar()->addMenu(tr("&Window"));
  connect(window->addAction(tr("&Cascade")), &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
  connect(window->addAction(tr("&Tile")), &QAction::triggered, mdiArea_, &QMdiArea::tileSubWindows);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  AddCommand(help, tr("&Help Topics"), commands_.help, QKeySequence::HelpContents);
  help->addSeparator();
  AddCommand(help, tr("Check for update..."), commands_.checkForUpdate);
  help->addSeparator();
  AddCommand(help, tr("&About TAVLIN..."), commands_.about);
}

void CMainFrame::CreateBars() {
  toolBar_ = addToolBar(tr("Toolbar"));
  toolBar_->setObjectName(QStringLiteral("ToolBar"));
  toolBar_->setIconSize(QSize(24, 24));
  QStyle* look = style();
  const struct {
    QStyle::StandardPixmap icon;
    const char* text;
  } buttons[] = {{QStyle::SP_FileIcon, "&New"},
                 {QStyle::SP_DialogOpenButton, "&Open TAVLIN file..."},
                 {QStyle::SP_FileDialogDetailedView, "&Preferences"},
                 {QStyle::SP_MessageBoxQuestion, "&About TAVLIN..."}};
  for (const auto& button : buttons) {
    QAction* action = FindAction(QLatin1String(button.text));
    action->setIcon(look->standardIcon(button.icon));
    toolBar_->addAction(action);
    if (button.icon == QStyle::SP_DialogOpenButton) toolBar_->addSeparator();
  }

  // The message pane: "Ready" whenever no menu item's prompt is shown.
  auto* ready = new QLabel(tr("Ready"), this);
  ready->setObjectName(QStringLiteral("messagePane"));
  statusBar()->addWidget(ready, 1);
  // The lock keys' panes name a key while it is on; they are read again every moment, as
  // a lock key may change in any window.
  for (const char* name : {"capsPane", "numPane", "scrollPane"}) {
    auto* pane = new QLabel(this);
    pane->setObjectName(QLatin1String(name));
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(40);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    statusBar()->addPermanentWidget(pane);
    lockPanes_.push_back(pane);
  }
  auto* lockTimer = new QTimer(this);
  connect(lockTimer, &QTimer::timeout, this, &CMainFrame::UpdateLockPanes);
  lockTimer->start(kLockKeysInterval);
  UpdateLockPanes();

  addToolBarBreak();
  pathBar_ = new QToolBar(tr("Path bar"), this);
  pathBar_->setObjectName(QStringLiteral("PathBar"));
  pathBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  auto* paths = new QWidget(pathBar_);
  auto* pathLayout = new QGridLayout(paths);
  pathLayout->setContentsMargins(4, 1, 4, 1);
  pathLayout->setVerticalSpacing(1);
  documentText_ = new QLabel(tr("Undefined"), paths);
  dataFileText_ = new QLabel(tr("Undefined"), paths);
  documentText_->setObjectName(QStringLiteral("documentText"));
  dataFileText_->setObjectName(QStringLiteral("dataFileText"));
  pathLayout->addWidget(new QLabel(tr("Document:"), paths), 0, 0);
  pathLayout->addWidget(documentText_, 0, 1);
  pathLayout->addWidget(new QLabel(tr("Data file:"), paths), 1, 0);
  pathLayout->addWidget(dataFileText_, 1, 1);
  pathLayout->setColumnStretch(1, 1);
  for (QLabel* text : {documentText_, dataFileText_}) text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  paths->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  pathBar_->addWidget(paths);
  addToolBar(Qt::TopToolBarArea, pathBar_);

  positionDock_ = new QToolBar(tr("Position Bar"), this);
  positionDock_->setObjectName(QStringLiteral("PositionBar"));
  positionDock_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  positionBar_ = new CPositionBarWidget(positionDock_);
  positionDock_->addWidget(positionBar_);
  addToolBar(Qt::BottomToolBarArea, positionDock_);

  QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
  auto* statusToggle = new QAction(this);
  statusToggle->setCheckable(true);
  statusToggle->setChecked(true);
  connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
  const struct {
    QAction* toggle;
    QString text;
  } toggles[] = {{toolBar_->toggleViewAction(), tr("&Toolbar")},
                 {statusToggle, tr("&Status Bar")},
                 {pathBar_->toggleViewAction(), tr("&Path bar")},
                 {positionDock_->toggleViewAction(), tr("Position Bar")}};
  for (const auto& toggle : toggles) {
    toggle.toggle->setText(toggle.text);
    view->addAction(toggle.toggle);
  }
}

QAction* CMainFrame::FindAction(const QString& text) const {
  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    if (action->text() == text) return action;
  }
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
    for (QAction* action : menu->actions()) {
      if (action->text() == text) return action;
    }
  }
  return nullptr;
}

void CMainFrame::UpdateRecentFiles() {
  recentMenu_->clear();
  int number = 1;
  for (const std::string& path : documents_.recentFiles()) {
    const QString shown = QStringLiteral("&%1 %2").arg(number++).arg(ToQString(path));
    QAction* action = recentMenu_->addAction(shown);
    connect(action, &QAction::triggered, this, [this, path] { documents_.OpenDocumentFile(*this, path); });
  }
  recentMenu_->setEnabled(!documents_.recentFiles().empty());
}

void CMainFrame::SetLockKeyReader(std::function<LockKeyStates()> reader) {
  lockKeyReader_ = std::move(reader);
  UpdateLockPanes();
}

void CMainFrame::UpdateLockPanes() {
  const LockKeyStates states = lockKeyReader_ ? lockKeyReader_() : LockKeyStates{};
  const struct {
    std::optional<bool> on;
    const char* text;
  } panes[] = {{states.caps, "CAP"}, {states.num, "NUM"}, {states.scroll, "SCRL"}};
  for (size_t i = 0; i < lockPanes_.size(); ++i) {
    lockPanes_[i]->setText(panes[i].on.value_or(false) ? QLatin1String(panes[i].text) : QString());
  }
}

void CMainFrame::SetDocumentText(const QString& text) { documentText_->setText(text); }
void CMainFrame::SetDataFileText(const QString& text) { dataFileText_->setText(text); }

void CMainFrame::ShowFromSettings() {
  const COptions& options = settings_.options;
  if (options.SavePosition && !settings_.placementStored) {
    // First start: three quarters of the screen, centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect available = screen->availableGeometry();
      const QSize size = available.size() * 3 / 4;
      setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
  } else if (options.SavePosition) {
    setGeometry(options.PositionLeft, options.PositionTop, options.PositionRight - options.PositionLeft,
                options.PositionBottom - options.PositionTop);
    if (options.Zoomed) {
      showMaximized();
      return;
    }
  }
  show();
}

void CMainFrame::StorePlacement() {
  COptions& options = settings_.options;
  options.Zoomed = isMaximized() ? 1 : 0;
  if (!isMaximized() && !isMinimized()) {
    const QRect frame = geometry();
    options.PositionLeft = frame.left();
    options.PositionTop = frame.top();
    options.PositionRight = frame.left() + frame.width();
    options.PositionBottom = frame.top() + frame.height();
  }
  settings_.barState = saveState().toBase64().toStdString();
}

bool CMainFrame::IsOpen(QMdiSubWindow* window) const {
  // A closing window leaves the area's list before it hides (a window also hides for a
  // moment when its state changes).
  return window && mdiArea_->subWindowList().contains(window);
}

QMdiSubWindow* CMainFrame::CurrentWindow() const {
  if (IsOpen(current_)) return current_;
  // The current window is closing: the area's next one, until the area activates it.
  QMdiSubWindow* next = mdiArea_->currentSubWindow();
  return IsOpen(next) ? next : nullptr;
}

CTavlinView* CMainFrame::ActiveView() const {
  QMdiSubWindow* window = CurrentWindow();
  return window ? qobject_cast<CTavlinView*>(window->widget()) : nullptr;
}

QMdiSubWindow* CMainFrame::DocumentWindowOf(QObject* object) const {
  for (QObject* place = object; place != nullptr; place = place->parent()) {
    auto* window = qobject_cast<QMdiSubWindow*>(place);
    if (window && window->mdiArea() == mdiArea_) return window;
  }
  return nullptr;
}

void CMainFrame::FollowView(CTavlinView& view) {
  const PositionBarState state = view.PositionBar();
  positionBar_->SetBounds(state.rangeStart, state.rangeEnd, state.position, state.windowEnd);
}

bool CMainFrame::ScrollActiveView(const ScrollRequest& request) {
  CTavlinView* view = ActiveView();
  if (!view) return false;
  switch (request.kind) {
    case ScrollRequest::StepBack: view->OnScrollBackward(); break;
    case ScrollRequest::StepForward: view->OnScrollForward(); break;
    case ScrollRequest::PageBack: view->OnPreviousPage(); break;
    case ScrollRequest::PageForward: view->OnNextPage(); break;
    case ScrollRequest::GoTo: view->JumpTo(request.time); break;
    case ScrollRequest::None: return false;
  }
  FollowView(*view);  // also when the view did not move: the thumb goes back to it
  return true;
}

CChildFrame* CMainFrame::AddChild(std::unique_ptr<DocumentWindowContent> content) {
  // The new window is the current one even while a dialog of the command that made it has
  // the focus: the document commands act on it next.
  if (!content) return nullptr;
  if (auto* view = qobject_cast<CTavlinView*>(content->view)) {
    connect(view, &CTavlinView::navigated, this, [this, view] {
      if (ActiveView() == view) FollowView(*view);
    });
  }
  auto* child = new CChildFrame(content->view, content->title, std::move(content->mayClose));
  child->SetDocument(std::move(content->document));
  mdiArea_->addSubWindow(child);
  child->showMaximized();
  ActivateDocumentWindow(child);
  return child;
}

void CMainFrame::ActivateDocumentWindow(QMdiSubWindow* window) {
  MakeCurrent(window);
  if (!window) return;
  mdiArea_->setActiveSubWindow(window);
  if (QWidget* view = window->widget()) view->setFocus();
}

bool CMainFrame::NewDocumentWindow(const CDocTemplate& docTemplate) {
  return factory_ && AddChild(factory_->NewDocument(docTemplate)) != nullptr;
}

bool CMainFrame::OpenDocumentWindow(const CDocTemplate& docTemplate, const std::string& path, OpenKind kind) {
  return factory_ && AddChild(factory_->OpenDocument(docTemplate, path, kind)) != nullptr;
}

void CMainFrame::OpenFiles(const QStringList& paths) {
  activateWindow();
  raise();
  for (const QString& path : paths) documents_.OpenDocumentFile(*this, path.toStdString());
  // The keyboard to the current window's view, once the files' questions and progress
  // windows are gone: without a window manager nothing else gives the frame the focus
  // after them, and keys went nowhere until a click.
  if (paths.isEmpty() || QApplication::activeModalWidget() != nullptr) return;
  activateWindow();
  if (CTavlinView* view = ActiveView()) view->setFocus(Qt::ActiveWindowFocusReason);
}

bool CMainFrame::CloseAllDocuments() {
  mdiArea_->closeAllSubWindows();
  return mdiArea_->subWindowList().isEmpty();
}

void CMainFrame::ChildActivated(QMdiSubWindow* window) {
  if (window == nullptr) {
    // The area lets its window go whenever the frame loses the focus to a dialog or
    // another program: the current window stays. Without windows there is nothing to show.
    if (CurrentWindow() == nullptr) MakeCurrent(nullptr);
    return;
  }
  if (window == current_ || !IsOpen(current_) || keyboardPick_) {
    MakeCurrent(window);
    return;
  }
  // The focus came to another window's view without the user picking it: the window system
  // hands it back, late, to the view that had it before a command's dialogs and progress
  // window.
  ReturnActivation();
}

void CMainFrame::ReturnActivation() {
  // Once the area is done activating the other window: doing it inside leaves that one
  // restored and stacked above the current one.
  QTimer::singleShot(0, this, [this, kept = current_] {
    if (kept != current_ || !IsOpen(kept) || mdiArea_->activeSubWindow() == kept) return;
    mdiArea_->setActiveSubWindow(kept);
    if (QWidget* view = kept->widget()) view->setFocus();
  });
}

void CMainFrame::changeEvent(QEvent* event) {
  // A window made while a dialog had the focus is not the area's active one yet: the area
  // activates nothing while the frame is inactive.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && current_) ReturnActivation();
  QMainWindow::changeEvent(event);
}

void CMainFrame::MakeCurrent(QMdiSubWindow* window) {
  current_ = window;
  ShowCurrentWindow();
}

void CMainFrame::ShowCurrentWindow() {
  QMdiSubWindow* window = CurrentWindow();
  // The document windows' menu names two items differently.
  newAction_->setText(window ? tr("&New TAVLIN document...") : tr("&New"));
  urlAction_->setText(window ? tr("Other") : tr("SPASE or URL"));
  documentCommands_->UpdateEnabled();
  auto* child = qobject_cast<CChildFrame*>(window);
  if (child && child->document()) child->document()->ShowPathsInFrame();
  if (CTavlinView* view = ActiveView()) FollowView(*view);
  // The last window closed: nothing to name, nothing to move.
  if (!window) {
    SetDocumentText(QString());
    SetDataFileText(QString());
    positionBar_->Reset();
  }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // A click in a document window picks it (the area activates it as the press goes on).
      if (QMdiSubWindow* picked = DocumentWindowOf(watched); picked && picked != current_) MakeCurrent(picked);
      break;
    case QEvent::Hide:
      // The current window closed: the area's next one takes over at once (the area says
      // nothing when the closed one was not its active one).
      if (watched == current_ && !IsOpen(current_)) MakeCurrent(CurrentWindow());
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      const bool control = key->key() == Qt::Key_Control || key->modifiers().testFlag(Qt::ControlModifier);
      if (control && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this && !keyboardPick_) {
        keyboardPick_ = true;
        QTimer::singleShot(0, this, [this] { keyboardPick_ = false; });
      }
      break;
    }
    default: break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!CloseAllDocuments()) {
    event->ignore();
    return;
  }
  StorePlacement();
  QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  if (OpenDroppedFiles(*event->mimeData())) event->acceptProposedAction();
}

bool CMainFrame::OpenDroppedFiles(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return false;
  OpenFiles(paths);
  return true;
}

}  // namespace tavlin
