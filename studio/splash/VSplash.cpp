#include "splash/VSplash.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

std::atomic<int> hideFlag{0};
QPointer<VSplashWindow> current;

// The product picture, drawn by tools/draw-pictures.py and built into the
// library; converted once into the form a layered window blends.
std::vector<unsigned char> MakePicture() {
  std::vector<unsigned char> pixels(VSplashPicture::ImageSize, 0);
  QImage picture(QStringLiteral(":/splash.png"));
  if (picture.width() != VSplashPicture::Width || picture.height() != VSplashPicture::Height) return pixels;
  picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Premultiplied ARGB32 is blue, green, red, alpha in memory on this host.
  for (int y = 0; y < VSplashPicture::Height; ++y)
    std::memcpy(&pixels[size_t(y) * VSplashPicture::Width * 4], picture.constScanLine(y), VSplashPicture::Width * 4);
  return pixels;
}

QRect CentredInWorkArea() {
  QRect area(0, 0, VSplashPicture::Width, VSplashPicture::Height);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    area.moveTo(work.left() + (work.width() - VSplashPicture::Width) / 2,
                work.top() + (work.height() - VSplashPicture::Height) / 2);
  }
  return area;
}

}  // namespace

const unsigned char* VSplashPicture::GetPixels() {
  static const std::vector<unsigned char> pixels = MakePicture();
  return pixels.data();
}

QImage VSplashPicture::GetImage() {
  // Premultiplied ARGB32 is blue, green, red, alpha in memory on this host.
  return QImage(GetPixels(), Width, Height, Width * 4, QImage::Format_ARGB32_Premultiplied);
}

VSplashWindow::VSplashWindow(bool about) : QWidget(nullptr), about_(about) {
  setObjectName(about ? "Kova-About" : "Kova-Splash");
  setWindowTitle(about ? "Korvane" : "Launching Korvane ...");
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  if (!about) setCursor(Qt::BusyCursor);
  if (about) setFocusPolicy(Qt::StrongFocus);
  setGeometry(CentredInWorkArea());
  setFixedSize(VSplashPicture::Width, VSplashPicture::Height);
  if (!about) {
    hideTimer_.setInterval(HideTick);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { OnTick(false); });
    lastTimer_.setSingleShot(true);
    lastTimer_.setInterval(LastTick);
    connect(&lastTimer_, &QTimer::timeout, this, [this] { OnTick(true); });
    hideTimer_.start();
    lastTimer_.start();
  }
}

VSplashWindow* VSplashWindow::Current() { return current.data(); }

bool VSplashWindow::IsHideRequested() { return hideFlag.load() != 0; }

void VSplashWindow::OnTick(bool last) {
  if (last || hideFlag.load()) close();
}

bool VSplashWindow::eventFilter(QObject* watched, QEvent* event) {
  // The splash stays on top of every window: a message box or the crash
  // report under it would leave the user before a frozen picture.
  if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Sheet)) close();
  }
  return QWidget::eventFilter(watched, event);
}

void VSplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, VSplashPicture::GetImage());
}

void VSplashWindow::mousePressEvent(QMouseEvent* event) {
  if (about_ && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
    close();
    return;
  }
  QWidget::mousePressEvent(event);
}

void VSplashWindow::keyPressEvent(QKeyEvent* event) {
  if (about_ && event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void StartSplashScreen() {
  if (current) return;
  hideFlag.store(0);
  current = new VSplashWindow(false);
  // Leaves the application's filters when the closed splash is deleted.
  QCoreApplication::instance()->installEventFilter(current);
  current->show();
}

void HideSplashScreen() { hideFlag.store(1); }

void ShowAboutBox() {
  auto* about = new VSplashWindow(true);
  about->show();
  // Takes the keys, so that Esc closes it as a click does.
  about->activateWindow();
  about->setFocus(Qt::ActiveWindowFocusReason);
}
