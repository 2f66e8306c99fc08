/*
 * The tests check the main frame from the outside: its menus, tool bars and keys, the default and
 * restored places of its tool windows, its timers and its start messages. Most create and show a
 * frame through Shown, while those about timers and the welcome hook only create one and call
 * OnTimer directly. RecordingFrame notes the command ids that reach it before it passes them on.
 * Layouts travel from one frame to the next through QSettings: a frame is closed, and a second one
 * is then built from what was stored. That makes settings and the DPI override shared state, which
 * cleanup resets after each test.
 */
#include <memory>

#include <QAction>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "controls/DrawingHelpers.h"
#include "controls/VTabList.h"
#include "controls/VToolBar.h"
#include "foundation/VLogSink.h"
#include "frame/VDockable.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "windows/VLogBar.h"
#include "windows/VLogBox.h"

namespace {

// A frame that keeps a list of the commands it receives, so a test can compare what a key or a
// button raised.
class RecordingFrame : public VMainFrame2 {
public:
  std::vector<int> commands;
  // Notes the id first and then lets the base class handle it, so the command still takes effect
  // and its result is returned unchanged.
  bool OnCommand(int id) override {
    commands.push_back(id);
    return VMainFrame2::OnCommand(id);
  }
  // Every command counts as enabled, so that each key reaches the frame.
  bool OnUpdateCommand(VCmdUI& ui) override {
    ui.Enable(true);
    return true;
  }
};

// Returns null when the frame can not be created or does not appear on the screen in time, so
// callers check the pointer before they use it. The wait matters because sizes and positions
// settle only once the window is really shown.
std::unique_ptr<RecordingFrame> Shown() {
  auto frame = std::make_unique<RecordingFrame>();
  if (!frame->Create()) return nullptr;
  frame->show();
  if (!QTest::qWaitForWindowExposed(frame.get())) return nullptr;
  return frame;
}

// The slack counts on both sides and includes its ends: with expected 60 and slack 2, the values
// 58 to 62 pass.
bool Near(int value, int expected, int slack) { return std::abs(value - expected) <= slack; }

class FrameTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after each test function, also after a failed one. Without it, a layout or
  // DPI left by one test would change the defaults the next one expects.
  void cleanup() {
    VDpi::ClearOverride();
    QSettings().remove("10.00");
  }

  void MenuToolBarsAndNamesAreInPlace() {
    auto frame = Shown();
    QVERIFY(frame);
    QCOMPARE(frame->objectName(), QString("VMainFrame2"));
    QCOMPARE(frame->windowTitle(), QString("Korvane Studio Free"));
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, QStringList({"&PROJECT", "&EDIT", "&ARRANGE", "&SEARCH", "&NAVIGATE", "&BUILD", "&DEBUG",
                                  "E&XTRAS", "&WINDOW", "&HELP"}));
    QAction* recent = frame->findChild<QAction*>("cmd_57616");
    QVERIFY(recent && !recent->isEnabled());
    QCOMPARE(recent->data().toInt(), 57616);
    QCOMPARE(frame->GetAction(32773)->text(), QString("&Open ...\tCtrl+O"));
    QVERIFY(frame->GetAction(1082));  // find next: a key without a menu entry

