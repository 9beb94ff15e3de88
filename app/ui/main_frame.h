#pragma once
// The program's main window: an MDI area of document windows with the menus, toolbar
// and status bar, the path bar (the active document and its data file) and the position
// bar (where the view's time window lies in the data). It takes its place and size from
// the settings block and gives them back when it closes.
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/document/document_manager.h"
#include "app/document/tavlin_doc.h"
#include "app/ui/lock_keys.h"
#include "app/view/position_bar.h"

class QMdiArea;
class QMimeData;
class QMdiSubWindow;
class QScrollBar;
class QToolBar;

namespace tavlin {

struct ApplicationSettings;
class CChildFrame;
class CTavlinView;
class DocumentCommands;

// What a document window shows and how it asks to close; made by the document host.
struct DocumentWindowContent {
  std::unique_ptr<CTavlinDoc> document;  // none for windows without a document
  QWidget* view = nullptr;
  QString title;
  std::function<bool()> mayClose;
};

class DocumentWindowFactory {
 public:
  virtual ~DocumentWindowFactory() = default;
  // Null when the document was not made (cancelled or failed; the user has been told).
  virtual std::unique_ptr<DocumentWindowContent> NewDocument(const CDocTemplate& docTemplate) = 0;
  virtual std::unique_ptr<DocumentWindowContent> OpenDocument(const CDocTemplate& docTemplate, const std::string& path,
                                                              OpenKind kind) = 0;
};

// The application commands of the menus, answered by the application object.
struct FrameCommands {
  std::function<void()> newDocument, openDocument, printMultiple, printSetup, preferences, checkForUpdate, about, help;
  std::function<void()> themisDownload, urlDownload;  // empty until the download dialogs exist
};

class CPositionBarWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CPositionBarWidget(QWidget* parent = nullptr);
  QScrollBar* scrollBar() const { return scroll_; }
  const CPositionBar& model() const { return model_; }
  // The data's time span and the window in view (see CPositionBar).
  void SetBounds(double start, double end, double windowStart, double windowEnd);
  // Back to no range, disabled, as before any view set one.
  void Reset();
  // Where scrolls go: the active document's view, which sets the bounds again once it has
  // moved. Returns false when there is none.
  std::function<bool(const ScrollRequest&)> onScroll;

 private:
  void ShowModel();
  void Scrolled(int action);
  QScrollBar* scroll_;
  CPositionBar model_;
};

class CMainFrame : public QMainWindow, public DocumentWindows {
  Q_OBJECT
 public:
  CMainFrame(ApplicationSettings& settings, DocumentManager& documents, FrameCommands commands,
             QWidget* parent = nullptr);
  ~CMainFrame() override;

  QMdiArea* mdiArea() const { return mdiArea_; }
  QToolBar* toolBar() const { return toolBar_; }
  QToolBar* pathBar() const { return pathBar_; }
  QToolBar* positionBarDock() const { return positionDock_; }
  CPositionBarWidget* positionBar() const { return positionBar_; }
  DocumentCommands& documentCommands() const { return *documentCommands_; }
  // The action of a menu item by its text ("&New", "Position Bar"...); null when none.
  QAction* FindAction(const QString& text) const;

  // Where the status bar's CAP, NUM and SCRL panes read the lock keys (the keyboard's own
  // indicators unless set); shows them at once, and again every quarter second.
  void SetLockKeyReader(std::function<LockKeyStates()> reader);
  void UpdateLockPanes();

  void SetDocumentText(const QString& text);
  void SetDataFileText(const QString& text);
  QString documentText() const { return documentText_->text(); }
  QString dataFileText() const { return dataFileText_->text(); }

  // Places the window from the settings: the stored rectangle when "SavePosition" is
  // set (maximised when "Zoomed"); shows it.
  void ShowFromSettings();
  // Keeps the window's place in the settings (done on close too).
  void StorePlacement();

  void SetDocumentFactory(DocumentWindowFactory* factory) { factory_ = factory; }
  // DocumentWindows: the one place where document windows are made.
  bool NewDocumentWindow(const CDocTemplate& docTemplate) override;
  bool OpenDocumentWindow(const CDocTemplate& docTemplate, const std::string& path, OpenKind kind) override;
  // Opens files as the command line, a drop or a second start hands them over.
  void OpenFiles(const QStringList& paths);
  // A drop: each local file opens in turn; false when there was none.
  bool OpenDroppedFiles(const QMimeData& data);
  // The document window the commands, the path bar and the position bar act on: the one
  // the program opened last or the user picked last (a click in it, or Ctrl+Tab), even
  // while the window system hands the focus to another for a moment. Null without one.
  QMdiSubWindow* CurrentWindow() const;
  // The path bar names the current document again (after documents nobody sees).
  void ShowActiveDocumentPaths() { ShowCurrentWindow(); }
  // Shows a window made by the document host; null when there is no content.
  CChildFrame* AddChild(std::unique_ptr<DocumentWindowContent> content);
  // Closes every document window the normal way; false when one stays open.
  bool CloseAllDocuments();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateMenus();
  void CreateBars();
  void UpdateRecentFiles();
  // The area activated a window (or none): taken as the current one when the user picked
  // it; otherwise the current window is made active again.
  void ChildActivated(QMdiSubWindow* window);
  void MakeCurrent(QMdiSubWindow* window);
  // Makes a window the current one and the area's active one, the focus in its view.
  void ActivateDocumentWindow(QMdiSubWindow* window);
  // Makes the current window the area's active one again, with the focus in its view.
  void ReturnActivation();
  // Menus, path bar and position bar as the current window has them.
  void ShowCurrentWindow();
  // Whether the window is one of the area's and not closing.
  bool IsOpen(QMdiSubWindow* window) const;
  // The area's window that holds the object; null outside them.
  QMdiSubWindow* DocumentWindowOf(QObject* object) const;
  // The view of the current document window, if it has one; the position bar follows it
  // and moves it.
  CTavlinView* ActiveView() const;
  void FollowView(CTavlinView& view);
  bool ScrollActiveView(const ScrollRequest& request);

  ApplicationSettings& settings_;
  DocumentManager& documents_;
  FrameCommands commands_;
  DocumentWindowFactory* factory_ = nullptr;
  QMdiArea* mdiArea_;
  QToolBar* toolBar_ = nullptr;
  QToolBar* pathBar_ = nullptr;
  QToolBar* positionDock_ = nullptr;
  CPositionBarWidget* positionBar_ = nullptr;
  QLabel* documentText_ = nullptr;
  QLabel* dataFileText_ = nullptr;
  std::vector<QLabel*> lockPanes_;
  std::function<LockKeyStates()> lockKeyReader_ = ReadLockKeys;
  QMenu* recentMenu_ = nullptr;
  QAction* newAction_ = nullptr;
  QAction* urlAction_ = nullptr;
  DocumentCommands* documentCommands_ = nullptr;
  QRect restoredGeometry_;
  // The current document window (see CurrentWindow). The area's own active window is no
  // guide: the dialogs and progress window of the command that made a window hand the
  // focus back, late, to the view that had it before, and the area activates whichever
  // window holds the focus.
  QPointer<QMdiSubWindow> current_;
  // Set while a key event with Ctrl goes through the frame (the area's Ctrl+Tab switching
  // activates a window on the Ctrl key's release).
  bool keyboardPick_ = false;
};

}  // namespace tavlin
