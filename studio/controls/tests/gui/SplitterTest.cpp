/*
 * Exercises a splitter with a main pane 0 and two panes that can be collapsed below it: their
 * geometry, ratio limits, bar dragging, activation by keys or focus notices, and opening by a drag
 * held over a caption. A fixture builds a 300 by 400 splitter, so a ratio is easily turned into
 * pixels of the 400 high content. Activation and expansion are linked, because a pane opened by
 * being activated closes again when another becomes active, while one opened explicitly stays.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <memory>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSplitter.h"

namespace {

// A splitter of 400 pixels without captions and its three pane windows.
struct XSplitter {
  // The panes are installed before the window is shown. The splitter is a child of top and is
  // deleted with it.
  XSplitter() {
    top.resize(300, 400);
    splitter = new VSplitter(&top);
    splitter->setGeometry(0, 0, 300, 400);
    for (auto& pane : panes) pane = new QWidget;
    for (int i = 0; i < 3; ++i) splitter->SetPane(i, panes[i]);
    top.show();
  }
  QWidget top;
  VSplitter* splitter;
  QWidget* panes[3];
};

// Counts the focus notices that reach the enclosing window.
struct XNoticeCounter : QObject {
  // Returns false so that the notice is counted but not stopped.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == VPaneFocusedEvent::Type) ++count;
    return false;
  }
  int count = 0;
};

void SendKey(QWidget* to, Qt::KeyboardModifiers modifiers) {
  // Qt reports Shift+Tab as its own key, Key_Backtab, so the key has to change along with the
  // modifier.
  int key = modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(to, &press);
}

class SplitterTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void PanesShareTheContentHeight() {
    XSplitter s;
    QCOMPARE(s.splitter->objectName(), QString("VSplitter"));
    // A share of 0.25 of 400 is 100, so pane 1 covers y = 300 to 399. Its bar takes the 8 pixels
    // above, from 292, and pane 0 keeps the remaining 292. Pane 2 is collapsed and has an empty
    // rectangle.
    s.splitter->SetPaneRatio(1, 0.25);
    s.splitter->ExpandPane(1, 1);
    QCOMPARE(s.splitter->GetPaneRect(1), QRect(0, 300, 300, 100));
    QCOMPARE(s.splitter->GetBarRect(1), QRect(0, 292, 300, 8));
    QCOMPARE(s.splitter->GetPaneRect(0), QRect(0, 0, 300, 292));
    QCOMPARE(s.splitter->GetPaneRect(2), QRect());
    QCOMPARE(s.panes[1]->geometry(), QRect(0, 300, 300, 100));
    QCOMPARE(s.panes[0]->geometry(), QRect(0, 0, 300, 292));
  }

  void RatiosAreClamped() {
    XSplitter s;
    s.splitter->SetPaneRatio(1, 0.01);
    QCOMPARE(s.splitter->GetPaneRatio(1), 0.05);
    s.splitter->SetPaneRatio(1, 1.0);
    QCOMPARE(s.splitter->GetPaneRatio(1), 0.95);
    s.splitter->SetPaneRatio(1, 0.6);
    s.splitter->ExpandPane(1, 1);
    s.splitter->ExpandPane(2, 1);
    s.splitter->SetPaneRatio(2, 0.6);
    // Pane 1 already holds 0.6 and 0.05 is kept for pane 0, so 1 - 0.6 - 0.05 = 0.35 is the most
    // pane 2 can get.
    QCOMPARE(s.splitter->GetPaneRatio(2), 0.35);
    // Pane 0 takes what the others leave, so a ratio for it is passed through without clamping.
    QCOMPARE(s.splitter->ClampRatio(0, 3.0), 3.0);
  }

  void DraggingABarMovesTheShare() {
    XSplitter s;
    s.splitter->SetPaneRatio(1, 0.25);
    s.splitter->ExpandPane(1, 1);
    // y = 295 is inside the bar, which spans 292 to 299. Moving up by 40 adds 40 / 400 = 0.1 to
    // the share of 0.25.
    QTest::mousePress(s.splitter, Qt::LeftButton, Qt::NoModifier, QPoint(50, 295));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 255), QPointF(50, 255), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(s.splitter, &move);
    QCOMPARE(s.splitter->GetPaneRatio(1), 0.35);
    QTest::mouseRelease(s.splitter, Qt::LeftButton, Qt::NoModifier, QPoint(50, 255));
  }

  void ABarDragOverNoContentIsIgnored() {
    XSplitter s;
    s.splitter->SetPaneRatio(1, 0.25);
    s.splitter->ExpandPane(1, 1);
    QTest::mousePress(s.splitter, Qt::LeftButton, Qt::NoModifier, QPoint(50, 295));
    // The content height drops to zero in the middle of the drag. A distance in pixels can then
    // not be turned into a share, so the move must leave the ratio alone.
    s.splitter->resize(300, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 10), QPointF(50, 10), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(s.splitter, &move);
    QCOMPARE(s.splitter->GetPaneRatio(1), 0.25);
    QTest::mouseRelease(s.splitter, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
  }

  void CtrlTabOpensACollapsedPaneUntilAnotherIsActive() {
    XSplitter s;
    s.splitter->SetPaneRatio(1, 0.3);
    // Going from pane 0 to the collapsed pane 1 opens it and marks it as opened automatically.
    // That mark is what makes it close when the focus moves back.
    SendKey(s.splitter, Qt::ControlModifier);
    QCOMPARE(s.splitter->GetActivePane(), 1);
    QVERIFY(s.splitter->IsPaneExpanded(1));
    QVERIFY(s.splitter->IsPaneAutoExpanded(1));
    SendKey(s.splitter, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(s.splitter->GetActivePane(), 0);
    QVERIFY(!s.splitter->IsPaneExpanded(1));

    // A pane the user opened stays open.
    s.splitter->ExpandPane(2, 1);
    // Activating a pane that is already open does not mark it as opened automatically, so leaving
    // it does not close it.
    s.splitter->SetActivePane(2);
    s.splitter->SetActivePane(0);
    QVERIFY(s.splitter->IsPaneExpanded(2));
  }

  void CollapsingTheActivePaneActivatesPaneZero() {
    XSplitter s;
    s.splitter->ExpandPane(2, 1);
    s.splitter->SetActivePane(2);
    // A collapsed pane cannot stay active, so the activity falls back to pane 0.
    s.splitter->ExpandPane(2, 0);
    QCOMPARE(s.splitter->GetActivePane(), 0);
  }

  void OnlyPaneZeroStaysActive() {
    QWidget top;
    VSplitter splitter(&top);
    QWidget main;
    splitter.SetPane(0, &main);
    // There is no other pane to move to, so the key leaves pane 0 active.
    SendKey(&splitter, Qt::ControlModifier);
    QCOMPARE(splitter.GetActivePane(), 0);
    // Takes the local widget out of the splitter before both go out of scope.
    splitter.SetPane(0, nullptr);
  }

  void TheFocusNoticeActivatesAndClimbs() {
    XSplitter s;
    XNoticeCounter counter;
    s.top.installEventFilter(&counter);
    s.splitter->SetActivePane(1);
    QVERIFY(s.splitter->IsPaneAutoExpanded(1));
    // The notice names the window of pane 2 and makes that pane active. Pane 1, opened by
    // activation, closes, yet pane 2 is not expanded, unlike with SetActivePane. The enclosing
    // window then gets the notice exactly once.
    VPaneFocusedEvent notice(s.panes[2]);
    QApplication::sendEvent(s.splitter, &notice);
    QCOMPARE(s.splitter->GetActivePane(), 2);
    QVERIFY(!s.splitter->IsPaneExpanded(1));
    QVERIFY(!s.splitter->IsPaneExpanded(2));
    QCOMPARE(counter.count, 1);
  }

  void ACourierRestingOnACaptionOpensItsPane() {
    XSplitter s;
    s.splitter->SetPaneCaption(1, "Monitors");
    QRect caption = s.splitter->GetCaptionRect(1);
    QVERIFY(!caption.isEmpty());
    QCOMPARE(caption.bottom(), 399);
    QVERIFY(!s.splitter->GetCaptionButtonRect(1).isEmpty());
    VOleCourier courier(0, 0);
    // The drag event keeps a plain pointer to this data, so it has to outlive the event.
    std::unique_ptr<QMimeData> data(courier.NewMimeData(false));
    QDragMoveEvent enter(caption.center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier,
                         QEvent::DragEnter);
    QApplication::sendEvent(s.splitter, &enter);
    // The caption does not accept the drop. It merely starts the wait after which its pane opens.
    QVERIFY(!enter.isAccepted());
    QCOMPARE(s.splitter->GetHoveredCaption(), 1);
    // The pane opens after a delay, so the test polls. The limit is generous and costs nothing
    // when the pane opens sooner.
    QTRY_VERIFY_WITH_TIMEOUT(s.splitter->IsPaneExpanded(1), 30000);
    QCOMPARE(s.splitter->GetActivePane(), 1);
    // Zero stands for no hovered caption.
    QCOMPARE(s.splitter->GetHoveredCaption(), 0);
  }

  void CaptionArrowsScaleButTheBarDoesNot() {
    // Replaces the 96 DPI set by init before the splitter is built. The bar keeps the 8 pixels it
    // has at 96 DPI.
    VDpi::SetOverride(144, 144);
    XSplitter s;
    s.splitter->SetPaneCaption(2, "Locals");
    s.splitter->SetPaneRatio(2, 0.25);
    s.splitter->ExpandPane(2, 1);
    QCOMPARE(s.splitter->GetCaptionButtonRect(2).size(), QSize(17, 17));
    QCOMPARE(s.splitter->GetBarRect(2).height(), 8);
    QImage shot = s.splitter->grab().toImage();
    QVERIFY(!shot.isNull());
  }

  // Panes without a background of their own show the splitter's face, not
  // whatever was drawn there before (the splitter paints opaquely).
  void NothingStaleShowsThroughThePanes() {
    XSplitter s;
    s.splitter->SetPaneRatio(1, 0.25);
    s.splitter->ExpandPane(1, 1);
    QImage stale(s.splitter->size(), QImage::Format_RGB32);
    stale.fill(Qt::magenta);
    // DrawChildren alone leaves out DrawWindowBackground, so Qt does not fill the image first.
    // Magenta would remain wherever the splitter failed to paint.
    s.splitter->render(&stale, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb face = ToQColor(GetSysColor(s.splitter, ColorButtonFace)).rgb();
    // One point lies in pane 0 and two in pane 1, among them its last corner pixel.
    for (const QPoint& at : {QPoint(150, 100), QPoint(10, 350), QPoint(299, 399)})
      QCOMPARE(stale.pixel(at), face);
  }
};

}  // namespace

QObject* NewSplitterTest() { return new SplitterTest; }

#include "SplitterTest.moc"