    QStringList bars;
    // Only the Extras bar may carry a break before it, which is what starts the second row of
    // bars.
    for (VCustomToolBar* bar : frame->GetToolBars()) {
      bars << bar->windowTitle();
      QCOMPARE(frame->toolBarArea(bar), Qt::TopToolBarArea);
      QCOMPARE(frame->toolBarBreak(bar), bar->windowTitle() == "Extras");
    }
    QCOMPARE(bars, QStringList({"Project", "Edit", "Arrange", "Search", "Navigate", "Help", "Extras", "Build", "Debug"}));
    // Position 6 is Extras and 7 is Build, which share the second row. Position 5 is Help, the
    // last bar of the row above.
    QCOMPARE(frame->GetToolBars()[6]->y(), frame->GetToolBars()[7]->y());
    QVERIFY(frame->GetToolBars()[6]->y() > frame->GetToolBars()[5]->y());
    QVERIFY(frame->findChild<QStatusBar*>("VStatusBar"));
    QVERIFY(frame->findChild<VTabList*>("VEditorTab"));
  }

  void AcceleratorsAndButtonsRaiseTheirCommands() {
    auto frame = Shown();
    QVERIFY(frame);
    // Simulated keys find their shortcuts only in an active window, so the test waits for
    // activation before it sends the first key.
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
      int id;
    } cases[] = {{Qt::Key_N, Qt::ControlModifier, 32772},
                 {Qt::Key_F8, Qt::NoModifier, 33300},
                 {Qt::Key_F3, Qt::ShiftModifier, 1083},
                 {Qt::Key_3, Qt::AltModifier, 32822},
                 {Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier, 32822},
                 {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 32854},
                 {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 32854},
                 {Qt::Key_Equal, Qt::ControlModifier, 32854},
                 {Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier, 57644},
                 {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 32880}};
    // The list is emptied for each key and then compared as a whole, so a key that raises its
    // command twice, or raises a second one, fails too. Several key forms share one command: Ctrl
    // with the keypad plus, with Shift and plus, and with the equals key all give 32854.
    for (const auto& c : cases) {
      frame->commands.clear();
      QTest::keyClick(frame.get(), c.key, c.mods);
      QCOMPARE(frame->commands, std::vector<int>{c.id});
    }
    // F5 and F1 are left to the key filter, not the table.
    frame->commands.clear();
    QTest::keyClick(frame.get(), Qt::Key_F5);
    QVERIFY(frame->commands.empty());

    auto* save = frame->GetToolBars()[0]->findChildren<VStdBtn*>()[2];
    QCOMPARE(save->GetCommandId(), 33400);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(frame->commands.back(), 33400);
  }

  void ToolWindowsStartAtTheirDefaultPlaces() {
    auto frame = Shown();
    QVERIFY(frame);
    auto* editor = frame->GetToolWindow(59524);
    auto* log = frame->GetToolWindow(59522);
    QCOMPARE(editor->objectName(), QString("VCodeInspector"));
    QCOMPARE(editor->windowTitle(), QString("Editor"));
    QCOMPARE(frame->dockWidgetArea(editor), Qt::BottomDockWidgetArea);
    QCOMPARE(frame->dockWidgetArea(log), Qt::BottomDockWidgetArea);
    QCOMPARE(editor->y(), log->y());
    QVERIFY(editor->x() < log->x());
    // The two panes share one row, so the Editor's share is taken from the sum of both widths; the
    // separator between them is left out. The 2 percent of slack absorbs such small losses.
    const int row = editor->width() + log->width();
    QVERIFY2(Near(editor->width() * 100 / row, 60, 2), qPrintable(QString::number(editor->width())));
    QVERIFY2(Near(editor->height(), 240, 2), qPrintable(QString::number(editor->height())));
    QCOMPARE(frame->dockWidgetArea(frame->GetToolWindow(59521)), Qt::LeftDockWidgetArea);
    QCOMPARE(frame->dockWidgetArea(frame->GetToolWindow(59523)), Qt::RightDockWidgetArea);
    QVERIFY(!(editor->allowedAreas() & Qt::TopDockWidgetArea));

    const struct {
      int id;
      const char* title;
      QPoint place;
    } monitors[] = {{59525, "Callstack", {13, 662}},
                    {59526, "Tulan Objects", {646, 662}},
                    {59527, "Memory (RAM) usage", {646, 207}},
                    {59528, "Variables", {13, 207}}};
    // These four windows float, start hidden and may not be docked anywhere. Their places are
    // those at the default DPI; the restart test checks one of them scaled.
    for (const auto& m : monitors) {
      VDockable* window = frame->GetToolWindow(m.id);
      QCOMPARE(window->windowTitle(), QString(m.title));
      QVERIFY(window->isFloating());
      QVERIFY(window->isHidden());
      QCOMPARE(window->allowedAreas(), Qt::NoDockWidgetArea);
      QCOMPARE(window->pos(), m.place);
    }
  }

  void FloatingWindowsStayReachable() {
    const QRect work(0, 0, 1000, 700);
    const QSize size(300, 200);
    const struct {
      QPoint asked, placed;
    } cases[] = {{{100, 100}, {100, 100}},  {{5000, 100}, {980, 100}},  {{-900, 100}, {-280, 100}},
                 {{100, 5000}, {100, 680}}, {{100, -50}, {100, 0}},     {{-280, 680}, {-280, 680}}};
    // At least 20 pixels of the window must stay inside the work area. For a width of 300 in a
    // work area of 1000, x may run from 20 - 300 = -280 to 1000 - 20 = 980, and y may go down to
    // 700 - 20 = 680. Upwards the limit is the top edge itself, so -50 becomes 0.
    for (const auto& c : cases) QCOMPARE(VMainFrame::ReachablePlace(c.asked, size, work), c.placed);

    auto frame = Shown();
    QVERIFY(frame);
    VDockable* log = frame->GetToolWindow(59522);
    frame->FloatControlBar(log, QPoint(-20000, -20000));
    QVERIFY(log->isFloating());
    const QRect screen = frame->screen()->availableGeometry();
    // Retried, because a move of a top-level window may take effect only after more events have
    // been handled.
    QTRY_COMPARE(log->y(), screen.top());
    // QRect::right() is left plus width minus 1, so 20 visible pixels end at left + 19.
    QVERIFY(log->geometry().right() >= screen.left() + 19);
    // Moved far beyond the right edge, 20 pixels stay inside.
    frame->FloatControlBar(log, QPoint(screen.right() + 500, screen.top() + 10));
    QTRY_COMPARE(log->x(), screen.left() + screen.width() - 20);
    QCOMPARE(log->y(), screen.top() + 10);
  }

  void TimersBannerAndAutoSavePeriod() {
    // The stored value counts minutes: 5 gives 5 x 60000 = 300000 ms. A stored 0 is raised to one
    // minute, and no stored value at all means 20 minutes.
    const struct {
      QVariant stored;
      int period;
    } cases[] = {{QVariant(0), 60000}, {QVariant(), 1200000}, {QVariant(5), 300000}};
    for (const auto& c : cases) {
      QSettings settings;
      if (c.stored.isValid())
        settings.setValue("10.00/Korvane Studio/AutoSaveElapse", c.stored);
      else
        settings.remove("10.00/Korvane Studio/AutoSaveElapse");
      settings.sync();
      QCOMPARE(VStudioSettings::GetAutoSavePeriod(), c.period);
    }
    // Stored before Create, because the frame sets up timer 13 there; the table below expects its
    // interval to be these 5 minutes. Once the frame exists, the value can be removed again.
    QSettings().setValue("10.00/Korvane Studio/AutoSaveElapse", 5);
    // The log is shared by all frames in the process, so earlier entries are counted first and
    // only the growth is judged.
    const int logged = VLogSink::TheLog->GetCount(2) + VLogSink::TheLog->GetCount(1) + VLogSink::TheLog->GetCount(0);
    RecordingFrame frame;
    QVERIFY(frame.Create());
    QSettings().remove("10.00/Korvane Studio/AutoSaveElapse");
    const struct {
      int id;
      int interval;
      bool once;
    } timers[] = {{0, 1000, false}, {13, 300000, false}, {17, 15000, true}};
    for (const auto& t : timers) {
      QTimer* timer = frame.GetTimer(t.id);
      QVERIFY(timer && timer->isActive());
      QCOMPARE(timer->interval(), t.interval);
      QCOMPARE(timer->isSingleShot(), t.once);
    }
    // Called directly instead of waiting 15 seconds. The first tick moves timer 17 from its short
    // single start delay to an interval of one hour and leaves it running.
    frame.OnTimer(17);
    QCOMPARE(frame.GetTimer(17)->interval(), 3600000);
    QVERIFY(frame.GetTimer(17)->isActive());

    bool banner = false;
    // The banner may be in any of the three lists, so all are searched. The type is checked as
    // well as the text, so an ordinary message with the same words does not count.
    for (int list = 0; list < 3; ++list)
      for (int i = 0; i < VLogSink::TheLog->GetCount(list); ++i)
        if (VLogItem* item = VLogSink::TheLog->At(i, list); item && dynamic_cast<VLogWelcome*>(item))
          banner = banner || ToQString(item->GetMsg()).startsWith("Korvane Studio Free 10.00 (build 4461)\n");
    QVERIFY(banner);
    QVERIFY(VLogSink::TheLog->GetCount(2) + VLogSink::TheLog->GetCount(1) + VLogSink::TheLog->GetCount(0) > logged);
  }

  void WelcomeHookOnlyWithoutProject() {
    QSettings().setValue(QString(VStudioSettings::RecentGroup) + "/File1", "/p/Demo.kvp");
    // A fresh frame for each round, since the decision about the welcome screen is made once per
    // frame.
    for (bool project : {false, true}) {
      RecordingFrame frame;
      QVERIFY(frame.Create());
      int calls = 0;
      QStringList seen;
      frame.SetWelcomeHook([&](const QStringList& recent) {
        ++calls;
        seen = recent;
      });
      TempProject sample;
      if (project) QVERIFY(frame.OpenProject(ToVString(sample.path)));
      // Two ticks, to show that the hook runs at the first one and not again. With a project open
      // it does not run at all, yet the matter counts as decided.
      frame.OnTimer(0);
      frame.OnTimer(0);
      QCOMPARE(calls, project ? 0 : 1);
      if (!project) QCOMPARE(seen, QStringList{"/p/Demo.kvp"});
      QVERIFY(frame.IsWelcomeDecided());
    }
    QSettings().remove(VStudioSettings::RecentGroup);
  }

  // A floating Editor restored with the layout shows again once the frame
  // is on the screen: shown before, the window manager found no frame to
  // keep it above, and the frame covered it.
  void AFloatingEditorComesBackAboveItsFrame() {
    QPoint corner;
    {
      // The inner block closes and destroys the first frame before the second is made, so the
      // second one starts from the stored layout.
      auto frame = Shown();
      QVERIFY(frame);
      VDockable* editor = frame->GetToolWindow(59524);
      const QRect work = frame->screen()->availableGeometry();
      // Near the lower right corner but wholly inside the work area, so that the rule for windows
      // out of reach does not move it.
      corner = QPoint(work.right() - editor->width() - 10, work.bottom() - editor->height() - 40);
      frame->FloatControlBar(editor, corner);
      QVERIFY(editor->isFloating());
      QVERIFY(frame->close());
    }
    // Whether the frame was on the screen each time the Editor showed.
    struct Shows : QObject {
      // One entry for each show event of the Editor, in order; false means the frame was not
      // exposed at that moment.
      QList<bool> afterFrame;
      bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<VDockable*>(watched);
        if (event->type() == QEvent::Show && bar && bar->GetControlId() == 59524) {
          const QWindow* frame = bar->parentWidget() ? bar->parentWidget()->windowHandle() : nullptr;
          afterFrame << (frame && frame->isExposed());
        }
        // Only watches: returning false lets the event go on to its receiver.
        return false;
      }
    } shows;
    // Installed on the application and before the frame is made, so that even a show event during
    // its creation is seen.
    qApp->installEventFilter(&shows);
    auto frame = Shown();
    QVERIFY(frame);
    VDockable* editor = frame->GetToolWindow(59524);
    QTRY_VERIFY(!shows.afterFrame.isEmpty() && shows.afterFrame.last());
    // Time for a second show event to arrive, which the comparison of the whole list would then
    // reveal.
    QTest::qWait(200);
    qApp->removeEventFilter(&shows);
    // Shown once, not shown and then shown anew: the window manager could
    // lose a window unmapped and mapped again at once.
    QCOMPARE(shows.afterFrame, QList<bool>{true});
    QVERIFY(editor->isFloating());
    QVERIFY(editor->isVisible());
    // Where it was put down, give or take the restored frame's margins.
    QVERIFY((editor->pos() - corner).manhattanLength() <= 8);
  }

  // A saved layout that gives way to the default one says why, in the Log
  // below what the start logged, where the user sees it: one that can not
  // be read is damaged; at 144 DPI the panes' least sizes pass the 800 x 600
  // screen.
  void TheLayoutWarningSaysWhyWhereTheUserSeesIt() {
    const struct {
      int dpi;
      bool damaged;
      const char* warning;
    } cases[] = {{96, true, VMainFrame::MsgLayoutDamaged}, {144, false, VMainFrame::MsgLayoutDoesNotFit}};
    for (const auto& c : cases) {
      // Set before the first frame is built, because the DPI is part of the name of the layout
      // group and decides the panes' sizes.
      VDpi::SetOverride(c.dpi, c.dpi);
      QString group;
      {
        // This first run only leaves a saved layout behind and tells the name of its group.
        auto frame = Shown();
        QVERIFY(frame);
        group = frame->GetLayoutGroup();
        QVERIFY(frame->close());
      }
      if (c.damaged) QSettings().setValue(group + "/Workspace/State", QByteArray("\0\0\0\xff damaged"));
      // Only what the second frame logs may count, so the first frame's entries go.
      VLogSink::TheLog->Clear(0);
      // As the studio starts: shown, then at once the project of the command line.
      TempProject project;
      auto frame = std::make_unique<RecordingFrame>();
      QVERIFY(frame->Create());
      frame->show();
      QVERIFY(frame->OpenProject(ToVString(project.path)));
      QTRY_COMPARE(CountLogged(c.warning), 1);
      // Waits past the time in which the frame lets its layout settle, so that a warning repeated
      // late would be counted.
      QTest::qWait(VMainFrame::LayoutSettleTime + 200);
      QCOMPARE(CountLogged(c.warning), 1);
      // Counts by the beginning of the text, so that the warning for the other reason would be
      // noticed beside the expected one.
      QCOMPARE(CountLogged("The saved window layout"), 1);
      auto* log = static_cast<VLogBar*>(frame->GetToolWindow(VLogBar::ControlId));
      QVERIFY(log->isVisible() && !log->isFloating());
      VLogBox* list = log->GetList(0);
      // Stays at -1 when no row holds the warning. A list row may have no message behind it, hence
      // the null check before the text is compared.
      int row = -1;
      for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetLogItem(i)->message && ToQString(list->GetLogItem(i)->message->GetMsg()) == c.warning) row = i;
      QVERIFY(row >= 0);
      QTRY_VERIFY2(list->IsItemFullyVisible(row),
                   qPrintable(QString("%1: row %2 of %3, top %4").arg(c.warning).arg(row).arg(list->GetCount()).arg(
                       list->GetTopIndex())));
      frame.reset();
      // The next case has to start without a stored layout. The frame is destroyed first, so it
      // can not outlive its settings.
      QSettings().remove("10.00");
    }
  }

  void MovedAndHiddenWindowsComeBackAfterRestart() {
    {
      auto frame = Shown();
      QVERIFY(frame);
      // Three changes against the defaults: a docked window hidden, one moved from the right to
      // the left, and a floating one shown.
      frame->GetToolWindow(59521)->hide();
      frame->addDockWidget(Qt::LeftDockWidgetArea, frame->GetToolWindow(59523));
      frame->GetToolWindow(59528)->show();
      QVERIFY(frame->close());
    }
    auto frame = Shown();
    QVERIFY(frame);
    QVERIFY(frame->GetToolWindow(59521)->isHidden());
    QCOMPARE(frame->dockWidgetArea(frame->GetToolWindow(59523)), Qt::LeftDockWidgetArea);
    // A debugger window keeps its place but starts hidden: it comes with a halt.
    QVERIFY(frame->GetToolWindow(59528)->isHidden());
    QVERIFY(frame->GetToolWindow(59528)->isFloating());

    // Another DPI has a layout of its own with scaled defaults.
    VDpi::SetOverride(144, 144);
    // None of the changes made at the other DPI may appear here: window 59521 is visible again and
    // 59523 is back on the right.
    auto scaled = Shown();
    QVERIFY(scaled);
    QCOMPARE(scaled->GetLayoutGroup(), QString("10.00/Free/4461/DPI144"));
    QVERIFY(!scaled->GetToolWindow(59521)->isHidden());
    QCOMPARE(scaled->dockWidgetArea(scaled->GetToolWindow(59523)), Qt::RightDockWidgetArea);
    // The default height of 240 grows by 144 / 96 = 1.5 to 360.
    QVERIFY2(Near(scaled->GetToolWindow(59524)->height(), 360, 2),
             qPrintable(QString::number(scaled->GetToolWindow(59524)->height())));
    // The default place (13, 207) times 1.5 is (19.5, 310.5), and halves round up to (20, 311).
    QCOMPARE(scaled->GetToolWindow(59528)->pos(), QPoint(20, 311));
  }
};

}  // namespace

QObject* NewFrameTest() { return new FrameTest; }

#include "FrameTest.moc"
