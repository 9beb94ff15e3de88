/*
 * Builds the statistics table once, in the constructor: the column table sets headers and widths,
 * then each row becomes a flat item of ready-made text, with an OK button below. The rows arrive
 * already formatted, so nothing is computed or rounded here.
 */
#include "analysis/ui/stats_dlg.h"

#include <QDialogButtonBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

struct Column {
  const char* title;
  int width;
};
// Titles and texts are paired by position only: the order here must match the list of texts given
// to each item in the constructor, so a new column needs a change in both places.
constexpr Column kColumns[] = {{"Trace", 80}, {"Points", 60}, {"Average", 70},     {"Std. Dev.", 60},
                               {"Min.", 70},  {"Max.", 70},   {"Description", 120}};

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CStatsDlg::CStatsDlg(const std::vector<StatisticsRow>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget) {
  setWindowTitle("Statistics");
  list_->setRootIsDecorated(false);
  list_->setColumnCount(static_cast<int>(std::size(kColumns)));
  QStringList titles;
  for (const Column& column : kColumns) titles << column.title;
  list_->setHeaderLabels(titles);
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) list_->setColumnWidth(c, kColumns[c].width);
  // Each row goes in front of the one before it.
  for (const StatisticsRow& row : rows) {
    list_->insertTopLevelItem(
        0, new QTreeWidgetItem({Text(row.trace), Text(row.points), Text(row.average), Text(row.deviation),
                                Text(row.minimum), Text(row.maximum), Text(row.description)}));
  }
  auto* buttons = DialogButtons(*this, QDialogButtonBox::Ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(600, 300);
}

}  // namespace tavlin
