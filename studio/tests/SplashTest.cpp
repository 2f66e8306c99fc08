/*
 * Tests the start-up splash window and the about box. Qt Test runs the slots in the order they are
 * declared, and the first two share one window through VSplashWindow::Current(): the first starts
 * the splash and leaves it up, the second needs it there, checks its timers and sees it close. The
 * last slot starts a splash again and checks that a main window leaves it up while a dialog takes
 * it down.
 */
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include "FrameTests.h"
#include "crash/VCrashDialog.h"
#include "frame/VPrompter.h"
#include "splash/VSplash.h"

namespace {

class SplashTest : public QObject {
  Q_OBJECT

private slots:
  void SplashIsAFramelessTranslucentTopmostPicture() {
    StartSplashScreen();
    VSplashWindow* splash = VSplashWindow::Current();
    QVERIFY(splash);
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QCOMPARE(splash->objectName(), QString("Kova-Splash"));
    QCOMPARE(splash->size(), QSize(850, 496));
    const Qt::WindowFlags flags = splash->windowFlags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(splash->testAttribute(Qt::WA_TranslucentBackground));
    // A second start while it is up makes no second window.
    StartSplashScreen();
    QCOMPARE(VSplashWindow::Current(), splash);

    const QImage picture = VSplashPicture::GetImage();
    QCOMPARE(picture.sizeInBytes(), qsizetype(VSplashPicture::ImageSize));
    // The drawn picture, not an empty one: an opaque card with clear corners.
    QCOMPARE(qAlpha(picture.pixel(425, 248)), 255);
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    // Premultiplied: no colour channel above alpha.
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 200), QPoint(425, 248)}) {
      const QRgb px = picture.pixel(p);
      QVERIFY(qRed(px) <= qAlpha(px) && qGreen(px) <= qAlpha(px) && qBlue(px) <= qAlpha(px));
    }
    // pixel() returns the stored value of a premultiplied image as it is, so the grab is converted
    // to that format before the two are compared. (425, 248) is the middle of 850 x 496.
    const QImage shot = splash->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shot.pixel(425, 248), picture.pixel(425, 248));
  }

  void SplashClosesAtTheTickAfterTheHideRequest() {
    VSplashWindow* splash = VSplashWindow::Current();
    QVERIFY(splash);
    QVERIFY(splash->GetHideTimer().isActive());
    QCOMPARE(splash->GetHideTimer().interval(), 2000);
    QVERIFY(splash->GetLastTimer().isActive());
    QVERIFY(splash->GetLastTimer().isSingleShot());
    QCOMPARE(splash->GetLastTimer().interval(), 30000);
    // Without the request the ticks leave it up.
    QTest::qWait(2300);
    // The 2300 ms wait outlasts one 2000 ms interval, so a tick has normally passed by now.
    QVERIFY(VSplashWindow::Current());
    // The ticks after the request: the first one closes it, however late a
    // loaded machine lets it come.
    int ticks = 0;
    connect(&splash->GetHideTimer(), &QTimer::timeout, [&ticks] { ++ticks; });
    HideSplashScreen();
    // The request by itself closes nothing; the window is still up until a tick comes.
    QVERIFY(VSplashWindow::Current());
    QTRY_VERIFY_WITH_TIMEOUT(!VSplashWindow::Current(), 60000);
    // Counting began just before the request, so a splash that closed only at the second tick
    // would give 2.
    QCOMPARE(ticks, 1);
  }

  void AboutBoxClosesOnEitherMouseButtonAndOnEscape() {
    // NoButton stands for the pass that presses Escape instead of clicking.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::NoButton}) {
      ShowAboutBox();
      QWidget* about = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Kova-About" && w->isVisible()) about = w;
      QVERIFY(about);
      QVERIFY(QTest::qWaitForWindowExposed(about));
      QCOMPARE(about->windowTitle(), QString("Korvane"));
      // Turns null only when the box is deleted, so a box that merely hides fails the check below.
      QPointer<QWidget> guard(about);
      if (button == Qt::NoButton)
        QTest::keyClick(about, Qt::Key_Escape);
      else
        QTest::mouseClick(about, button, {}, QPoint(100, 100));
      QTRY_VERIFY(guard.isNull());
    }
  }

  // The topmost splash would cover a dialog that comes up during start-up;
  // the frame showing under it leaves it up.
  void ADialogClosesTheSplashBeforeItShows() {
    StartSplashScreen();
    QPointer<VSplashWindow> splash = VSplashWindow::Current();
    QVERIFY(splash && QTest::qWaitForWindowExposed(splash));
    QMainWindow frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(splash && splash->isVisible());

    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [] {
          return VPrompter::NewMessageBox(nullptr, "The project file '/p/Counter.kvp' does not exist.",
                                          QMessageBox::Warning, QMessageBox::Ok);
        },
        [] { return std::make_unique<VCrashDialog>("/home/u/.local/share/Korvane/DumpFiles/121226-091509.dmp"); }};
    for (const auto& make : dialogs) {
      // The first pass uses the splash already up over the frame; its dialog closes that one, so
      // the second pass starts another.
      if (!splash) StartSplashScreen();
      splash = VSplashWindow::Current();
      QVERIFY(splash && QTest::qWaitForWindowExposed(splash));
      const std::unique_ptr<QDialog> dialog = make();
      dialog->show();
      // Checked straight after show(), before the test waits on events: the splash must already be
      // hidden or gone. Its deletion may come later, hence the retrying check below.
      QVERIFY(!splash || !splash->isVisible());
      QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
      QTRY_VERIFY(!VSplashWindow::Current());
      QTest::keyClick(dialog.get(), Qt::Key_Escape);
      QVERIFY(!dialog->isVisible());
    }
  }
};

}  // namespace

// The class is local to this file, so other code gets it here as a plain QObject without a parent,
// which the caller owns.
QObject* NewSplashTest() { return new SplashTest; }

#include "SplashTest.moc"
