/*
 * Collects an address or SPASE ID with a time range and hands them to FetchFromUrl on OK, together
 * with two callbacks that ask for a save path or a folder. The callbacks are members so that
 * SetChoosers can replace the Qt dialogs. Without a result the dialog stays open; otherwise the
 * files go to the opener before the dialog closes.
 */
#include "app/document/ui/url_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/services.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

CLoadFromURLDlg::CLoadFromURLDlg(DataServices& services, DocumentOpener openDocument, QWidget* parent)
    : QDialog(parent),
      services_(services),
      openDocument_(std::move(openDocument)),
      text_(new QLineEdit),
      start_(new QLineEdit),
      stop_(new QLineEdit),
      useRange_(new QCheckBox(tr("Use Time Range"))) {
  setWindowTitle(tr("Load From URL"));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(tr("Please enter the URL or SPASE ID to download:"));
  prompt->setBuddy(text_);
  layout->addWidget(prompt);
  text_->setMinimumWidth(420);
  layout->addWidget(text_);

  auto* range = new QGroupBox(tr("Time Range (for Spase IDs Only if wanted)"));
  auto* form = new QFormLayout(range);
  start_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
  stop_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
  form->addRow(tr("Start"), start_);
  form->addRow(tr("Stop"), stop_);
  form->addRow(useRange_);
  layout->addWidget(range);

  auto* buttons = OkCancelButtons(*this);
  layout->addWidget(buttons);

  const COptions& options = services_.Options();
  text_->setText(ToQString(options.URLSPASE));
  start_->setText(ToQString(options.SpaseStart));
  stop_->setText(ToQString(options.SpaseStop));
  // Starts checked at every opening, whatever the options hold for the dates.
  useRange_->setChecked(true);

  // Both callbacks capture this dialog, which is fine while the dialog holds and uses them itself;
  // a copy kept longer would dangle. On Cancel they still overwrite the chosen text with an empty
  // one, so the return value decides.
  SetChoosers(
      [this](const std::string& proposed, std::string& chosen) {
        const QString path = QFileDialog::getSaveFileName(this, QString(), ToQString(proposed));
        chosen = path.toStdString();
        return !path.isEmpty();
      },
      [this](const std::string& title, const std::string& start, std::string& chosen) {
        const QString folder = QFileDialog::getExistingDirectory(this, ToQString(title), ToQString(start));
        chosen = folder.toStdString();
        return !folder.isEmpty();
      });
}

// Replaces both choosers together; an empty function passed for one does not keep the default.
void CLoadFromURLDlg::SetChoosers(SavePathChooser chooseSavePath, FolderChooser chooseFolder) {
  chooseSavePath_ = std::move(chooseSavePath);
  chooseFolder_ = std::move(chooseFolder);
}

UrlRequest CLoadFromURLDlg::Request() const {
  UrlRequest request;
  request.text = text_->text().toStdString();
  // The dates are copied even when the range is switched off, so a reader of the request must look
  // at useRange before using them. Text is passed as typed, without trimming.
  request.start = start_->text().toStdString();
  request.stop = stop_->text().toStdString();
  request.useRange = useRange_->isChecked();
  return request;
}

void CLoadFromURLDlg::accept() {
  const std::optional<DownloadedFiles> files =
      FetchFromUrl(services_, Request(), chooseSavePath_, chooseFolder_, limits_);
  // No result skips both the opener and the closing, so the user can correct the entries and press
  // OK again.
  if (!files) return;
  hide();  // the new document's questions and layout come up over the main window
  openDocument_(*files);
  QDialog::accept();
}

}  // namespace tavlin
