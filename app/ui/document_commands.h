#pragma once
// The commands of a document window that the main road needs: save, print, export, copy,
// paging and the pages per view. Each acts on the active document window and is enabled
// only while there is one; the frame adds them to its menus.
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMdiArea;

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
  // A click on a panel's axis in the view opens the same sheet on that panel.
  void ConnectView(CTavlinView& view, CTavlinDoc& document);
  // Enables the commands when a document window is active.
  void UpdateEnabled();

 private:
  using ViewSlot = void (CTavlinView::*)();
  QAction* AddViewSlot(QMenu& menu, const QString& text, ViewSlot slot, const QKeySequence& key = {});
  QAction* AddDocumentCommand(QMenu& menu, const QString& text, const std::function<void(CTavlinDoc&)>& command,
                              const QKeySequence& key = {});
  CTavlinView* ActiveView() const;
  CTavlinDoc* ActiveDocument() const;

  QMdiArea& area_;
  std::vector<QAction*> actions_;
  std::vector<QAction*> axisActions_;
  AxisSheetRunner axisSheetRunner_;
};

}  // namespace tavlin
