/*
 * Runs the frame's build commands on a temporary project and checks the modal work count, the log
 * and the remembered batch selection afterwards. Each test arms WhenModal before RunCommand, since
 * the dialog's callback must have done its work by the time RunCommand returns.
 */
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "../../tests/StudioFixtures.h"
#include "WindowTests.h"
#include "build/VBuilderMgr.h"
#include "controls/VButton.h"
#include "windows/VBuildDialogs.h"
#include "windows/VLogBar.h"
#include "windows/VLogBox.h"

class BuildCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void f8BuildsWithTheLogLockedAndAutosaveHeld() {
    VLogSink sink;
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    // Starts at -1, so a dialog that never appears fails the comparison with 1 below.
    int workDuringBuild = -1;
    WhenModal([&](QWidget* modal) {
      workDuringBuild = frame->GetModalWork();
      QVERIFY(qobject_cast<VBuildProgress*>(modal));
    });
    frame->RunCommand(33300);
    QCOMPARE(workDuringBuild, 1);
    QCOMPARE(frame->GetModalWork(), 0);
    // Unlocked again: a message now asks for a refresh of the main list.
    auto* bar = static_cast<VLogBar*>(frame->GetToolWindow(VLogBar::ControlId));
    QVERIFY(sink.GetCount(0) > 0);
    // Every message is listed, plus the summary row when the build warned.
    // The refresh is timer driven: a busy machine may take a while.
    QTRY_VERIFY_WITH_TIMEOUT(bar->GetList(0)->GetCount() >= sink.GetCount(0), 10000);
    const int rows = bar->GetList(0)->GetCount();
    QVERIFY(rows == sink.GetCount(0) || rows == sink.GetCount(0) + 1);
    QVERIFY(frame->CloseProject());
  }

  void batchKeepsItsSelectionAndCancelChangesNothing() {
    VLogSink sink;
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    WhenModal([](QWidget* modal) {
      auto* selection = qobject_cast<VBuildSelection*>(modal);
      QVERIFY(selection);
      // Button 4 leaves no profile checked and button 1 accepts, so the batch runs with an empty
      // selection and logs its one message.
      selection->GetButton(4)->click();
      selection->GetButton(1)->click();
    });
    frame->RunCommand(33303);
    QCOMPARE(frame->GetBuildSelection().GetSize(), 0);
    QCOMPARE(CountLogged(ToQString(VBuilderMgr::MsgNoProfiles)), 1);

    WhenModal([](QWidget* modal) {
      auto* selection = qobject_cast<VBuildSelection*>(modal);
      QVERIFY(selection);
      // The checks set by button 3 must be lost when button 2 cancels: the selection stays the
      // empty one from the first round.
      selection->GetButton(3)->click();
      selection->GetButton(2)->click();
    });
    frame->RunCommand(33303);
    QCOMPARE(frame->GetBuildSelection().GetSize(), 0);
    QCOMPARE(frame->GetModalWork(), 0);
    QVERIFY(frame->CloseProject());
  }
};

QObject* NewBuildCommandsTest() { return new BuildCommandsTest; }

#include "BuildCommandsTest.moc"
