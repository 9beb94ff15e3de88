/*
 * Lets the user pick days, probes and data sets, then downloads them on OK. Show copies a
 * ThemisChoice into the widgets and Choice reads one back. Show does not set the GMAG and Download
 * Only boxes, so both start clear whatever the options hold. The accept step fetches first and
 * goes on to open and close only when the outcome is Done.
 */
#include "app/document/ui/themis_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/services.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

// The limit of 8 fits YYYYMMDD exactly but does not check that the text is digits or a real day.
QLineEdit* DayEdit() {
  auto* edit = new QLineEdit;
  edit->setMaxLength(8);
  edit->setPlaceholderText(QStringLiteral("YYYYMMDD"));
  return edit;
}

}  // namespace

// The input widgets are created without a parent; adding them to a group box's or the dialog's
// layout gives them one. A new widget left out of the layouts would have no owner.
CLoadThemisDlg::CLoadThemisDlg(DataServices& services, DocumentOpener openDocument, QWidget* parent)
    : QDialog(parent),
      services_(services),
      openDocument_(std::move(openDocument)),
      start_(DayEdit()),
      stop_(DayEdit()),
      all_(new QCheckBox(tr("All "))),
      gmag_(new QCheckBox(tr("GMAG"))),
      downloadOnly_(new QCheckBox(tr("Download Only"))) {
  setWindowTitle(tr("Load Themis Data"));
  auto* layout = new QVBoxLayout(this);

  auto* days = new QGroupBox(tr("Days (YYYYMMDD)"));
  auto* dayForm = new QFormLayout(days);
  dayForm->addRow(tr("Start"), start_);
  dayForm->addRow(tr("Stop"), stop_);
  layout->addWidget(days);

  auto* choices = new QHBoxLayout;
  auto* probes = new QGroupBox(tr("Probes"));
  auto* probeLayout = new QVBoxLayout(probes);
  probeLayout->addWidget(all_);
  const QString letters = QStringLiteral("ABCDE");
  for (int p = 0; p < kThemisProbeCount; ++p) {
    // The index picks the letter, so probe 2 is "Themis C". The probe count must not exceed the
    // five letters.
    probes_[static_cast<size_t>(p)] = new QCheckBox(tr("Themis %1").arg(letters[p]));
    probeLayout->addWidget(probes_[static_cast<size_t>(p)]);
  }
  choices->addWidget(probes);

  auto* sets = new QGroupBox(tr("Data"));
  auto* setLayout = new QVBoxLayout(sets);
  // DataSetBox finds a box by its ThemisDataSet value, so these names must stay in the order of
  // that enumeration, with one for each data set.
  const QString names[] = {tr("FGM"), tr("STATE"), tr("ESA"), tr("SST"), tr("MOM")};
  for (int d = 0; d < kThemisDataSetCount; ++d) {
    dataSets_[static_cast<size_t>(d)] = new QCheckBox(names[d]);
    setLayout->addWidget(dataSets_[static_cast<size_t>(d)]);
  }
  setLayout->addWidget(gmag_);
  setLayout->addStretch();
  choices->addWidget(sets);
  layout->addLayout(choices);

  layout->addWidget(downloadOnly_);
  auto* buttons = OkCancelButtons(*this);
  layout->addWidget(buttons);

  // Comes last because Show writes through the box pointers, which are null until the loops above
  // have filled the arrays.
  Show(ThemisChoiceFromOptions(services_.Options()));
}

void CLoadThemisDlg::Show(const ThemisChoice& choice) {
  start_->setText(ToQString(choice.start));
  stop_->setText(ToQString(choice.stop));
  all_->setChecked(choice.allProbes);
  for (size_t p = 0; p < probes_.size(); ++p) probes_[p]->setChecked(choice.probes[p]);
  for (size_t d = 0; d < dataSets_.size(); ++d) dataSets_[d]->setChecked(choice.dataSets[d]);
}

ThemisChoice CLoadThemisDlg::Choice() const {
  ThemisChoice choice;
  // Spaces around a day are dropped, though they count towards the edit's 8 characters.
  choice.start = start_->text().trimmed().toStdString();
  choice.stop = stop_->text().trimmed().toStdString();
  choice.allProbes = all_->isChecked();
  for (size_t p = 0; p < probes_.size(); ++p) choice.probes[p] = probes_[p]->isChecked();
  for (size_t d = 0; d < dataSets_.size(); ++d) choice.dataSets[d] = dataSets_[d]->isChecked();
  choice.gmag = gmag_->isChecked();
  choice.downloadOnly = downloadOnly_->isChecked();
  return choice;
}

void CLoadThemisDlg::accept() {
  // Read once, so the Download Only test below goes by the same choice that was fetched.
  const ThemisChoice choice = Choice();
  DownloadedFiles files;
  files.confirmList = true;
  // Any other outcome returns before the base class accepts, which leaves the dialog open with its
  // entries for another try.
  if (FetchThemisChoice(services_, choice, files.paths, limits_) != ThemisOutcome::Done) return;
  // The new document's questions and layout come up over the main window, not over this.
  hide();
  if (!choice.downloadOnly) openDocument_(files);
  QDialog::accept();
}

}  // namespace tavlin
