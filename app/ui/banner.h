#pragma once
// The start-up banner: a picture with the version and the legal text on it, centred on
// the screen while the main frame comes up, hidden after three seconds or at the first
// key or mouse-button press anywhere in the program (the press still goes on as usual).
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace tavlin {

// The picture of the banner and the About box (drawn, not loaded: a night sky over a
// magnetogram with the program's name).
QPixmap BannerPicture();

class CTavlinWnd : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowMilliseconds = 3000;

  CTavlinWnd(QWidget* owner, const QString& versionLine, const QString& legalText);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  QString versionLine_;
  QString legalText_;
};

// The module-wide banner: shown once, hidden by its timer or the first input.
class Banner : public QObject {
  Q_OBJECT
 public:
  // False for starts that must not show it.
  static void SetShowBanner(bool show);
  static bool ShowBannerFlag();
  // Shows the banner when the flag is set and none exists yet.
  static void Show(QWidget* owner, const QString& versionLine, const QString& legalText);
  static void Hide();
  // Keeps the banner above the main window once that is shown.
  static void Raise();
  static CTavlinWnd* Window();
  // The banner's event hook on the application: hides it on a key or button press.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tavlin
