// The main window's layout on a real window system (xcb under Xvfb), where
// showing, exposing and sizing happen as they do for the user.

#include <random>

#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "../DockDrags.h"
#include "LayoutChecks.h"
#include "controls/DrawingHelpers.h"
#include "frame/VApplication.h"
#include "frame/VStudioSettings.h"

#ifdef KORVANE_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

using namespace layout;

// The first window type a window names to the window manager.
QByteArray WindowType(const QWidget* window) {
  QByteArray name;
#ifdef KORVANE_HAS_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !window->internalWinId()) return name;
  xcb_connection_t* c = x11->connection();
  static const char typeName[] = "_NET_WM_WINDOW_TYPE";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof typeName - 1, typeName), nullptr);
  if (!atom) return name;
  xcb_get_property_reply_t* types = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window->internalWinId()), atom->atom, XCB_ATOM_ATOM, 0, 1), nullptr);
  if (types && xcb_get_property_value_length(types) >= int(sizeof(xcb_atom_t))) {
    const xcb_atom_t first = *static_cast<const xcb_atom_t*>(xcb_get_property_value(types));
    xcb_get_atom_name_reply_t* named = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, first), nullptr);
    if (named) name = QByteArray(xcb_get_atom_name_name(named), xcb_get_atom_name_name_length(named));
    free(named);
  }
  free(types);
  free(atom);
#else
  (void)window;
#endif
  return name;
}

