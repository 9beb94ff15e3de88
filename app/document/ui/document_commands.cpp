/*
 * Builds the menu items that act on the current document window and hands each trigger to that
 * window's document or view. Menu bar actions live on while windows come and go, so they look up
 * their target through CurrentWindow when they fire; the context menu and ConnectView are bound to
 * one given view and document instead. Registry items are placed by slash-separated paths. While a
 * menu is open its items show the view's real state, and once it closes they are enabled again for
 * shortcuts, which is why handlers repeat the test. UpdateEnabled has to run after the current
 * window or the axis runner changes.
 */
#include "app/document/ui/document_commands.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/document/doc_commands.h"
#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_menu_data_save.h"
#include "app/document/ui/document_menu_port.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"

namespace tavlin {

namespace {

// Compares the whole title, ampersand included, so "&View" and "View" count as two menus. The
// first match wins; null means there is none.
QMenu* SubmenuNamed(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->menu() && action->menu()->title() == title) return action->menu();
  }
  return nullptr;
}

// The menu bar's top-level menu of that title; a new one goes before "&Window".
QMenu& TopMenu(QMenuBar& bar, const QString& title) {
  if (QMenu* menu = SubmenuNamed(bar.actions(), title)) return *menu;
  auto* menu = new QMenu(title, &bar);
  QMenu* window = SubmenuNamed(bar.actions(), QStringLiteral("&Window"));
  // A null position makes insertMenu append, so a bar without "&Window" gets the new menu at its
  // end.
  bar.insertMenu(window ? window->menuAction() : nullptr, menu);
  return *menu;
}

// Where added items go in a menu: before the recent files and Exit that end the File menu,
// else at its end (null).
QAction* EndGroup(const QMenu& menu) {
  const QList<QAction*> actions = menu.actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const QString text = actions[i]->text();
    if (text != QStringLiteral("Recent &Files") && text != QStringLiteral("E&xit")) continue;
    // Walks back from the found entry to the separator that opens its group and returns that
    // separator, so new items land above it. With Open, separator, Recent Files, the entry is at
    // 2, start stays 2 and the separator at 1 is returned. If no separator comes before the entry,
    // start reaches 0 and the entry itself is returned.
    qsizetype start = i;
    while (start > 0 && !actions[start - 1]->isSeparator()) --start;
    return start > 0 ? actions[start - 1] : actions[i];
  }
  return nullptr;
}

// The menu that holds the item of a path ("Sub/Sub/Item"), its submenus made as needed.
QMenu& MenuFor(QMenu& root, const QStringList& path) {
  QMenu* menu = &root;
  // The last part is the item's own text, so the loop stops one short: "A/B/Item" walks or makes
  // A, then B, and returns B. A path of one part returns root.
  for (qsizetype i = 0; i + 1 < path.size(); ++i) {
    QMenu* sub = SubmenuNamed(menu->actions(), path[i]);
    if (!sub) {
      // Each new submenu is a child of the menu above it, so deleting a popup also deletes the
      // submenus made for it.
      sub = new QMenu(path[i], menu);
      menu->insertMenu(EndGroup(*menu), sub);
    }
    menu = sub;
  }
  return *menu;
}

QAction* AddItem(QMenu& menu, const QString& text) {
  auto* action = new QAction(text, &menu);
  // Each item goes directly before the same end group, so items added one after another keep their
  // order.
  menu.insertAction(EndGroup(menu), action);
  return action;
}

}  // namespace

// The area is held by reference and must outlive this object.
DocumentCommands::DocumentCommands(QMdiArea& area, QObject* parent) : QObject(parent), area_(area) {}

