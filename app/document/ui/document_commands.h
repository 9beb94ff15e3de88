#pragma once
// The commands of a document window that the main road needs: save, print, export, copy,
// paging and the pages per view. Each acts on the current document window (the frame says
// which) and is enabled only while there is one; the frame adds them to its menus.
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "app/view/ui/view_command_registry.h"

class QAction;
class QMenu;
class QMenuBar;
class QMdiArea;
class QMdiSubWindow;
class QPoint;

namespace tavlin {

class CTavlinDoc;
class CTavlinView;

class DocumentCommands : public QObject {
  Q_OBJECT
 public:
  explicit DocumentCommands(QMdiArea& area, QObject* parent = nullptr);

  void AddFileCommands(QMenu& file);
  void AddEditCommands(QMenu& edit);
  void AddViewCommands(QMenu& view);
  // The axis options of the Graph menu; they stay disabled until a runner is set. The
  // panel is an index in the page, -1 for the first panel.
  using AxisSheetRunner = std::function<void(CTavlinDoc&, CTavlinView&, int axis, int panel)>;
  void AddGraphCommands(QMenu& graph);
  void SetAxisSheetRunner(AxisSheetRunner runner) { axisSheetRunner_ = std::move(runner); }
  // The registered view commands: fill the registry, then install its items in the menu
  // bar; their states are asked of the active view each time a menu opens.
  ViewCommandRegistry& Registry() { return registry_; }
  void InstallRegisteredCommands(QMenuBar& bar);
  // The view's context menu, made from the registered popup items, with their states.
  void FillContextMenu(QMenu& popup, CTavlinDoc& document, CTavlinView& view);
  void ShowContextMenu(CTavlinDoc& document, CTavlinView& view, const QPoint& globalPosition);
  // What the view's clicks ask for: the axis sheet, the context menu and the registry's hooks.
  void ConnectView(CTavlinView& view, CTavlinDoc& document);
  // The document window every command acts on (the frame's current one); the area's
  // current window when none is given.
  void SetCurrentWindowSource(std::function<QMdiSubWindow*()> current) { currentWindow_ = std::move(current); }
  // Enables the commands when a document window is active.
  void UpdateEnabled();

 private:
  using ViewSlot = void (CTavlinView::*)();
  using ViewTest = bool (CTavlinView::*)() const;
  // A view command; with a test, the view decides whether it is enabled (see ShowMenuStates).
  QAction* AddViewSlot(QMenu& menu, const QString& text, ViewSlot slot, const QKeySequence& key = {},
                       ViewTest enabledWhen = nullptr);
  QAction* AddDocumentCommand(QMenu& menu, const QString& text, const std::function<void(CTavlinDoc&)>& command,
                              const QKeySequence& key = {});
  QMdiSubWindow* CurrentWindow() const;
  CTavlinView* ActiveView() const;
  CTavlinDoc* ActiveDocument() const;
  void CloseCurrentWindow();
  void UpdateRegisteredStates();
  // An open menu shows each item's state as the active view decides it. Closed, the items
  // are enabled while there is a document window, so that a shortcut always fires and
  // its command asks the view then.
  void ShowMenuStates();
  void EnableForShortcuts();
  void RunRegistered(const ViewCommand& command, CTavlinDoc& document, CTavlinView& view);

  struct RegisteredAction {
    QAction* action;
    const ViewCommand* command;
  };

  QMdiArea& area_;
  std::function<QMdiSubWindow*()> currentWindow_;
  std::vector<QAction*> actions_;
  std::vector<QAction*> axisActions_;
  AxisSheetRunner axisSheetRunner_;
  ViewCommandRegistry registry_;
  std::vector<RegisteredAction> registered_;
  struct TestedAction {
    QAction* action;
    ViewTest test;
  };
  std::vector<TestedAction> tested_;
};

}  // namespace tavlin
