/*
 * Drives a composer with synthetic mouse and key events and checks what it asks for. The fake
 * composer records its calls as text such as "MoveSelectionBy 20,10", and the tests compare that
 * list, the track shape, the cursor, the scroll position or whether the composer is idle again.
 * Mouse events go to the viewport, key events to the composer itself. The checks rely on the order
 * of events: a press starts a state, and a release, Esc or a lost capture ends it. Table rows get
 * a fresh VStage each, so no recorded call or half-finished drag reaches the next row.
 */
#include <QKeyEvent>
#include <QTest>

#include "FakeComposer.h"

namespace {

// A composer at zoom 1, scrolled to the origin, with a 40 x 30 view frame at
// (20, 20) selected.
struct VStage {
  VFakeComposer composer;
  // Set by the constructor once Create has run; the stage does not delete it.
  QWidget* view = nullptr;

  // In these tests 0x8 is the right to move: with 0 a drag inside the selection ends as a click
  // and a grip refuses. Tests that need other rights pass the whole mask, because the argument
  // replaces the default instead of adding to it.
  explicit VStage(int capabilities = 0x8) {
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({0, 0}, false);
    composer.capabilities = capabilities;
    composer.selection = VShape(VRect(20, 20, 60, 50), true);
    composer.totalMembers = 3;
    composer.selectedMembers = 1;
    view = composer.viewport();
  }
  void Press(QPoint p, Qt::KeyboardModifiers keys = {}) { QTest::mousePress(view, Qt::LeftButton, keys, p); }
  // A move has no button of its own, so the cause is NoButton, while LeftButton goes in as the
  // held button; that is what makes this a drag and not mere hovering.
  void Move(QPoint p, Qt::KeyboardModifiers keys = {}) {
    QMouseEvent event(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, keys);
    QApplication::sendEvent(view, &event);
  }
  void Release(QPoint p, Qt::KeyboardModifiers keys = {}) { QTest::mouseRelease(view, Qt::LeftButton, keys, p); }
  // Goes through the halfway point first, so a drag has two moves. With from equal to to, both
  // moves have zero distance and the gesture is a click.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    Press(from, keys);
    Move(from + (to - from) / 2, keys);
    Move(to, keys);
    Release(to, keys);
  }
  // A key event as it comes while other keys are held.
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers keys) {
    QKeyEvent event(type, key, keys);
    QApplication::sendEvent(&composer, &event);
  }
};

}  // namespace

// Slots share no data; each builds the stages it needs. A failing QCOMPARE or QVERIFY returns from
// its slot at once, so the remaining rows of a table do not run after the first bad one.
class VStatesTest : public QObject {
  Q_OBJECT

private slots:
  // The number at the end of a call is 1 without Shift and 0 with it. A drag of 3 pixels each way,
  // from (100, 100) to (103, 97), still counts as a click and reports the release point; 30 by 20
  // becomes a rubber band. Dragging it backwards gives the same rectangle with left and top first.
  void clicksSelectAndSmallDragsStayClicks() {
    struct {
      QPoint from, to;
      Qt::KeyboardModifiers keys;
      QString call;
    } cases[] = {
        {{100, 100}, {100, 100}, {}, "SelectAt 100,100 1"},
        // Shift toggles: the rest of the selection stays.
        {{100, 100}, {100, 100}, Qt::ShiftModifier, "SelectAt 100,100 0"},
        {{100, 100}, {103, 97}, {}, "SelectAt 103,97 1"},
        {{100, 100}, {130, 120}, {}, "SelectInRect 100,100,130,120 1"},
        {{130, 120}, {100, 100}, Qt::ShiftModifier, "SelectInRect 100,100,130,120 0"},
        // A click inside a (multiple) selection keeps only the clicked member.
        {{30, 30}, {30, 30}, {}, "SelectAt 30,30 1"},
    };
    for (const auto& c : cases) {
      VStage stage;
      stage.Drag(c.from, c.to, c.keys);
      // Comparing the whole list also proves that the gesture caused no second command.
      QCOMPARE(stage.composer.calls, QStringList{c.call});
      QVERIFY(stage.composer.IsIdle());
    }
  }

