#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSearchEdit.h"

namespace {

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

  void CueShowsOnlyWhileEmptyAndUnfocused() {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new VSearchEdit(QStringLiteral("Search"));
    box->Create(QRect(0, 40, 200, 24), &window, 77, false);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QVERIFY(box->GetButtonRect().isEmpty());
    QCOMPARE(box->GetEdit()->width(), 0);
    box->grab().save(QStringLiteral("/tmp/reportlist-search-empty.png"));
    Click(box, QEvent::MouseButtonPress, QPoint(20, 12));
    QVERIFY(box->GetEdit()->hasFocus());
        QVERIFY(box->GetEdit()->width() > 150);
    QSignalSpy changed(box, &VSearchEdit::EditChanged);
    QTest::keyClick(box->GetEdit(), Qt::Key_A);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 77);
    QCOMPARE(box->GetButtonRect(), QRect(176, 0, 24, 24));
    box->grab().save(QStringLiteral("/tmp/reportlist-search-text.png"));
  }

  void ClearButtonEmptiesOnlyOnReleaseOverIt() {
    QWidget window;
    auto* box = new VSearchEdit(QStringLiteral("Search"));
    box->Create(QRect(0, 0, 200, 24), &window, 5, false);
    window.show();
    box->SetText(QStringLiteral("abc"));
    QSignalSpy changed(box, &VSearchEdit::EditChanged);
    const QPoint button = box->GetButtonRect().center();
    Click(box, QEvent::MouseButtonPress, button);
    QVERIFY(box->IsButtonPressed());
    QMouseEvent away(QEvent::MouseMove, QPointF(10, 10), QPointF(box->mapToGlobal(QPoint(10, 10))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &away);
    QVERIFY(!box->IsButtonPressed());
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
