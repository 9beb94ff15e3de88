#pragma once
// Asked when a document read from an older ".cda" file is saved: "&Yes" saves it with the
// ".tvl" extension, and the check box says whether the old file goes once the new one is
// written. The box starts from the DeleteOriginal setting and its answer is kept there.
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;

namespace tavlin {

struct COptions;

class CCDAToTVLDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CCDAToTVLDlg(bool deleteOriginal, QWidget* parent = nullptr);
  bool DeleteOriginal() const;
  QCheckBox* DeleteBox() const { return delete_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

  // Shows the question on the settings; false on "&No". "&Yes" stores the box's state as
  // the setting and hands it back in deleteOriginal.
  static bool Ask(COptions& options, bool& deleteOriginal, QWidget* parent);

 private:
  QCheckBox* delete_;
  QDialogButtonBox* buttons_;
};

}  // namespace tavlin