void DocumentCommands::AddFileCommands(QMenu& file) {
  // The top-level window is looked up once, here, and becomes the parent of the dialogs; the area
  // must already sit in its frame when the File menu is filled.
  QWidget* owner = area_.window();
  // Adapts a command that needs a port to the plain document signature. The port is made anew on
  // each run, so it takes the prompts and the default flatfile type of the document being acted
  // on. The captures are by value because the lambda outlives this call.
  const auto withPort = [owner](bool (*command)(CTavlinDoc&, DocumentCommandPort&)) {
    return [owner, command](CTavlinDoc& doc) {
      QtCommandPort port(owner, doc.Prompts(), doc.Services().Options().DefaultFFType);
      command(doc, port);
    };
  };
  AddDocumentCommand(file, tr("Open &Data File..."), withPort(&OpenDataFile));
  AddDocumentCommand(
      file, tr("&Save"), [](CTavlinDoc& doc) { doc.DoSave(); }, QKeySequence::Save);
  AddDocumentCommand(file, tr("Save &As..."), [](CTavlinDoc& doc) { doc.DoSaveAs(); });
  AddDocumentCommand(file, tr("Save Data As..."), [owner](CTavlinDoc& doc) { CDataSaveDlg(doc, owner).exec(); });
  AddDocumentCommand(file, tr("Save with data..."), withPort(&SaveWithData));
  AddDocumentCommand(file, tr("Load Theme..."), withPort(&LoadTheme));
  AddDocumentCommand(file, tr("Save Theme..."), withPort(&SaveTheme));
  // Only the entries join actions_, not the submenu: without a window it still opens, but its
  // entries are disabled.
  QMenu* themes = file.addMenu(tr("Set Theme"));
  const auto setTheme = [](const ThemeColors& theme) { return [theme](CTavlinDoc& doc) { SetTheme(doc, theme); }; };
  AddDocumentCommand(*themes, tr("Black text on white background."), setTheme(kBlackOnWhiteTheme));
  AddDocumentCommand(*themes, tr("White text on black background"), setTheme(kWhiteOnBlackTheme));
  AddDocumentCommand(*themes, tr("Black text on gray background"), setTheme(kBlackOnGrayTheme));
  file.addSeparator();
  AddViewSlot(file, tr("&Print..."), &CTavlinView::OnFilePrint, QKeySequence::Print);
  AddViewSlot(file, tr("Print Pre&view"), &CTavlinView::OnFilePrintPreview);
  AddViewSlot(file, tr("Export &Meta File..."), &CTavlinView::OnFileExportMetafile);
  // Closing wants just a window, neither view nor document, so this action is wired by hand and
  // must join actions_ itself for UpdateEnabled to reach it.
  QAction* close = file.addAction(tr("&Close"));
  connect(close, &QAction::triggered, this, &DocumentCommands::CloseCurrentWindow);
  actions_.push_back(close);
  file.addSeparator();
}