  // The pointer travels (20, 10) from the press, so the outline of the selection goes from (20,
  // 20, 60, 50) to (40, 30, 80, 60). The command carries the total travel, not the separate steps.
  void aDragMovesTheSelectionOnceOnRelease() {
    VStage stage;
    stage.Press({30, 30});
    stage.Move({35, 30});
    stage.Move({50, 40});
    // While dragging only the outline follows the mouse.
    QVERIFY(stage.composer.calls.isEmpty());
    QCOMPARE(stage.composer.GetTrackShape().GetOutline(), VRect(40, 30, 80, 60));
    // The expected text is 23 characters long; whatever follows it in the hint is not checked.
    QCOMPARE(VComposer::GetHintText(stage.composer.GetState()->GetHintId()).left(23),
             QString("Moving selected members"));
    stage.Release({50, 40});
    QCOMPARE(stage.composer.calls, QStringList{"MoveSelectionBy 20,10"});
    QVERIFY(stage.composer.IsIdle());
    // The outline must be gone after the release, or it would stay on screen beside the moved
    // member.
    QCOMPARE(stage.composer.GetTrackShape().GetCount(), 0);
  }

  // Tries three ways out of a drag: the Esc key, the routed capture message and an ungrab event at
  // the viewport.
  void escapeOrALostCaptureEndsADragWithoutCommand() {
    for (int way = 0; way < 3; ++way) {
      VStage stage;
      stage.Press({30, 30});
      stage.Move({60, 60});
      QVERIFY(!stage.composer.IsIdle());
      if (way == 0) QTest::keyPress(&stage.composer, Qt::Key_Escape);
      if (way == 1) stage.composer.RouteMessage(VComposer::MsgCaptureChanged, 0, VPoint());
      if (way == 2) {
        QEvent ungrab(QEvent::UngrabMouse);
        QApplication::sendEvent(stage.view, &ungrab);
      }
      QVERIFY(stage.composer.IsIdle());
      // The button is still down when the drag ends, so its release arrives later. It must not
      // complete the move that was dropped.
      stage.Release({60, 60});
      QVERIFY2(stage.composer.Calls("Move").isEmpty(), qPrintable(stage.composer.calls.join("; ")));
    }
  }

  // Return opens the selected member only when the Open command would:
  // with the right, and not in the middle of a drag; Rename likewise waits
  // for the drag's end.
  void returnOpensAsTheOpenCommandWould() {
    VStage stage(0x8 | 0x100 | 0x400);
    // Counts a command as enabled only if the composer handles the id and leaves it enabled; an id
    // it does not handle reads as disabled.
    auto enabled = [&](int id) {
      VCmdUI ui(id);
      return stage.composer.OnUpdateCommand(ui) && ui.IsEnabled();
    };
    stage.Press({30, 30});
    stage.Move({60, 60});
    QVERIFY(!enabled(32876) && !enabled(32808));
    QTest::keyClick(&stage.composer, Qt::Key_Return);
    QVERIFY(stage.composer.Calls("OpenMember").isEmpty());
    stage.Release({60, 60});
    QVERIFY(stage.composer.IsIdle());
    QVERIFY(enabled(32876) && enabled(32808));
    QTest::keyClick(&stage.composer, Qt::Key_Return);
    // Filtered by name, because the release before has recorded a move of its own.
    QCOMPARE(stage.composer.Calls("OpenMember"), QStringList{"OpenMember 1"});
  }

  // The drag starts inside the selection and goes far beyond click distance, yet it ends as a
  // click at the release point (60, 60).
  void withoutMoveRightsADragIsAClick() {
    VStage stage(0);
    stage.Drag({30, 30}, {60, 60});
    QCOMPARE(stage.composer.calls, QStringList{"SelectAt 60,60 1"});
    // Nudges need the right too.
    QTest::keyClick(&stage.composer, Qt::Key_Right);
    QVERIFY(stage.composer.Calls("Move").isEmpty());
  }

