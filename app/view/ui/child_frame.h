#pragma once
// The window of one document inside the main frame's MDI area. Only the main frame
// makes them, through the document manager; the frame adds nothing but a title and the
// question whether the document may close.
#include <QMdiSubWindow>
#include <functional>
#include <memory>

#include "app/document/tavlin_doc.h"

namespace tavlin {

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  // The frame takes the view. `mayClose` asks the document (e.g. to save changes);
  // none means the window always closes.
  CChildFrame(QWidget* view, const QString& title, std::function<bool()> mayClose = {}, QWidget* parent = nullptr);
  ~CChildFrame() override;
  QWidget* view() const { return widget(); }
  // The frame owns its document, which goes after the view.
  void SetDocument(std::unique_ptr<CTavlinDoc> document) { document_ = std::move(document); }
  CTavlinDoc* document() const { return document_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<CTavlinDoc> document_;
  std::function<bool()> mayClose_;
};

}  // namespace tavlin
