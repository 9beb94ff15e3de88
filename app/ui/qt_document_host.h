#pragma once
// Makes the content of document windows for the main frame. Until the document and its
// view are wired in, a window shows an empty page named after its document, and the
// path bar names the document and its data file.
#include "app/ui/main_frame.h"

namespace tavlin {

class QtDocumentHost : public DocumentWindowFactory {
 public:
  QtDocumentHost(CMainFrame& frame, DocumentManager& documents);

  std::unique_ptr<DocumentWindowContent> NewDocument(const CDocTemplate& docTemplate) override;
  std::unique_ptr<DocumentWindowContent> OpenDocument(const CDocTemplate& docTemplate, const std::string& path,
                                                      OpenKind kind) override;

 private:
  std::unique_ptr<DocumentWindowContent> EmptyPage(const QString& title, const QString& documentPath,
                                                   const QString& dataPath);

  CMainFrame& frame_;
  DocumentManager& documents_;
};

// A document's path as the document keeps it: the extension replaced by ".tvl".
QString DocumentPathOf(const QString& path);

}  // namespace tavlin
