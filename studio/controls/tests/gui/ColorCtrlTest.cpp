/*
 * Checks that the parts of the colour picker stay in step: wheel, value strip, alpha strip, number
 * fields and preview. A change enters through SetColor, a drag or a typed number, and the tests
 * then read the other parts to see that they followed. The wheel keeps a colour at full value
 * while the strip holds the value separately, so the picker's colour is the wheel's colour scaled
 * by the strip, with alpha in the top byte.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VColorCtrl.h"
#include "controls/core/ColorMath.h"

namespace {

// Plays a whole drag as three direct events. The end may lie outside the widget, as it can while a
// real button is held. A move names no causing button, but the left one is still among those held.
void Drag(QWidget* w, const QPoint& from, const QPoint& to) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(w->mapToGlobal(from)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// The fields run from the lowest byte of the colour to the highest: 0x80FF0000 reads 0, 0, 255,
// 128.
QStringList Numbers(const VColorCtrl& picker) {
  QStringList numbers;
  for (int k = 0; k < 4; ++k) numbers << picker.GetEdit(k)->text();
  return numbers;
}

class ColorCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void SetColorMovesEveryPart() {
    VColorCtrl picker(nullptr);
    picker.SetColor(0x80FF0000);
    QCOMPARE(Numbers(picker), (QStringList{"0", "0", "255", "128"}));
    QCOMPARE(picker.GetLumin()->GetValue(), 1.0);
    QCOMPARE(picker.GetWheel()->GetColor(), 0x80FF0000u);
    const VColorPoint marker = ColorToPoint(picker.GetWheel()->GetColor());
    QCOMPARE(marker.x, -51);
    QCOMPARE(marker.y, 88);
    QCOMPARE(picker.GetAlphaStrip()->GetArrowTop(), 106);
    QCOMPARE(picker.GetColor(), 0x80FF0000u);
    picker.show();
    picker.grab().save(QStringLiteral("/tmp/reportlist-picker.png"));

    picker.SetColor(0xFF000000);
    QCOMPARE(Numbers(picker), (QStringList{"0", "0", "0", "255"}));
    // Black has a value of 0 and no hue, so the marker goes to the centre of the wheel.
    QCOMPARE(picker.GetLumin()->GetValue(), 0.0);
    const VColorPoint centre = ColorToPoint(picker.GetWheel()->GetColor());
    QCOMPARE(centre.x, 0);
    QCOMPARE(centre.y, 0);
  }

  void DraggingTheValueStripKeepsTheHue() {
    VColorCtrl picker(nullptr);
    picker.SetColor(0xFF0080FF);
    // The wheel's colour is kept to show that the strip changes the value and leaves hue and
    // saturation alone.
    const uint32_t wheel = picker.GetWheel()->GetColor();
    // Half way down the strip's inside.
    Drag(picker.GetLumin(), QPoint(15, 7), QPoint(15, 7 + 103));
    QCOMPARE(picker.GetWheel()->GetColor(), wheel);
    QCOMPARE(picker.GetLumin()->GetValue(), 0.5);
    // Half of 255 is 127.5 and is cut to 127, and half of 128 is 64. The picker's colour has the
    // same bytes, 0x7F and 0x40.
    QCOMPARE(Numbers(picker), (QStringList{"127", "64", "0", "255"}));
    QCOMPARE(picker.GetColor(), 0xFF00407Fu);
  }

  void DraggingTheWheelAndTypingNumbersFollow() {
    VColorCtrl picker(nullptr);
    picker.SetColor(0xFF000000 | 0x123456);
    // A point beyond the rim counts as the rim, which gives the fully saturated colour in that
    // direction. The strip keeps the value of 0x123456, whose largest byte is 0x56 = 86.
    Drag(picker.GetWheel(), QPoint(110, 110), QPoint(110 + 150, 110));  // beyond the rim, east
    QCOMPARE(picker.GetWheel()->GetColor(), 0xFF0000FFu);
    // Red at the strip's value 0x56 / 255 of full.
    QCOMPARE(Numbers(picker), (QStringList{"86", "0", "0", "255"}));
    // Setting the text acts like typing. The largest byte is now 255, so the strip rises to 1.0
    // and the wheel takes the new hue.
    picker.GetEdit(VColorCtrl::Green)->setText("255");
    QCOMPARE(picker.GetColor(), 0xFF00FF56u);
    QCOMPARE(picker.GetWheel()->GetColor(), NormalizeColor(0xFF00FF56u));
    QCOMPARE(picker.GetLumin()->GetValue(), 1.0);
    picker.GetEdit(VColorCtrl::Alpha)->setText("64");
    QCOMPARE(picker.GetColor() >> 24, 64u);
    QCOMPARE(picker.GetPreview()->GetColor(), picker.GetColor());
  }

  void LeavingANumberRewritesItInRangeAndTabMovesOn() {
    QWidget window;
    auto* picker = new VColorCtrl(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes need an active window, and the number is rewritten when its field loses the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit* red = picker->GetEdit(VColorCtrl::Red);
    red->setFocus();
    // 300 is above the range of a byte. The text is corrected to 255 when Tab leaves the field.
    red->setText("300");
    QTest::keyClick(red, Qt::Key_Tab);
    QCOMPARE(red->text(), QStringLiteral("255"));
    QVERIFY(!red->hasFocus());
    // Tab must move to another child of the picker and not out of it.
    QVERIFY(QApplication::focusWidget() != nullptr && QApplication::focusWidget()->parentWidget() == picker);
  }
};

}  // namespace

// Gives the runner a new test object whose class is hidden in the unnamed namespace.
QObject* NewColorCtrlTest() { return new ColorCtrlTest; }

#include "ColorCtrlTest.moc"
