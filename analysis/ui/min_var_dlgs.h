#pragma once
// The minimum-variance dialogs: "Minimum Variance - Calculate" (components, interval,
// preview), "Minimum Variance - Apply" (the three fields to rotate) and "Minimum Variance"
// (the current result).
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/min_variance_command.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tavlin {

class CMinVarDlg : public QDialog {
  Q_OBJECT
 public:
  // Runs the analysis for the choice and interval and gives the description (nothing when
  // it could not); `previewed` tells whether a calculation ran before in this dialog.
  using Calculate =
      std::function<std::optional<std::string>(const MinVarChoice&, const MinVarInterval&, bool previewed)>;

  CMinVarDlg(const std::vector<std::string>& names, const MinVarInterval& interval, Calculate calculate,
             QWidget* parent = nullptr);

  bool Previewed() const { return previewed_; }
  MinVarChoice Choice() const;
  MinVarInterval Interval() const;
  // "Apply": the preview.
  void Preview();
  void accept() override;

  QComboBox* Combo(int index) const { return combos_[index]; }  // X, Y, Z, time
  QPlainTextEdit* Description() const { return description_; }

 private:
  QComboBox* combos_[4];
  QLineEdit* from_;
  QLineEdit* to_;
  QPlainTextEdit* description_;
  Calculate calculate_;
  bool previewed_ = false;
};

class CMinVarApply : public QDialog {
  Q_OBJECT
 public:
  using Apply = std::function<void(const MinVarChoice&)>;
  CMinVarApply(const std::vector<std::string>& names, Apply apply, QWidget* parent = nullptr);

  MinVarChoice Choice() const;
  // "Apply": rotates the chosen fields.
  void ApplyChoice();
  void accept() override;

  QListWidget* List(int index) const { return lists_[index]; }  // X, Y, Z

 private:
  QListWidget* lists_[3];
  Apply apply_;
};

class CMinVarView : public QDialog {
  Q_OBJECT
 public:
  explicit CMinVarView(const std::string& text, QWidget* parent = nullptr);
  QPlainTextEdit* Text() const { return text_; }

 private:
  QPlainTextEdit* text_;
};

}  // namespace tavlin
