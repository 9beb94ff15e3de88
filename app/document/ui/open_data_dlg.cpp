/*
 * Shows the session's data links in a sorted list and turns buttons, double clicks and drops into
 * calls on the session. Rows follow the sorted text, not the session's order, so each entry
 * carries its data set's pointer and SessionPosition turns that back into an index. After New,
 * Replace, Delete or a drop, Refill rebuilds the list from the session. That deletes the old
 * entries, so a handler must finish with its item pointer before it calls Refill.
 */
#include "app/document/ui/open_data_dlg.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/document/doc_commands.h"
#include "app/document/ui/data_dialogs.h"
#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

constexpr int kDataRole = Qt::UserRole + 1;

// The pointer must be read as void*, the exact type Refill stored; a QVariant asked for another
// pointer type could give null. The item itself must not be null.
CTavlinData* DataOf(const QListWidgetItem* item) {
  return static_cast<CTavlinData*>(item->data(kDataRole).value<void*>());
}

std::vector<std::string> ToPaths(const QStringList& paths) {
  std::vector<std::string> result;
  for (const QString& path : paths) result.push_back(path.toStdString());
  return result;
}

}  // namespace

COpenDataDlg::COpenDataDlg(OpenDataSession& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      list_(new QListWidget(this)),
      replace_(new QPushButton(tr("&Replace"), this)),
      properties_(new QPushButton(tr("Properties..."), this)),
      delete_(new QPushButton(tr("&Delete"), this)) {
  setWindowTitle(tr("Open Data File..."));
  setAcceptDrops(true);
  // Entries move to their sorted place as they are added, which is why a row number must not be
  // used as a session index.
  list_->setSortingEnabled(true);
  // Stands in until SetFileChooser supplies another chooser; type 0 preselects the "Flatfiles
  // (*.des)" filter.
  chooser_ = [](QWidget* owner, bool single) { return ChooseDataFiles(owner, single, 0); };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("You can drag and drop files to replace or create new data links."), this));
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  auto* add = new QPushButton(tr("&New"), this);
  for (QPushButton* button : {add, replace_, properties_, delete_}) row->addWidget(button);
  layout->addLayout(row);
  auto* buttons = OkCancelButtons(*this);
  layout->addWidget(buttons);
  connect(add, &QPushButton::clicked, this, &COpenDataDlg::OnNew);
  connect(replace_, &QPushButton::clicked, this, &COpenDataDlg::OnReplace);
  connect(delete_, &QPushButton::clicked, this, &COpenDataDlg::OnDelete);
  connect(properties_, &QPushButton::clicked, this, &COpenDataDlg::OnProperties);
  connect(list_, &QListWidget::itemDoubleClicked, this, &COpenDataDlg::OnProperties);
  // The buttons that need an entry wake up when the user first chooses one and stay awake.
  // (The list's current row is no choice: the list sets it to its first entry by itself
  // when it takes the focus as the dialog opens.)
  for (QPushButton* button : {replace_, properties_, delete_}) button->setEnabled(false);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    // Losing the selection does not disable the buttons again. Refill also leaves nothing
    // selected, so the handlers have to check for a selection themselves.
    if (list_->selectedItems().isEmpty()) return;
    for (QPushButton* button : {replace_, properties_, delete_}) button->setEnabled(true);
  });
  Refill();
}

