#include "splash/VSplash.h"

#include <cmath>
#include <vector>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

std::atomic<int> hideFlag{0};
QPointer<VSplashWindow> current;

// The placeholder picture: a dark panel with a soft, premultiplied edge and
// a light band, built once.
std::vector<unsigned char> MakePicture() {
  const int w = VSplashPicture::Width, h = VSplashPicture::Height;
  std::vector<unsigned char> pixels(VSplashPicture::ImageSize);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
      const int alpha = edge >= 16 ? 255 : edge * 255 / 16;
      int r = 24 + 40 * y / h, g = 38 + 60 * y / h, b = 72 + 90 * y / h;
      if (y > h / 2 + 60 && y < h / 2 + 66) r = g = b = 220;
      unsigned char* p = &pixels[(size_t(y) * w + x) * 4];
      p[0] = static_cast<unsigned char>(b * alpha / 255);
      p[1] = static_cast<unsigned char>(g * alpha / 255);
      p[2] = static_cast<unsigned char>(r * alpha / 255);
      p[3] = static_cast<unsigned char>(alpha);
    }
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

void StartSplashScreen() {
  if (current) return;
  hideFlag.store(0);
  current = new VSplashWindow(false);
  current->show();
}

void HideSplashScreen() { hideFlag.store(1); }

void ShowAboutBox() {
  auto* about = new VSplashWindow(true);
  about->show();
}
