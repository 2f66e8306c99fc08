#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRubberBand>
#include <QWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "FrameTests.h"
#include "DockDrags.h"
#include "StudioFixtures.h"
#include "controls/DrawingHelpers.h"
#include "frame/VStatusBar.h"
#include "windows/VLogBar.h"
#include "windows/VLogBox.h"

namespace {

// Pixels of the image darker than the threshold in every channel.
int DarkPixels(const QImage& image, const QRect& area, int threshold = 90) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() < threshold && c.green() < threshold && c.blue() < threshold) ++count;
    }
  return count;
}

// Each showing and hiding of a tool window as a window of its own, with
// the flags it showed with.
struct WindowShows : QObject {
  QWidget* bar;
  QStringList events;
  Qt::WindowFlags flags;
  explicit WindowShows(QWidget* watched) : bar(watched) { bar->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != bar || !bar->isWindow()) return false;
    if (event->type() == QEvent::Show) {
      events << "show";
      flags = bar->windowFlags();
    } else if (event->type() == QEvent::Hide) {
      events << "hide";
    }
    return false;
  }
};

class DockTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() {
    VDpi::ClearOverride();
    QSettings().remove("10.00");
  }

  void CaptionStripAndMarginsFollowTheDockSide() {
    const struct {
      bool floating, horizontal;
      int dpi;
      QMargins margins;
    } cases[] = {{false, true, 96, {0, 3, 3, 3}},
                 {false, false, 96, {3, 0, 3, 3}},
                 {false, true, 144, {0, 5, 5, 5}},
                 {true, true, 96, {3, 0, 3, 3}},
                 {true, false, 144, {5, 0, 5, 5}}};
    for (const auto& c : cases)
      QCOMPARE(VDockable::CalcInsideMargins(c.floating, c.horizontal, c.dpi, c.dpi), c.margins);

    for (int dpi : {96, 144}) {
      VDpi::SetOverride(dpi, dpi);
      auto frame = ShownFrame();
      QVERIFY(frame);
      VDockable* log = frame->GetToolWindow(59522);
      QVERIFY(log->IsHorizontal());
      QWidget* caption = log->titleBarWidget();
      QVERIFY(caption);
      // The strip runs down the left side of a bar docked at the bottom.
      QCOMPARE(caption->width(), MulDiv(17, dpi, 96));
      QCOMPARE(caption->x(), 0);
      QVERIFY(caption->height() > caption->width());
      QCOMPARE(log->widget()->contentsMargins(), VDockable::CalcInsideMargins(false, true, dpi, dpi));
      // The Inspector on the right has its strip on top.
      QWidget* top = frame->GetToolWindow(59523)->titleBarWidget();
      QCOMPARE(top->height(), MulDiv(17, dpi, 96));
      QVERIFY(top->width() > top->height());

      if (dpi == 96) {
        // The close cross is drawn in the strip's button square.
        auto* strip = static_cast<VDockCaption*>(caption);
        const QImage picture = strip->grab().toImage();
        QVERIFY(DarkPixels(picture, strip->GetButtonRect()) >= 5);
        QCOMPARE(DarkPixels(picture, QRect(0, strip->GetButtonRect().bottom() + 1, strip->width(), 20)), 0);
        // Floating, the strip is the caption on top, with the title.
        log->setFloating(true);
        QTRY_VERIFY(HasOwnCaption(log));
        QCOMPARE(log->widget()->contentsMargins(), VDockable::CalcInsideMargins(true, true, dpi, dpi));
        QVERIFY(caption->width() > caption->height());
        const QImage title = caption->grab().toImage();
        QVERIFY(DarkPixels(title, QRect(0, 0, caption->width() / 3, caption->height())) >= 20);
        QVERIFY(DarkPixels(title, strip->GetButtonRect()) >= 5);
      }
    }
  }

  // The double click maps the floating window once, with its own caption:
  // mapped, unmapped and mapped again at once, the window manager could lose
  // it for good. Without the window manager's frame it has no minimize
  // button, which would take the whole studio with it.
  void DoubleClickFloatsOnceWithItsOwnCaptionAndDocksBack() {
    for (int id : {59524, 59522}) {
      auto frame = ShownFrame();
      QVERIFY(frame);
      VDockable* window = frame->GetToolWindow(id);
      VDockable* editor = frame->GetToolWindow(59524);
      VDockable* log = frame->GetToolWindow(59522);
      const int editorWidth = editor->width(), logWidth = log->width();
      WindowShows shows(window);
      QVERIFY(DoubleClickCaption(window));
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QTest::qWait(300);
      QCOMPARE(shows.events, QStringList{"show"});
      QCOMPARE(shows.flags, VDockable::FloatingFlags());
      QVERIFY(HasOwnCaption(window));
      // Moved by its caption over the views, where nothing docks.
      QWidget* views = frame->centralWidget();
      DragCaption(frame.get(), window, views->mapToGlobal(views->rect().center()), false, false, false);
      QTRY_VERIFY(!window->GetDockContext()->IsDragging());
      QVERIFY(window->isFloating());
      QTest::qWait(VDockable::SettleDelay + 100);
      const QRect floated = window->geometry();

      DoubleClickFloatingCaption(window);
      QTRY_VERIFY(!window->isFloating());
      QTRY_VERIFY(CaptionShown(window));
      QCOMPARE(frame->dockWidgetArea(window), Qt::BottomDockWidgetArea);
      QTRY_VERIFY(std::abs(editor->width() - editorWidth) <= 2 && std::abs(log->width() - logWidth) <= 2);

      // Floated again, it comes back where it was left.
      QVERIFY(DoubleClickCaption(window));
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QTRY_COMPARE(window->geometry(), floated);
      QVERIFY(!window->isMaximized());
    }
  }

  // A window floated in the last session and docked back shares the bottom
  // row with its neighbour as by default, instead of being squeezed.
  void ARestoredFloatingWindowDocksBackWithItsShare() {
    for (int id : {59524, 59522}) {
      {
        auto frame = ShownFrame();
        QVERIFY(frame);
        QVERIFY(DoubleClickCaption(frame->GetToolWindow(id)));
        QVERIFY(frame->close());
      }
      auto frame = ShownFrame();
      QVERIFY(frame);
      VDockable* window = frame->GetToolWindow(id);
      QTRY_VERIFY(window->isFloating() && window->isVisible());
      // Docked back later than the frame's own check of the restored layout.
      QTest::qWait(VMainFrame::LayoutSettleTime + 200);
      QVERIFY(HasOwnCaption(window));
      DoubleClickFloatingCaption(window);
      QTRY_VERIFY(!window->isFloating());
      VDockable* editor = frame->GetToolWindow(59524);
      VDockable* log = frame->GetToolWindow(59522);
      QTRY_VERIFY2(std::abs(editor->width() * 40 - log->width() * 60) <= 100 * 3,
                   qPrintable(QString("%1 %2").arg(editor->width()).arg(log->width())));
      QCOMPARE(editor->y(), log->y());
      QSettings().remove("10.00");
    }
  }

  // The WINDOW menu and its keys bring a floating tool window back into
  // view: shown, in front and whole on the screen.
  void WindowMenuBringsAFloatingWindowBack() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    VDockable* editor = frame->GetToolWindow(59524);
    QVERIFY(DoubleClickCaption(editor));
    QVERIFY(QTest::qWaitForWindowExposed(editor));

    // Closed with its caption's cross: Alt+4 shows it.
    QVERIFY(editor->close());
    QVERIFY(editor->isHidden());
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_4, Qt::AltModifier);
    QTRY_VERIFY(editor->isVisible());
    QVERIFY(editor->isFloating());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(editor));

    // Moved beyond the screen once settled: WINDOW > Editor brings it onto
    // the screen.
    QTest::qWait(400);
    const QRect screen = frame->screen()->availableGeometry();
    editor->move(screen.right() + 2000, screen.bottom() + 2000);
    QTRY_VERIFY(!screen.intersects(editor->frameGeometry()));
    // Nothing else brings it back meanwhile.
    QTest::qWait(400);
    QVERIFY(!screen.intersects(editor->frameGeometry()));
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    QMenuBar* bar = frame->menuBar();
    QAction* windowMenu = nullptr;
    for (QAction* action : bar->actions())
      if (action->text() == "&WINDOW") windowMenu = action;
    QVERIFY(windowMenu && windowMenu->menu());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(windowMenu).center());
    QMenu* menu = windowMenu->menu();
    QTRY_VERIFY(menu->isVisible());
    QAction* item = frame->GetAction(32841);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    QTRY_VERIFY(screen.contains(editor->frameGeometry()));
    QVERIFY(editor->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(editor));
  }

  void CaptionCrossClosesTheWindow() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    VDockable* inspector = frame->GetToolWindow(59523);
    auto* strip = static_cast<VDockCaption*>(inspector->titleBarWidget());
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->GetButtonRect().center());
    QVERIFY(inspector->isHidden());
  }

  void DragFloatsByDefaultAndDocksWithCtrl() {
    for (bool ctrl : {false, true}) {
      auto frame = ShownFrame();
      QVERIFY(frame);
      VDockable* log = frame->GetToolWindow(59522);
      auto* strip = static_cast<VDockCaption*>(log->titleBarWidget());
      const QPoint start(strip->width() / 2, strip->height() / 2);
      QString hint;
      QTest::mousePress(strip, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, start);
      // Over the gallery's dock area on the left.
      const QPoint target = frame->GetToolWindow(59521)->mapToGlobal(QPoint(20, 100));
      const QPoint from = strip->mapToGlobal(start);
      for (int step = 1; step <= 10; ++step) {
        const QPoint global = from + (target - from) * step / 10;
        QMouseEvent move(QEvent::MouseMove, log->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(log, &move);
        if (step == 5) hint = frame->GetStatusBar()->GetContent()->GetPaneText(0);
      }
      QVERIFY(log->GetDockContext()->IsDragging());
      const QPoint end = log->mapFromGlobal(target);
      QMouseEvent release(QEvent::MouseButtonRelease, end, log->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(log, &release);
      // The status bar says what Ctrl does now.
      QCOMPARE(hint, QString(ctrl ? "Release Ctrl key to prevent docking." : "Press Ctrl key to allow docking."));
      QTRY_VERIFY(!log->GetDockContext()->IsDragging());
      // Docking ends with the main window's animation.
      QTest::qWait(400);
      QTRY_COMPARE_WITH_TIMEOUT(log->isFloating(), !ctrl, 10000);
      QVERIFY(CaptionShown(log));
      // Dropped, a floating window is in the window manager's care again.
      if (!ctrl) QTRY_VERIFY(HasOwnCaption(log));
      // The areas of the window are its own again after the drag.
      QCOMPARE(log->allowedAreas(), Qt::BottomDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
      QCOMPARE(frame->GetStatusBar()->GetContent()->GetPaneText(0), QString());
    }
  }

  // A floating window dragged by its caption over a dock area of the main
  // window docks there, the drop place shown meanwhile; Ctrl, held from the
  // press or pressed over the area, keeps it floating.
  void AFloatingWindowDocksWhenDraggedByItsCaption() {
    const struct {
      bool ctrlAtPress, ctrlOverTarget;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
      auto frame = ShownFrame();
      QVERIFY(frame);
      VDockable* log = frame->GetToolWindow(59522);
      QVERIFY(DoubleClickCaption(log));
      QVERIFY(QTest::qWaitForWindowExposed(log));
      QTest::qWait(300);
      QVERIFY(HasOwnCaption(log));
      // Beside the Gallery, where the docks open a narrow new column.
      VDockable* gallery = frame->GetToolWindow(59521);
      const QPoint target = gallery->mapToGlobal(QPoint(12, gallery->height() / 2));
      const DragSeen seen = DragCaption(frame.get(), log, target, c.ctrlAtPress, c.ctrlOverTarget);
      const bool docks = !c.ctrlAtPress && !c.ctrlOverTarget;
      QCOMPARE(seen.hint, QString(docks ? "Press Ctrl key to prevent docking." : "Release Ctrl key to allow docking."));
      QCOMPARE(seen.dropPlace, docks);
      QTRY_VERIFY(!log->GetDockContext()->IsDragging());
      // Docking ends with the main window's animation.
      QTest::qWait(400);
      QTRY_COMPARE_WITH_TIMEOUT(log->isFloating(), !docks, 10000);
      if (docks) {
        QCOMPARE(frame->dockWidgetArea(log), Qt::LeftDockWidgetArea);
        QTRY_VERIFY(CaptionShown(log));
        // With room to be used, not the main window's narrow gap.
        QTRY_VERIFY2(log->width() >= VMainFrame::DockedPaneExtent, qPrintable(QString::number(log->width())));
      } else {
        QVERIFY(log->isVisible());
        QVERIFY(HasOwnCaption(log));
      }
      QVERIFY(!DropPlaceShown(frame.get()));
      QCOMPARE(log->allowedAreas(), Qt::BottomDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
      QCOMPARE(frame->GetStatusBar()->GetContent()->GetPaneText(0), QString());
    }
  }

  // A window dropped at the main window's right edge gets the room its drop
  // place showed, taken from the panes beside it, and every pane keeps its
  // least size: the composer its tab row and canvas, the Inspector its
  // columns. Floated and docked there again and again, the Editor leaves
  // the composer its room. (Dropped beside the Log, which the random test
  // of the layout does on a larger screen.)
  void ADroppedWindowLeavesEveryPaneUsable() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    const QSize composer = frame->GetComposerMinimum(), least = frame->GetDockedMinimum();
    VDockable* inspector = frame->GetToolWindow(59523);
    QWidget* views = frame->centralWidget();
    for (int id : {59524, 59524, 59524}) {
      VDockable* window = frame->GetToolWindow(id);
      if (!window->isFloating()) QVERIFY(DoubleClickCaption(window));
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QTest::qWait(300);
      const QPoint edge = frame->mapToGlobal(QPoint(frame->width() - 6, frame->height() / 2));
      const DragSeen seen = DragCaption(frame.get(), window, edge, false, false);
      QVERIFY(seen.dropPlace);
      QTRY_VERIFY(!window->GetDockContext()->IsDragging());
      QTRY_VERIFY_WITH_TIMEOUT(!window->isFloating(), 10000);
      QTest::qWait(500);
      const QString sizes = QString("%1: place %2 docked %3, Inspector %4, composer %5x%6")
                                .arg(window->windowTitle())
                                .arg(seen.place.width())
                                .arg(window->width())
                                .arg(inspector->width())
                                .arg(views->width())
                                .arg(views->height());
      QCOMPARE(frame->dockWidgetArea(window), Qt::RightDockWidgetArea);
      QVERIFY2(window->width() == seen.place.width(), qPrintable(sizes));
      QVERIFY2(window->width() >= least.width() && inspector->width() >= least.width(), qPrintable(sizes));
      QVERIFY2(views->width() >= composer.width() && views->height() >= composer.height(), qPrintable(sizes));
    }
  }

  // Run after run, a floating window comes back at the place it was left,
  // its frame included.
  void AFloatingWindowComesBackWhereItWasLeft() {
    QRect left;
    for (int run = 0; run < 6; ++run) {
      auto frame = ShownFrame();
      QVERIFY(frame);
      VDockable* gallery = frame->GetToolWindow(59521);
      if (run == 0) {
        QVERIFY(DoubleClickCaption(gallery));
        QVERIFY(QTest::qWaitForWindowExposed(gallery));
        QTest::qWait(300);
        const QRect work = gallery->screen()->availableGeometry();
        gallery->move(work.left() + 211, work.top() + 157);
        QTest::qWait(300);
        left = gallery->frameGeometry();
      } else {
        QTRY_VERIFY(gallery->isFloating() && gallery->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(gallery));
        // Past the frame's own checks of a window that shows.
        QTest::qWait(400);
        QVERIFY2(gallery->frameGeometry() == left,
                 qPrintable(QString("run %1: %2,%3 instead of %4,%5")
                                .arg(run)
                                .arg(gallery->frameGeometry().x())
                                .arg(gallery->frameGeometry().y())
                                .arg(left.x())
                                .arg(left.y())));
      }
      QVERIFY(frame->close());
    }
  }

  // The Log floated and docked back shows its newest message, as it does
  // whenever a message arrives, also after it floated tall enough to show
  // them all.
  void TheLogKeepsItsNewestMessageInView() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* log = static_cast<VLogBar*>(frame->GetToolWindow(VLogBar::ControlId));
    VLogBox* list = log->GetList(0);
    VLogSink::TheLog->Clear(0);
    // Two more messages than the docked list shows.
    for (int i = 0, over = 0; over < 2 && i < 200; ++i) {
      VLogSink::TheLog->Add(new VLogInformation(ToVString(QString("Message %1 of the run").arg(i))), 0);
      QTRY_COMPARE(list->GetCount(), i + 1);
      if (list->GetTopIndex() > 0) ++over;
    }
    const auto newestShown = [list] {
      return list->GetTopIndex() > 0 && list->IsItemFullyVisible(list->GetCount() - 1);
    };
    QVERIFY(newestShown());
    QVERIFY(DoubleClickCaption(log));
    QVERIFY(QTest::qWaitForWindowExposed(log));
    QTest::qWait(300);
    QVERIFY(newestShown());
    // Sized to show every message, then docked back.
    log->resize(log->width(), log->screen()->availableGeometry().height() - 40);
    QTRY_COMPARE(list->GetTopIndex(), 0);
    QTest::qWait(300);
    DoubleClickFloatingCaption(log);
    QTRY_VERIFY(!log->isFloating());
    QTest::qWait(300);
    QVERIFY(newestShown());
  }

  void EnterAndEscapeReachTheFocusedEdit() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* edit = new QLineEdit;
    frame->GetToolWindow(59522)->SetContent(edit);
    frame->GetToolWindow(59522)->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(returned.size(), 1);
    edit->setText("abc");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(frame->GetToolWindow(59522)->isVisible());
    QCOMPARE(edit->text(), QString("abc"));
  }

  void ResizingRepaintsOnceAfterwardsAndOffersNoMenu() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    VDockable* log = frame->GetToolWindow(59522);
    log->setFloating(true);
    log->resize(300, 200);
    log->resize(310, 210);
    QVERIFY(log->IsRepaintPending());
    QTRY_VERIFY_WITH_TIMEOUT(!log->IsRepaintPending(), 1000);

    // The main window's menu of bars does not open over a tool window.
    bool popup = false;
    QTimer::singleShot(300, [&] {
      if (QWidget* menu = QApplication::activePopupWidget()) {
        popup = true;
        menu->close();
      }
    });
    VDockable* gallery = frame->GetToolWindow(59521);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), gallery->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(gallery, &menu);
    QTest::qWait(400);
    QVERIFY(!popup);
  }

  void FloatingWindowsComeBackFromAMissingScreen() {
    const QRect work(0, 0, 1000, 700);
    const struct {
      QRect window, placed;
    } cases[] = {{{1500, 100, 300, 200}, {700, 100, 300, 200}},
                 {{-900, -50, 300, 200}, {0, 0, 300, 200}},
                 {{100, 100, 300, 200}, {100, 100, 300, 200}},
                 {{500, 900, 1200, 200}, {0, 500, 1200, 200}}};
    for (const auto& c : cases) QCOMPARE(VDockable::PlaceOnScreen(c.window, work), c.placed);

    auto frame = ShownFrame();
    QVERIFY(frame);
    VDockable* watch = frame->GetToolWindow(59528);
    watch->show();
    const QRect screen = frame->screen()->availableGeometry();
    watch->move(screen.right() + 3000, screen.bottom() + 3000);
    QTRY_VERIFY(!screen.intersects(watch->frameGeometry()));
    frame->OnScreenRemoved(nullptr);
    QTRY_VERIFY(screen.contains(watch->frameGeometry()));
  }

  // At a fractional scale the last logical pixel may end half a device
  // pixel beyond the screen: the window moves in by what the rounding of its
  // position, size and frame can add; whole scales and exact fits stay.
  void FloatingWindowsStayOnTheDevicePixels() {
    const struct {
      QRect client;
      QMargins frame;
      QRect work;
      double ratio;
      QPoint shift;
    } cases[] = {{{500, 466, 300, 200}, {0, 1, 0, 1}, {0, 0, 1067, 667}, 1.5, {0, -1}},
                 {{767, 100, 300, 200}, {1, 1, 1, 1}, {0, 0, 1067, 667}, 1.5, {-2, 0}},
                 {{0, 598, 100, 200}, {}, {0, 0, 1280, 800}, 1.25, {0, 0}},
                 {{0, 13, 100, 100}, {0, 13, 0, 0}, {0, 0, 1067, 667}, 1.5, {0, 0}},
                 {{500, 466, 300, 200}, {0, 1, 0, 1}, {0, 0, 800, 667}, 2, {0, 0}}};
    for (const auto& c : cases) QCOMPARE(VDockable::DeviceShift(c.client, c.frame, c.work, QPoint(), c.ratio), c.shift);
  }

  // The debugger windows float at their places but always show whole, also
  // when a place lies partly beyond the screen.
  void DebuggerWindowsShowWholeOnTheScreen() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    const QRect screen = frame->screen()->availableGeometry();
    for (int id : {59525, 59526, 59527, 59528}) {
      VDockable* monitor = frame->GetToolWindow(id);
      QVERIFY(monitor->isFloating());
      monitor->hide();
      monitor->move(screen.right() - monitor->width() / 2, screen.bottom() - 10);
      monitor->show();
      QTRY_VERIFY2(screen.contains(monitor->frameGeometry()), qPrintable(monitor->windowTitle()));
      // They cannot dock: a double click on the caption leaves them floating.
      QVERIFY(HasOwnCaption(monitor));
      DoubleClickFloatingCaption(monitor);
      QTest::qWait(100);
      QVERIFY(monitor->isFloating() && monitor->isVisible());
    }
  }

  // Every window that opens fits its screen whole: moved in, and shrunk
  // where it is larger than the work area.
  void OpeningWindowsFitTheirScreen() {
    const QRect work(0, 24, 640, 456);
    const struct {
      QRect window, placed;
    } cases[] = {{{500, 400, 322, 257}, {318, 223, 322, 257}},
                 {{-20, 0, 200, 100}, {0, 24, 200, 100}},
                 {{10, 30, 100, 100}, {10, 30, 100, 100}},
                 {{100, 100, 700, 500}, {0, 24, 640, 456}},
                 {{0, -40, 640, 300}, {0, 24, 640, 300}}};
    for (const auto& c : cases) QCOMPARE(VDockable::FitOnScreen(c.window, work), c.placed);

    VDockable::KeepWindowsOnScreen();
    QWidget window;
    window.setObjectName("OpeningWindow");
    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(screen.right() - 100, screen.bottom() - 50, screen.width() + 50, 200);
    window.show();
    QTRY_VERIFY(screen.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().width(), screen.width());
  }
};

}  // namespace

QObject* NewDockTest() { return new DockTest; }

#include "DockTest.moc"
