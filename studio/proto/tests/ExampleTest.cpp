// The shipped example runs in the prototyper: its views drawn by the
// graphics engine over the chessboard.
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "ProtoTests.h"
#include "proto/VProtoFrame.h"
#include "shells/VSession.h"

namespace {

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

}  // namespace

class ExampleTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() {
    Settle();
    QVERIFY(VProtoFrame::Current == nullptr);
  }

  void f5ShowsTheViewsOverTheChessboard() {
    VLogSink sink;
    ScriptedPrompter prompter;
    ExampleCopy example;
    std::unique_ptr<VMainFrame2> frame = ShownFrame();
    QVERIFY(frame && frame->OpenProject(ToVString(example.path)));
    QVERIFY(frame->GetSession()->Open(VPath(u"Application::Application")));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame.get(), Qt::Key_F5);
    QPointer<VProtoFrame> proto = VProtoFrame::Current;
    QVERIFY(proto);
    QCOMPARE(proto->GetScreenSize(), QSize(320, 240));
    QTest::qWait(100);
    const QImage shown = proto->viewport()->grab().toImage();

    // The chessboard wherever nothing is drawn.
    QCOMPARE(At(shown, 2, 2), QRgb(0xbbbbbb));
    QCOMPARE(At(shown, 7, 2), QRgb(0xdddddd));
    QCOMPARE(At(shown, 305, 220), QRgb(0xdddddd));
    // The panel's colour at its centre, the label's white on it and the
    // logo's inner square.
    QCOMPARE(At(shown, 160, 120), QRgb(0x3070c0));
    QCOMPARE(At(shown, 50, 70), QRgb(0xffffff));
    QCOMPARE(At(shown, 2 + 50, 70), QRgb(0x3070c0));
    QCOMPARE(At(shown, 244, 144), QRgb(0xffc020));

    proto->close();
    Settle();
    frame->CloseProject();
    Settle();
  }
};

QObject* NewExampleTest() { return new ExampleTest; }

#include "ExampleTest.moc"
