// The prototyper window over a running prototype of the sample project.
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "ProtoTests.h"
#include "controls/DrawingHelpers.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"
#include "prototyper/VCallFrame.h"
#include "model/VAttribute.h"
#include "prototyper/VPrototyper.h"
#include "proto/VProtoFrame.h"
#include "shells/VProtoShell.h"

namespace {

const VPath kApplication(u"Application::Application");

// Notes what goes to the prototype's keyboard and the collections it hears of.
class Frame : public VProtoFrame {
public:
  Frame() : VProtoFrame(1) {}
  using VProtoFrame::OnChar;
  using VProtoFrame::OnFocus;
  using VProtoFrame::OnKey;

  // What was sent, in order: a named key as "Enter 1", a character in quotes as "'a' 1", with 1
  // for down and 0 for up.
  QStringList keys;
  int collections = 0;
  // While false, keys are noted but stop here, so a test can check them without the prototype
  // reacting. Set it to let them through.
  bool forward = false;

  // Only counts; the event still goes on to the real frame, which needs it.
  int OnEvent(VEvent* event) override {
    if (dynamic_cast<VProtoIfc::VOnGCDone*>(event)) ++collections;
    return VProtoFrame::OnEvent(event);
  }

protected:
  void SendKey(const VString& name, int down) override {
    keys << QString("%1 %2").arg(ToQString(name)).arg(down);
    if (forward) VProtoFrame::SendKey(name, down);
  }
  // Character 127 cannot be printed and is noted as DEL.
  void SendChar(char16_t c, int down) override {
    keys << QString("'%1' %2").arg(c == 127 ? QString("DEL") : QString(QChar(c))).arg(down);
    if (forward) VProtoFrame::SendChar(c, down);
  }
};

// Tells when the shell has gone.
class Watcher : public VHandler {
public:
  // The shell is the only handler the watcher is attached to, so a detach means that the shell has
  // been destroyed.
  void OnDetach(VHandler* owner) override {
    VHandler::OnDetach(owner);
    gone = true;
  }
  bool gone = false;
};

// The sample project and a prototyper shell over it; the frame that ends
// the prototype deletes the shell.
struct World {
  // Declared first because the storage and the shell hold its address, and so destroyed last.
  VLogSink sink;
  VStorage storage{&sink};
  VHandler studio;
  Watcher watcher;
  VProtoShell* shell = nullptr;

  // When the project does not load, the shell stays null, which the tests check or would notice
  // when starting.
  World() {
    if (storage.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))) != 1) return;
    shell = new VProtoShell(&storage, u"Demo", VString(), VStringVector(), &studio, 0, 0, 0, &sink);
    shell->Attach(&watcher);
  }
  // The pointer is not cleared when a frame deletes the shell, so the watcher has to be asked;
  // otherwise the shell would be deleted twice. Without a frame it is deleted here.
  ~World() {
    if (shell && !watcher.gone) delete shell;
    Settle();
  }
  // A created and shown frame, attached to the shell: the prototype runs.
  Frame* Start(QSize size = QSize(480, 272), int pixelAccurate = 1) {
    auto* frame = new Frame;
    if (!frame->Create(kApplication, size, pixelAccurate)) {
      delete frame;
      return nullptr;
    }
    // Shown and active before the shell is attached, since attaching starts the prototype.
    frame->show();
    frame->activateWindow();
    (void)QTest::qWaitForWindowActive(frame);
    frame->AttachShell(shell);
    // The frame deletes itself after it is closed, so callers keep it in a QPointer and do not
    // delete it.
    return frame;
  }
  // The value is text as it stands in source: a rectangle as <10,10,20,20>, a string with its own
  // quotes. The variable must exist, as the result of the search is used unchecked.
  void SetRoot(const char16_t* variable, const char16_t* value) {
    VPrototyper* p = shell->GetPrototyper();
    p->FindValue(VPath(shell->GetRootObject() + u"." + variable), nullptr)->SetValue(value);
  }
  QString Root(const char16_t* variable) {
    VPrototyper* p = shell->GetPrototyper();
    return ToQString(p->ReadVariable(VPath(shell->GetRootObject()), variable, u"?"));
  }
};

