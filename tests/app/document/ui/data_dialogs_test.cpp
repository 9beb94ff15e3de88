// The data-set dialogs offscreen: fields made by "Data Options...", the properties shown,
// the fields kept for an export, and the reordering of files opened together.
#include "app/document/ui/data_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "data/tavlin_data.h"

namespace tavlin {
namespace {

// One data set of four records with Bx, By, Bz (By one record short).
struct ThreeFields {
  // The path and file name are set by hand and nothing is read from disk. Each array is handed
  // over to the set, and its own length is passed as the count, which is how By ends up with three
  // values in a set of four records.
  ThreeFields() {
    auto set = std::make_unique<CTavlinData>();
    set->DataPath = "/data/day/mag_day.ffh";
    set->FileName = "mag_day.ffh";
    set->FileType = kFileTypeAscii;
    set->RecordCount = 4;
    const auto add = [&set](const char* name, std::vector<double> values) {
      auto array = std::make_unique<double[]>(values.size());
      std::copy(values.begin(), values.end(), array.get());
      set->AddFieldWithValues(name, "nT", static_cast<int64_t>(values.size()), std::move(array), 0);
    };
    add("Bx", {1, 2, 3, 4});
    add("By", {5, 6, 7});
    add("Bz", {9, 10, 11, 12});
    data.Data.push_back(std::move(set));
  }
  // Looks in the first data set alone and gives null for an unknown name. The set keeps ownership
  // of the field.
  CTavlinField* Field(const char* name) const {
    for (const auto& field : data.Data.front()->Fields) {
      if (field->Name == name) return field.get();
    }
    return nullptr;
  }
  CTavlinDataset data;
};

// Uses the field's own value count and not the record count: By gives 3 values, a matrix of three
// elements over four records gives 12. A null field gives an empty vector, so a comparison fails
// instead of crashing.
std::vector<double> Values(const CTavlinField* field) {
  return field ? std::vector<double>(field->Values(), field->Values() + field->ValueCount()) : std::vector<double>{};
}

// Clears first, so exactly the given rows are selected afterwards. Each row must exist, since the
// item is dereferenced.
void SelectRows(QListWidget& list, std::initializer_list<int> rows) {
  list.clearSelection();
  for (int row : rows) list.item(row)->setSelected(true);
}

TEST(DataOptions, NewCopyAndMatrixFieldsAreMadeInTreeOrder) {
  ThreeFields f;
  CDataOptions dialog(f.data);
  ASSERT_EQ(dialog.FieldList()->count(), 3);
  // What OnCreate makes depends on the selection: three fields give one matrix with three
  // children, a single field gives a copy. The document gets the new fields at accept.
  SelectRows(*dialog.FieldList(), {0, 1, 2});
  dialog.OnCreate();
  SelectRows(*dialog.FieldList(), {0});
  dialog.OnCreate();
  dialog.OnNew();
  // The name is taken from the tree's text at accept, so an edit there decides what the field is
  // called.
  dialog.NewFields()->topLevelItem(2)->setText(0, "Empty");  // renamed before OK
  ASSERT_EQ(dialog.NewFields()->topLevelItemCount(), 3);
  EXPECT_EQ(dialog.NewFields()->topLevelItem(0)->text(0), "Matrix");
  EXPECT_EQ(dialog.NewFields()->topLevelItem(0)->childCount(), 3);
  EXPECT_EQ(dialog.NewFields()->topLevelItem(1)->text(0), "CopyOfBx");
  dialog.accept();

  const CTavlinField* matrix = f.Field("Matrix");
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->DataElements, 3);
  // By has no fourth record: that element is undefined, never read past its values.
  EXPECT_EQ(Values(matrix), (std::vector<double>{1, 5, 9, 2, 6, 10, 3, 7, 11, 4, kUndefinedValue, 12}));
  EXPECT_EQ(Values(f.Field("CopyOfBx")), Values(f.Field("Bx")));
  // A field made by OnNew is as long as the record count, four, and holds undefined values
  // throughout.
  EXPECT_EQ(Values(f.Field("Empty")), std::vector<double>(4, kUndefinedValue));
}

TEST(DataOptions, DeleteDropsAnEntryAndCreateNeedsAField) {
  ThreeFields f;
  CDataOptions dialog(f.data);
  dialog.FieldList()->clearSelection();
  dialog.OnCreate();
  EXPECT_EQ(dialog.NewFields()->topLevelItemCount(), 0);
  dialog.OnNew();
  // Nothing is selected by hand here, so OnNew has to leave its entry as the one OnDelete acts on.
  dialog.OnDelete();
  dialog.accept();
  EXPECT_EQ(f.data.Data.front()->Fields.size(), 3u);
}

TEST(DataPropDlg, ShowsTheDataSet) {
  ThreeFields f;
  for (const auto& [type, name] :
       std::vector<std::pair<int, QString>>{{kFileTypeAscii, "ASCII"}, {kFileTypeCdf, "CDF"}}) {
    f.data.Data.front()->FileType = type;
    CDataPropDlg dialog(*f.data.Data.front());
    EXPECT_EQ(dialog.Text("Type:"), name);
    // The record count of the set, although By holds just three values.
    EXPECT_EQ(dialog.Text("Records:"), "4");
    EXPECT_EQ(dialog.Text("File name:"), "/data/day/mag_day.ffh");
    EXPECT_EQ(dialog.FieldList()->count(), 3);
  }
}

TEST(FieldDialogs, FieldSelectKeepsTheCheckedNamesAndFieldDlgTheChosenFields) {
  std::vector<std::string> names{"TIME", "BX", "BY"};
  // The dialog works on the caller's vector and shortens it at accept. Entries start checked, so
  // the untouched ones are kept.
  CFieldSelectDlg select(names);
  select.CheckList()->item(1)->setCheckState(Qt::Unchecked);
  select.accept();
  EXPECT_EQ(names, (std::vector<std::string>{"TIME", "BY"}));
  CFieldSelectDlg none(names);
  for (int row = 0; row < none.CheckList()->count(); ++row) none.CheckList()->item(row)->setCheckState(Qt::Unchecked);
  none.accept();
  EXPECT_TRUE(names.empty());

  ThreeFields f;
  CFieldDlg fields(f.data);
  // Selected in the order 2, 0, yet Chosen gives list order, Bx before Bz.
  SelectRows(*fields.FieldList(), {2, 0});
  fields.accept();
  EXPECT_EQ(fields.Chosen(), (std::vector<CTavlinField*>{f.Field("Bx"), f.Field("Bz")}));
}

TEST(FileInfoDlg, ArrowsReorderTheFilesAndStopAtTheEnds) {
  std::vector<std::string> paths{"/a/one.ffh", "/a/two.ffh", "/a/three.ffh"};
  CFileInfoDlg dialog(paths);
  ASSERT_EQ(dialog.FileList()->count(), 3);
  EXPECT_EQ(dialog.FileList()->item(0)->text(), "1) /a/one.ffh");
  dialog.FileList()->setCurrentRow(1);
  // True moves up. The caller's paths change at once, without accept, the number in front is
  // written anew for each place, and the current row follows the moved file from 1 to 0.
  dialog.MoveSelected(true);
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/two.ffh", "/a/one.ffh", "/a/three.ffh"}));
  EXPECT_EQ(dialog.FileList()->item(0)->text(), "1) /a/two.ffh");
  EXPECT_EQ(dialog.FileList()->currentRow(), 0);
  dialog.MoveSelected(true);  // already first
  dialog.FileList()->setCurrentRow(2);
  dialog.MoveSelected(false);  // already last
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/two.ffh", "/a/one.ffh", "/a/three.ffh"}));
}

}  // namespace
}  // namespace tavlin