  // The pointer travels 13, 7 in model units in each row. With the snap offset (2, 1) that becomes
  // 15, 8. On the grid of 10 the corner (20, 20) would land on (33, 27), which rounds to (30, 30)
  // and gives 10, 10. The snap distance is 10 divided by the zoom in whole numbers, and the model
  // is asked only when the result is above 1.
  void snappingAndGridAlignment() {
    // The offsets the fake model proposes: snap (2, 1); grid of 10 shown.
    struct {
      bool magnetic, bricks;
      Qt::KeyboardModifiers keys;
      float zoom;
      QString move;
      int snapDistance;  // 0: the model was not asked
    } cases[] = {
        {true, false, {}, 1, "MoveSelectionBy 15,8", 10},
        // Shift inverts the magnetic mode, and no grid while views move.
        {true, false, Qt::ShiftModifier, 1, "MoveSelectionBy 13,7", 0},
        {false, false, Qt::ShiftModifier, 1, "MoveSelectionBy 15,8", 10},
        // Bricks align to the grid unless Shift is held.
        {true, true, {}, 1, "MoveSelectionBy 10,10", 0},
        {true, true, Qt::ShiftModifier, 1, "MoveSelectionBy 13,7", 0},
        // d = 10 / 6 = 1: no magnetic snapping; at 5 it is 2.
        {true, false, {}, 6, "MoveSelectionBy 13,7", 0},
        {true, false, {}, 5, "MoveSelectionBy 15,8", 2},
    };
    for (const auto& c : cases) {
      VStage stage;
      stage.composer.SetZoom(c.zoom);
      // Scrolled back to the origin after the zoom change, so that a view point is simply the
      // model point times the zoom.
      stage.composer.ScrollTo({0, 0}, false);
      stage.composer.SetMagneticSnap(c.magnetic);
      stage.composer.bricksSelected = c.bricks;
      stage.composer.SetGridSize(10);
      stage.composer.SetGridShown(true);
      stage.composer.snapOffset = {2, 1};
      // Scaling both points by the zoom keeps the travel at 13, 7 model units. At zoom 6 the drag
      // ends at (258, 222), still inside the 320 x 240 window.
      const int z = static_cast<int>(c.zoom);
      const QPoint from(30 * z, 30 * z), to(43 * z, 37 * z);
      // Shift pressed with the button would start a rubber band instead.
      stage.Press(from);
      stage.Move(to, c.keys);
      stage.Release(to, c.keys);
      QVERIFY2(stage.composer.Calls("Move") == QStringList{c.move}, qPrintable(stage.composer.calls.join("; ")));
      if (c.snapDistance)
        QCOMPARE(stage.composer.snapDistances.front(), c.snapDistance);
      else
        QVERIFY(stage.composer.snapDistances.empty());
    }
  }

  // Pressing Ctrl in the middle of a move turns it into a drag and drop straight away, without
  // waiting for another mouse move. The selection is copied before the drag begins, and the
  // effects offered are 1 | 2 | 0x14 = 23, recorded as "Drag 23 0". Of the answers, 2 stands for a
  // move.
  void ctrlDuringAMoveStartsADragAndDrop() {
    // The move is removed from the source only when the drop answered move.
    for (int answer : {2, 1, 0}) {
      VStage stage(0x8 | 0x2 | 0x1 | 0x20);
      stage.composer.copyOk = true;
      stage.composer.dragAnswer = answer;
      stage.Press({30, 30});
      stage.Move({50, 40});
      stage.Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
      QStringList expected{"CopySelection", QString("Drag %1 0").arg(1 | 2 | 0x14)};
      if (answer == 2) expected << "RemoveCourierMembers";
      QCOMPARE(stage.composer.calls, expected);
      // The button goes up after the drop has already finished the gesture; this must not move the
      // selection a second time.
      stage.Release({50, 40}, Qt::ControlModifier);
      QCOMPARE(stage.composer.Calls("Move"), QStringList());
    }
  }

  // Ctrl inside the selection copies only what is dragged: a click, or a
  // wobble within the press square, copies nothing and is a click.
  void ctrlCopiesOnlyOnADrag() {
    struct {
      QPoint to;
      QStringList calls;
    } cases[] = {
        {{30, 30}, {"SelectAt 30,30 1"}},
        {{33, 27}, {"SelectAt 33,27 1"}},
        {{50, 40}, {"CopySelection", QString("Drag %1 0").arg(1 | 2)}},
    };
    for (const auto& c : cases) {
      VStage stage(0x8 | 0x2 | 0x1);
      stage.composer.copyOk = true;
      stage.composer.dragAnswer = 1;
      stage.Press({30, 30}, Qt::ControlModifier);
      // The press alone copies nothing, because it is not known yet whether a click or a drag
      // follows.
      QVERIFY(stage.composer.calls.isEmpty());
      stage.Move(c.to, Qt::ControlModifier);
      stage.Release(c.to, Qt::ControlModifier);
      // The wobble to (33, 27) ends as a click there, like one without Ctrl. In the last row the
      // release adds no call after the drag.
      QCOMPARE(stage.composer.calls, c.calls);
      QVERIFY(stage.composer.IsIdle());
    }
  }

  // Here the press itself starts the drag, without a move, and the composer is idle again before
  // any release. The point (100, 100) lies outside the selection, so what is dragged is the member
  // under the pointer.
  void altDragsTheMemberUnderThePointAsLinks() {
    VStage stage(0x8 | 0x2);
    stage.composer.memberUnderPoint = true;
    stage.Press({100, 100}, Qt::AltModifier);
    QCOMPARE(stage.composer.calls, QStringList{"Drag 1 1"});
    QVERIFY(stage.composer.IsIdle());
  }

