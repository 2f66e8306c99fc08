/*
 * Checks the drop target and the courier that carries members through the clipboard and through
 * drags. A host widget is sent Qt drag events directly, and its target passes what it can read to
 * a recording handler. The tests read the handler's fields, and its answer decides whether the
 * event is accepted. The courier tests compare the links after a copy, paste or drop. The hover
 * tests run on real timers, so they wait for ticks and check lower bounds instead of exact times.
 */
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <vector>

#include "GuiTests.h"
#include "controls/VOleCourier.h"
#include "model/Model.h"

namespace {

// Records what the target hands over and answers as it is told.
struct XHandler : VDropTarget::VHandler {
  void OnDragLeave() override { ++leaves; }
  void OnDropRefused(int, int) override { ++refusals; }
  int DragOverFiles(const VFiles& files, int, int, int) override {
    ++calls;
    lastFiles = files.GetCount();
    return answer;
  }
  int DragOverText(const VString& text, int, int, int) override {
    ++calls;
    lastText = QString::fromUtf16(text.Get(), text.Length());
    return answer;
  }
  int DragOverCourier(VOleCourier& courier, int, int, int) override {
    ++calls;
    lastLinks = courier.GetUnicodeLinks();
    return answer;
  }
  // The effect is kept so that a test can compare it with what the handler answered during the
  // drag.
  int DropCourier(VOleCourier& courier, int effect, int, int) override {
    ++calls;
    lastLinks = courier.GetUnicodeLinks();
    dropped = effect;
    return 1;
  }
  // The times are read from the clock, so a test that compares them has to start it before the
  // drag enters.
  void OnDragHover(int count, int, int) override {
    ticks.push_back(count);
    times.push_back(clock.elapsed());
  }
  // Zero refuses the drag; any other value is taken as the effect and accepts it.
  int answer = 1;
  int calls = 0;
  int leaves = 0;
  int refusals = 0;
  // Starts at -1 so that "never called" differs from a call with no files.
  int lastFiles = -1;
  int dropped = 0;
  QString lastText;
  QString lastLinks;
  std::vector<int> ticks;
  std::vector<qint64> times;
  QElapsedTimer clock;
};

// A host with its target, and drag events sent straight to it.
struct XHost {
  XHost(int first = 500, int period = 100) : target(&handler, first, period) {
    widget.resize(200, 100);
    target.Register(&widget);
  }
  // Returns whether the event was accepted. A leave has no answer, so it always gives false.
  bool Send(QEvent::Type type, QMimeData* data, QPoint at = {10, 10}) {
    if (type == QEvent::Drop) {
      QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&widget, &event);
      return event.isAccepted();
    }
    if (type == QEvent::DragLeave) {
      QDragLeaveEvent event;
      QApplication::sendEvent(&widget, &event);
      return false;
    }
    // One event class serves for both enter and move, since the type is passed in.
    QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier,
                         type);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
  }
  // The order of these members matters: the target is given the handler's address and the widget,
  // so it is made last and destroyed first.
  QWidget widget;
  XHandler handler;
  VDropTarget target;
};

// A courier with two members, added in reverse order: its links come out sorted as "A::B, C::D".
// The entities are declared before the courier and so outlive it.
struct XCourier {
  XCourier() : courier(1, 2) {
    courier.Add(&a, VPath(u"C::D"), u"a");
    courier.Add(&b, VPath(u"A::B"), u"b");
  }
  VEntity a{u"a", IdVARI};
  VEntity b{u"b", IdMETH};
  VOleCourier courier;
};