// Takes a point of the content, not of the window: scrolled by (50,40), content point (60,50) is
// read at (10,10). The point must be in view. The mask drops the alpha.
QRgb PixelAt(VViewer* viewer, QPoint content) {
  const QImage image = viewer->viewport()->grab().toImage();
  return image.pixel(content - viewer->GetScrollPosition()) & 0xffffff;
}

}  // namespace

class ProtoFrameTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The override is cleared here as well, because a check that fails halfway through a test skips
  // the rest of it, and the next test would run at the wrong resolution.
  void cleanup() {
    Settle();
    VDpi::ClearOverride();
    QVERIFY(VProtoFrame::Current == nullptr);
  }

  // Alt leaves Ctrl out of the name: Alt+Ctrl+Enter is AltEnter. An empty name means that the key
  // is not sent as a named one; plain letters and the space go as characters instead.
  void keyNamesFollowTheModifiers() {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    const struct {
      int key;
      Qt::KeyboardModifiers mods;
      const char* name;
    } cases[] = {
        {Qt::Key_Return, ctrl | shift, "CtrlShiftEnter"},
        {Qt::Key_F4, alt, "AltF4"},
        {Qt::Key_Backtab, shift, "ShiftTab"},
        {Qt::Key_F5, ctrl, "CtrlF5"},
        {Qt::Key_7, ctrl | shift, "CtrlShiftKey7"},
        {Qt::Key_Z, ctrl, "CtrlKeyZ"},
        {Qt::Key_Space, ctrl, "CtrlSpace"},
        {Qt::Key_Enter, alt | ctrl, "AltEnter"},
        {Qt::Key_Tab, alt | shift | ctrl, "AltShiftTab"},
        {Qt::Key_Backspace, ctrl, "CtrlBackspace"},
        {Qt::Key_F1, {}, "F1"},
        {Qt::Key_PageDown, {}, "PageDown"},
        {Qt::Key_F11, {}, ""},
        {Qt::Key_F12, ctrl, ""},
        {Qt::Key_A, alt, ""},
        {Qt::Key_A, {}, ""},
        {Qt::Key_A, shift, ""},
        {Qt::Key_Space, {}, ""},
        {Qt::Key_Alt, alt, ""},
    };
    for (const auto& c : cases)
      QVERIFY2(VProtoFrame::KeyName(c.key, c.mods) == VString::FromUtf8(c.name), c.name);
  }

  void collectionsFollowGrowthRequestsAndAge() {
    VCollectionPolicy fresh;
    QVERIFY(!fresh.Check(0));
    // The limit is exclusive: 2560 does not collect, 2561 does at the first check.
    QVERIFY(VCollectionPolicy().Check(2561));
    QVERIFY(!VCollectionPolicy().Check(2560));
    // Without growth the 42nd check collects.
    VCollectionPolicy aging;
    for (int i = 1; i <= 41; ++i) QVERIFY2(!aging.Check(0), qPrintable(QString::number(i)));
    QVERIFY(aging.Check(0));
    // A collection starts the count again, so the next one by age is as far off as the first.
    QCOMPARE(aging.checks, 0);
    // Once the memory fell, later still.
    VCollectionPolicy fallen{0, 0, 1000};
    int collectedAt = 0;
    // Ends at the first collection, so collectedAt holds its check's number; if none came within
    // 100 checks it would stay 0 and fail the comparison.
    for (int i = 1; i <= 100 && !collectedAt; ++i)
      if (fallen.Check(0)) collectedAt = i;
    QCOMPARE(collectedAt, 57);
    VCollectionPolicy asked;
    ++asked.requests;
    // A request collects even though the memory has shrunk by 5000, and the change is kept all the
    // same.
    QVERIFY(asked.Check(-5000));
    QCOMPARE(asked.lastIncrease, -5000);
  }

  void keysAreHeldUntilReleasedOrReplaced() {
    World world;
    QVERIFY(world.shell);
    QPointer<Frame> frame = world.Start();
    QVERIFY(frame);
    QString messages;
    for (int i = 0; i < world.sink.GetCount(0); ++i) messages += ToQString(world.sink.At(i, 0)->GetMsg()) + "\n";
    QVERIFY2(world.shell->IsValid(), qPrintable(messages));
    // No press since the start: a release is not the prototype's.
    frame->OnKey(Qt::Key_F5, 0, {});
    QCOMPARE(frame->keys, QStringList());

    // A letter: pressed at its character, released at its key.
    QTest::keyPress(frame, Qt::Key_A, {});
    // Built by hand to set the auto-repeat flag. The repetition gives a second "'a' 1" without a
    // release in between.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_A, {}, "a", true);
    QApplication::sendEvent(frame, &repeated);
    QTest::keyRelease(frame, Qt::Key_A, {});
    QCOMPARE(frame->keys, QStringList({"'a' 1", "'a' 1", "'a' 0"}));

    frame->keys.clear();
    QTest::keyPress(frame, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(frame, Qt::Key_Backspace, Qt::ControlModifier);
    // Stands for the character that comes with Ctrl+Backspace. The named key has already been
    // sent, so the character must add nothing; nor does Ctrl alone.
    frame->OnChar(127, 1);
    QTest::keyRelease(frame, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(frame->keys, QStringList({"CtrlBackspace 1", "CtrlBackspace 0"}));

    // Another named key replaces the held one; a character does too.
    frame->keys.clear();
    frame->OnKey(Qt::Key_Return, 1, {});
    frame->OnKey(Qt::Key_Tab, 1, {});
    frame->OnChar(u'x', 1);
    frame->OnChar(u'y', 1);
    // Only one key is held at a time: each new press first releases the one before. The 'y' is
    // still held at the end, so the next list begins with its release.
    QCOMPARE(frame->keys, QStringList({"Enter 1", "Enter 0", "Tab 1", "Tab 0", "'x' 1", "'x' 0", "'y' 1"}));
    // Losing the focus lets go of everything.
    frame->keys.clear();
    frame->OnKey(Qt::Key_Up, 1, {});
    frame->OnFocus(0);
    QCOMPARE(frame->keys, QStringList({"'y' 0", "Up 1", "Up 0"}));

    // After a resumption the release of the key that resumed is not sent.
    frame->keys.clear();
    VProtoIfc::VOnMonitor resumed(nullptr, nullptr, nullptr);
    frame->OnEvent(&resumed);
    // No key has been pressed since the resumption, so this release has no press to go with and is
    // dropped. The press of F2 below shows that keys work again.
    frame->OnKey(Qt::Key_F5, 0, {});
    QCOMPARE(frame->keys, QStringList());
    frame->OnKey(Qt::Key_F2, 1, {});
    QCOMPARE(frame->keys, QStringList({"F2 1"}));
  }

  void inputReachesThePrototypeInItsPixels() {
    World world;
    QPointer<Frame> frame = world.Start();
    QVERIFY(frame && world.shell->IsValid());
    // Lets the keys reach the prototype, whose log is read below.
    frame->forward = true;
    world.SetRoot(u"DriveLog", u"\"\"");
    QWidget* port = frame->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseClick(port, Qt::RightButton, {}, QPoint(31, 41));
    QTest::keyClick(frame, Qt::Key_B);
    const QString log = world.Root(u"DriveLog");
    // The button is the finger; the character goes with its key.
    QVERIFY2(log.contains("C1,0,30,40;C0,0,30,40;"), qPrintable(log));
    // The second number is the finger: 0 for the left button, 1 for the right.
    QVERIFY2(log.contains("C1,1,31,41;C0,1,31,41;"), qPrintable(log));
    // 98 is the code of 'b', pressed and released. The log is read back as a literal, hence the
    // closing quote at the end.
    QVERIFY2(log.endsWith("K0,98,1;K0,98,0;\""), qPrintable(log));
  }

  void ticksServeTheTimersAndEverySixteenthChecksForGarbage() {
    World world;
    QPointer<Frame> frame = world.Start();
    QVERIFY(frame && world.shell->IsValid());
    // The very first tick is a check; a request is served there.
    VProtoFrame::TickCounter = 0;
    frame->RequestGarbageCollection();
    // The ticks are called directly and no events are handled in between, so the count depends on
    // these calls alone.
    frame->OnTimer(VProtoFrame::TickTimer);
    QCOMPARE(frame->collections, 1);
    QCOMPARE(frame->GetCollectionRequests(), 0);
    // A request between checks waits for the next one.
    frame->OnTimer(VProtoFrame::TickTimer);
    frame->RequestGarbageCollection();
    // Ticks with the counter at 2 to 15, none of them a check. The next finds it at 16, a multiple
    // of sixteen, collects, and leaves it at 17.
    for (int i = 2; i < 16; ++i) frame->OnTimer(VProtoFrame::TickTimer);
    QCOMPARE(frame->collections, 1);
    frame->OnTimer(VProtoFrame::TickTimer);
    QCOMPARE(frame->collections, 2);
    QCOMPARE(VProtoFrame::TickCounter, 17);
    // Other timers count nothing.
    frame->OnTimer(7);
    QCOMPARE(VProtoFrame::TickCounter, 17);

    // Pause held in any window of the studio halts at the next tick.
    QWidget studio;
    QKeyEvent pause(QEvent::KeyPress, Qt::Key_Pause, {});
    QApplication::sendEvent(&studio, &pause);
    // The key press is only noted; the halt comes with the tick.
    QVERIFY(!frame->IsHalted());
    frame->OnTimer(VProtoFrame::TickTimer);
    QVERIFY(frame->IsHalted());
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Pause, {});
    // Released before the prototype continues, or the next tick would find the key held and halt
    // again.
    QApplication::sendEvent(&studio, &released);
    QCOMPARE(world.shell->Continue(), 1);
    frame->OnTimer(VProtoFrame::TickTimer);
    QVERIFY(!frame->IsHalted());
  }

  void captionsFollowThePrototypeToItsEnd() {
    World world;
    // Not made by World::Start(), which attaches the shell at once: the caption before that is
    // checked too.
    auto* created = new Frame;
    QPointer<Frame> frame = created;
    QVERIFY(frame->Create(kApplication, QSize(480, 272), 1));
    QVERIFY(VProtoFrame::Current == created);
    QCOMPARE(frame->windowTitle(), QString("Initializing the prototyping environment ..."));
    frame->show();
    frame->AttachShell(world.shell);
    QCOMPARE(frame->windowTitle(), QString("Prototype Application::Application"));

    world.shell->Halt();
    QVERIFY(frame->IsHalted());
    QCOMPARE(frame->windowTitle(), QString("Halted"));
    QCOMPARE(world.shell->Continue(), 1);
    QVERIFY(!frame->IsHalted());
    QCOMPARE(frame->windowTitle(), QString("Prototype Application::Application"));

    // Halts in a method and in a member's initialisation.
    VStringVector arguments;
    VCallFrame method(VPath(u"Application::Application.Tick"), VPath(), nullptr, arguments, nullptr);
    // Positions count lines from 0 and the caption from 1, so 4 is shown as line '5'.
    method.Position = VStringCursor(4, 2, 0);
    VProtoIfc::VOnMonitor inMethod(world.shell, nullptr, &method);
    frame->OnEvent(&inMethod);
    QCOMPARE(frame->windowTitle(), QString("Halted in 'Application::Application.Tick' at line '5'"));
    // The event points to this call frame, so sending it again is enough to show the change. With
    // a member set, the caption names the initialisation and no line.
    method.InitializedMember = u"Panel";
    frame->OnEvent(&inMethod);
    QCOMPARE(frame->windowTitle(),
             QString("Halted in initialization of '%1'").arg(ToQString(method.GetLocationPath())));
    VProtoIfc::VOnMonitor resumed(nullptr, nullptr, nullptr);
    frame->OnEvent(&resumed);

    // Closing asks the prototype to end; the frame goes once it has.
    frame->close();
    // The caption changes at once, while the frame still exists; both frame and shell go when the
    // events are handled.
    QCOMPARE(frame->windowTitle(), QString("Shutting down ..."));
    QVERIFY(frame);
    Settle();
    QVERIFY(!frame);
    QVERIFY(world.watcher.gone);
    QVERIFY(VProtoFrame::Current == nullptr);
    QCOMPARE(VProtoFrame::LastPlacement.screen, QSize(480, 272));
  }

  void withoutAPrototypeClosingEndsTheFrame() {
    QPointer<Frame> frame = new Frame;
    QVERIFY(frame->Create(kApplication, QSize(200, 100), 1));
    frame->show();
    // No shell is attached, so the chessboard shows: the colour changes from (0,0) to (5,0) and is
    // back at (5,5).
    QVERIFY(PixelAt(frame, QPoint(0, 0)) == 0xbbbbbb);
    QVERIFY(PixelAt(frame, QPoint(5, 0)) == 0xdddddd);
    QVERIFY(PixelAt(frame, QPoint(5, 5)) == 0xbbbbbb);
    frame->close();
    Settle();
    QVERIFY(!frame);
    QVERIFY(VProtoFrame::Current == nullptr);
  }

  void showsTheFrameBuffer() {
    for (int dpi : {96, 144}) {
      World world;
      // Set before the frame is created, which takes its screen size from it: at 144 dpi, 480 by
      // 272 becomes 720 by 408.
      VDpi::SetOverride(dpi, dpi);
      QPointer<Frame> frame = world.Start(QSize(480, 272), 0);
      QVERIFY(frame && world.shell->IsValid());
      QCOMPARE(frame->GetScreenSize(), QSize(480 * dpi / 96, 272 * dpi / 96));
      // A screen nothing has drawn on yet is cleared: black.
      QCOMPARE(PixelAt(frame, QPoint(1, 1)), QRgb(0));
      // White marks what the next update leaves alone.
      world.shell->GetBufferData()->Clear(0xFFFFFFFFu);
      world.SetRoot(u"UpdateArea", u"<10,10,20,20>");
      // Any request marks the screen for an update; the ticks draw it.
      world.shell->KeyEvent(VString(u"Tab"), 1);
      // The middle of the updated area in screen pixels: 15 at 96 dpi, 22 at 144, as the half is
      // cut off. Likewise 35, outside the area, becomes 52.
      const int centre = 15 * dpi / 96;
      // Drawing waits for a tick, so the pixel is polled. Once it is black the update is done, and
      // the white ones can be compared directly.
      QTRY_COMPARE(PixelAt(frame, QPoint(centre, centre)), QRgb(0));
      QCOMPARE(PixelAt(frame, QPoint(1, 1)), QRgb(0xffffff));
      QCOMPARE(PixelAt(frame, QPoint(35 * dpi / 96, centre)), QRgb(0xffffff));
      frame->close();
      Settle();
      VDpi::ClearOverride();
    }
  }

  void aSecondPrototypeOfTheSameSizeReopensInPlace() {
    QRect place;
    {
      World world;
      QPointer<Frame> frame = world.Start(QSize(640, 480));
      QVERIFY(frame);
      // Smaller than the screen of 640 by 480, so that there is something to scroll. The scroll
      // bars get their range a little later, and ScrollTo() has to wait for it.
      frame->resize(300, 200);
      QTRY_VERIFY(frame->verticalScrollBar()->maximum() > 0);
      frame->ScrollTo(QPoint(50, 40));
      // Taken before closing, as the frame is gone afterwards.
      place = frame->geometry();
      frame->close();
      Settle();
      QVERIFY(!frame);
    }
    QCOMPARE(VProtoFrame::LastPlacement.window, place);
    QCOMPARE(VProtoFrame::LastPlacement.scroll, QPoint(50, 40));
    // A new storage and shell: only the placement kept by VProtoFrame links this window to the
    // first.
    World world;
    QPointer<Frame> frame = world.Start(QSize(640, 480));
    QVERIFY(frame);
    QCOMPARE(frame->geometry(), place);
    QCOMPARE(frame->GetScrollPosition(), QPoint(50, 40));
    frame->close();
    Settle();
    // Another size opens at the default place.
    World other;
    frame = other.Start(QSize(320, 240));
    QVERIFY(frame);
    // The window manager's frame, too, ends at the work area's corner.
    QCOMPARE(frame->size(), frame->GetInitialRect().size());
    // The window manager may move the window and add its frame after it is shown, so the corner is
    // polled.
    QTRY_COMPARE(frame->frameGeometry().bottomRight(), frame->screen()->availableGeometry().bottomRight());
    QCOMPARE(frame->GetScrollPosition(), QPoint(0, 0));
    frame->close();
  }
};

QObject* NewProtoFrameTest() { return new ProtoFrameTest; }

#include "ProtoFrameTest.moc"