void DocumentCommands::AddEditCommands(QMenu& edit) {
  QAction* undo = AddDocumentCommand(
      edit, tr("&Undo"), [](CTavlinDoc& doc) { doc.Undo(); }, QKeySequence::Undo);
  // Undo needs a record to take back: checked whenever the menu opens.
  connect(&edit, &QMenu::aboutToShow, this, [this, undo] {
    const CTavlinDoc* doc = ActiveDocument();
    undo->setEnabled(doc && doc->CanUndo());
  });
  QAction* copy = AddViewSlot(edit, tr("&Copy (as EMF)"), &CTavlinView::OnEditCopy, QKeySequence::Copy);
  // setShortcuts replaces the whole list, so the standard key has to be named again beside
  // Ctrl+Insert or it would be lost.
  copy->setShortcuts({QKeySequence::Copy, QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  edit.addSeparator();
}

void DocumentCommands::AddViewCommands(QMenu& view) {
  // The six paging and scrolling items carry a test of the view, so they grey out in the open menu
  // when the view cannot move that way. The items after them have no test and depend on a window
  // alone.
  AddViewSlot(view, tr("&Next Page"), &CTavlinView::OnNextPage, QKeySequence(Qt::Key_PageDown),
              &CTavlinView::CanPageForward);
  AddViewSlot(view, tr("&Previous Page"), &CTavlinView::OnPreviousPage, QKeySequence(Qt::Key_PageUp),
              &CTavlinView::CanPageBack);
  AddViewSlot(view, tr("Next Sheet"), &CTavlinView::OnNextSheet, QKeySequence(Qt::CTRL | Qt::Key_PageDown),
              &CTavlinView::CanPageForward);
  AddViewSlot(view, tr("Previous Sheet"), &CTavlinView::OnPreviousSheet, QKeySequence(Qt::CTRL | Qt::Key_PageUp),
              &CTavlinView::CanPageBack);
  AddViewSlot(view, tr("Scroll &Forward"), &CTavlinView::OnScrollForward, QKeySequence(Qt::Key_Right),
              &CTavlinView::CanPageForward);
  AddViewSlot(view, tr("Scroll &Backward"), &CTavlinView::OnScrollBackward, QKeySequence(Qt::Key_Left),
              &CTavlinView::CanPageBack);
  AddViewSlot(view, tr("&Expand"), &CTavlinView::OnExpand, QKeySequence(Qt::Key_Tab));
  AddViewSlot(view, tr("Re&duce"), &CTavlinView::OnReduce, QKeySequence(Qt::Key_Backspace));
  AddViewSlot(view, tr("&Increase"), &CTavlinView::OnIncrease, QKeySequence(Qt::Key_Up));
  AddViewSlot(view, tr("&Decrease"), &CTavlinView::OnDecrease, QKeySequence(Qt::Key_Down));
  AddViewSlot(view, tr("&Refresh"), &CTavlinView::OnRefresh, QKeySequence(Qt::Key_R));
  QMenu* layout = view.addMenu(tr("&Layout"));
  AddViewSlot(*layout, tr("&1 Up"), &CTavlinView::OnLayout1Up);
  AddViewSlot(*layout, tr("&2 Up"), &CTavlinView::OnLayout2Up);
  AddViewSlot(*layout, tr("&4 Up"), &CTavlinView::OnLayout4Up);
  view.addSeparator();
  // The two slots work as a pair: without the second, an item greyed out while the menu was open
  // would stay disabled and its shortcut would be dead.
  connect(&view, &QMenu::aboutToShow, this, &DocumentCommands::ShowMenuStates);
  connect(&view, &QMenu::aboutToHide, this, &DocumentCommands::EnableForShortcuts);
}

void DocumentCommands::AddGraphCommands(QMenu& graph) {
  const QString texts[] = {tr("&X-Axis Options..."), tr("&Y-Axis Options..."), tr("&Z-Axis Options...")};
  for (int axis = 0; axis < 3; ++axis) {
    QAction* action = graph.addAction(texts[axis]);
    // The axis, 0 to 2 for X to Z, is captured by value, while the runner is read at the trigger
    // and so may be set or replaced after the menu is built. The -1 asks for the first panel.
    connect(action, &QAction::triggered, this, [this, axis] {
      CTavlinView* view = ActiveView();
      CTavlinDoc* doc = ActiveDocument();
      if (view && doc && axisSheetRunner_) axisSheetRunner_(*doc, *view, axis, -1);
    });
    action->setEnabled(false);
    axisActions_.push_back(action);
  }
}

void DocumentCommands::InstallRegisteredCommands(QMenuBar& bar) {
  // The actions keep the address of their command, so the registry must be full before this call
  // and must not move or drop commands afterwards.
  for (const ViewCommand& command : registry_.Commands()) {
    if (command.menuPath.isEmpty()) continue;
    QStringList path = command.menuPath.split(QLatin1Char('/'));
    // takeFirst removes the top menu's title, leaving the rest for MenuFor: "&Graph/Colors/Red"
    // finds or makes "&Graph", then "Colors", and adds "Red". A menu path therefore needs at least
    // two parts.
    QMenu& top = TopMenu(bar, path.takeFirst());
    QAction* action = AddItem(MenuFor(top, path), path.last());
    if (!command.key.isEmpty()) action->setShortcut(command.key);
    action->setCheckable(static_cast<bool>(command.checked));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, &command] {
      CTavlinView* view = ActiveView();
      CTavlinDoc* doc = ActiveDocument();
      if (view && doc) RunRegistered(command, *doc, *view);
    });
    // Several commands can share a top menu; the unique connection keeps the slots from running
    // once per command. Connecting the top menu is enough for its submenus, as it opens before
    // they can.
    connect(&top, &QMenu::aboutToShow, this, &DocumentCommands::ShowMenuStates, Qt::UniqueConnection);
    connect(&top, &QMenu::aboutToHide, this, &DocumentCommands::EnableForShortcuts, Qt::UniqueConnection);
    registered_.push_back({action, &command});
  }
}