  // The corner (60, 50) is point 2 and the right edge is edge 1. Ctrl on the corner projects the
  // travel (20, 0) onto the 40 x 30 diagonal: 16 units along it, or (12.8, 9.6), rounded to 13,
  // 10. Ctrl on the edge widens 40 to 60, so the height grows from 30 to 45; the extra 15 is split
  // into -7 at the upper end and 8 at the lower. The final number is 1 with Alt.
  void gripsAndEdgesReshape() {
    struct {
      bool rectangle;
      QPoint press, to;
      Qt::KeyboardModifiers keys;
      QString call;
    } cases[] = {
        {false, {60, 50}, {70, 60}, {}, "MovePoint 2 10,10 0"},
        // Alt resizes around the centre.
        {false, {60, 50}, {70, 60}, Qt::AltModifier, "MovePoint 2 10,10 1"},
        // Ctrl keeps the 40 x 30 aspect: along the diagonal.
        {false, {60, 50}, {80, 50}, Qt::ControlModifier, "MovePoint 2 13,10 0"},
        // The right edge's middle moves the edge across itself only.
        {true, {60, 35}, {70, 41}, {}, "MoveEdge 1 10,0 10,0 0"},
        {true, {60, 35}, {70, 35}, Qt::AltModifier, "MoveEdge 1 10,0 10,0 1"},
        // Ctrl: the height follows the width, split over both ends.
        {true, {60, 35}, {80, 35}, Qt::ControlModifier, "MoveEdge 1 20,-7 20,8 0"},
    };
    for (const auto& c : cases) {
      VStage stage;
      // Magnetic snapping is off so that the recorded offsets are the pointer's own.
      stage.composer.SetMagneticSnap(false);
      stage.composer.selection = VShape(VRect(20, 20, 60, 50), !c.rectangle);
      stage.Drag(c.press, c.to, c.keys);
      QCOMPARE(stage.composer.calls, QStringList{c.call});
    }
    // Alt moves the opposite corner the other way while dragging.
    VStage stage;
    stage.composer.SetMagneticSnap(false);
    stage.Press({60, 50}, Qt::AltModifier);
    stage.Move({70, 60}, Qt::AltModifier);
    // The dragged corner goes out by (10, 10) to (70, 60) and the opposite one by the same amount
    // to (10, 10), so the centre stays at (40, 35).
    QCOMPARE(stage.composer.GetTrackShape().GetOutline(), VRect(10, 10, 70, 60));
    // Without the move right a grip refuses and nothing starts.
    VStage refused(0);
    refused.Drag({60, 50}, {70, 60});
    // No call at all, not even a selection: unlike a drag inside the selection, a refused grip
    // does not fall back to a click.
    QVERIFY(refused.composer.calls.isEmpty());
  }

  // The canvas is 60 x 40, so x = 62 and y = 42 lie just outside its right and bottom edges. The
  // new size is the pointer's position, not the old size plus the travel: 62 to 90 gives 90, not
  // 88. Ctrl keeps the ratio: 90 wide makes 90 * 40 / 60 = 60 high, and 80 high makes 120 wide. A
  // pointer left of the canvas gives width 1, and the height is held at 1 as well.
  void theCanvasResizesByItsFrameStrips() {
    struct {
      QPoint press, to;
      Qt::KeyboardModifiers keys;
      QString call;
    } cases[] = {
        {{62, 10}, {90, 10}, {}, "ResizeCanvas 90,40"},
        {{62, 10}, {90, 10}, Qt::ControlModifier, "ResizeCanvas 90,60"},
        {{10, 42}, {10, 80}, Qt::ControlModifier, "ResizeCanvas 120,80"},
        // Never below 1 x 1.
        {{62, 10}, {-50, 10}, Qt::ControlModifier, "ResizeCanvas 1,1"},
        {{10, 42}, {10, -9}, {}, "ResizeCanvas 60,1"},
    };
    for (const auto& c : cases) {
      VStage stage(0x10);
      stage.composer.SetPrototypeValid(true);
      stage.composer.selection = VShape();
      stage.Drag(c.press, c.to, c.keys);
      QCOMPARE(stage.composer.calls, QStringList{c.call});
    }
    // The right to move does not include resizing the canvas, which takes 0x10.
    VStage refused(0x8);
    refused.composer.SetPrototypeValid(true);
    refused.Drag({62, 10}, {90, 10});
    QVERIFY(refused.composer.calls.isEmpty());
  }

