// The prototyper's window layer on its own: what input becomes which call.
#include <cmath>

#include <QApplication>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "ProtoTests.h"
#include "frame/VDockable.h"
#include "proto/VViewer.h"

namespace {

uint32_t gNow = 1000;
uint32_t Clock() { return gNow; }

QString Pt(QPoint p) { return QString("%1,%2").arg(p.x()).arg(p.y()); }

// Notes every call the viewer makes.
class Recorder : public VViewer {
public:
  QStringList calls;
  int popups = 0;

  using VViewer::viewport;

protected:
  void PaintScreen(QPainter& painter, const QRect& content) override { painter.fillRect(content, Qt::gray); }
  void OnKey(int key, int down, Qt::KeyboardModifiers) override {
    calls << QString("key %1 %2").arg(QKeySequence(key).toString()).arg(down);
  }
  void OnChar(char16_t c, int down) override { calls << QString("char %1 %2").arg(QChar(c)).arg(down); }
  void OnCursor(int button, int down, QPoint p) override {
    calls << QString("cursor %1 %2 %3").arg(button).arg(down).arg(Pt(p));
  }
  void OnCursorMove(QPoint p) override { calls << "move " + Pt(p); }
  void OnTouch(int down, int move, int up, int finger, QPoint p) override {
    calls << QString("touch %1%2%3 %4 %5").arg(down).arg(move).arg(up).arg(finger).arg(Pt(p));
  }
  void ShowTouchMarker(int show, int finger, QPoint p) override {
    calls << QString("marker %1 %2 %3").arg(show).arg(finger).arg(Pt(p));
  }
  void OnFocus(int gained) override { calls << QString("focus %1").arg(gained); }
  void Shutdown() override { calls << "shutdown"; }
  QWidget* CreateHoldPopup() override {
    ++popups;
    return nullptr;
  }
};

// A window manager that frames the window only some time after it shows.
class LateFrame : public Recorder {
public:
  QMargins frame;
  QMargins GetFrameMargins() const override { return frame; }
};

std::unique_ptr<Recorder> Shown(int width = 400, int height = 300) {
  auto viewer = std::make_unique<Recorder>();
  if (!viewer->Create("Viewer", width, height)) return nullptr;
  viewer->show();
  viewer->activateWindow();
  if (!QTest::qWaitForWindowActive(viewer.get())) return nullptr;
  viewer->calls.clear();
  return viewer;
}

void Send(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {},
          bool repeat = false) {
  QKeyEvent event(type, key, mods, text, repeat);
  QApplication::sendEvent(to, &event);
}

QStringList Filter(const QStringList& calls, const QString& prefix) { return calls.filter(QRegularExpression("^" + prefix)); }

}  // namespace

class ViewerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { VViewer::SetTickSource(Clock); }
  void cleanup() { VViewer::SetTickSource(nullptr); }

  void placesItselfAtTheWorkAreasCornerWithinLimits() {
    auto viewer = Shown();
    QVERIFY(viewer);
    const QRect work = viewer->screen()->availableGeometry();
    QCOMPARE(viewer->objectName(), QString("Kova_Viewer"));
    QVERIFY(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
    // With the window manager's frame.
    QTRY_COMPARE(viewer->frameGeometry().bottomRight(), work.bottomRight());
    // Never larger than the screen with its frame.
    const int frame = 2 * viewer->frameWidth();
    QCOMPARE(viewer->maximumSize(), QSize(400 + frame, 300 + frame));

    // Three quarters of the work area at most, the window manager's frame
    // included.
    Recorder huge;
    QVERIFY(huge.Create("Huge", 8000, 6000));
    const QMargins around = VDockable::GuessFrameMargins();
    QVERIFY(!around.isNull());
    QCOMPARE(huge.GetInitialRect().marginsAdded(around),
             QRect(work.right() + 1 - 3 * work.width() / 4, work.bottom() + 1 - 3 * work.height() / 4,
                   3 * work.width() / 4, 3 * work.height() / 4));
    QCOMPARE(huge.Create("Empty", 0, 10), 0);

    // A window that lies partly outside, as a frame added by the window
    // manager pushes it, comes back inside the work area when shown.
    viewer->move(work.right() - 100, work.bottom() - 50);
    viewer->hide();
    viewer->show();
    QTRY_VERIFY(work.contains(viewer->frameGeometry()));
    QCOMPARE(viewer->frameGeometry().bottomRight(), work.bottomRight());
  }

  // The window manager tells its frame late, or another frame than the one
  // guessed: the window is placed again with the frame it learns, whether a
  // move of the window system or a later check brings the news.
  void aFrameKnownLateStillEndsAtTheCorner() {
    const QMargins real(3, 24, 5, 7);
    for (bool notice : {true, false}) {
      LateFrame viewer;
      QVERIFY(viewer.Create("Late", 300, 200));
      viewer.show();
      QVERIFY(QTest::qWaitForWindowExposed(&viewer));
      const QRect work = viewer.screen()->availableGeometry();
      // Placed with no frame at all, as it was guessed; the frame comes
      // after the time the window manager usually takes.
      QTRY_COMPARE(viewer.geometry().bottomRight(), work.bottomRight());
      QTest::qWait(VViewer::SettleTime + 50);
      viewer.frame = real;
      // The window manager puts its frame where the window was, pushing
      // the window down and right.
      if (notice) viewer.windowHandle()->setPosition(viewer.geometry().topLeft() + QPoint(real.left(), real.top()));
      QTRY_COMPARE(viewer.geometry().marginsAdded(real).bottomRight(), work.bottomRight());
      QCOMPARE(viewer.size(), QSize(300 + 2 * viewer.frameWidth(), 200 + 2 * viewer.frameWidth()));
    }
    // Moved by the program, the window keeps its place when the frame comes.
    LateFrame moved;
    QVERIFY(moved.Create("Moved", 300, 200));
    moved.show();
    QVERIFY(QTest::qWaitForWindowExposed(&moved));
    QTest::qWait(50);
    moved.setGeometry(QRect(QPoint(100, 100), moved.size()));
    moved.frame = real;
    moved.windowHandle()->setPosition(QPoint(100, 100));
    QTest::qWait(50);
    QCOMPARE(moved.geometry().topLeft(), QPoint(100, 100));
  }

  // At a fractional device pixel ratio the window system sizes the window
  // in steps of more than one device pixel; the steps start where the
  // framed size is one of them. Its frame ends inside the work area in
  // device pixels too: 1600 x 1000 at 1.5 is a logical 1067 x 667, and
  // openbox's frame of 1, 20, 1 and 5 device pixels rounds to 1, 13, 1, 3.
  void fractionalRatiosKeepTheWholeScreenAndTheFrameInside() {
    const struct {
      int end, length, margin;
      qreal ratio;
      int start;
    } corners[] = {{667, 242, 3, 1.5, 421}, {1067, 322, 1, 1.5, 743}, {1000, 242, 5, 1.0, 753},
                   {500, 100, 10, 2.0, 390}, {800, 200, 4, 1.25, 596}};
    for (const auto& c : corners) {
      const int start = VViewer::LastStart(c.end, c.length, c.margin, c.ratio);
      QCOMPARE(start, c.start);
      // The device end of the frame, with the largest margin that rounds to
      // the logical one, stays by the smallest device end of the work area.
      const int marginDevice = static_cast<int>(std::ceil((c.margin + 0.5) * c.ratio)) - 1;
      QVERIFY(qRound(start * c.ratio) + qRound(c.length * c.ratio) +
                  (c.ratio == std::floor(c.ratio) ? c.margin * c.ratio : marginDevice) <=
              std::ceil((c.end - (c.ratio == std::floor(c.ratio) ? 0 : 0.5)) * c.ratio));
    }
    for (qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0})
      for (int length : {322, 323, 242, 641, 1}) {
        const QSize base = VViewer::SizeStepBase(QSize(length, length + 1), ratio);
        const int step = std::max(1, qRound(ratio));
        QVERIFY2((qRound(length * ratio) - qRound(base.width() * ratio)) % step == 0, qPrintable(QString::number(ratio)));
        QVERIFY((qRound((length + 1) * ratio) - qRound(base.height() * ratio)) % step == 0);
        QVERIFY(base.width() >= 0 && base.width() < 4 * step);
      }
  }

  // Made smaller, both bars show; grown back to the framed screen, both go,
  // whatever order the bars leave in.
  void barsShowOnlyWhileTheScreenDoesNotFit() {
    auto viewer = Shown(400, 300);
    QVERIFY(viewer);
    QCOMPARE(viewer->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(viewer->verticalScrollBar()->maximum(), 0);
    for (const QSize smaller : {QSize(200, 150), QSize(viewer->maximumWidth(), 150), QSize(200, viewer->maximumHeight())}) {
      viewer->resize(smaller);
      QTRY_VERIFY(viewer->horizontalScrollBar()->isVisible() && viewer->verticalScrollBar()->isVisible());
      viewer->resize(viewer->maximumSize());
      QTRY_VERIFY(!viewer->horizontalScrollBar()->isVisible() && !viewer->verticalScrollBar()->isVisible());
      QCOMPARE(viewer->viewport()->size(), QSize(400, 300));
    }
  }

  void maximisedItGrowsSixteenPastTheFramedScreenAtMost() {
    auto viewer = Shown();
    QVERIFY(viewer);
    const QSize framed = viewer->maximumSize();
    const QSize slack(VViewer::MaximisedSlack, VViewer::MaximisedSlack);
    const struct {
      QSize maximised, limit;
    } cases[] = {{QSize(2000, 1500), framed + slack},
                 {framed, framed},
                 {QSize(200, 100), QSize(200, 100)},
                 {QSize(framed.width() + 1, 100), QSize(framed.width() + 16, 100)}};
    for (const auto& c : cases) QCOMPARE(viewer->GetMaximisedSize(c.maximised), c.limit);

    // The work area is larger than the window could be: the window system
    // lets it grow 16 past; restored, the usual limit is back.
    QVERIFY(viewer->screen()->availableGeometry().width() > framed.width() + 16);
    viewer->showMaximized();
    QTRY_COMPARE(viewer->windowHandle()->maximumSize(), framed + slack);
    viewer->showNormal();
    QTRY_COMPARE(viewer->windowHandle()->maximumSize(), framed);
    QCOMPARE(viewer->maximumSize(), framed);
  }

  void keysGoOnExceptCtrlAndShiftAndCharactersFollow() {
    auto viewer = Shown();
    QVERIFY(viewer);
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(viewer->calls, QStringList());

    Send(viewer.get(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // X11 repeats as release and press pairs: only the press counts.
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCOMPARE(viewer->calls, QStringList({"key A 1", "char a 1", "key A 1", "char a 1", "key A 0"}));

    // Control characters, the delete code and Ctrl or Alt combinations type nothing.
    viewer->calls.clear();
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier, QString(QChar(127)));
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCOMPARE(Filter(viewer->calls, "char"), QStringList());
    QCOMPARE(viewer->calls.size(), 4);
    // Tab stays in the window as a key.
    viewer->calls.clear();
    QTest::keyClick(viewer.get(), Qt::Key_Tab);
    QCOMPARE(viewer->calls, QStringList({"key Tab 1", "key Tab 0"}));
    QVERIFY(viewer->hasFocus());
  }

  void holdingCtrlAsksForThePopupOnce() {
    auto viewer = Shown();
    QVERIFY(viewer);
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->popups, 1, 30000);
    QTest::qWait(1200);
    QCOMPARE(viewer->popups, 1);
    // Another key in between stops the timer.
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    QTest::qWait(1200);
    QCOMPARE(viewer->popups, 1);
  }

  void buttonsAreReleasedThroughTheLossOfTheCapture() {
    auto viewer = Shown(800, 600);
    QVERIFY(viewer);
    viewer->resize(300, 200);
    QTRY_VERIFY(viewer->horizontalScrollBar()->maximum() > 0);
    viewer->ScrollTo(QPoint(30, 40));
    QCOMPARE(viewer->GetScrollPosition(), QPoint(30, 40));
    viewer->calls.clear();
    QWidget* port = viewer->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(port, QPoint(15, 25));
    // A second button while one is captured is not sent.
    QTest::mousePress(port, Qt::RightButton, {}, QPoint(15, 25));
    QTest::mouseRelease(port, Qt::RightButton, {}, QPoint(15, 25));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(16, 26));
    QCOMPARE(Filter(viewer->calls, "cursor"), QStringList({"cursor 0 1 40,60", "cursor 0 0 46,66"}));
    QVERIFY(viewer->calls.contains("move 45,65"));
    QCOMPARE(viewer->GetCapturedButton(), -1);

    // Leaving the window while a button is held still releases it.
    viewer->calls.clear();
    QTest::mousePress(port, Qt::RightButton, {}, QPoint(5, 5));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(viewer.get(), &deactivate);
    QCOMPARE(Filter(viewer->calls, "cursor"), QStringList({"cursor 1 1 35,45", "cursor 1 0 35,45"}));
  }

  void theWheelScrollsByLinesOfSixteenPixels() {
    auto viewer = Shown(800, 600);
    QVERIFY(viewer);
    viewer->resize(300, 200);
    QTRY_VERIFY(viewer->verticalScrollBar()->maximum() > 0);
    viewer->ScrollTo(QPoint(100, 100));
    const int lines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);
    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods) {
      QWheelEvent event(QPointF(10, 10), viewer->mapToGlobal(QPointF(10, 10)), QPoint(), delta, Qt::NoButton, mods,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewer->viewport(), &event);
    };
    wheel(QPoint(0, -120), Qt::NoModifier);
    QCOMPARE(viewer->GetScrollPosition(), QPoint(100, 148));
    wheel(QPoint(0, 120), Qt::ShiftModifier);
    QCOMPARE(viewer->GetScrollPosition(), QPoint(52, 148));
    // Less than a line scrolls nothing.
    wheel(QPoint(0, -39), Qt::NoModifier);
    QCOMPARE(viewer->GetScrollPosition(), QPoint(52, 148));
    wheel(QPoint(120, 0), Qt::NoModifier);
    QCOMPARE(viewer->GetScrollPosition(), QPoint(100, 148));
    QApplication::setWheelScrollLines(lines);
  }

  void altClicksPlaceFingersThatTouchTogether() {
    auto viewer = Shown();
    QVERIFY(viewer);
    QWidget* port = viewer->viewport();
    for (int i = 0; i < 6; ++i) QTest::mouseClick(port, Qt::LeftButton, Qt::AltModifier, QPoint(20 + 10 * i, 30));
    QCOMPARE(viewer->GetFingerCount(), 5);
    QCOMPARE(Filter(viewer->calls, "marker 1").size(), 5);
    QCOMPARE(Filter(viewer->calls, "cursor").size(), 0);
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(viewer->AreFingersArmed());

    viewer->calls.clear();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(Filter(viewer->calls, "touch 100"),
             QStringList({"touch 100 0 20,30", "touch 100 1 30,30", "touch 100 2 40,30", "touch 100 3 50,30",
                          "touch 100 4 60,30"}));
    QTest::mouseMove(port, QPoint(55, 52));
    QCOMPARE(Filter(viewer->calls, "touch 010").size(), 5);
    QVERIFY(viewer->calls.contains("touch 010 0 25,32"));
    // Escape while they touch belongs to the prototype.
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(viewer->calls.contains("key Esc 1"));
    viewer->calls.clear();
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(55, 52));
    QCOMPARE(Filter(viewer->calls, "touch 001").size(), 5);
    QVERIFY(!viewer->AreFingersPressed());
    // Released, Escape takes the fingers away and goes no further.
    viewer->calls.clear();
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCOMPARE(viewer->calls.size(), 5);
    QCOMPARE(Filter(viewer->calls, "marker 0").size(), 5);
    QCOMPARE(viewer->GetFingerCount(), 0);
  }

  void theFingersShowTheirOwnCursors() {
    const QImage placing = VViewer::PlacingCursor().pixmap().toImage();
    const QImage armed = VViewer::ArmedCursor().pixmap().toImage();
    QVERIFY(!placing.isNull() && placing != armed);
    QCOMPARE(VViewer::PlacingCursor().hotSpot(), QPoint(15, 15));
    // Drawn, not blank: the hot spot's neighbourhood has black and white.
    QVERIFY(qAlpha(placing.pixel(15, 5)) > 200 && QColor(placing.pixel(15, 5)).value() < 100);
    QVERIFY(qAlpha(armed.pixel(15, 15)) > 0);

    auto viewer = Shown();
    QVERIFY(viewer);
    QWidget* port = viewer->viewport();
    auto shows = [port](const QCursor& cursor) {
      return port->testAttribute(Qt::WA_SetCursor) && port->cursor().shape() == Qt::BitmapCursor &&
             port->cursor().pixmap().cacheKey() == cursor.pixmap().cacheKey();
    };
    QVERIFY(!port->testAttribute(Qt::WA_SetCursor));
    QTest::mouseClick(port, Qt::LeftButton, Qt::AltModifier, QPoint(20, 30));
    QVERIFY(shows(VViewer::PlacingCursor()));
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(shows(VViewer::ArmedCursor()));
    Send(viewer.get(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCOMPARE(viewer->GetFingerCount(), 0);
    QVERIFY(!port->testAttribute(Qt::WA_SetCursor));
  }

  void shiftTurnsTheFingersAboutTheirCentre() {
    auto viewer = Shown();
    QVERIFY(viewer);
    QWidget* port = viewer->viewport();
    QTest::mouseClick(port, Qt::LeftButton, Qt::AltModifier, QPoint(100, 100));
    QTest::mouseClick(port, Qt::LeftButton, Qt::AltModifier, QPoint(140, 100));
    Send(viewer.get(), QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(150, 100));
    // The Shift change restarts the gesture at the last mouse position.
    QTest::mouseMove(port, QPoint(150, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 130), viewer->mapToGlobal(QPointF(120, 130)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(port, &move);
    // A quarter turn: the fingers now lie one above the other.
    QCOMPARE(viewer->GetFingerPosition(0).x(), viewer->GetFingerPosition(1).x());
    const int apart = std::abs(viewer->GetFingerPosition(0).y() - viewer->GetFingerPosition(1).y());
    QVERIFY2(apart >= 38 && apart <= 40, qPrintable(QString::number(apart)));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(120, 130));
  }

  void touchesKeepTheirFingerAndSilenceTheMouse() {
    auto viewer = Shown();
    QVERIFY(viewer);
    static QPointingDevice* device = QTest::createTouchDevice();
    QWidget* port = viewer->viewport();
    QTest::touchEvent(port, device).press(7, QPoint(50, 50));
    QTest::touchEvent(port, device).move(7, QPoint(52, 53));
    QTest::touchEvent(port, device).press(8, QPoint(200, 50)).stationary(7);
    QCOMPARE(viewer->GetRealContacts(), 2);
    QTest::touchEvent(port, device).release(7, QPoint(52, 53)).stationary(8);
    // The mouse this soon after is the touch's own echo.
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(5, 5));
    gNow += 100;
    // Put down again close by: the same finger.
    QTest::touchEvent(port, device).press(9, QPoint(60, 60)).stationary(8);
    QTest::touchEvent(port, device).release(9, QPoint(60, 60)).stationary(8);
    QTest::touchEvent(port, device).release(8, QPoint(200, 50));
    QCOMPARE(viewer->calls, QStringList({"touch 100 0 50,50", "touch 010 0 52,53", "touch 100 1 200,50",
                                         "touch 001 0 52,53", "touch 100 0 60,60", "touch 001 0 60,60",
                                         "touch 001 1 200,50"}));
    // Later, far away, the first free finger.
    gNow += 1000;
    viewer->calls.clear();
    QTest::touchEvent(port, device).press(10, QPoint(300, 200));
    QTest::touchEvent(port, device).release(10, QPoint(300, 200));
    QCOMPARE(viewer->calls, QStringList({"touch 100 0 300,200", "touch 001 0 300,200"}));
    gNow += 1000;
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(Filter(viewer->calls, "cursor").size(), 2);
  }

  void closingOnlyAsksForTheShutdown() {
    auto viewer = Shown();
    QVERIFY(viewer);
    QVERIFY(!viewer->close());
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->calls, QStringList({"shutdown"}));
  }
};

QObject* NewViewerTest() { return new ViewerTest; }

#include "ViewerTest.moc"
