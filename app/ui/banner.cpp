/*
 * Draws the start-up picture and runs the one banner window that shows it. Show creates the window
 * and, the first time, an event filter on the application; the window's timer or the filter then
 * hides it. Hiding does not destroy the window, so the shared pointer stays set and a later Show
 * does nothing while that window exists. The flag must be cleared before Show to have an effect on
 * it, and the application object must exist by then, as the filter is parented to it.
 */
#include "app/ui/banner.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace tavlin {

namespace {

bool showBanner = true;
// Becomes null by itself when the window is destroyed, for instance along with its owner.
QPointer<CTavlinWnd> banner;

// Draws one wavy line across the band. Two sines give the steady ripple, and a fast sine under a
// bell curve adds a burst around t = 0.62, about x = 322 in a band 520 wide.
void DrawTrace(QPainter& painter, const QRectF& band, const QColor& colour, double phase) {
  QPainterPath path;
  for (int x = 0; x <= static_cast<int>(band.width()); x += 2) {
    const double t = x / band.width();
    const double wave = std::sin(t * 23 + phase) * 0.35 + std::sin(t * 71 + phase * 2) * 0.12 +
                        std::exp(-std::pow((t - 0.62) * 9, 2)) * std::sin(t * 190) * 0.9;
    // Screen y grows downwards, hence the minus. A wave of 0.35 in a band 40 high lies 7 pixels
    // above its centre.
    const QPointF point(band.left() + x, band.center().y() - wave * band.height() / 2);
    x == 0 ? path.moveTo(point) : path.lineTo(point);
  }
  painter.setPen(QPen(colour, 1.6));
  painter.drawPath(path);
}

}  // namespace

QPixmap BannerPicture() {
  QPixmap picture(520, 320);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, picture.height());
  sky.setColorAt(0, QColor(6, 10, 40));
  sky.setColorAt(0.7, QColor(16, 46, 92));
  sky.setColorAt(1, QColor(40, 90, 120));
  // A new pixmap's contents are undefined, so the fill must cover all of it before anything else
  // is drawn.
  painter.fillRect(picture.rect(), sky);
  QRandomGenerator stars(1966);  // the same sky every time
  for (int i = 0; i < 140; ++i) {
    // bounded(170) gives 0 to 169, so alpha runs from 80 to 249 and no star is invisible.
    const int alpha = 80 + static_cast<int>(stars.bounded(170));
    painter.setPen(QColor(255, 255, 255, alpha));
    painter.drawPoint(QPointF(stars.bounded(picture.width()), stars.bounded(picture.height() * 2 / 3)));
  }
  const QColor traces[] = {QColor(255, 120, 90), QColor(120, 230, 140), QColor(110, 170, 255)};
  // The bands start at 125, 167 and 209, each 40 high with a gap of 2; the differing phases keep
  // the three lines from looking alike.
  for (int i = 0; i < 3; ++i) DrawTrace(painter, QRectF(0, 125 + i * 42, picture.width(), 40), traces[i], i * 1.7);
  QFont title(QStringLiteral("Sans Serif"), 40, QFont::Bold);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  painter.setFont(title);
  painter.setPen(QColor(235, 240, 255));
  painter.drawText(QRect(0, 28, picture.width(), 70), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("TAVLIN"));
  QFont subtitle(QStringLiteral("Sans Serif"), 10);
  painter.setFont(subtitle);
  painter.setPen(QColor(180, 200, 235));
  painter.drawText(QRect(0, 92, picture.width(), 20), Qt::AlignHCenter,
                   QStringLiteral("Space-physics time series, plotted and analysed"));
  return picture;
}

CTavlinWnd::CTavlinWnd(QWidget* owner, const QString& versionLine, const QString& legalText)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(BannerPicture()),
      versionLine_(versionLine),
      legalText_(legalText) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(picture_.size());
  setCursor(Qt::ArrowCursor);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Needs the fixed size set above. On a 1920 by 1080 screen at the origin, (959, 539) less
    // (259, 159) puts the corner at (700, 380).
    move(screen->geometry().center() - rect().center());
  }
  auto* timer = new QTimer(this);
  timer->setInterval(kShowMilliseconds);
  // Hides rather than closes, so the delete-on-close attribute does not come into play here. The
  // time counts from construction, not from the first paint.
  connect(timer, &QTimer::timeout, this, &QWidget::hide);
  timer->start();
}

void CTavlinWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
  painter.setPen(QColor(255, 255, 255));
  const int height = picture_.height();
  const int middle = picture_.width() / 2;
  // The version line's top at 20, height - 35, in the default font.
  const QFontMetrics version_metrics(painter.font());
  painter.drawText(20, height - 35 + version_metrics.ascent(), versionLine_);
  QFont small = painter.font();
  small.setPointSize(7);
  painter.setFont(small);
  const int ascent = QFontMetrics(small).ascent();
  // Centres one line on the picture; `top` is the text's upper edge, and the ascent turns it into
  // the baseline that drawText expects.
  auto centred = [&](const QString& text, int top) {
    const int width = QFontMetrics(small).horizontalAdvance(text);
    painter.drawText(middle - width / 2, top + ascent, text);
  };
  // Splits after the first full stop: "One. Two" gives "One." at 280 and " Two" at 295. A text
  // without one takes the lower line alone.
  const qsizetype dot = legalText_.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    centred(legalText_.left(dot + 1), height - 40);
    centred(legalText_.mid(dot + 1), height - 25);
  } else {
    centred(legalText_, height - 25);
  }
}

void Banner::SetShowBanner(bool show) { showBanner = show; }
bool Banner::ShowBannerFlag() { return showBanner; }

void Banner::Show(QWidget* owner, const QString& versionLine, const QString& legalText) {
  if (!showBanner || banner) return;
  // Kept apart from the window, so a second banner would reuse the filter instead of installing
  // another.
  static QPointer<Banner> hook;
  if (!hook) {
    hook = new Banner;
    hook->setParent(qApp);
    qApp->installEventFilter(hook);
  }
  banner = new CTavlinWnd(owner, versionLine, legalText);
  banner->show();
  // Paints at once instead of waiting for the event loop.
  banner->repaint();
}

void Banner::Hide() {
  if (banner) banner->hide();
}

void Banner::Raise() {
  if (!banner || !banner->isVisible()) return;
  banner->raise();
  // Once more when the window system has put the main window up.
  QTimer::singleShot(0, banner.data(), [] {
    if (banner) banner->raise();
  });
}

CTavlinWnd* Banner::Window() { return banner; }

// Installed on the application, so it sees presses meant for other objects too; returning false
// passes them on to their receivers.
bool Banner::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: Hide(); break;
    default: break;
  }
  return false;
}

}  // namespace tavlin
