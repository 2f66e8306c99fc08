/*
 * Checks how push buttons, check boxes and the spin button react to input and what they paint.
 * Mouse events are sent straight to the widget, so a test decides their exact order and can leave
 * a button held down while it grabs a picture. Painted marks and arrows are compared with cells
 * built from the same sprite sheets, and borders with shades of the face colour. The sizes and
 * positions assume 96 dpi, which init sets before each test.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VButton.h"
#include "controls/VSpinButtonCtrl.h"
#include "controls/core/PictureCell.h"
#include "controls/core/StaticImages.h"

namespace {

// Sends one left-button event at a point of the widget. On release the set of held buttons is
// empty, as Qt reports it, while the button that caused the event is still the left one.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& at) {
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// Whether the image shows the cell of the sprite sheet at the point.
bool ShowsCell(const QImage& shot, const VBitmap& sheet, int column, int row, int cell, VColorRef background,
               QPoint at) {
  const QImage expected = ToQImage(BuildPictureCell(sheet, column, row, cell, cell, background, 96, 96));
  // Comparing images also compares their formats, so the copied part is converted first.
  return shot.copy(QRect(at, expected.size())).convertToFormat(QImage::Format_RGB32) == expected;
}

class ButtonTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void ADoubleClickPressesOnce() {
    VButton button(VButton::PushButton, "Go");
    button.resize(80, 24);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const QPoint at(10, 10);
    SendMouse(&button, QEvent::MouseButtonPress, at);
    SendMouse(&button, QEvent::MouseButtonRelease, at);
    // Qt reports the second press of a double click as this event instead of a press. The release
    // after it must not count as another click.
    SendMouse(&button, QEvent::MouseButtonDblClick, at);
    SendMouse(&button, QEvent::MouseButtonRelease, at);
    QCOMPARE(clicked.count(), 1);
  }

  void SpaceAndClicksToggleOnlyAnAutomaticCheckBox() {
    QWidget window;
    auto* automatic = new VButton(VButton::AutoCheckBox, "Auto", &window);
    auto* manual = new VButton(VButton::CheckBox, "Manual", &window);
    manual->move(0, 30);
    window.show();
    // Key presses go to the focus widget, and setFocus takes effect once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    automatic->setFocus();
    QTest::keyClick(automatic, Qt::Key_Space);
    QCOMPARE(automatic->GetCheck(), 1);
    QTest::keyClick(automatic, Qt::Key_Space);
    QCOMPARE(automatic->GetCheck(), 0);
    QTest::mouseClick(automatic, Qt::LeftButton);
    QCOMPARE(automatic->GetCheck(), 1);
    manual->setFocus();
    QTest::keyClick(manual, Qt::Key_Space);
    QTest::mouseClick(manual, Qt::LeftButton);
    // A plain check box leaves the change to its owner, so neither the key nor the click moves the
    // mark.
    QCOMPARE(manual->GetCheck(), 0);
  }

  void APressedDefaultButtonHasADarkBorder() {
    VButton button(VButton::DefaultPushButton, "OK");
    button.resize(80, 24);
    QCOMPARE(button.GetType(), int(VButton::DefaultPushButton));
    // Setting the down state gives the pressed look without a mouse event, and it lasts through
    // both grabs.
    button.setDown(true);
    const QImage shot = button.grab().toImage();
    const VColorRef face = GetSysColor(&button, ColorButtonFace);
    const QColor border = ToQColor(ShadeColor(face, -80));
    // The points lie on the two outer rings, at opposite corners and on the top edge: the border
    // of a default button is two pixels wide.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(79, 23), QPoint(78, 22), QPoint(40, 1)})
      QCOMPARE(shot.pixelColor(p), border);
    QCOMPARE(shot.pixelColor(2, 2), ToQColor(ShadeColor(face, -32)));
    // Losing the default state changes the type back, and the border shrinks to one pixel: (1, 1)
    // now shows the fill.
    button.setDefault(false);
    QCOMPARE(button.GetType(), int(VButton::PushButton));
    const QImage plain = button.grab().toImage();
    QCOMPARE(plain.pixelColor(0, 0), ToQColor(ShadeColor(face, -96)));
    QCOMPARE(plain.pixelColor(1, 1), ToQColor(ShadeColor(face, -32)));
  }

  void ACheckBoxShowsItsMark() {
    VButton box(VButton::CheckBox, "Mark");
    box.resize(100, 21);
    box.SetCheck(1);
    const VColorRef face = GetSysColor(&box, ColorButtonFace);
    // The mark is centred vertically: (21 - 13) / 2 = 4. Column 2 holds the enabled marks and
    // column 0 the disabled one, while row 1 is checked and row 0 unchecked.
    QVERIFY(ShowsCell(box.grab().toImage(), StaticImages::ButtonMarks, 2, 1, 13, face, QPoint(0, 4)));
    box.SetCheck(0);
    QVERIFY(ShowsCell(box.grab().toImage(), StaticImages::ButtonMarks, 2, 0, 13, face, QPoint(0, 4)));
    box.setEnabled(false);
    QVERIFY(ShowsCell(box.grab().toImage(), StaticImages::ButtonMarks, 0, 0, 13, face, QPoint(0, 4)));
  }

  void TheSpinButtonShowsThePressedHalfUntilRelease() {
    VSpinButtonCtrl spin;
    spin.resize(16, 22);
    spin.SetRange(0, 10);
    spin.SetPos(5);
    VBitmap arrows;
    LoadPngResource(arrows, PictureSpinArrows);
    const VColorRef window = GetSysColor(&spin, ColorWindow);
    // The 14-pixel cell is centred in 16 x 22: (16 - 14) / 2 = 1 and (22 - 14) / 2 = 4.
    const QPoint cell(1, 4);
    QVERIFY(ShowsCell(spin.grab().toImage(), arrows, 0, 0, 14, window, cell));

    // The halves meet at y = 11, so y = 16 presses the lower one. The press itself makes the first
    // step, 5 to 4, without waiting for the repeat.
    SendMouse(&spin, QEvent::MouseButtonPress, QPoint(8, 16));
    QCOMPARE(spin.GetPressedHalf(), -1);
    QCOMPARE(spin.GetPos(), 4);
    const QImage pressed = spin.grab().toImage();
    QVERIFY(ShowsCell(pressed, arrows, 2, 0, 14, window, cell));
    QVERIFY(!ShowsCell(pressed, arrows, 0, 0, 14, window, cell));
    if (qEnvironmentVariableIsSet("KORVANE_SHOTS")) pressed.save(qEnvironmentVariable("KORVANE_SHOTS") + "/spin.png");

    SendMouse(&spin, QEvent::MouseButtonRelease, QPoint(8, 16));
    QCOMPARE(spin.GetPressedHalf(), 0);
    QVERIFY(ShowsCell(spin.grab().toImage(), arrows, 0, 0, 14, window, cell));

  }

  void HoldingTheSpinButtonRepeatsUpToTheRangeEnd() {
    VSpinButtonCtrl spin;
    spin.resize(16, 22);
    QLineEdit buddy;
    spin.SetBuddy(&buddy);
    spin.SetRange(0, 10);
    spin.SetPos(5);
    QCOMPARE(buddy.text(), QString("5"));
    SendMouse(&spin, QEvent::MouseButtonPress, QPoint(8, 2));
    QCOMPARE(spin.GetPressedHalf(), 1);
    QCOMPARE(spin.GetPos(), 6);
    // The wait runs the event loop, where the held button keeps stepping from 6 until the end of
    // the range stops it at 10.
    QTRY_COMPARE(spin.GetPos(), 10);
    QCOMPARE(buddy.text(), QString("10"));
    SendMouse(&spin, QEvent::MouseButtonRelease, QPoint(8, 2));
    // Released: no further steps.
    spin.SetPos(3);
    // 3 is well inside the range, so a repeat that was still running would have room to change it
    // during the wait.
    QTest::qWait(500);
    QCOMPARE(spin.GetPos(), 3);
  }
};

}  // namespace

// Hands out the test object as a plain QObject, since its class cannot be named outside this unit.
QObject* NewButtonTest() { return new ButtonTest; }

#include "ButtonTest.moc"