void DocumentCommands::UpdateRegisteredStates() {
  CTavlinView* view = ActiveView();
  CTavlinDoc* doc = ActiveDocument();
  for (const RegisteredAction& item : registered_) {
    const bool live = view && doc;
    // The short circuit on live guards both dereferences; without a window or document the item
    // ends up disabled and unchecked.
    item.action->setEnabled(live && ViewCommandRegistry::IsEnabled(*item.command, *doc, *view));
    item.action->setChecked(live && ViewCommandRegistry::IsChecked(*item.command, *doc, *view));
  }
}

void DocumentCommands::ShowMenuStates() {
  UpdateRegisteredStates();
  CTavlinView* view = ActiveView();
  // Refreshes the tested items of every menu, not just the one being opened.
  for (const TestedAction& item : tested_) item.action->setEnabled(view && (view->*item.test)());
}

void DocumentCommands::EnableForShortcuts() {
  const bool live = ActiveView() && ActiveDocument();
  // A command without a run function stays disabled even here. Check marks are left as they were.
  for (const RegisteredAction& item : registered_) item.action->setEnabled(live && item.command->run);
  for (const TestedAction& item : tested_) item.action->setEnabled(ActiveView() != nullptr);
}

// A shortcut may fire while the menu's states are old: the state is asked again.
void DocumentCommands::RunRegistered(const ViewCommand& command, CTavlinDoc& document, CTavlinView& view) {
  if (ViewCommandRegistry::IsEnabled(command, document, view)) command.run(document, view);
}

void DocumentCommands::FillContextMenu(QMenu& popup, CTavlinDoc& document, CTavlinView& view) {
  for (const ViewCommand& command : registry_.Commands()) {
    if (command.popupPath.isEmpty()) continue;
    // A popup path names no top menu: "Line/Solid" makes the submenu "Line" in the popup, and a
    // path of one part goes straight into it.
    const QStringList path = command.popupPath.split(QLatin1Char('/'));
    QAction* action = MenuFor(popup, path).addAction(path.last());
    action->setCheckable(static_cast<bool>(command.checked));
    action->setChecked(ViewCommandRegistry::IsChecked(command, document, view));
    action->setEnabled(ViewCommandRegistry::IsEnabled(command, document, view));
    // The actions hold references to this document and view, so the popup must not outlive them.
    // The states set above are computed once, which suits a popup rebuilt for each showing.
    connect(action, &QAction::triggered, this,
            [this, &command, &document, &view] { RunRegistered(command, document, view); });
  }
}

void DocumentCommands::ShowContextMenu(CTavlinDoc& document, CTavlinView& view, const QPoint& globalPosition) {
  QMenu popup;  // no parent: a command may close the window of the view
  FillContextMenu(popup, document, view);
  // exec returns only after the popup has closed, so the local menu lives as long as it is shown.
  if (!popup.isEmpty()) popup.exec(globalPosition);
}

void DocumentCommands::ConnectView(CTavlinView& view, CTavlinDoc& document) {
  // Call this once per view, since a second call would connect every handler again. The signal
  // passes panel before axis while the runner takes axis before panel, so the two are swapped
  // here.
  connect(&view, &CTavlinView::axisOptionsRequested, this, [this, &view, &document](int panel, int axis) {
    if (axisSheetRunner_) axisSheetRunner_(document, view, axis, panel);
  });
  connect(&view, &CTavlinView::contextMenuRequested, this,
          [this, &view, &document](QPoint at) { ShowContextMenu(document, view, at); });
  // Taken by reference, so a hook filled in after the view was connected is still found; each
  // handler tests its hook when it runs.
  const ViewHooks& hooks = registry_.Hooks();
  connect(&view, &CTavlinView::pageOptionsRequested, this, [&hooks, &view, &document] {
    if (hooks.pageOptions) hooks.pageOptions(document, view);
  });
  connect(&view, &CTavlinView::variableOptionsRequested, this, [&hooks, &view, &document] {
    if (hooks.variableOptions) hooks.variableOptions(document, view);
  });
  // A callable rather than a signal, because the view needs an answer: the hook may edit the label
  // in place and returns the verdict. Without a hook the label is kept and the answer is true.
  // Unlike the connections, it does not end with this object, so the view must not call it after
  // that.
  view.AskMarkerTitle = [&hooks, &view, &document](std::string& label) {
    return !hooks.markerTitle || hooks.markerTitle(document, view, label);
  };
  connect(&view, &CTavlinView::markerDialogRequested, this, [&hooks, &view, &document](int panel, int marker) {
    if (hooks.markerDialog) hooks.markerDialog(document, view, panel, marker);
  });
  connect(&view, &CTavlinView::subsetRequested, this,
          [&hooks, &view, &document](int first, int last, double t0, double t1) {
            if (hooks.subset) hooks.subset(document, view, first, last, t0, t1);
          });
  connect(&view, &CTavlinView::colorBarRequested, this, [&hooks, &view, &document](int panel) {
    if (hooks.colorBar) hooks.colorBar(document, view, panel);
  });
}

