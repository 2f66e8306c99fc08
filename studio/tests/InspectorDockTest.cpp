/*
 * Checks that the Inspector takes its place as a tool window of the frame and shows the shell of
 * whichever view is active, from opening a project to closing it. InstallInspector has to run
 * before the frame is created.
 */
#include <QTest>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "frame/VQtText.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "shells/VSession.h"
#include "shells/VViews.h"

class InspectorDockTest : public QObject {
  Q_OBJECT

private slots:
  // The factory is registered for the whole process, so it is taken out again; otherwise frames
  // built by later tests would get the Inspector too.
  void cleanupTestCase() { VMainFrame::SetToolWindowFactory(VInspector::ControlId, nullptr); }

  void inspectorDocksAndFollowsTheActiveView() {
    TempProject project;
    // Comes before ShownFrame, since the frame builds its tool windows while it is created.
    InstallInspector();
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* inspector = dynamic_cast<VInspector*>(frame->GetPanels().inspector);
    QVERIFY(inspector);
    // The frame's "Inspector" tool window is the Inspector itself, docked right.
    QCOMPARE(frame->GetToolWindow(VInspector::ControlId), static_cast<VDockable*>(inspector));
    QCOMPARE(frame->dockWidgetArea(inspector), Qt::RightDockWidgetArea);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    VSession* session = frame->GetSession();
    QVERIFY(session->Open(VPath(u"Application::Panel")));
    VView* view = session->GetActiveView();
    QVERIFY(view && view->GetShell());
    QCOMPARE(inspector->GetShell(), view->GetShell()->GetMainShell());
    QVERIFY(inspector->GetMembersList()->FindRow(u"Caption") >= 0);
    // Another view takes the Inspector along.
    session->Open(VPath(u"Application::Label"));
    QCOMPARE(inspector->GetShell(), session->GetActiveView()->GetShell()->GetMainShell());
    QVERIFY(frame->CloseProject());
    // After the project closes, its shells are gone, so the Inspector must hold neither a shell
    // nor member rows.
    QCOMPARE(inspector->GetShell(), nullptr);
    QCOMPARE(inspector->GetMembersList()->GetRowCount(), 0);
  }
};

QObject* NewInspectorDockTest() { return new InspectorDockTest; }

#include "InspectorDockTest.moc"
