/*
 * Checks where a popup menu opens and how its chosen command is delivered, and how an image button
 * handles presses, painting, tooltips and enabling. Button tests feed mouse events straight to the
 * widget and watch its Command signal, or grab it and compare pixels with colours derived from the
 * system face colour. Enabling runs through a small parent widget that answers the update event by
 * control id. The DPI override and the menu's command sink outlive a single test, so both are
 * reset after each one.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPngButton.h"
#include "controls/VPopupMenu.h"
#include "controls/core/StaticImages.h"

namespace {

// A move names no changed button but still carries the left one as held, so each move sent here is
// a drag.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void Click(QWidget* w, const QPoint& at) {
  SendMouse(w, QEvent::MouseButtonPress, at);
  SendMouse(w, QEvent::MouseButtonRelease, at);
}

// Answers the update of the ids it knows.
class UpdateTarget : public QWidget {
public:
  // Zero matches none of the control ids used in these tests, so nothing is enabled until a test
  // sets it.
  int enabledId = 0;

protected:
  // The event is reported as handled even when the id does not match. The sender therefore has to
  // look at whether Enable was called, not at the return value, to decide that a button must be
  // disabled.
  bool event(QEvent* event) override {
    if (event->type() == VUpdateCommandUIEvent::EventType()) {
      VPngButtonCmdUI* cmdUI = static_cast<VUpdateCommandUIEvent*>(event)->GetCmdUI();
      if (cmdUI->GetId() == enabledId) cmdUI->Enable(true);
      return true;
    }
    return QWidget::event(event);
  }
};

class PopupAndImageButtonTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() {
    VDpi::ClearOverride();
    // The sink is static and may hold a lambda that refers to a local list of the finished test,
    // so it must not survive into the next one.
    VPopupMenu::SetCommandSink(nullptr);
  }

  void AKeyboardMenuOpensBesideTheOwner() {
    QWidget window;
    window.setGeometry(300, 200, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The expected menu positions below assume that the platform put the window's content exactly
    // at the requested place.
    QCOMPARE(window.mapToGlobal(QPoint(0, 0)), QPoint(300, 200));
    // Both coordinates at -1 mean that no mouse position is known: the menu goes 16 pixels right
    // of and below the owner's corner, so (300, 200) gives (316, 216). A single -1 is an ordinary
    // coordinate and passes through unchanged.
    QCOMPARE(VPopupMenu::GetTrackPosition(&window, -1, -1), QPoint(316, 216));
    QCOMPARE(VPopupMenu::GetTrackPosition(&window, -1, 50), QPoint(-1, 50));
    QCOMPARE(VPopupMenu::GetTrackPosition(&window, 40, 60), QPoint(40, 60));
  }

  void TheChosenCommandReachesTheSink() {
    QWidget window;
    window.setGeometry(300, 200, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<int> commands;
    VPopupMenu::SetCommandSink([&](int id) { commands << id; });
    VPopupMenu menu;
    menu.AppendItem(101, "Open", true);
    menu.AppendSeparator();
    menu.AppendItem(102, "Delete");
    QCOMPARE(menu.actions().size(), 3);
    QVERIFY(menu.defaultAction()->font().bold());
    QVERIFY(menu.actions()[1]->isSeparator());
    QPoint shownAt;
    // Track does not return while the menu is open, so the key press is queued beforehand and runs
    // inside the menu's own event loop. The position is read there too, while the menu is still
    // showing.
    QTimer::singleShot(0, &menu, [&] {
      shownAt = menu.pos();
      // The separator takes index 1, so "Delete" is at index 2.
      menu.setActiveAction(menu.actions()[2]);
      QTest::keyClick(&menu, Qt::Key_Return);
    });
    menu.Track(&window, -1, -1);
    QCOMPARE(commands, QList<int>({102}));
    QCOMPARE(shownAt, window.mapToGlobal(QPoint(0, 0)) + QPoint(16, 16));
  }

  void ALatchingButtonStaysChecked() {
    QWidget parent;
    // The button is declared after its parent so that it is destroyed first and leaves the
    // parent's child list. In the other order the parent would try to delete an object on the
    // stack.
    VPngButton button;
    QVERIFY(button.Create(PictureButtonMarks, QRect(0, 0, 24, 24), &parent, 3001, 0));
    QSignalSpy commands(&button, &VPngButton::Command);
    Click(&button, QPoint(5, 5));
    QCOMPARE(button.GetCheck(), 1);
    // The final 0 passed to Create makes the button latch: a second click sends another command
    // but does not uncheck it. SetCheck(0) is what releases it here.
    Click(&button, QPoint(5, 5));
    QCOMPARE(button.GetCheck(), 1);
    // Waits for the count, since the command may arrive after the click has returned.
    QTRY_COMPARE(commands.count(), 2);
    QCOMPARE(commands[0][0].toInt(), 3001);
    button.SetCheck(0);
    QCOMPARE(button.GetCheck(), 0);
  }

  void OnlyAReleaseInsideSendsTheCommand() {
    QWidget parent;
    VPngButton button;
    QVERIFY(button.Create(PictureButtonMarks, QRect(0, 0, 24, 24), &parent, 3002, 1));
    QSignalSpy commands(&button, &VPngButton::Command);
    SendMouse(&button, QEvent::MouseButtonPress, QPoint(5, 5));
    QVERIFY(button.IsPressed());
    // The button is 24 pixels wide, so x = 40 is outside. Leaving lifts the pressed look, but the
    // press is still tracked: coming back to (6, 6) presses it again.
    SendMouse(&button, QEvent::MouseMove, QPoint(40, 5));
    QVERIFY(!button.IsPressed());
    SendMouse(&button, QEvent::MouseButtonRelease, QPoint(40, 5));
    // Lets pending events run first. Without the wait, a count of zero could just mean that a
    // queued command had not arrived yet.
    QTest::qWait(20);
    QCOMPARE(commands.count(), 0);
    SendMouse(&button, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(&button, QEvent::MouseMove, QPoint(40, 5));
    SendMouse(&button, QEvent::MouseMove, QPoint(6, 6));
    QVERIFY(button.IsPressed());
    SendMouse(&button, QEvent::MouseButtonRelease, QPoint(6, 6));
    QTRY_COMPARE(commands.count(), 1);
    QCOMPARE(button.GetCheck(), 0);
  }

  void AtHighResolutionTheImageIsScaledWithAThickerOutline() {
    QWidget parent;
    VPngButton button;
    QVERIFY(button.Create(PictureButtonMarks, QRect(0, 0, 40, 40), &parent, 3003, 0));
    // A 16 x 16 picture: opaque red with a transparent border of 4.
    VBitmap image(16, 16, Rgba8888);
    image.Clear(0);
    // Pixels are addressed with a row length of 16. In memory the value is FF 00 00 FF on a
    // little-endian machine, which is opaque red in RGBA order.
    for (int y = 4; y < 12; ++y)
      for (int x = 4; x < 12; ++x) image.GetPixel()[y * 16 + x] = 0xFF0000FFu;
    button.SetImage(image);
    button.SetCheck(1);
    // 144 DPI is a factor of 1.5, set only after the button and its image exist, so painting has
    // to use the current scale. The 16 pixel picture becomes 24, and (40 - 24) / 2 puts it at 8.
    VDpi::SetOverride(144, 144);
    const QImage shot = button.grab().toImage();
    if (qEnvironmentVariableIsSet("KORVANE_SHOTS")) shot.save(qEnvironmentVariable("KORVANE_SHOTS") + "/pngbutton.png");
    const VColorRef face = GetSysColor(&button, ColorButtonFace);
    const QColor outline = ToQColor(ShadeColor(face, -48));
    // Outline at 0 and 1 but face colour at 2 shows that the line is exactly two pixels thick.
    QCOMPARE(shot.pixelColor(0, 0), outline);
    QCOMPARE(shot.pixelColor(1, 1), outline);
    QCOMPARE(shot.pixelColor(2, 2), ToQColor(face));
    QCOMPARE(shot.pixelColor(39, 39), outline);
    QCOMPARE(shot.pixelColor(38, 20), outline);
    // Drawn 24 x 24 at (8, 8): the red square covers 14..25 after scaling.
    QCOMPARE(shot.pixelColor(20, 20), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(9, 9), ToQColor(face));
    // Scaling may blend the edge of the square, so column 14 is checked loosely and column 26 not
    // at all. Column 27 must be plain face again.
    QVERIFY(shot.pixelColor(14, 20).red() > 200);
    QVERIFY(shot.pixelColor(27, 20) == ToQColor(face));
  }

  void ADisabledButtonDrawsOneGrey() {
    QWidget parent;
    VPngButton button;
    QVERIFY(button.Create(PictureButtonMarks, QRect(0, 0, 60, 30), &parent, 3004, 1));
    button.setEnabled(false);
    const QImage shot = button.grab().toImage();
    const VColorRef face = GetSysColor(&button, ColorButtonFace);
    const QColor grey = ToQColor(ShadeColor(face, -50));
    // Gathers the distinct colours inside a two pixel margin. Exactly two may occur, the face and
    // one grey, so a blended edge pixel would already fail the test.
    QSet<QRgb> colours;
    for (int y = 2; y < 28; ++y)
      for (int x = 2; x < 58; ++x) colours.insert(shot.pixel(x, y));
    QCOMPARE(colours.size(), 2);
    QVERIFY(colours.contains(grey.rgb()));
    QVERIFY(colours.contains(ToQColor(face).rgb()));
  }

  void TheTooltipAndTheEnableHookGoByControlId() {
    UpdateTarget parent;
    VPngButton find, options;
    QVERIFY(find.Create(PictureButtonMarks, QRect(0, 0, 24, 24), &parent, 4001, 1));
    QVERIFY(options.Create(PictureButtonMarks, QRect(30, 0, 24, 24), &parent, 4002, 1));
    SetControlString(4001, "Find next");
    QString text;
    QCOMPARE(find.OnToolHitTest(QPoint(3, 3), &text), 4001);
    QCOMPARE(text, QString("Find next"));
    // Without a place to put the text the hit test reports -1, even though the point is over the
    // button.
    QCOMPARE(find.OnToolHitTest(QPoint(3, 3), nullptr), -1);
    parent.enabledId = 4001;
    // DoUpdate sends the update event to the parent. With true as its second argument, a button
    // that nobody enabled ends up disabled, which is what happens to 4002 here and is undone by
    // the later pass.
    VPngButtonCmdUI(&find).DoUpdate(&parent, true);
    VPngButtonCmdUI(&options).DoUpdate(&parent, true);
    QVERIFY(find.isEnabled());
    QVERIFY(!options.isEnabled());
    parent.enabledId = 4002;
    VPngButtonCmdUI(&options).DoUpdate(&parent, true);
    QVERIFY(options.isEnabled());
  }
};

}  // namespace

QObject* NewPopupAndImageButtonTest() { return new PopupAndImageButtonTest; }

#include "PopupAndImageButtonTest.moc"
