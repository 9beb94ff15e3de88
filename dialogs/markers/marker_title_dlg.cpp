/*
 * Asks for the title of a new marker and carries the two check boxes into the page options and the
 * settings. AskMarkerTitle starts from the page default, runs the dialog if asking is on, and
 * writes the boxes back after OK.
 */
#include "dialogs/markers/marker_title_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/options.h"
#include "platform/qt/dialog_buttons.h"
#include "plot/tavlin_options.h"

namespace tavlin {

CMarkerTitleDlg::CMarkerTitleDlg(const std::string& title, QWidget* parent)
    : QDialog(parent),
      title_(new QLineEdit(QString::fromStdString(title), this)),
      makeDefault_(new QCheckBox(tr("Make this the default when creating new markers."), this)),
      dontAsk_(new QCheckBox(tr("Don't ask for title, always use the default."), this)) {
  setWindowTitle(tr("Marker Title"));
  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Marker Title:"), this));
  layout->addWidget(title_);
  layout->addWidget(makeDefault_);
  layout->addWidget(dontAsk_);
  layout->addWidget(buttons);
  title_->selectAll();
}

std::string CMarkerTitleDlg::Title() const { return title_->text().toStdString(); }
bool CMarkerTitleDlg::MakeDefault() const { return makeDefault_->isChecked(); }
bool CMarkerTitleDlg::DontAsk() const { return dontAsk_->isChecked(); }

bool AskMarkerTitle(CTavlinOptions& page, COptions& settings, std::string& label, QWidget* parent) {
  // Set before the question, so label holds the default even when the user cancels and false is
  // returned.
  label = page.DefaultMarkerTitle;
  if (!settings.MarkerTitle) return true;
  CMarkerTitleDlg dialog(label, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  label = dialog.Title();
  if (dialog.MakeDefault()) page.DefaultMarkerTitle = label;
  // Ticked alone, this box leaves the page default as it was: the typed text serves this marker,
  // and later ones take the old default.
  if (dialog.DontAsk()) settings.MarkerTitle = 0;
  return true;
}

}  // namespace tavlin