  // Arrows pressed while Shift is held add up in the track shape, here 3 units on the right edge,
  // from 60 to 63. Releasing an arrow must not end the scaling; releasing Shift does, and sends
  // the sum as one command.
  void shiftArrowsScaleInOneCommand() {
    VStage stage;
    stage.Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i) {
      stage.Key(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
      stage.Key(QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier);
    }
    QVERIFY(stage.composer.calls.isEmpty());
    QCOMPARE(stage.composer.GetTrackShape().GetOutline(), VRect(20, 20, 63, 50));
    stage.Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(stage.composer.calls, QStringList{"ScaleSelectionBy 3,0"});
    QVERIFY(stage.composer.IsIdle());
    // Esc drops the scaling; a plain arrow nudges at once.
    stage.composer.calls.clear();
    stage.Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    stage.Key(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    stage.Key(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    stage.Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    stage.Key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // The list holds the nudge alone: neither the dropped scaling nor the later Shift release left
    // a command, and Esc during scaling did not deselect.
    QCOMPARE(stage.composer.calls, QStringList{"MoveSelectionBy -1,0"});
  }

  void keysScrollAndDeselect() {
    VStage stage;
    stage.composer.ScrollTo({100, 100}, false);
    QTest::keyClick(&stage.composer, Qt::Key_Home);
    // Home goes to 7 units before the origin on both axes, not to the origin itself.
    QCOMPARE(stage.composer.GetScrollPosition(), VPoint(-7, -7));
    const VRect client = stage.composer.GetClientRect();
    QTest::keyClick(&stage.composer, Qt::Key_PageDown);
    // Page Down scrolls by half the client height and leaves the horizontal position alone.
    QCOMPARE(stage.composer.GetScrollPosition(), VPoint(-7, -7 + client.Height() / 2));
    QTest::keyClick(&stage.composer, Qt::Key_Escape);
    QCOMPARE(stage.composer.calls, QStringList{"DeselectAll"});
  }

  // The content follows the pointer, so the scroll position moves against it: travel (-10, -20)
  // takes (50, 50) to (60, 70). The cursor is 173 while Space waits for the button and 175 while
  // panning.
  void spaceDragPansTheView() {
    VStage stage;
    stage.composer.ScrollTo({50, 50}, false);
    stage.Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCOMPARE(stage.composer.GetState()->GetCursor(VPoint(80, 80)), 173);
    stage.Press({100, 100});
    stage.Move({90, 80});
    QCOMPARE(stage.composer.GetScrollPosition(), VPoint(60, 70));
    QCOMPARE(stage.composer.GetState()->GetCursor(VPoint()), 175);
    stage.Release({90, 80});
    // Idle already with the button up, although no Space release was sent.
    QVERIFY(stage.composer.IsIdle());
    QVERIFY(stage.composer.calls.isEmpty());
  }

  // The popup waits for the release: the press only leaves the idle state and records nothing.
  void shiftRightClickOpensTheMembersPopup() {
    VStage stage;
    QTest::mousePress(stage.view, Qt::RightButton, Qt::ShiftModifier, QPoint(100, 90));
    QVERIFY(!stage.composer.IsIdle());
    QTest::mouseRelease(stage.view, Qt::RightButton, Qt::ShiftModifier, QPoint(100, 90));
    QCOMPARE(stage.composer.calls, QStringList{"SelectFromList 100,90"});
    QVERIFY(stage.composer.IsIdle());
  }

  // The points are a corner grip, the inside of the selection, the right and bottom canvas strips,
  // and an empty spot. At the first four the cursor with the right is an odd number and the
  // refusing one is the next number up: 183 and 184 for the grip. The strips show no cursor of
  // their own while the prototype is not valid.
  void idleCursorsFollowTheRights() {
    struct {
      int capabilities;
      bool protoValid;
      VPoint point;
      int cursor;
    } cases[] = {
        {0x8, false, {60, 50}, 183},  {0, false, {60, 50}, 184},   {0x8, false, {30, 30}, 181},
        {0, false, {30, 30}, 182},    {0x10, true, {62, 10}, 177}, {0, true, {62, 10}, 178},
        {0x10, true, {10, 42}, 179},  {0, true, {10, 42}, 180},   {0x10, false, {62, 10}, 0},
        {0x8, false, {200, 200}, 0},
    };
    for (const auto& c : cases) {
      VStage stage(c.capabilities);
      stage.composer.SetPrototypeValid(c.protoValid);
      QCOMPARE(stage.composer.GetState()->GetCursor(c.point), c.cursor);
    }
  }
};

// The caller owns the new object. This function is how the test run reaches the class, which is
// defined in this .cpp only.
QObject* NewStatesTest() { return new VStatesTest; }

#include "StatesTest.moc"
