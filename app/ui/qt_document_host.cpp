#include "app/ui/qt_document_host.h"

#include <QDir>
#include <QFileInfo>
#include <QPalette>

#include "platform/qt/qt_text.h"

namespace tavlin {

QString DocumentPathOf(const QString& path) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot < 0 ? name : name.left(dot);
  return file.dir().filePath(base + QStringLiteral(".tvl"));
}

QtDocumentHost::QtDocumentHost(CMainFrame& frame, DocumentManager& documents) : frame_(frame), documents_(documents) {}

std::unique_ptr<DocumentWindowContent> QtDocumentHost::EmptyPage(const QString& title, const QString& documentPath,
                                                                 const QString& dataPath) {
  auto content = std::make_unique<DocumentWindowContent>();
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  QPalette white = page->palette();
  white.setColor(QPalette::Window, Qt::white);
  page->setPalette(white);
  page->setMinimumSize(200, 150);
  content->view = page;
  content->title = title;
  frame_.SetDocumentText(documentPath);
  frame_.SetDataFileText(dataPath);
  return content;
}

std::unique_ptr<DocumentWindowContent> QtDocumentHost::NewDocument(const CDocTemplate&) {
  const QString title = ToQString(documents_.TakeDocumentTitle());
  return EmptyPage(title, title + QStringLiteral(".tvl"), frame_.tr("Undefined"));
}

std::unique_ptr<DocumentWindowContent> QtDocumentHost::OpenDocument(const CDocTemplate&, const std::string& path,
                                                                    OpenKind kind) {
  const QString file = ToQString(path);
  if (kind == OpenKind::Document) return EmptyPage(QFileInfo(file).fileName(), file, frame_.tr("Undefined"));
  return EmptyPage(ToQString(documents_.TakeDocumentTitle()), DocumentPathOf(file), file);
}

}  // namespace tavlin