// A point of the frame's edge on a side, where a window dropped docks at
// the outer edge of that side.
QPoint EdgeOf(VMainFrame* frame, Qt::DockWidgetArea side) {
  const QRect inside(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  switch (side) {
    case Qt::LeftDockWidgetArea:
      return QPoint(inside.left() + 6, inside.center().y());
    case Qt::RightDockWidgetArea:
      return QPoint(inside.right() - 6, inside.center().y());
    default:
      return QPoint(inside.center().x(), frame->statusBar()->mapToGlobal(QPoint(0, 0)).y() - 6);
  }
}

class LayoutTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { QSettings().remove("10.00"); }

  // A layout saved with the Log docked beside the Inspector, the side
  // columns widened and the window maximized: the next start comes up,
  // with that layout or the default one and a warning, never a crash.
  void TheSavedLayoutOfTheLogBesideTheInspectorStarts() {
    QVERIFY(PutFixtureLayout("crash-layout-1.0.conf", LayoutGroupHere()));
    const int warnings = Warnings();
    auto frame = Started();
    QVERIFY(frame);
    // The window manager's maximize, which Xvfb alone does not do.
    frame->setGeometry(frame->screen()->availableGeometry());
    QTest::qWait(VMainFrame::LayoutSettleTime);
    const QString faults = PaneFaults(frame.get());
    QVERIFY2(faults.isEmpty() || Warnings() > warnings, qPrintable(faults));
    QVERIFY(frame->close());
    auto again = Started();
    QVERIFY(again);
    QVERIFY2(PaneFaults(again.get()).isEmpty(), qPrintable(PaneFaults(again.get())));
  }

  // Random floats, docks by drags onto each side and resizes, saved with
  // the window and restored at the next start, and once more: every start
  // comes up with usable panes.
  void RandomLayoutsComeBackUsable() {
    const int seeds = qEnvironmentVariableIntValue("KORVANE_LAYOUT_SEEDS") > 0
                          ? qEnvironmentVariableIntValue("KORVANE_LAYOUT_SEEDS")
                          : 3;
    for (int seed = 1; seed <= seeds; ++seed) {
      // Other layouts at each scale.
      std::mt19937 random(seed + unsigned(100 * qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble()));
      auto pick = [&random](int n) { return int(random() % unsigned(n)); };
      {
        auto frame = Started();
        QVERIFY(frame);
        for (int step = 0; step < 6; ++step) {
          VDockable* window = frame->GetToolWindow(Dockable[pick(4)]);
          if (window->isHidden()) window->show();
          switch (pick(3)) {
            case 0:
              if (!window->isFloating()) QVERIFY(DoubleClickCaption(window));
              break;
            case 1: {
              // A floating window docks by a drag, a docked one by a drag
              // with Ctrl held.
              const bool ctrl = !window->isFloating() && pick(2);
              if (!window->isFloating() && !ctrl) QVERIFY(DoubleClickCaption(window));
              if (!ctrl) QVERIFY(QTest::qWaitForWindowExposed(window));
              QTest::qWait(200);
              const Qt::DockWidgetArea sides[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                                  Qt::BottomDockWidgetArea};
              DragCaption(frame.get(), window, EdgeOf(frame.get(), sides[pick(3)]), ctrl, false);
              QTRY_VERIFY(!window->GetDockContext()->IsDragging());
              QTest::qWait(400);
              break;
            }
            default:
              if (!window->isFloating())
                frame->resizeDocks({window}, {40 + pick(1400)}, pick(2) ? Qt::Horizontal : Qt::Vertical);
              else
                window->resize(200 + pick(900), 150 + pick(700));
              QTest::qWait(100);
          }
          QVERIFY2(PaneFaults(frame.get()).isEmpty(),
                   qPrintable(QString("seed %1 step %2: %3").arg(seed).arg(step).arg(PaneFaults(frame.get()))));
        }
        if (pick(2)) frame->showMaximized();
        QTest::qWait(200);
        QVERIFY(frame->close());
      }
      for (int run = 0; run < 2; ++run) {
        auto frame = Started();
        QVERIFY(frame);
        QVERIFY2(PaneFaults(frame.get()).isEmpty(),
                 qPrintable(QString("seed %1 run %2: %3").arg(seed).arg(run).arg(PaneFaults(frame.get()))));
        QVERIFY(frame->close());
      }
      QSettings().remove("10.00");
    }
  }

  // The drop place shown is the room the window gets: dropped as a new
  // column beside a narrow pane, from its dock with Ctrl held, from floating
  // wider than its place, below another window.
  void TheDropPlaceShownIsTheRoomTheWindowGets() {
    const struct {
      const char* name;
      int id;
      bool floating, ctrl;
      int floatingWidth;
      Qt::DockWidgetArea side;
    } cases[] = {
        {"beside a narrow pane", Editor, true, false, 0, Qt::RightDockWidgetArea},
        {"Ctrl held from its dock", Log, false, true, 0, Qt::RightDockWidgetArea},
        {"from floating wider than its place", Log, true, false, 757, Qt::BottomDockWidgetArea},
        {"below another window", Log, true, false, 0, Qt::LeftDockWidgetArea},
    };
    for (const auto& c : cases) {
      auto frame = Started();
      QVERIFY(frame);
      frame->resizeDocks({frame->GetToolWindow(Inspector)}, {140}, Qt::Horizontal);
      VDockable* window = frame->GetToolWindow(c.id);
      if (c.floating) {
        QVERIFY(DoubleClickCaption(window));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (c.floatingWidth) window->resize(c.floatingWidth, window->height());
        QTest::qWait(300);
      }
      // Into the bottom row: over the right part of the Editor.
      const VDockable* editor = frame->GetToolWindow(Editor);
      const QPoint target = c.side == Qt::BottomDockWidgetArea
                                ? editor->mapToGlobal(QPoint(editor->width() - 30, editor->height() / 2))
                                : EdgeOf(frame.get(), c.side);
      const DragSeen seen = DragCaption(frame.get(), window, target, c.ctrl, false);
      QVERIFY2(seen.dropPlace, c.name);
      if (c.ctrl) QCOMPARE(seen.hint, QString(VDockContext::ReleaseToPreventHint));
      QTRY_VERIFY(!window->GetDockContext()->IsDragging());
      QTRY_VERIFY_WITH_TIMEOUT(!window->isFloating(), 10000);
      QCOMPARE(frame->dockWidgetArea(window), c.side);
      QTRY_VERIFY2(window->size() == seen.place.size(),
                   qPrintable(QString("%1: shown %2, got %3x%4")
                                  .arg(c.name, Describe(seen.place))
                                  .arg(window->width())
                                  .arg(window->height())));
      // And keeps it once the main window has done laying out.
      QTest::qWait(500);
      QCOMPARE(window->size(), seen.place.size());
      QVERIFY2(PaneFaults(frame.get()).isEmpty(), qPrintable(PaneFaults(frame.get())));
      frame.reset();
      QSettings().remove("10.00");
    }
  }

  // The Log beside the Inspector, floated by a drag of its caption and
  // docked back by a drag to the same place, ten times: every pane keeps its
  // width.
  void FloatingAndDockingBackByDragsKeepsEveryWidth() {
    auto frame = Started();
    QVERIFY(frame);
    VDockable* log = frame->GetToolWindow(Log);
    VDockable* inspector = frame->GetToolWindow(Inspector);
    frame->addDockWidget(Qt::RightDockWidgetArea, log);
    frame->splitDockWidget(inspector, log, Qt::Horizontal);
    QTest::qWait(300);
    auto widths = [&frame] {
      QString shown = QString("composer %1").arg(frame->centralWidget()->width());
      for (int id : Dockable) shown += QString(", %1 %2").arg(frame->GetToolWindow(id)->windowTitle()).arg(frame->GetToolWindow(id)->width());
      return shown;
    };
    const QString before = widths();
    QWidget* views = frame->centralWidget();
    for (int round = 0; round < 10; ++round) {
      DragCaption(frame.get(), log, views->mapToGlobal(views->rect().center()), false, false, false);
      QTRY_VERIFY(!log->GetDockContext()->IsDragging());
      QTRY_VERIFY(log->isFloating());
      QVERIFY(QTest::qWaitForWindowExposed(log));
      const DragSeen seen = DragCaption(frame.get(), log, EdgeOf(frame.get(), Qt::RightDockWidgetArea), false, false);
      QVERIFY(seen.dropPlace);
      QTRY_VERIFY(!log->GetDockContext()->IsDragging());
      QTRY_VERIFY_WITH_TIMEOUT(!log->isFloating(), 10000);
      QTRY_VERIFY2(widths() == before, qPrintable(QString("round %1: %2 instead of %3").arg(round).arg(widths(), before)));
    }
    // Also once the main window has done laying out.
    QTest::qWait(500);
    QCOMPARE(widths(), before);
  }

  // The window manager may move, size and close a floating tool window,
  // but offers neither minimize, which would take the studio along, nor
  // maximize: the Motif hints say so, and it is a toolbar torn off the
  // main window for those window managers that keep both against the
  // hints.
  void AFloatingWindowOffersNoMinimizeNorMaximize() {
    auto frame = Started();
    QVERIFY(frame);
    for (int id : {Log, Gallery}) {
      VDockable* window = frame->GetToolWindow(id);
      QVERIFY(DoubleClickCaption(window));
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QCOMPARE(VDockable::OfferedFunctions(window), 2 | 4 | 32);
      QCOMPARE(WindowType(window), QByteArray("_NET_WM_WINDOW_TYPE_TOOLBAR"));
    }
    VDockable* monitor = frame->GetToolWindow(59528);
    monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
    QCOMPARE(VDockable::OfferedFunctions(monitor), 2 | 4 | 32);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir config, data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  VApplication app(argc, argv);
  LayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "LayoutTest.moc"
