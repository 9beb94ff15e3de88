/*
 * Builds the About box and the credits list it opens. The About constructor puts the banner
 * picture beside a column of labels, with the buttons below, and keeps pointers to the version and
 * legal labels for its accessors. The credits dialog is made afresh on each click of the extra
 * button and runs modally over the About box.
 */
#include "app/ui/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/banner.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

CAboutDlg::CAboutDlg(const QString& versionLine, const QString& legalText, QWidget* parent)
    : QDialog(parent), version_(new QLabel(versionLine, this)), legal_(new QLabel(legalText, this)) {
  setWindowTitle(QStringLiteral("About TAVLIN"));
  auto* picture = new QLabel(this);
  // The picture is 520 by 320, so a width of 260 gives a height of 160.
  picture->setPixmap(BannerPicture().scaledToWidth(260, Qt::SmoothTransformation));
  auto* name = new QLabel(QStringLiteral("<b>TAVLIN</b>"), this);
  name->setObjectName(QStringLiteral("programName"));
  auto* maker = new QLabel(tr("Made by KSRL for the space-physics community."), this);
  version_->setObjectName(QStringLiteral("version"));
  legal_->setObjectName(QStringLiteral("legal"));
  legal_->setWordWrap(true);
  auto* texts = new QVBoxLayout;
  // This order is the one on screen, whatever order the labels were created in.
  for (QLabel* label : {name, version_, legal_, maker}) texts->addWidget(label);
  // Takes up spare height, so the labels stay together at the top beside the picture.
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addLayout(texts);
  auto* buttons = DialogButtons(*this, QDialogButtonBox::Ok);
  // A button with the action role neither accepts nor rejects, so the About box stays open behind
  // the credits.
  QPushButton* more = buttons->addButton(tr("&More..."), QDialogButtonBox::ActionRole);
  more->setObjectName(QStringLiteral("more"));
  // The temporary dialog lives until exec returns, then is destroyed.
  connect(more, &QPushButton::clicked, this, [this] { CDetailsDialog(this).exec(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

CDetailsDialog::CDetailsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Credits"));
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("credits"));
  const QString lines[] = {
      tr("TAVLIN"),
      QString(),
      tr("Written by the Tavlin developers."),
      tr("With contributions from the users who sent in fixes and ideas."),
      QString(),
      tr("Tested by the space-physics groups who plot with it every day."),
      QString(),
      tr("Banner picture: drawn by the program itself."),
  };
  // The empty strings become blank rows that separate the groups.
  for (const QString& line : lines) list->addItem(line);
  auto* buttons = DialogButtons(*this, QDialogButtonBox::Ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list);
  layout->addWidget(buttons);
  resize(380, 260);
}

}  // namespace tavlin
