#pragma once
// "Marker Title": the title of a marker just drawn, with the choices to make it the
// default and to stop asking.
#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;

namespace tavlin {

class CTavlinOptions;
struct COptions;

class CMarkerTitleDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMarkerTitleDlg(const std::string& title, QWidget* parent = nullptr);

  std::string Title() const;
  bool MakeDefault() const;
  bool DontAsk() const;
  QLineEdit* TitleEdit() const { return title_; }
  QCheckBox* DefaultBox() const { return makeDefault_; }
  QCheckBox* DontAskBox() const { return dontAsk_; }

 private:
  QLineEdit* title_;
  QCheckBox* makeDefault_;
  QCheckBox* dontAsk_;
};

// The label of a marker drawn with the mouse: the page's default title, asked for first
// while the settings say so. False when the user cancelled (no marker is made). OK may
// make the text the page's default and switch the asking off.
bool AskMarkerTitle(CTavlinOptions& page, COptions& settings, std::string& label, QWidget* parent);

}  // namespace tavlin
