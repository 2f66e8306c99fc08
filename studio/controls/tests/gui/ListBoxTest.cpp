/*
 * Checks the list box with mouse, wheel and key events and with direct calls, using a subclass
 * that logs each overridden hook but the background as a short text. Tests clear the log before
 * the step they look at and then compare it, often filtered by a word, so the order of the hooks
 * counts too. Rows have fixed heights, so a y position or a scroll distance can be turned into an
 * item index by division. Painting is checked on grabbed images, where each row has a shade of its
 * own.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "GuiTests.h"
#include "controls/VListBox.h"

namespace {

// Records the hooks it is called through and draws each item in a shade of
// its own, the selection black.
class RecordingList : public VListBox {
public:
  QStringList calls;

  RecordingList(int width, int height) {
    resize(width, height);
    // The list is shown at once so that its viewport has a real size before rows are added.
    show();
  }

  void AddRows(int count, int height) {
    // The list takes over each item. The height goes both to the item and to AddItem.
    for (int i = 0; i < count; ++i) AddItem(std::make_unique<VListBoxItem>(50, height), height);
  }

protected:
  void OnSelectItem(int index, VListBoxItem*) override { calls << QStringLiteral("select %1").arg(index); }
  // Filtering the log for "select" catches these lines as well, which lets a test compare the
  // order of both hooks.
  void OnDeselectItem(int index, VListBoxItem*) override { calls << QStringLiteral("deselect %1").arg(index); }
  void OnScrolled(int pixels) override { calls << QStringLiteral("scrolled %1").arg(pixels); }
  void OnOpenItem(int index, VListBoxItem*) override { calls << QStringLiteral("open %1").arg(index); }
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem*, bool selected) override {
    calls << QStringLiteral("draw %1").arg(index);
    // The red part gives the row away: item 2 is drawn with 100 + 10 * 2 = 120.
    painter.fillRect(rect, selected ? QColor(Qt::black) : QColor(100 + 10 * index, 200, 200));
  }
  void DrawBackground(QPainter& painter, const QRect& rect) override { painter.fillRect(rect, Qt::white); }
};

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& at) {
  // Qt reports the buttons still held after the event, so a release carries none and the other
  // types carry the left one.
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void SendWheel(QWidget* w, int delta) {
  // Qt counts a wheel notch as 120; a negative delta scrolls down.
  QWheelEvent event(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &event);
}

class ListBoxTest : public QObject {
  Q_OBJECT

private slots:
  void APressSelectsTheItemOrTheLastOne() {
    RecordingList list(100, 100);
    // A press in an empty list selects nothing and calls no hook.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(5, 95));
    SendMouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(5, 95));
    QCOMPARE(list.GetCurSel(), -1);
    QVERIFY(list.calls.isEmpty());
    list.AddRows(3, 20);
    // With rows of 20 pixels, y 25 falls in item 1, as 25 / 20 = 1.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(5, 25));
    QCOMPARE(list.GetCurSel(), 1);
    SendMouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(5, 25));
    list.calls.clear();
    // Three rows end at y 60, so a press at 95 lies below them and takes the last item.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(5, 95));
    QCOMPARE(list.GetCurSel(), 2);
    // Deselect comes before select.
    QCOMPARE(list.calls.filter("select"), QStringList({"deselect 1", "select 2"}));
  }

  void ADragMovesTheSelectionOnlyOutsideTheSlackBox() {
    RecordingList list(100, 200);
    list.AddRows(10, 10);
    SendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(20, 5));
    QCOMPARE(list.GetCurSel(), 0);
    // The pointer has moved 7 pixels each way from the press at 20,5 and is still within the
    // slack. At 20,13 it is 8 pixels below, outside, and the selection goes to item 13 / 10 = 1.
    SendMouse(list.viewport(), QEvent::MouseMove, QPoint(27, 12));
    QCOMPARE(list.GetCurSel(), 0);
    SendMouse(list.viewport(), QEvent::MouseMove, QPoint(20, 13));
    QCOMPARE(list.GetCurSel(), 1);
    // Above the client area: the first item; beside it: the last.
    SendMouse(list.viewport(), QEvent::MouseMove, QPoint(20, -30));
    QCOMPARE(list.GetCurSel(), 0);
    // Beside the list the height does not count: y 20 would be item 2, yet the last item is
    // selected.
    SendMouse(list.viewport(), QEvent::MouseMove, QPoint(-30, 20));
    QCOMPARE(list.GetCurSel(), 9);
    SendMouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(-30, 20));
    // Released: moves no longer select.
    SendMouse(list.viewport(), QEvent::MouseMove, QPoint(20, 5));
    QCOMPARE(list.GetCurSel(), 9);
    list.calls.clear();
    SendMouse(list.viewport(), QEvent::MouseButtonDblClick, QPoint(20, 25));
    // Ten rows of 10 pixels end at y 100, so a double click at 150 opens nothing, while the one at
    // 25 opens item 2.
    SendMouse(list.viewport(), QEvent::MouseButtonDblClick, QPoint(20, 150));
    QCOMPARE(list.calls.filter("open"), QStringList({"open 2"}));
  }

  void PageKeysStopAtTheEnds() {
    RecordingList list(100, 50);
    list.AddRows(20, 10);
    // With nothing selected, Down starts at the first item.
    SendKey(&list, Qt::Key_Down);
    QCOMPARE(list.GetCurSel(), 0);
    SendKey(&list, Qt::Key_PageDown);
    // A page goes to the item at the viewport's last pixel row. The viewport's height is asked
    // for, as a border may make it smaller than the list.
    QCOMPARE(list.GetCurSel(), (list.viewport()->height() - 1) / 10);
    list.SetCurSel(18);
    // One item is left below 18, so the page is cut short at 19. A page up from 2 likewise stops
    // at 0.
    SendKey(&list, Qt::Key_PageDown);
    QCOMPARE(list.GetCurSel(), 19);
    QVERIFY(list.IsItemFullyVisible(19));
    SendKey(&list, Qt::Key_Down);
    QCOMPARE(list.GetCurSel(), 19);
    list.SetCurSel(2);
    SendKey(&list, Qt::Key_PageUp);
    QCOMPARE(list.GetCurSel(), 0);
    QCOMPARE(list.GetTopIndex(), 0);
    SendKey(&list, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(list.GetCurSel(), 19);
    SendKey(&list, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(list.GetCurSel(), 0);
  }

  void TheWheelScrollsThreeItemsAndNotPastTheEnd() {
    RecordingList list(100, 60);
    list.AddRows(10, 10);
    SendWheel(list.viewport(), -120);
    QCOMPARE(list.GetTopIndex(), 3);
    // With top 3, six rows reach only to item 8, so scrolling is still allowed. It takes a full
    // step to 6 and is not shortened to the least that would show item 9.
    SendWheel(list.viewport(), -120);
    QCOMPARE(list.GetTopIndex(), 6);
    // The last item is fully in view now: no further down.
    QVERIFY(list.IsItemFullyVisible(9));
    SendWheel(list.viewport(), -120);
    QCOMPARE(list.GetTopIndex(), 6);
    SendWheel(list.viewport(), 120);
    QCOMPARE(list.GetTopIndex(), 3);
    SendWheel(list.viewport(), 120);
    QCOMPARE(list.GetTopIndex(), 0);
  }

  void DeletingKeepsSelectionAndTopOnTheirItems() {
    RecordingList list(100, 40);
    list.AddRows(10, 10);
    // Marks the item, so that it can be recognised after its index has changed.
    list.GetItem(6)->state = 66;
    list.SetCurSel(6);
    // Four rows fit at most, so selecting item 6 scrolls until items 3 to 6 are in view.
    QCOMPARE(list.GetTopIndex(), 3);
    // A negative count scrolls down: the top goes from 3 to 5.
    list.ScrollBy(-2);
    QCOMPARE(list.GetTopIndex(), 5);
    list.calls.clear();
    // An item above both is removed, so selection and top each drop by one and stay on the same
    // items. As the selected item does not change, no select or deselect hook is called.
    QVERIFY(list.DeleteItem(2));
    QCOMPARE(list.GetCurSel(), 5);
    QCOMPARE(list.GetItem(5)->state, 66u);
    QCOMPARE(list.GetTopIndex(), 4);
    QVERIFY(list.calls.filter("select").isEmpty());
    // Removing the tail never leaves the selection or top past the end.
    while (list.GetCount() > 1) QVERIFY(list.DeleteItem(list.GetCount() - 1));
    // The selected item was among those deleted; the selection is dropped, not moved to a
    // neighbour.
    QCOMPARE(list.GetCurSel(), -1);
    QCOMPARE(list.GetTopIndex(), 0);
    QVERIFY(list.DeleteItem(0));
    // In an empty list the top index is -1, not 0.
    QCOMPARE(list.GetTopIndex(), -1);
    QVERIFY(!list.DeleteItem(0));
    QVERIFY(list.GetItem(0) == nullptr);
    QVERIFY(list.GetItem(-1) == nullptr);
  }

  void SelectionHooksAndUpdatesBatchTheRelayout() {
    RecordingList list(100, 400);
    // Nothing was selected before either, so there is no change: the result is false and no hook
    // runs.
    QCOMPARE(list.SetCurSel(-1), false);
    QVERIFY(list.calls.isEmpty());
    // The result is the nesting depth, 1 for the outermost call.
    QCOMPARE(list.BeginUpdate(), 1);
    list.AddRows(10, 10);
    QVERIFY(list.calls.filter("scrolled").isEmpty());
    list.EndUpdate();
    // One relayout: the content fits, so item 0 is put on top once.
    QCOMPARE(list.calls.filter("scrolled"), QStringList({"scrolled 0"}));
    list.calls.clear();
    list.resize(100, 50);
    // Three items of 10 pixels are reported as 30: the hook's sign is the opposite of the count
    // passed here.
    list.ScrollBy(-3);
    QCOMPARE(list.GetTopIndex(), 3);
    QCOMPARE(list.calls.filter("scrolled"), QStringList({"scrolled 30"}));
    // Content that fits again shows item 0 on top.
    list.resize(100, 400);
    QCOMPARE(list.GetTopIndex(), 0);
    QCOMPARE(list.calls.filter("scrolled").last(), QString("scrolled -30"));
  }

  void PaintingDrawsOnlyTheDirtyItems() {
    RecordingList list(100, 100);
    list.AddRows(5, 10);
    list.SetCurSel(1);
    list.calls.clear();
    // The strip covers y 12 to 21 and so touches item 1 (10..19) and item 2 (20..29) only.
    const QImage shot = list.viewport()->grab(QRect(0, 12, 100, 10)).toImage();
    QCOMPARE(list.calls, QStringList({"draw 1", "draw 2"}));
    // Row 2 of the strip is y 14 of the list, in the selected item 1; row 9 is y 21, in item 2.
    QCOMPARE(shot.pixelColor(5, 2), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(5, 9), QColor(120, 200, 200));
    const QImage whole = list.viewport()->grab().toImage();
    // Five rows end at y 50, so y 80 shows the background.
    QCOMPARE(whole.pixelColor(5, 80), QColor(Qt::white));
    if (qEnvironmentVariableIsSet("KORVANE_SHOTS")) whole.save(qEnvironmentVariable("KORVANE_SHOTS") + "/list.png");
  }

  void TheScrollBarMovesByItemsAndAZeroHeightStopsIt() {
    RecordingList list(100, 60);
    list.AddRows(10, 10);
    QScrollBar* bar = list.verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(list.GetTopIndex(), 1);
    // The top index counts items while the bar's value counts pixels, so one step makes it 10.
    QCOMPARE(bar->value(), 10);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The jump to the maximum is ignored: the top stays where it was.
    QCOMPARE(list.GetTopIndex(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(list.GetTopIndex() > 1);
    QVERIFY(list.IsItemFullyVisible(9));
    // A last item of no height scrolls nothing (and divides by nothing).
    list.ScrollBy(10);
    // The other nine rows still need 90 pixels in a list of 60, so the content does not fit. The
    // top stays at 0 because the step does nothing.
    list.SetItemHeight(9, 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(list.GetTopIndex(), 0);
  }

  void KeptBarsStayShownButDisabled() {
    RecordingList list(100, 100);
    list.show();
    // Two rows take 20 of about 100 pixels, so no bar is needed.
    list.AddRows(2, 10);
    QVERIFY(!list.verticalScrollBar()->isVisible());
    list.SetKeepScrollBars(true, false);
    QVERIFY(list.verticalScrollBar()->isVisible());
    // The kept bar is disabled because there is nothing to scroll.
    QVERIFY(!list.verticalScrollBar()->isEnabled());
  }
};

}  // namespace

QObject* NewListBoxTest() { return new ListBoxTest; }

#include "ListBoxTest.moc"
