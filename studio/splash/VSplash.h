#pragma once

#include <atomic>

#include <QImage>
#include <QTimer>
#include <QWidget>

// The start-up picture and the about window of the studio, in libVistel.so.
// Both live on the GUI thread; the splash never blocks start-up.

#define VISTEL_EXPORT __attribute__((visibility("default")))

// Shows the splash picture; call right after the QApplication exists. A
// second call while one is up does nothing. A dialog that comes up while
// the splash is shown closes it at once.
VISTEL_EXPORT void StartSplashScreen();
// Lets the splash close at its next 2-second tick.
VISTEL_EXPORT void HideSplashScreen();
// A new about window on the calling thread; a mouse click closes it.
VISTEL_EXPORT void ShowAboutBox();

// The picture: 850 x 496, premultiplied blue, green, red, alpha bytes, rows
// top-down.
class VISTEL_EXPORT VSplashPicture {
public:
  static constexpr int Width = 850;
  static constexpr int Height = 496;
  static constexpr int ImageSize = Width * Height * 4;

  static const unsigned char* GetPixels();
  // A view of the pixels; valid while the library is loaded.
  static QImage GetImage();
};

// The borderless, translucent, topmost picture window; "Kova-Splash" shows
// at start-up, "Kova-About" on request.
class VISTEL_EXPORT VSplashWindow : public QWidget {
  Q_OBJECT

public:
  static constexpr int HideTick = 2000;
  static constexpr int LastTick = 30000;

  // about: the window closes on a click and has no timers.
  explicit VSplashWindow(bool about);

  // The live splash window, or null.
  static VSplashWindow* Current();
  static bool IsHideRequested();
  const QTimer& GetHideTimer() const { return hideTimer_; }
  const QTimer& GetLastTimer() const { return lastTimer_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OnTick(bool last);

  bool about_;
  QTimer hideTimer_;
  QTimer lastTimer_;
};