class DropTest : public QObject {
  Q_OBJECT

private slots:
  void ClipboardCarriesTheCourierAndItsLinks() {
    XCourier made;
    // With false the clipboard gets both the courier and its links as text; with true, further
    // down, only the text.
    made.courier.Copy(false);
    QVERIFY(VOleCourier::IsOnClipboard());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), QString("A::B, C::D"));
    VOleCourier pasted(0, 0);
    QVERIFY(pasted.Paste());
    QCOMPARE(pasted.GetUnicodeLinks(), QString("A::B, C::D"));
    // The source ids 1 and 2 travel with the data and replace the zeros this courier was made
    // with.
    QVERIFY(pasted.VCourier::IsSource(1, 2));

    made.courier.Copy(true);
    QCOMPARE(QApplication::clipboard()->text(), QString("A::B, C::D"));
    QVERIFY(!VOleCourier::IsOnClipboard());
    // A clipboard without a courier is an ordinary case: Paste returns false and does not throw.
    QVERIFY(!pasted.Paste());
  }

  void PasteOfADamagedCourierThrows() {
    auto* data = new QMimeData;
    // The format is present but the content cannot be read, which throws, unlike a missing format.
    // The clipboard takes ownership of the data, so nothing deletes it here.
    data->setData(VOleCourier::Format, QByteArray("\x01\x02\x03", 3));
    QApplication::clipboard()->setMimeData(data);
    VOleCourier pasted(0, 0);
    QVERIFY_THROWS_EXCEPTION(VCourier::VInvalidData, pasted.Paste());
  }

  void WindowsGetSmallIdsOfTheirOwn() {
    QWidget one, two;
    VOleCourier courier(&one, &two);
    QVERIFY(VOleCourier::WindowId(&one) > 0);
    QVERIFY(VOleCourier::WindowId(&one) != VOleCourier::WindowId(&two));
    // Asking again gives the same id, so ids can be compared later.
    QCOMPARE(VOleCourier::WindowId(&one), VOleCourier::WindowId(&one));
    QVERIFY(courier.IsSource(&one, &two));
    // A null window matches any source.
    QVERIFY(courier.IsSource(&one, nullptr));
    QVERIFY(courier.IsSource(nullptr, &two));
    QVERIFY(!courier.IsSource(&two, nullptr));
    // Zero is kept for "no window", as real windows get ids above zero.
    QCOMPARE(VOleCourier::WindowId(nullptr), 0);
  }

  void OnlyExistingFilesAreHandedOver() {
    QTemporaryDir dir;
    QStringList names = {"a.txt", "b.txt"};
    QList<QUrl> urls;
    for (const QString& name : names) {
      QFile file(dir.filePath(name));
      // Opening for writing creates the empty file, which is closed when the variable goes out of
      // scope.
      QVERIFY(file.open(QIODevice::WriteOnly));
      urls << QUrl::fromLocalFile(file.fileName());
    }
    // This file is never created, so two of the three paths are left to hand over.
    urls << QUrl::fromLocalFile(dir.filePath("gone.txt"));
    XHost host;
    QMimeData data;
    data.setUrls(urls);
    QVERIFY(host.Send(QEvent::DragEnter, &data));
    QCOMPARE(host.handler.lastFiles, 2);

    // A folder counts; a path named twice is handed over once.
    QMimeData twice;
    twice.setUrls({urls.first(), QUrl::fromLocalFile(dir.path()), urls.first()});
    QVERIFY(host.Send(QEvent::DragMove, &twice));
    QCOMPARE(host.handler.lastFiles, 2);

    QMimeData missing;
    missing.setUrls({QUrl::fromLocalFile(dir.filePath("gone.txt"))});
    host.handler.calls = 0;
    // With no existing path left, both the move and the drop are refused without asking the
    // handler.
    QVERIFY(!host.Send(QEvent::DragMove, &missing));
    QVERIFY(!host.Send(QEvent::Drop, &missing));
    QCOMPARE(host.handler.calls, 0);
  }

  void AGarbledCourierIsRefusedWithoutACourierCall() {
    XHost host;
    QMimeData data;
    data.setData(VOleCourier::Format, QByteArray("RUOC\xff\xff\xff\x7f", 8));
    QVERIFY(!host.Send(QEvent::DragEnter, &data));
    // Qt sends no drop after a refused enter; the drop answer is checked directly.
    QCOMPARE(host.target.OnDrop(&data, 1, {10, 10}), 0);
    // The handler is not asked about a courier that cannot be read, but it does get one leave
    // call.
    QCOMPARE(host.handler.calls, 0);
    QCOMPARE(host.handler.leaves, 1);
    // Another build's courier: a whole stream with the wrong scrambling.
    XCourier made;
    QMimeData foreign;
    QByteArray block = made.courier.StoreToGlobal();
    // Changes every byte and keeps the length, so the block is complete but does not decode.
    for (char& c : block) c = static_cast<char>(c ^ 0x33);
    foreign.setData(VOleCourier::Format, block);
    QCOMPARE(host.target.OnDragOver(&foreign, 0, {11, 10}), 0);
    QCOMPARE(host.handler.calls, 0);
  }

  void ACourierIsDecodedAndDropped() {
    XCourier made;
    // NewMimeData leaves the ownership to the caller, here the unique_ptr.
    std::unique_ptr<QMimeData> data(made.courier.NewMimeData(false));
    XHost host;
    host.handler.answer = 0x12;
    QVERIFY(host.Send(QEvent::DragEnter, data.get()));
    QCOMPARE(host.handler.lastLinks, QString("A::B, C::D"));
    QVERIFY(host.Send(QEvent::Drop, data.get()));
    // The effect that reaches the drop is the one the handler answered, here 0x12.
    QCOMPARE(host.handler.dropped, 0x12);
    QVERIFY(!host.target.IsTicking());
  }

  void AnsiTextKeepsItsByteValues() {
    XHost host;
    QMimeData data;
    // Each byte becomes the character of the same number: 0xE9 gives U+00E9 and 0xFF gives U+00FF.
    data.setData("text/plain;charset=iso-8859-1", QByteArray("\xe9\xff", 2));
    QVERIFY(host.Send(QEvent::DragEnter, &data));
    QCOMPARE(host.handler.lastText, QString::fromUtf16(u"\u00e9\u00ff"));
  }

  void HoverTicksCountWhileThePointRests() {
    XHost host(500, 100);
    QMimeData data;
    data.setText("x");
    host.handler.clock.start();
    host.Send(QEvent::DragEnter, &data, {20, 20});
    // The long limit is for slow machines; the wait ends as soon as three ticks are in.
    QTRY_VERIFY_WITH_TIMEOUT(host.handler.ticks.size() >= 3, 30000);
    QCOMPARE(host.handler.ticks[0], 0);
    QCOMPARE(host.handler.ticks[1], 1);
    QCOMPARE(host.handler.ticks[2], 2);
    // The bounds lie 10 ms below the nominal 500 and 100, as a timer may fire a little early.
    // There is no upper bound, because load can delay a tick.
    QVERIFY(host.handler.times[0] >= 490);
    QVERIFY(host.handler.times[1] - host.handler.times[0] >= 90);
    // After the first tick the period, not the first delay again: the
    // measured gap only says so on a machine that keeps time.
    QCOMPARE(host.target.GetTickInterval(), 100);

    int count = host.target.GetHoverCount();
    // A move to the same point lets the count run on; a move by a single pixel, below, sets it to
    // 0 without stopping the timer.
    host.Send(QEvent::DragMove, &data, {20, 20});
    QVERIFY(host.target.GetHoverCount() >= count);
    host.Send(QEvent::DragMove, &data, {21, 20});
    QCOMPARE(host.target.GetHoverCount(), 0);
    QVERIFY(host.target.IsTicking());
    host.Send(QEvent::DragLeave, &data);
    QVERIFY(!host.target.IsTicking());
  }

  // A drag released where it was refused gets neither drop nor leave; the
  // end of the drag stops the ticks, which would go on to select and open
  // the member it rested on.
  void ARefusedDropEndsTheHoverTicks() {
    XHost host(50, 10);
    host.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.widget));
    QCursor::setPos(host.widget.mapToGlobal(QPoint(20, 20)));
    QMimeData data;
    data.setText("x");
    host.handler.answer = 0;
    QVERIFY(!host.Send(QEvent::DragEnter, &data, {20, 20}));
    // The ticks run although the handler refused the drag, so a refusal alone does not stop them.
    QVERIFY(host.target.IsTicking());
    VOleCourier::EndDrag(0);
    QCOMPARE(host.handler.refusals, 1);
    QVERIFY(!host.target.IsTicking());
    const size_t ticks = host.handler.ticks.size();
    // At a period of 10 ms a timer still running would add ticks during this wait.
    QTest::qWait(150);
    QCOMPARE(host.handler.ticks.size(), ticks);
  }
};

}  // namespace

QObject* NewDropTest() { return new DropTest; }

#include "DropTest.moc"
