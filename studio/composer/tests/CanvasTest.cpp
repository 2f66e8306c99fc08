/*
 * Drives the composer canvas through a fake whose capabilities, member counts and hit results the
 * tests set by hand, and which logs the calls it receives. The checks cover zoom and scrolling,
 * the combo texts, command states, messages routed to gesture states, and drags. Tests build their
 * own composers, so scroll, zoom and grid start from their defaults each time. The display scaling
 * override is shared by the process and is taken back after each test.
 */
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "FakeComposer.h"
#include "controls/DrawingHelpers.h"
#include "controls/VComboButton.h"
#include "foundation/VThread.h"

namespace {

// Records every routed message as "message key x,y".
class VRecordingState : public VComposer::VState {
public:
  // The counter goes up here and down in the destructor, so a test can tell whether the composer
  // has freed a state. Both pointers must stay valid as long as the state does.
  explicit VRecordingState(QStringList* log, int* alive = nullptr) : log_(log), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~VRecordingState() override {
    if (alive_) --*alive_;
  }
  void Enter() override { log_->append("Enter"); }
  // A leaving state still reaches its window (to release the mouse, say).
  void Leave() override { log_->append(GetOwner() ? "Leave" : "Leave without owner"); }
  int HandleMessage(unsigned message, int key, const VPoint& point) override {
    // The message is written in hex, the key and the point in decimal: a mouse move at 15,27 reads
    // "200 0 15,27".
    log_->append(QString("%1 %2 %3,%4").arg(message, 0, 16).arg(key).arg(point.x).arg(point.y));
    // A state that ends its gesture replaces itself from inside its handler.
    if (message == VComposer::MsgLButtonUp && replaceOnUp) GetOwner()->SetState(new VComposer::VDefault);
    return 1;
  }
  // These odd values let a test tell the state's answers from the composer's own in the status
  // panes.
  bool GetPosInfo(VPoint& point) override {
    point = {12, -3};
    return true;
  }
  bool GetSizeInfo(VPoint& point) override {
    point = {40, 30};
    return true;
  }
  bool replaceOnUp = false;

private:
  QStringList* log_;
  int* alive_;
};

// The result of the update call is ignored, so a pane without text simply reads as empty.
QString UpdateText(VComposer& composer, int id) {
  VCmdUI ui(id);
  composer.OnUpdateCommand(ui);
  return ui.GetText();
}

// A command for which the composer returns false counts as disabled, whatever its flag says.
bool IsEnabled(VComposer& composer, int id) {
  VCmdUI ui(id);
  return composer.OnUpdateCommand(ui) && ui.IsEnabled();
}

}  // namespace

class VCanvasTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this even after a failed test, so a broken check cannot leave 144 dpi to the
  // tests that follow.
  void cleanup() { VDpi::ClearOverride(); }

  void ratiosOfTheZoomSteps() {
    // One fraction for each entry of ZoomSteps, in the same order; a new step needs a new entry
    // here and a higher loop bound.
    const char* expected[] = {"1/4", "1/2", "3/4", "1/1", "5/4", "3/2", "7/4", "2/1",
                              "5/2", "3/1", "4/1", "5/1", "6/1", "7/1", "8/1"};
    VFakeComposer composer;
    for (int i = 0; i < 15; ++i) {
      int n = 0, d = 0;
      VComposer::ApproximateRatio(VComposer::ZoomSteps[i], n, d);
      QCOMPARE(QString("%1/%2").arg(n).arg(d), QString(expected[i]));
      composer.SetZoom(VComposer::ZoomSteps[i]);
      // The scale in use must be the same small fraction, not merely close to the zoom step.
      QCOMPARE(composer.GetScale(), double(n) / d);
    }
  }

  void displayScalingEntersTheRatio() {
    // 144 dpi is 1.5 times the usual 96. The override is set before the composer is built, so it
    // holds from the start.
    VDpi::SetOverride(144, 144);
    VFakeComposer composer;
    composer.SetPixelAccurate(false);
    QCOMPARE(composer.GetDpiScale(), 1.5f);
    composer.SetZoom(1.25f);
    int n = 0, d = 0;
    // 1.5 times 1.25 is 1.875, which is 15/8.
    VComposer::ApproximateRatio(1.5f * 1.25f, n, d);
    QCOMPARE(QString("%1/%2").arg(n).arg(d), QString("15/8"));
    QCOMPARE(composer.GetScale(), 15.0 / 8);
    // Pixel accuracy drops the display factor and leaves the zoom alone, 1.25 or 5/4.
    composer.SetPixelAccurate(true);
    QCOMPARE(composer.GetScale(), 5.0 / 4);
  }

  void zoomStepsAndLimits() {
    struct {
      float from;
      bool in;
      float to;
    } cases[] = {{1.3f, true, 1.5f}, {1.3f, false, 1.25f}, {8, true, 8}, {0.25f, false, 0.25f}, {2, true, 2.5f}};
    // From 1.3, between two steps, zooming goes to the neighbour in its direction, 1.5 or 1.25,
    // and not first to the nearest one. At 8 and 0.25 it stays put.
    for (const auto& c : cases) {
      VFakeComposer composer;
      composer.SetZoom(c.from);
      if (c.in)
        composer.OnCommand(32854);
      else
        composer.OnCommand(32856);
      QCOMPARE(composer.GetZoom(), c.to);
    }
    VFakeComposer composer;
    // A zoom set directly is clamped to the range of the steps rather than refused.
    composer.SetZoom(20);
    QCOMPARE(composer.GetZoom(), 8.0f);
    composer.SetZoom(0.01f);
    QCOMPARE(composer.GetZoom(), 0.25f);
  }

  void zoomKeepsTheCentreOrTheOriginCorner() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    const VPoint centre = composer.GetClientRect().Center();
    // With the canvas origin in view near the corner, zooming must leave this position untouched
    // instead of holding the centre.
    composer.ScrollTo({-7, -7}, false);
    composer.SetZoom(3);
    QCOMPARE(composer.GetScrollPosition(), VPoint(-7, -7));
    // Back to 1, so that the next zoom is a plain factor of 2.
    composer.SetZoom(1);
    composer.ScrollTo({100, 50}, false);
    composer.SetZoom(2);
    // The content under the centre stays there: if the centre were at 160, the point 260 would
    // move to 520 and the position to 520 - 160 = 360. The real centre is read from the window, as
    // scroll bars can take room.
    QCOMPARE(composer.GetScrollPosition(), VPoint((100 + centre.x) * 2 - centre.x, (50 + centre.y) * 2 - centre.y));
  }

  void scrollRangesFollowTheScale() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.SetZoom(2);
    QCOMPARE(composer.horizontalScrollBar()->minimum(), -8191);
    // The maximum is 8191 times the scale: 16382 at 2, and 4095 after cutting at 0.5.
    QCOMPARE(composer.horizontalScrollBar()->maximum(), 16382);
    QCOMPARE(composer.verticalScrollBar()->pageStep(), composer.GetClientRect().Height());
    // Each axis is clamped by itself, one to its maximum and the other to its minimum.
    composer.ScrollTo({100000, -100000}, false);
    QCOMPARE(composer.GetScrollPosition(), VPoint(16382, -8191));
    QCOMPARE(composer.horizontalScrollBar()->value(), 16382);
    // Moving a scroll bar scrolls the canvas.
    composer.verticalScrollBar()->setValue(40);
    QCOMPARE(composer.GetScrollPosition(), VPoint(16382, 40));
    composer.SetZoom(0.5f);
    // 4095.5 rounds toward zero.
    QCOMPARE(composer.horizontalScrollBar()->maximum(), 4095);
    // Zooming out shrinks the range, and the position must be drawn back into it.
    QVERIFY(composer.GetScrollPosition().x <= 4095);
  }

  void ensureVisibleScrollsOnlyForRectanglesOutside() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    const VRect client = composer.GetClientRect();
    composer.ScrollTo({0, 0}, false);
    // Five pixels of this rectangle are already in view, which is enough to leave the canvas
    // still.
    composer.EnsureVisible(VRect(client.right - 5, 10, client.right + 50, 20), false);
    QCOMPARE(composer.GetScrollPosition(), VPoint(0, 0));
    composer.EnsureVisible(VRect(client.right + 100, 10, client.right + 150, 20), false);
    // The scroll goes just far enough to bring the right edge of the rectangle to the right edge
    // of the window; the vertical position fits already.
    QCOMPARE(composer.GetScrollPosition(), VPoint(150, 0));
    composer.EnsureVisible(VRect(-300, -200, -250, -190), true);
    // With true the canvas moves only part of the way, 45 across and 20 up, instead of going
    // straight to the rectangle.
    QCOMPARE(composer.GetScrollPosition(), VPoint(150 - 45, -20));
  }

  void gridOffsetPicksThePointNearestToALine() {
    // On a grid of 10, 28 is 2 away from a line and 13 is 3 away, so 28 decides and the offset is
    // 2 in either order. A hidden grid or a size of 1 gives no offset.
    struct {
      int grid;
      bool shown;
      std::vector<VPoint> points;
      VPoint offset;
    } cases[] = {
        {10, true, {{13, 0}, {28, 0}}, {2, 0}},
        {10, true, {{28, 0}, {13, 0}}, {2, 0}},
        {5, true, {{3, 3}}, {-3, -3}},
        {10, true, {{-13, 17}}, {3, 3}},
        {10, false, {{13, 0}}, {0, 0}},
        {1, true, {{13, 0}}, {0, 0}},
        // A tie goes to the later point.
        {10, true, {{12, 0}, {18, 0}}, {2, 0}},
    };
    for (const auto& c : cases) {
      VFakeComposer composer;
      composer.SetGridShown(c.shown);
      composer.SetGridSize(c.grid);
      QCOMPARE(composer.GetGridOffset(VShape(c.points.data(), int(c.points.size()), false)), c.offset);
    }
    VFakeComposer composer;
    // Sizes outside 1 to 32 are clamped here, while the combo refuses them.
    composer.SetGridSize(0);
    QCOMPARE(composer.GetGridSize(), 1);
    composer.SetGridSize(40);
    QCOMPARE(composer.GetGridSize(), 32);
  }

  void combosReadTheirTexts() {
    struct {
      const char* text;
      bool taken;
      float zoom;
    } zooms[] = {{"150", true, 1.5f}, {" 75 % ", true, 0.75f}, {"20 %", false, 1}, {"900 %", false, 1},
                 {"abc", false, 1},   {"", false, 1},         {"800 %", true, 8}};
    // A fresh composer stands at zoom 1, so a refused text shows as 1. Texts out of range, such as
    // 20 or 900 percent, are refused and not clamped as SetZoom does. The percent sign and outer
    // spaces are optional.
    for (const auto& c : zooms) {
      VFakeComposer composer;
      QCOMPARE(composer.ApplyZoomText(c.text), c.taken);
      QCOMPARE(composer.GetZoom(), c.zoom);
    }
    struct {
      const char* text;
      bool taken;
      int grid;
    } grids[] = {{"12 x 12", true, 12}, {"40", false, 1}, {"0 x 0", false, 1}, {"x", false, 1}, {"32", true, 32}};
    // Either "12 x 12" or a single number is taken, and a refused text leaves the grid at its
    // default of 1.
    for (const auto& c : grids) {
      VFakeComposer composer;
      QCOMPARE(composer.ApplyGridText(c.text), c.taken);
      QCOMPARE(composer.GetGridSize(), c.grid);
    }
  }

  void combosFillAndApplyThroughTheProtocol() {
    VFakeComposer composer;
    composer.SetZoom(1.5f);
    composer.SetGridSize(10);
    QCOMPARE(UpdateText(composer, VComposer::ComboZoom), QString("150 %"));
    QCOMPARE(UpdateText(composer, VComposer::ComboGrid), QString("10 x 10"));
    VListComboButton zoom(VComposer::ComboZoomControl, false);
    // Dropping the list down fills it and selects the current value, so the zoom set above must
    // come up as the selection.
    QVERIFY(composer.OnComboNotify(&zoom, VComposer::ComboZoomControl, VComboButton::DropDown));
    QCOMPARE(zoom.count(), 15);
    QCOMPARE(zoom.GetSelection(), QString("150 %"));
    zoom.Select("300 %");
    // Selecting an entry changes nothing by itself; this notification makes the composer read it.
    composer.OnComboNotify(&zoom, VComposer::ComboZoomControl, VComboButton::SelEndOk);
    QCOMPARE(composer.GetZoom(), 3.0f);
    VListComboButton grid(VComposer::ComboGridControl, false);
    composer.OnComboNotify(&grid, VComposer::ComboGridControl, VComboButton::DropDown);
    QCOMPARE(grid.count(), 8);
    grid.Select("16 x 16");
    composer.OnComboNotify(&grid, VComposer::ComboGridControl, VComboButton::SelEndOk);
    QCOMPARE(composer.GetGridSize(), 16);
    // An id that belongs to neither combo must be left unhandled for others.
    QVERIFY(!composer.OnComboNotify(&grid, 1006, VComboButton::SelEndOk));
  }

  void wheelScrollsAndCtrlWheelZoomsOneStep() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({0, 0}, false);
    // The delta goes in as an angle, where 120 is one notch; the pixel delta stays empty.
    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers) {
      QWheelEvent event(QPointF(50, 50), composer.mapToGlobal(QPointF(50, 50)), QPoint(), delta, Qt::NoButton,
                        modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(composer.viewport(), &event);
    };
    // Three notches in one event still zoom by a single step, from 1 to 1.25.
    wheel({0, 360}, Qt::ControlModifier);
    QCOMPARE(composer.GetZoom(), 1.25f);
    wheel({0, -120}, Qt::ControlModifier);
    QCOMPARE(composer.GetZoom(), 1.0f);
    // Zooming around the centre has moved the canvas, so the scroll checks start again from zero.
    composer.ScrollTo({0, 0}, false);
    // The number of lines per notch is a system setting, so the expected distance is worked out
    // from it at 16 pixels a line.
    const int step = QApplication::wheelScrollLines() * 16;
    wheel({0, -120}, Qt::NoModifier);
    QCOMPARE(composer.GetScrollPosition(), VPoint(0, step));
    // Shift turns the vertical wheel sideways: one notch up moves left by a step and leaves the
    // vertical position alone.
    wheel({0, 120}, Qt::ShiftModifier);
    QCOMPARE(composer.GetScrollPosition(), VPoint(-step, step));
    wheel({-240, 0}, Qt::NoModifier);
    // Two notches sideways add two steps to the -step left by the Shift wheel, which gives +step.
    QCOMPARE(composer.GetScrollPosition(), VPoint(step, step));
  }

  void statesGetTheirMessagesInContentPixels() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({5, 7}, false);
    QStringList log;
    int alive = 0;
    composer.SetState(new VRecordingState(&log, &alive));
    QCOMPARE(log, QStringList{"Enter"});
    QVERIFY(!composer.IsIdle());
    log.clear();
    QTest::mouseMove(composer.viewport(), QPoint(10, 20));
    // The window point 10,20 plus the scroll position 5,7 gives 15,27. Reading with value gives an
    // empty string, not an assertion, if no message came.
    QCOMPARE(log.value(0), QString("200 0 15,27"));
    QVERIFY(composer.IsLastPointValid());
    log.clear();
    // Shift makes a drag look at the mouse again before the key arrives.
    QTest::keyPress(&composer, Qt::Key_Shift);
    QCOMPARE(log, (QStringList{"200 0 15,27", "100 16 0,0"}));
    log.clear();
    QTest::keyPress(&composer, Qt::Key_A);
    // An ordinary key brings no repeated mouse move, unlike Shift.
    QCOMPARE(log, (QStringList{"100 65 0,0"}));
    // Position and size panes come from the state.
    QCOMPARE(UpdateText(composer, VComposer::PanePosition), QString("12, -3"));
    QCOMPARE(UpdateText(composer, VComposer::PaneSize), QString("40 x 30"));
    // A state replacing itself inside its handler is freed after it returns.
    auto* state = new VRecordingState(&log, &alive);
    state->replaceOnUp = true;
    log.clear();
    composer.SetState(state);
    QCOMPARE(log, (QStringList{"Leave", "Enter"}));
    // The first state was freed when the second took its place, so one is left.
    QCOMPARE(alive, 1);
    QTest::mousePress(composer.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(composer.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    // The release made the state replace itself with the default one, and by now the composer has
    // deleted it.
    QCOMPARE(alive, 0);
    QVERIFY(composer.IsIdle());
    // The end of the gesture also forgets the last mouse point, and the position pane no longer
    // shows the state's answer.
    QVERIFY(!composer.IsLastPointValid());
    QVERIFY(UpdateText(composer, VComposer::PanePosition) != QString("12, -3"));
  }

  void doubleClickOpensOnlyOnAQuickRelease() {
    VCountingPrompter prompter;
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.capabilities = 0x100;
    // Messages are routed by hand, since the tick between the press and the release must be under
    // the test's control.
    composer.RouteMessage(VComposer::MsgLButtonDblClk, 0, VPoint(10, 10));
    composer.RouteMessage(VComposer::MsgLButtonUp, 0, VPoint(10, 10));
    // Opening happens on the release, not on the double click message itself.
    QCOMPARE(composer.Calls("OpenMember"), QStringList{"OpenMember 1"});
    composer.calls.clear();
    composer.RouteMessage(VComposer::MsgLButtonDblClk, 0, VPoint(10, 10));
    // Moving the stored tick five seconds back stands in for a slow release without waiting.
    composer.DoubleClickTick() = VThread::GetTickCount() - 5000;
    composer.RouteMessage(VComposer::MsgLButtonUp, 0, VPoint(10, 10));
    QVERIFY(composer.Calls("OpenMember").isEmpty());
    composer.RouteMessage(VComposer::MsgLButtonDblClk, 0, VPoint(10, 10));
    composer.RouteMessage(VComposer::MsgLButtonUp, 0, VPoint(10, 10), Qt::ControlModifier);
    QVERIFY(composer.Calls("OpenMember").isEmpty());
    // The slow release and the one with Ctrl give one beep between them.
    QCOMPARE(prompter.beeps, 1);
    // Without the open capability a double click beeps too.
    composer.capabilities = 0;
    composer.RouteMessage(VComposer::MsgLButtonDblClk, 0, VPoint(10, 10));
    composer.RouteMessage(VComposer::MsgLButtonUp, 0, VPoint(10, 10));
    QCOMPARE(prompter.beeps, 2);
    QVERIFY(composer.Calls("OpenMember").isEmpty());
  }

  void returnOpensOrBeepsAndEToggleOutline() {
    VCountingPrompter prompter;
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    QTest::keyPress(&composer, Qt::Key_Return);
    QCOMPARE(prompter.beeps, 1);
    composer.capabilities = 0x100;
    // With the open capability the same key opens, and the full call list shows that the first
    // press opened nothing.
    QTest::keyPress(&composer, Qt::Key_Return);
    QCOMPARE(composer.calls, QStringList{"OpenMember 1"});
    // Until the prototype is valid the key has no effect; afterwards it switches outline mode on.
    QTest::keyPress(&composer, Qt::Key_E);
    QVERIFY(!composer.IsOutlineMode());
    composer.SetPrototypeValid(true);
    QTest::keyPress(&composer, Qt::Key_E);
    QVERIFY(composer.IsOutlineMode());
  }

  void commandStatesFollowCapabilitiesAndCounts() {
    // Declared before the composer, so it outlives the recording state that is still set when the
    // test ends.
    QStringList log;
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    QVERIFY(!IsEnabled(composer, 57634));
    QVERIFY(!IsEnabled(composer, 33244));
    QVERIFY(IsEnabled(composer, 57642));
    // These bits enable 57634 but not 57635, which shows that the two do not share one capability.
    composer.capabilities = 0x8 | 0x2;
    composer.selectedMembers = 2;
    QVERIFY(IsEnabled(composer, 57634));
    QVERIFY(!IsEnabled(composer, 57635));
    // Distributing needs three members: two are refused here and a third enables it below.
    QVERIFY(!IsEnabled(composer, 33244));
    composer.selectedMembers = 3;
    QVERIFY(IsEnabled(composer, 33244));
    composer.OnCommand(33244);
    composer.OnCommand(33241);
    // The argument counts down from the command id: 33244 gives 0, and 33241, three lower, gives
    // 3.
    QCOMPARE(composer.calls, (QStringList{"Distribute 0", "Distribute 3"}));
    // Aligning one member is refused while bricks are selected.
    composer.selectedMembers = 1;
    composer.bricksSelected = true;
    QVERIFY(!IsEnabled(composer, 33235));
    composer.bricksSelected = false;
    QVERIFY(IsEnabled(composer, 33235));
    // Nothing but select all while a gesture runs.
    composer.SetState(new VRecordingState(&log));
    QVERIFY(!IsEnabled(composer, 33235));
    QVERIFY(!IsEnabled(composer, 57634));
    QVERIFY(IsEnabled(composer, 57642));
    VCmdUI outline(32860);
    composer.OnUpdateCommand(outline);
    QVERIFY(!outline.IsEnabled());
  }

  void countPaneReadsSelectedOrTotal() {
    struct {
      int total, selected;
      const char* text;
    } cases[] = {{12, 3, "3 selected"}, {12, 0, "12 total"}, {0, 0, ""}};
    for (const auto& c : cases) {
      VFakeComposer composer;
      composer.totalMembers = c.total;
      composer.selectedMembers = c.selected;
      QCOMPARE(UpdateText(composer, VComposer::PaneCount), QString(c.text));
    }
  }

  void contextMenuCarriesTheCommandStates() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.capabilities = 0x100;
    auto menu = composer.CreateContextMenu();
    QList<QAction*> items;
    // Separators are left out, so the indexes below count commands only.
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items << a;
    QCOMPARE(items.size(), 26);
    QCOMPARE(menu->defaultAction(), items.front());
    QCOMPARE(items.front()->text(), QString("Op&en\tReturn"));
    QVERIFY(items.front()->isEnabled());
    // Each item carries its command id as data. This one is disabled because only the open
    // capability is set.
    QCOMPARE(items[3]->data().toInt(), 57635);
    QVERIFY(!items[3]->isEnabled());
    QCOMPARE(items.back()->data().toInt(), 33241);
  }

  void dragOverCourierChoosesTheEffect() {
    struct {
      int keys;
      std::vector<int> modes;
      int effect;
    } cases[] = {
        {0, {0}, 1},
        {0, {64}, 0x45},
        {0, {}, 0},
        {VComposer::KeysShift, {0}, 2},
        {VComposer::KeysShift, {64}, 0},
        {VComposer::KeysControl | VComposer::KeysAlt, {64}, 0x45},
        {VComposer::KeysControl | VComposer::KeysAlt, {0}, 0},
        {VComposer::KeysShift | VComposer::KeysControl, {16}, 0x16},
        {VComposer::KeysShift | VComposer::KeysControl | VComposer::KeysAlt, {32}, 0x26},
        {VComposer::KeysShift | VComposer::KeysControl, {0, 32}, 0},
    };
    // The fake offers the listed modes, and the keys must match one or the drop is refused with 0.
    // The upper digit of an effect is the mode, as 0x45 holds 64 and 0x16 holds 16. Shift with
    // Ctrl finds nothing in 0 and 32, since 32 also needs Alt.
    for (const auto& c : cases) {
      VFakeComposer composer;
      composer.dropModes = c.modes;
      VOleCourier courier(0, 0);
      QCOMPARE(composer.DragOverCourier(courier, c.keys, 0, 0), c.effect);
    }
    VFakeComposer composer;
    // Files can be copied but not moved, so Shift refuses them.
    QCOMPARE(composer.DragOverFiles(VFiles(), VComposer::KeysShift, 0, 0), 0);
    QCOMPARE(composer.DragOverFiles(VFiles(), 0, 0, 0), 1);
  }

  void dropCourierMapsTheEffectToAMode() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({-10, 20}, false);
    composer.SetZoom(2);
    // The zoom may have moved the canvas, so the position is set again to give known numbers.
    composer.ScrollTo({-10, 20}, false);
    VOleCourier courier(0, 0);
    for (int effect : {0x1, 0x15, 0x25, 0x45, 0x11, 0x2}) composer.DropCourier(courier, effect, 30, 40);
    // Window point 30,40 plus scroll -10,20 is 20,60, and halved by the zoom it is 10,30. Effect
    // 0x11 maps to mode 0, so the upper digit alone does not choose a mode.
    QCOMPARE(composer.calls, (QStringList{"DropCourier 10,30 0", "DropCourier 10,30 16", "DropCourier 10,30 32",
                                          "DropCourier 10,30 64", "DropCourier 10,30 0", "DropCourier 10,30 0"}));
  }

  void hoverSelectsAtTwentyAndOpensAtSixty() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({0, 0}, false);
    composer.memberUnderPoint = true;
    // The whole run of ticks selects once and never opens, because the capability for it is not
    // yet set.
    for (int tick = 0; tick <= 70; ++tick) composer.OnDragHover(tick, 20, 30);
    QCOMPARE(composer.calls, QStringList{"SelectAt 20,30 1"});
    composer.calls.clear();
    composer.capabilities = 0x200;
    // A single call with tick 60 is enough to open; it does not depend on the ticks before it.
    composer.OnDragHover(60, 20, 30);
    QCOMPARE(composer.calls, QStringList{"OpenMember 0"});
    QCOMPARE(composer.GetScrollPosition(), VPoint(0, 0));
  }
};

// The class is visible only in this source, so a test runner gets its instance through this
// function.
QObject* NewCanvasTest() { return new VCanvasTest; }

#include "CanvasTest.moc"