QStringList COpenDataDlg::ChooseDataFiles(QWidget* parent, bool single, int defaultType) {
  static const char* const kFilters[] = {
      "Data Files (*.des *.ffh *.lbl *.xml *.asc *.txt *.ztb *.csv *.sts)",
      "Flatfiles (*.des)",
      "Lower Flatfiles (*.ffh)",
      "PDS3 Label Files (*.lbl)",
      "PDS4 Label Files (*.xml)",
      "ASCII data (*.txt *.asc *.csv *.tab)",
      "Tecplot ASCII data (*.dat)",
      "CDF data (*.cdf)",
      "ZTB data (*.ztb)",
      "All Files (*)",
  };
  QStringList filters;
  for (const char* filter : kFilters) filters << QString::fromLatin1(filter);
  QFileDialog dialog(parent, tr("Open New Data File"));
  dialog.setNameFilters(filters);
  dialog.setFileMode(single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
  // Patterns match whatever the case of the file's extension.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  // Maps a default type to an index in kFilters, so both tables must change together. Type 2 gives
  // index 3, the PDS3 labels; types 3 and 4 share index 5, the ASCII data; type 5 gives index 9,
  // all files. A type outside 0 to 5 leaves the dialog's initial filter in place.
  static const int kDefaultFilter[] = {1, 2, 3, 5, 5, 9};
  if (defaultType >= 0 && defaultType < 6) dialog.selectNameFilter(filters[kDefaultFilter[defaultType]]);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

// Entries hold plain pointers to the session's data sets and do not own them, so the list has to
// be rebuilt whenever the session adds, replaces or removes one.
void COpenDataDlg::Refill() {
  list_->clear();
  for (CTavlinData* data : session_.Items()) {
    auto* item = new QListWidgetItem(QString::fromStdString(OpenDataSession::EntryText(*data)));
    item->setData(kDataRole, QVariant::fromValue(static_cast<void*>(data)));
    list_->addItem(item);
  }
}

// Searches by pointer, so entries with the same text still lead to their own data sets. A data set
// that is no longer in the session gives Items().size(), which is not a valid index.
size_t COpenDataDlg::SessionPosition(const QListWidgetItem* item) const {
  const auto& items = session_.Items();
  return static_cast<size_t>(std::find(items.begin(), items.end(), DataOf(item)) - items.begin());
}

QString COpenDataDlg::ChooseOne() {
  const QStringList chosen = chooser_(this, true);
  return chosen.isEmpty() ? QString() : chosen.front();
}

const QListWidgetItem* COpenDataDlg::SelectedItem() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

// Callers stop on null without a message of their own, since the user has been told here.
const QListWidgetItem* COpenDataDlg::SelectedOrTell(const char* message) {
  const QListWidgetItem* item = SelectedItem();
  if (!item) prompter_.Inform(message);
  return item;
}

void COpenDataDlg::OnNew() {
  const QString path = ChooseOne();
  if (path.isEmpty()) return;
  session_.AddDataFile(path.toStdString());
  Refill();
}

void COpenDataDlg::OnReplace() {
  const QListWidgetItem* item = SelectedOrTell("Select the file to replace from the File List and try again.");
  // Without a selection no chooser opens and the path stays empty, so the next test covers both
  // that case and a cancelled chooser.
  const QString path = item ? ChooseOne() : QString();
  if (path.isEmpty()) return;
  session_.ReplaceDataFile(SessionPosition(item), path.toStdString());
  Refill();
}

void COpenDataDlg::OnDelete() {
  const QListWidgetItem* item = SelectedOrTell("Select the file to delete from the File List and try again.");
  if (!item) return;
  // The position is worked out before Refill deletes the item it comes from.
  session_.Remove(SessionPosition(item));
  Refill();
}

void COpenDataDlg::OnProperties() {
  const QListWidgetItem* item = SelectedItem();
  // A double click arrives here as well as the button, and a missing selection is passed over
  // silently, unlike in Replace and Delete.
  if (!item) return;
  CDataPropDlg(*session_.Items()[SessionPosition(item)], this).exec();
}

void COpenDataDlg::DropFiles(int row, const QStringList& paths) {
  const QListWidgetItem* item = list_->item(std::min(row, list_->count() - 1));
  // An empty list has no item to drop on; the position is then the session's item count, one past
  // its last index.
  const size_t position = item ? SessionPosition(item) : session_.Items().size();
  session_.DropFiles(position, ToPaths(paths));
  Refill();
}

void COpenDataDlg::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers the drop only if the drag was accepted here. Any URL is enough at this stage;
  // dropEvent later keeps just the local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void COpenDataDlg::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  // The event's position is relative to the dialog, while indexAt expects viewport coordinates;
  // without the mapping the row would be off by the list's offset in the dialog.
  const QPoint point = list_->viewport()->mapFrom(this, event->position().toPoint());
  const QModelIndex index = list_->indexAt(point);
  DropFiles(index.isValid() ? index.row() : list_->count(), paths);
  event->acceptProposedAction();
}

}  // namespace tavlin
