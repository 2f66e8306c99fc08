/*
 * Checks the zoom combo in both directions inside a real main frame: a composer's zoom shows up in
 * the combo, and a choice in the combo changes the composer. Updates are triggered by calling
 * UpdateCommandUI and OnComboNotify directly.
 */
#include <QSettings>
#include <QTest>

#include "FakeComposer.h"
#include "controls/VComboButton.h"
#include "controls/VToolBar.h"
#include "frame/VMainFrame.h"

namespace {

VComboButton* FindCombo(QWidget* frame, int controlId) {
  for (auto* combo : frame->findChildren<VComboButton*>())
    if (combo->GetControlId() == controlId) return combo;
  return nullptr;
}

}  // namespace

// The frame's zoom combo talks to the composer that has the focus.
class VFrameComboTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after each test function, failed ones included, so settings stored under
  // this key do not carry over.
  void cleanup() { QSettings().remove("10.00"); }

  void zoomComboFollowsAndDrivesTheFocusedComposer() {
    auto frame = std::make_unique<VMainFrame2>();
    QVERIFY(frame->Create());
    frame->show();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    VComboButton* combo = FindCombo(frame.get(), VComposer::ComboZoomControl);
    QVERIFY(combo);
    frame->UpdateCommandUI();
    QVERIFY(!combo->isEnabled());

    auto* composer = new VFakeComposer;
    composer->Create(frame->centralWidget() ? frame->centralWidget() : frame.get(), VRect(0, 0, 200, 150));
    composer->setFocus();
    // Focus may arrive only after events are processed, so this retries instead of comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(composer));
    composer->SetZoom(1.5f);
    frame->UpdateCommandUI();
    QVERIFY(combo->isEnabled());
    QCOMPARE(combo->GetSelection(), QString("150 %"));
    // The drop-down notification comes before the choice, and the list is expected to hold its 15
    // entries by then.
    frame->OnComboNotify(combo, VComposer::ComboZoomControl, VComboButton::DropDown);
    QCOMPARE(combo->count(), 15);
    combo->Select("300 %");
    frame->OnComboNotify(combo, VComposer::ComboZoomControl, VComboButton::SelEndOk);
    QCOMPARE(composer->GetZoom(), 3.0f);
    delete composer;
  }
};

QObject* NewFrameComboTest() { return new VFrameComboTest; }

#include "FrameComboTest.moc"
