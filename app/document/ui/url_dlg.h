#pragma once
// "Load From URL": the address of one data file, or a SPASE identifier with an optional
// time range. OK downloads the file (or every file of the identifier) and opens the result
// as a new document window.
#include <QDialog>
#include <functional>

#include "app/document/download_document.h"

class QCheckBox;
class QLineEdit;

namespace tavlin {

class DataServices;

class CLoadFromURLDlg : public QDialog {
  Q_OBJECT
 public:
  using DocumentOpener = std::function<void(const DownloadedFiles&)>;

  CLoadFromURLDlg(DataServices& services, DocumentOpener openDocument, QWidget* parent = nullptr);

  UrlRequest Request() const;
  // The file choosers; the defaults are the toolkit's dialogs.
  void SetChoosers(SavePathChooser chooseSavePath, FolderChooser chooseFolder);
  void SetLimits(const DownloadLimits& limits) { limits_ = limits; }

  QLineEdit* TextEdit() const { return text_; }
  QLineEdit* StartEdit() const { return start_; }
  QLineEdit* StopEdit() const { return stop_; }
  QCheckBox* UseRangeBox() const { return useRange_; }

 public slots:
  void accept() override;

 private:
  DataServices& services_;
  DocumentOpener openDocument_;
  SavePathChooser chooseSavePath_;
  FolderChooser chooseFolder_;
  DownloadLimits limits_;
  QLineEdit* text_;
  QLineEdit* start_;
  QLineEdit* stop_;
  QCheckBox* useRange_;
};

}  // namespace tavlin
