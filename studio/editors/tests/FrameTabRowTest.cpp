/*
 * Runs the main frame on a temporary project and checks that its central widget is the tab row,
 * that the row follows the frame's session from opening to closing, and that close commands run
 * through the frame reach it. Action states are refreshed by hand with UpdateCommandUI before they
 * are read.
 */
#include <QSettings>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "EditorTests.h"
#include "editors/VEditorTab.h"
#include "shells/VSession.h"

// The frame's central pane is the tab row, and commands reach it.
class FrameTabRowTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { QSettings().remove("10.00"); }

  void TheFrameShowsTheProjectsViewsAndRoutesTheCloseCommands() {
    ScriptedPrompter prompter;
    TempProject project;
    VMainFrame2 frame;
    QVERIFY(frame.Create());
    auto* tabs = qobject_cast<VEditorTab*>(frame.centralWidget());
    QVERIFY(tabs);
    QCOMPARE(frame.GetPanels().editorTab, static_cast<VEditorTabIfc*>(tabs));
    QVERIFY(frame.OpenProject(ToVString(project.path)));
    QCOMPARE(tabs->GetSession(), frame.GetSession());
    QCOMPARE(tabs->GetCount(), 1);

    QVERIFY(frame.GetSession()->Open(VPath(u"Application::Panel")));
    QCOMPARE(tabs->GetCount(), 2);
    frame.UpdateCommandUI();
    QVERIFY(frame.GetAction(32840)->isEnabled());
    QVERIFY(frame.GetAction(32838)->isEnabled());
    frame.RunCommand(32840);
    QCOMPARE(tabs->GetCount(), 1);
    frame.UpdateCommandUI();
    // Only the project's tab is left, so neither close this, 32840, nor close all, 32865, has
    // anything to close.
    QVERIFY(!frame.GetAction(32840)->isEnabled());
    QVERIFY(!frame.GetAction(32865)->isEnabled());

    // A stand-in tab row plugged in later gives way to the frame's own.
    frame.SetPanels(VFramePanels());
    // The empty set of panels must not take the row out of the frame.
    QCOMPARE(frame.GetPanels().editorTab, static_cast<VEditorTabIfc*>(tabs));
    QVERIFY(frame.CloseProject());
    QCOMPARE(tabs->GetCount(), 0);
    QVERIFY(!tabs->GetSession());
  }
};

QObject* NewFrameTabRowTest() { return new FrameTabRowTest; }

#include "FrameTabRowTest.moc"