void DocumentCommands::UpdateEnabled() {
  const bool active = CurrentWindow() != nullptr;
  for (QAction* action : actions_) action->setEnabled(active);
  for (QAction* action : axisActions_) action->setEnabled(active && axisSheetRunner_);
  UpdateRegisteredStates();  // the check marks
  // Has to come after UpdateRegisteredStates, which also sets the strict enabled states; in the
  // other order shortcuts of items disabled at that moment would not fire.
  EnableForShortcuts();
}

QAction* DocumentCommands::AddViewSlot(QMenu& menu, const QString& text, ViewSlot slot, const QKeySequence& key,
                                       ViewTest enabledWhen) {
  QAction* action = menu.addAction(text);
  if (!key.isEmpty()) action->setShortcut(key);
  // Asks the test again at the trigger. On the last page with the menu closed, Page Down still
  // fires because the item is enabled, and CanPageForward then stops it here.
  connect(action, &QAction::triggered, this, [this, slot, enabledWhen] {
    CTavlinView* view = ActiveView();
    if (view && (!enabledWhen || (view->*enabledWhen)())) (view->*slot)();
  });
  action->setEnabled(false);
  actions_.push_back(action);
  // A tested action is in both lists: actions_ follows the window, tested_ follows the view.
  if (enabledWhen) tested_.push_back({action, enabledWhen});
  return action;
}

QAction* DocumentCommands::AddDocumentCommand(QMenu& menu, const QString& text,
                                              const std::function<void(CTavlinDoc&)>& command,
                                              const QKeySequence& key) {
  QAction* action = menu.addAction(text);
  if (!key.isEmpty()) action->setShortcut(key);
  // The command is copied into the connection, so callers may pass a temporary lambda.
  connect(action, &QAction::triggered, this, [this, command] {
    if (CTavlinDoc* doc = ActiveDocument()) command(*doc);
  });
  action->setEnabled(false);
  actions_.push_back(action);
  return action;
}

// The area's current window stays while a dialog has the focus (its active one would be
// none then), so that a command run from a dialog acts on the window it made.
QMdiSubWindow* DocumentCommands::CurrentWindow() const {
  // A source that was set replaces the area entirely: when it returns null there is no current
  // window, even if the area has one.
  return currentWindow_ ? currentWindow_() : area_.currentSubWindow();
}

CTavlinView* DocumentCommands::ActiveView() const {
  QMdiSubWindow* window = CurrentWindow();
  // The view is the widget inside the sub-window, while the document comes from the frame, so one
  // can be null without the other and callers test what they use.
  return window ? qobject_cast<CTavlinView*>(window->widget()) : nullptr;
}

CTavlinDoc* DocumentCommands::ActiveDocument() const {
  auto* child = qobject_cast<CChildFrame*>(CurrentWindow());
  return child ? child->document() : nullptr;
}

void DocumentCommands::CloseCurrentWindow() {
  // close() is a request that the window may refuse, so it can still be open afterwards.
  if (QMdiSubWindow* window = CurrentWindow()) window->close();
}

}  // namespace tavlin
