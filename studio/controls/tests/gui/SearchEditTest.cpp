/*
 * Tests a search box that holds a line edit, a cue text and a clear button, by sending events to
 * the box or its edit and reading back text, focus, geometry and the EditChanged signal. Mouse
 * events go to the box itself, which handles the button, and keys go to the inner edit. Boxes are
 * allocated with new and handed a parent window in Create. Where focus matters, the window must be
 * active before any focus check can hold.
 */
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSearchEdit.h"

namespace {

// Names the left button as the changed one, which suits presses and releases. Moves are built by
// the tests themselves.
void Click(QWidget* w, QEvent::Type type, const QPoint& at) {
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

class SearchEditTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  // With a text the clear button stands on the plain box: no cue text
  // shows around it.
  void TheClearButtonHasNothingBehindIt() {
    QWidget window;
    // The cue is longer than the box is wide, so if it were still drawn once a text is set, it
    // would run underneath the button.
    auto* box = new VSearchEdit(QStringLiteral("Search Documentation ... and more words than fit"));
    box->Create(QRect(0, 0, 160, 24), &window, 77, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->SetText(QStringLiteral("Draw method of views and more"));
    const QRect button = box->GetButtonRect();
    QVERIFY(!button.isEmpty());
    const QImage image = box->grab().toImage();
    const QColor window_ = ToQColor(GetSysColor(box, ColorWindow));
    const int cell = VDpi::ScaleX(box, 11);
    // The glyph cell is centred in the button. With a button 24 wide and a cell of 11 the division
    // gives 6, so the six columns left of the glyph must show the plain window colour.
    const int glyphLeft = button.left() + (button.width() - cell) / 2;
    for (int x = button.left(); x < glyphLeft; ++x)
      for (int y = 2; y < button.height() - 2; ++y)
        QVERIFY2(image.pixelColor(x, y) == window_, qPrintable(QString("%1,%2").arg(x).arg(y)));
  }

  void CueShowsOnlyWhileEmptyAndUnfocused() {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new VSearchEdit(QStringLiteral("Search"));
    box->Create(QRect(0, 40, 200, 24), &window, 77, false);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Another widget takes the focus first, so the box starts out empty and unfocused.
    other->setFocus();
    QVERIFY(box->GetButtonRect().isEmpty());
    // In that state the inner edit has no width. A press at (20, 12) therefore belongs to the box,
    // which gives the edit its room and the focus.
    QCOMPARE(box->GetEdit()->width(), 0);
    box->grab().save(QStringLiteral("/tmp/reportlist-search-empty.png"));
    Click(box, QEvent::MouseButtonPress, QPoint(20, 12));
    QVERIFY(box->GetEdit()->hasFocus());
        QVERIFY(box->GetEdit()->width() > 150);
    QSignalSpy changed(box, &VSearchEdit::EditChanged);
    QTest::keyClick(box->GetEdit(), Qt::Key_A);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 77);
    // The button is a square as high as the box at its right end: 200 - 24 = 176. It appears with
    // the first typed character.
    QCOMPARE(box->GetButtonRect(), QRect(176, 0, 24, 24));
    box->grab().save(QStringLiteral("/tmp/reportlist-search-text.png"));
  }

  void ClearButtonEmptiesOnlyOnReleaseOverIt() {
    QWidget window;
    auto* box = new VSearchEdit(QStringLiteral("Search"));
    box->Create(QRect(0, 0, 200, 24), &window, 5, false);
    window.show();
    box->SetText(QStringLiteral("abc"));
    // The spy is created after SetText, so the signals it counts come from the mouse actions
    // alone.
    QSignalSpy changed(box, &VSearchEdit::EditChanged);
    const QPoint button = box->GetButtonRect().center();
    Click(box, QEvent::MouseButtonPress, button);
    QVERIFY(box->IsButtonPressed());
    QMouseEvent away(QEvent::MouseMove, QPointF(10, 10), QPointF(box->mapToGlobal(QPoint(10, 10))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &away);
    QVERIFY(!box->IsButtonPressed());
    // The drag left the button before the release, so the text stays and nothing is announced. A
    // press and release both on the button clear it and emit one signal carrying the control id 5.
    Click(box, QEvent::MouseButtonRelease, QPoint(10, 10));
    QCOMPARE(box->GetText(), QStringLiteral("abc"));
    QCOMPARE(changed.count(), 0);
    Click(box, QEvent::MouseButtonPress, button);
    Click(box, QEvent::MouseButtonRelease, button);
    QCOMPARE(box->GetText(), QString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 5);
  }

  void EscapeClearsOnlyWithTheFlag() {
    // Each pass needs a new dialog, since without the flag Escape goes on to the dialog and
    // rejects it. With the flag the box clears its text and consumes the key.
    for (bool flag : {false, true}) {
      QDialog dialog;
      QSignalSpy rejected(&dialog, &QDialog::rejected);
      auto* box = new VSearchEdit(QStringLiteral("Find"));
      box->Create(QRect(0, 0, 200, 24), &dialog, 9, flag);
      dialog.show();
      box->SetText(QStringLiteral("abc"));
      box->GetEdit()->setFocus();
      QTest::keyClick(box->GetEdit(), Qt::Key_Escape);
      QCOMPARE(box->GetText().isEmpty(), flag);
      QCOMPARE(rejected.count(), flag ? 0 : 1);
    }
  }
};

}  // namespace

QObject* NewSearchEditTest() { return new SearchEditTest; }

#include "SearchEditTest.moc"
