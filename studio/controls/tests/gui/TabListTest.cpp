/*
 * Tests two tab controls: a scrolling row of tabs with arrows, close corners and drag reordering,
 * and a strip of tab buttons with highlight levels that pulse. The row is watched through a
 * subclass that logs its hooks as text, so both the kind and the order of calls can be compared.
 * Time is never awaited: the repeat and pulse handlers are called directly, and the strip reads a
 * clock that the test advances. That clock is static and must be put back after each test.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VTabCtrl.h"
#include "controls/VTabList.h"

namespace {

// Moves are sent as drags: no button changes, but the left one counts as held.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// Records the clicks and answers the exchange hooks as told.
class RecordingTabList : public VTabList {
public:
  // Answer given to the row when it asks whether a dragged tab may change places with its
  // neighbour.
  bool allowExchange = false;
  QStringList calls;

protected:
  void OnTabClick(int index, VTabItem*) override { calls << QStringLiteral("click %1").arg(index); }
  void OnTabClose(int index, VTabItem*) override { calls << QStringLiteral("close %1").arg(index); }
  bool ExchangeWithPrev(int index) override {
    calls << QStringLiteral("prev %1").arg(index);
    return allowExchange;
  }
  bool ExchangeWithNext(int index) override {
    calls << QStringLiteral("next %1").arg(index);
    return allowExchange;
  }
  // Plain fills replace the normal look, so the images contain few and known colours.
  void DrawTabBackground(QPainter& painter, const QRect& rect, bool, bool, bool active, bool) override {
    painter.fillRect(rect.adjusted(1, 1, -1, 0), active ? Qt::white : QColor(200, 210, 230));
  }
  void DrawBody(QPainter& painter, const QRect& rect, bool) override { painter.fillRect(rect, Qt::white); }
};

// Margin 3 and arrows 18 wide at 96 DPI: tabs start at x = 21, the right
// arrow starts at 300 - 21 = 279, room for 258 pixels of tabs.
struct TabRow {
  RecordingTabList row;
  // Kept so that a test can recognise a tab by its pointer after its index has changed.
  std::vector<VTabList::VTabItem*> items;
  explicit TabRow(int count, bool close = true) {
    row.resize(300, 120);
    row.Create(nullptr, 40);
    for (int i = 0; i < count; ++i) {
      items.push_back(new VTabList::VTabItem(100, close));
      // An index of -1 appends, so the items and the row start out in the same order.
      row.InsertTab(items.back(), -1);
    }
  }
  QPoint RightArrow() const { return row.GetItemRect(TabHitRightArrow).center(); }
  QPoint LeftArrow() const { return row.GetItemRect(TabHitLeftArrow).center(); }
  QPoint TabCenter(int i) const { return row.GetTabRect(i).center() + QPoint(0, 10); }
};

class TabListTest : public QObject {
  Q_OBJECT
private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void ArrowsScrollByOneTabAndRepeatOnSchedule() {
    TabRow t(5);
    // With the first tab in view there is nothing to scroll back to, so the left arrow is disabled
    // and does not answer the hit test.
    QCOMPARE(t.row.HitTest(t.LeftArrow()), -1);
    // The disabled left arrow is empty: only the face colour shows.
    const QImage shot = t.row.grab().toImage();
    const QRect left = t.row.GetItemRect(TabHitLeftArrow);
    // The corner pixel serves as the reference, and one differing pixel in the arrow's rectangle
    // is enough to fail.
    const QRgb face = shot.pixel(left.topLeft());
    bool plain = true;
    for (int y = left.top(); y <= left.bottom(); ++y)
      for (int x = left.left(); x <= left.right(); ++x) plain = plain && shot.pixel(x, y) == face;
    QVERIFY(plain);

    SendMouse(&t.row, QEvent::MouseButtonPress, t.RightArrow());
    SendMouse(&t.row, QEvent::MouseButtonRelease, t.RightArrow());
    QCOMPARE(t.row.GetFirstVisible(), 1);
    QCOMPARE(t.row.HitTest(t.LeftArrow()), TabHitLeftArrow);

    // Held: the 11th tick (550 ms) scrolls, the next after four more ticks.
    SendMouse(&t.row, QEvent::MouseButtonPress, t.RightArrow());
    QVERIFY(t.row.IsRepeating());
    // Ticks are delivered by hand. Ten of them leave the row where it was, which also shows that
    // the press itself does not scroll.
    for (int i = 0; i < 10; ++i) t.row.OnRepeatTimer();
    QCOMPARE(t.row.GetFirstVisible(), 1);
    t.row.OnRepeatTimer();
    QCOMPARE(t.row.GetFirstVisible(), 2);
    // Leaving the arrow resets the count.
    SendMouse(&t.row, QEvent::MouseMove, t.TabCenter(2));
    QCOMPARE(t.row.GetPressedInside(), -1);
    // A tick while the pointer is off the arrow puts the count back to zero, so the long first
    // delay starts over.
    t.row.OnRepeatTimer();
    QCOMPARE(t.row.GetRepeatCount(), 0);
    // Released over a tab, the arrow press ends without scrolling and without counting as a click
    // on that tab.
    SendMouse(&t.row, QEvent::MouseButtonRelease, t.TabCenter(2));
    QVERIFY(!t.row.IsRepeating());
    QCOMPARE(t.row.GetFirstVisible(), 2);
    QVERIFY(t.row.calls.isEmpty());
  }

  void DragMovesTabOnlyWhenTheOwnerAgrees() {
    for (bool allow : {false, true}) {
      TabRow t(3);
      t.row.allowExchange = allow;
      t.row.SetActiveTab(0);
      SendMouse(&t.row, QEvent::MouseButtonPress, t.TabCenter(0));
      const QPoint over(t.row.GetTabRect(1).center().x(), t.TabCenter(0).y());
      SendMouse(&t.row, QEvent::MouseMove, over);
      // After a refusal the tab is still in place and the release over it counts as a click. After
      // an exchange the release ends the drag, and no click is logged.
      SendMouse(&t.row, QEvent::MouseButtonRelease, allow ? over : t.TabCenter(0));
      if (allow) {
        QCOMPARE(t.row.GetTab(1), t.items[0]);
        // The active index follows the dragged tab, so it goes from 0 to 1.
        QCOMPARE(t.row.GetActiveTab(), 1);
        QCOMPARE(t.row.calls, QStringList({"next 0"}));
      } else {
        QCOMPARE(t.row.GetTab(0), t.items[0]);
        QCOMPARE(t.row.calls, QStringList({"next 0", "click 0"}));
      }
    }
  }

  void PositionsFollowInsertAndDelete() {
    TabRow t(5);
    t.row.SetActiveTab(3);
    // Deleting the active tab activates the one before it, so 3 becomes 2. The first tab has none
    // before it, so deleting it while active leaves -1.
    QVERIFY(t.row.DeleteTab(3));
    QCOMPARE(t.row.GetActiveTab(), 2);
    t.row.SetActiveTab(0);
    QVERIFY(t.row.DeleteTab(0));
    QCOMPARE(t.row.GetActiveTab(), -1);
    // Three tabs remain, so index 3 is one past the end and the call is refused.
    QVERIFY(!t.row.DeleteTab(3));
    QCOMPARE(t.row.GetCount(), 3);

    t.row.SetActiveTab(1);
    auto* before = new VTabList::VTabItem(60, false);
    // Inserting in front of the active tab shifts its index from 1 to 2.
    QCOMPARE(t.row.InsertTab(before, 0), 0);
    QCOMPARE(t.row.GetActiveTab(), 2);
    auto* at = new VTabList::VTabItem(60, false);
    // Inserting exactly at the active index leaves that index at 2, where the new tab now sits.
    QCOMPARE(t.row.InsertTab(at, 2), 2);
    QCOMPARE(t.row.GetActiveTab(), 2);
    QCOMPARE(t.row.GetTab(2), at);
    // An index past the end is taken as the end. Five tabs are present by then, so the new one
    // gets index 5.
    QCOMPARE(t.row.InsertTab(new VTabList::VTabItem(60, false), 99), 5);
    QVERIFY(t.row.GetTab(6) == nullptr);
  }

  void CloseCornerAndClicks() {
    TabRow t(2);
    t.row.InsertTab(new VTabList::VTabItem(50, false), 1);
    const QPoint corner = t.row.GetItemRect(t.row.GetCloseCode(1)).center();
    // The inserted tab was created without a close corner, so its corner gives no hit.
    QCOMPARE(t.row.HitTest(corner), -1);
    const QPoint close = t.row.GetItemRect(t.row.GetCloseCode(0)).center();
    QCOMPARE(t.row.HitTest(close), -10);
    SendMouse(&t.row, QEvent::MouseButtonPress, close);
    SendMouse(&t.row, QEvent::MouseButtonRelease, close);
    SendMouse(&t.row, QEvent::MouseButtonPress, t.TabCenter(1));
    SendMouse(&t.row, QEvent::MouseButtonRelease, t.TabCenter(1));
    // A press on the close corner reports a close and no click besides.
    QCOMPARE(t.row.calls, QStringList({"close 0", "click 1"}));
    QCOMPARE(t.row.GetCloseCode(7), -1);
  }

  void EnsureVisibleAndWheelScrollOneTab() {
    TabRow t(6);
    QVERIFY(!t.row.IsTabVisible(3));
    // There is room for 258 pixels. From tab 1 on, tab 3 would end at 300, while from tab 2 on it
    // ends at 200, so 2 is the smallest first tab that shows it whole.
    QVERIFY(t.row.EnsureVisible(3));
    QCOMPARE(t.row.GetFirstVisible(), 2);
    QVERIFY(t.row.IsTabVisible(3));
    QVERIFY(t.row.EnsureVisible(0));
    QCOMPARE(t.row.GetFirstVisible(), 0);
    // -360 is three wheel notches of 120 in a single event, yet the row moves by one tab.
    QWheelEvent down(QPointF(50, 20), QPointF(50, 20), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&t.row, &down);
    QCOMPARE(t.row.GetFirstVisible(), 1);
    // Negative steps go towards the end. The result stops at 5, the last of the six tabs, which
    // stays in view.
    t.row.ScrollTabs(-99);
    QCOMPARE(t.row.GetFirstVisible(), 5);
  }
};

class TabCtrlTest : public QObject {
  Q_OBJECT
  int64_t now_ = 0;

private slots:
  void init() {
    VDpi::SetOverride(96, 96);
    now_ = 10000;
    // The lambda holds this, so the static clock has to be reset in cleanup before the test object
    // goes away.
    VTabCtrl::SetClock([this] { return now_; });
  }
  void cleanup() {
    VTabCtrl::SetClock({});
    VDpi::ClearOverride();
  }

  void UserClicksNotifyOnce() {
    QWidget parent;
    VTabCtrl strip;
    strip.Create(QRect(0, 0, 300, 30), &parent, false, 7);
    QSignalSpy spy(&strip, &VTabCtrl::currentChanged);
    for (const char* caption : {"A", "B", "C"}) strip.AddTab(QString::fromLatin1(caption));
    QCOMPARE(strip.GetCurSel(), 0);
    // The first tab added becomes current without a signal. A click by the user emits one, while
    // SetCurSel from code emits none.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(strip.GetTabButton(0)->x(), 6);
    QTest::mouseClick(strip.GetTabButton(1), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(strip.GetCurSel(), 1);
    strip.SetCurSel(2);
    QCOMPARE(spy.count(), 1);
  }

  void CurrentTabIsWiderAndSitsOnTheBand() {
    QWidget parent;
    VTabCtrl strip;
    strip.Create(QRect(0, 0, 300, 30), &parent, false, 7);
    strip.AddTab(QStringLiteral("Messages"));
    // Both tabs carry the same caption, so a difference in width comes from one of them being
    // current.
    strip.AddTab(QStringLiteral("Messages"));
    const QRect current = strip.GetTabButton(0)->geometry();
    const QRect other = strip.GetTabButton(1)->geometry();
    QVERIFY(current.width() > other.width());
    QCOMPARE(other.x(), current.x() + current.width());
    QCOMPARE(current.height(), 27);
    // The current tab is measured in the bold font, with 18 pixels added to the text width.
    QCOMPARE(current.width(), QFontMetrics(strip.BoldFont()).horizontalAdvance(QStringLiteral("Messages")) + 18);
  }

  void AttentionLevels() {
    QWidget parent;
    VTabCtrl strip;
    strip.Create(QRect(0, 0, 300, 30), &parent, true, 7);
    for (const char* caption : {"A", "B", "C"}) strip.AddTab(QString::fromLatin1(caption));
    strip.HighlightTab(1, 5);
    // A lower level does not replace a higher one, so 5 stays. Level 0 clears the attention, after
    // which 4 can be set.
    strip.HighlightTab(1, 4);
    QCOMPARE(VTabAttention::FromWord(strip.GetTabAttention(1)).level, 5);
    strip.HighlightTab(1, 0);
    QCOMPARE(strip.GetTabAttention(1), 0u);
    strip.HighlightTab(1, 4);
    QVERIFY(strip.IsPulsing());
    // Making a tab current removes its attention.
    strip.SetCurSel(1);
    QCOMPARE(strip.GetTabAttention(1), 0u);

    // Level 3 settles at intensity 10 and the timer stops.
    strip.HighlightTab(2, 3);
    // Each round moves the clock by 30 ms and runs one tick. The bound of 400 rounds, 12 seconds
    // of test time, keeps the loop from running forever if the pulsing never settles.
    for (int i = 0; i < 400 && strip.IsPulsing(); ++i) {
      now_ += 30;
      strip.OnPulseTimer();
    }
    QVERIFY(!strip.IsPulsing());
    QCOMPARE(VTabAttention::FromWord(strip.GetTabAttention(2)).intensity, 10);
    // Highlighting again at the same level starts the pulsing anew, although the tab had already
    // settled.
    strip.HighlightTab(2, 3);
    QVERIFY(strip.IsPulsing());
    QCOMPARE(strip.PulseInterval(), 16);
  }

  void LevelTwoWithoutTimerStaysSteady() {
    QWidget parent;
    VTabCtrl strip;
    strip.Create(QRect(0, 0, 300, 30), &parent, false, 7);
    strip.AddTab(QStringLiteral("A"));
    strip.AddTab(QStringLiteral("B"));
    strip.HighlightTab(1, 2);
    // This strip is created with false where the pulsing one above gets true. The highlight then
    // stands at intensity 15 from the start, and the bar is drawn fully opaque.
    QVERIFY(!strip.IsPulsing());
    const VTabAttention a = VTabAttention::FromWord(strip.GetTabAttention(1));
    QCOMPARE(a.level, 2);
    QCOMPARE(a.intensity, 15);
    QCOMPARE(TabBarAlpha(a, 400), 255);
  }
};

}  // namespace

// Both classes share this source file, so each gets its own function that hands out a new object
// without a parent.
QObject* NewTabListTest() { return new TabListTest; }
QObject* NewTabCtrlTest() { return new TabCtrlTest; }

#include "TabListTest.moc"
