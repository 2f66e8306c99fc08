// The studio runs the sample project's application: F5, the debugger
// commands and the shut-down, end to end.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "ProtoTests.h"
#include "model/VAttribute.h"
#include "prototyper/VCallFrame.h"
#include "prototyper/VMachineFiber.h"
#include "prototyper/VPrototyper.h"
#include "proto/VProtoFrame.h"
#include "shells/VProtoIfc.h"
#include "shells/VSession.h"

namespace {

// A copy of the sample project, so that its session file stays out of the fixtures.
class TempDemo {
public:
  // Qt makes the temporary directory before this body runs, so the copies have somewhere to go.
  // The results of the copying are not looked at; if the project file is missing, the test finds
  // out when Studio::Open() returns false.
  TempDemo() {
    const QString from = KORVANE_FIXTURES "/projects/Demo/";
    QFile::copy(from + "Application.kvu", dir.filePath("Application.kvu"));
    QFile::copy(from + "Demo.kvp", dir.filePath("Demo.kvp"));
    path = dir.filePath("Demo.kvp");
  }
  // Removes the directory and the copied project when it is destroyed, so it has to outlive the
  // frame that has the project open.
  QTemporaryDir dir;
  QString path;
};

// Takes the monitors' place in the frame's panels and counts what the frame reports, so that a
// test can tell one halt or resumption from two.
class Monitors : public VDebuggerMonitorsIfc {
public:
  void AttachShell(VShell* shell) override {
    attached = shell;
    ++attaches;
  }
  // The comparison adds 1 or 0: a halt reported without a fiber is not counted.
  void OnDebuggerHalt(VMachineFiber* fiber, VCallFrame*) override { halts += fiber != nullptr; }
  void OnDebuggerResume() override { ++resumes; }
  void ShowObjectsOfClass(const VString& className) override { shown = ToQString(className); }

  VShell* attached = nullptr;
  int attaches = 0, halts = 0, resumes = 0;
  QString shown;
};

// The code editor as the frame sees it.
class Editor : public VCodeInspectorIfc {
public:
  // The window is a member and stays the editor's own, so the frame must be given other panels
  // before the editor goes out of scope.
  QWidget* GetWindow() override { return &window; }
  VShell* GetShell() const override { return shell; }
  void AttachShell(VShell* s) override { shell = s; }
  void SaveViewAttrs(VViewsAttrs&) override {}
  void RestoreViewAttrs(const VViewsAttrs&) override {}
  void MarkCurrentStatement(int line, int column, int kind) override {
    marks << QString("%1,%2,%3").arg(line).arg(column).arg(kind);
  }
  QWidget window;
  VShell* shell = nullptr;
  QStringList marks;
};

// Null without a session, without a running prototype, or when the shell does not offer the
// interface. Looked up anew on each call, because a restart replaces the shell.
VProtoIfc* Proto(VMainFrame* frame) {
  VShell* shell = frame->GetSession() ? frame->GetSession()->FindProtoShell() : nullptr;
  return shell ? FindShellIfc<VProtoIfc>(shell) : nullptr;
}

// Reads a variable of the application's root object by name. The interface must not be null here.
QString Root(VProtoIfc* proto, const char16_t* variable) {
  return ToQString(proto->GetPrototyper()->ReadVariable(VPath(proto->GetRootObject()), variable, u"?"));
}

// F5 typed in the studio, where its focus is.
void PressF5(QWidget* frame) {
  // The key goes to whichever widget has the focus, in any window of the process; the given frame
  // gets it only when there is none.
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : frame, Qt::Key_F5);
}

// One message a line, for the text of a failed check. It needs a log to be set, as it does not ask
// for null.
QString Logged() {
  QString text;
  for (int i = 0; i < VLogSink::TheLog->GetCount(0); ++i) text += ToQString(VLogSink::TheLog->At(i, 0)->GetMsg()) + "\n";
  return text;
}

// The frame with the sample project open and its application class active.
struct Studio {
  // The order of the members matters: the frame comes last and is destroyed first, while the sink,
  // prompter, project copy and monitors it works with still exist.
  VLogSink sink;
  ScriptedPrompter prompter;
  TempDemo project;
  Monitors monitors;
  std::unique_ptr<VMainFrame2> frame = ShownFrame();

  // Stops at the first step that fails. The panels are fetched, changed and set back, so that the
  // others stay as the frame has them, and the monitors are in place before a test starts a
  // prototype.
  bool Open() {
    if (!frame || !frame->OpenProject(ToVString(project.path))) return false;
    VFramePanels panels = frame->GetPanels();
    panels.monitors = &monitors;
    frame->SetPanels(panels);
    return frame->GetSession()->Open(VPath(u"Application::Application")) != nullptr;
  }
  // A failed QVERIFY here leaves only this function: the test is marked as failed but runs on.
  void Activate() {
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  // A test may already have destroyed the frame, hence the check. Closing the project here lets it
  // happen before any member is gone.
  ~Studio() {
    if (frame) frame->CloseProject();
    Settle();
  }
};

}  // namespace

class ProtoCommandsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this after each test function, when its local Studio has already been destroyed,
  // so a window left behind by any test shows here.
  void cleanup() {
    Settle();
    QVERIFY(VProtoFrame::Current == nullptr);
  }

  void f5RunsTheApplicationUntilItsWindowCloses() {
    Studio studio;
    QVERIFY(studio.Open());
    VMainFrame2* frame = studio.frame.get();
    PressF5(frame);
    QPointer<VProtoFrame> proto = VProtoFrame::Current;
    QVERIFY(proto);
    QVERIFY(proto->isVisible());
    QCOMPARE(proto->objectName(), QString("Kova_Viewer"));
    QCOMPARE(proto->windowTitle(), QString("Prototype Application::Application"));
    VProtoIfc* ifc = Proto(frame);
    QVERIFY(ifc && ifc->IsValid());
    QCOMPARE(studio.monitors.attached, frame->GetSession()->FindProtoShell());
    QCOMPARE(proto->GetScreenSize(), QSize(480, 272));

    // The viewer shows the frame buffer: what the root draws, here white marks
    // what the update leaves alone.
    ifc->GetBufferData()->Clear(0xFFFFFFFFu);
    // Limits what the update draws: (30,25) lies inside <20,20,40,30> and turns black, while (2,2)
    // and (7,2) lie outside and keep the white.
    ifc->GetPrototyper()->FindValue(VPath(ifc->GetRootObject() + u".UpdateArea"), nullptr)->SetValue(u"<20,20,40,30>");
    // The value is written as a literal, so the empty string needs its own quotes. Emptying the
    // log leaves only the input that follows.
    ifc->GetPrototyper()->FindValue(VPath(ifc->GetRootObject() + u".DriveLog"), nullptr)->SetValue(u"\"\"");
    proto->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(proto));
    QTest::mouseClick(proto->viewport(), Qt::LeftButton, {}, QPoint(30, 25));
    QTest::keyClick(proto, Qt::Key_Return);
    QVERIFY(WaitTicks());
    const QImage shown = proto->viewport()->grab().toImage();
    QCOMPARE(shown.pixel(30, 25) & 0xffffff, QRgb(0));
    QCOMPARE(shown.pixel(2, 2) & 0xffffff, QRgb(0xffffff));
    QCOMPARE(shown.pixel(7, 2) & 0xffffff, QRgb(0xffffff));
    const QString log = Root(ifc, u"DriveLog");
    // The click logs a press, C1, and a release, C0, both at (30,25).
    QVERIFY2(log.contains("C1,0,30,25;C0,0,30,25;"), qPrintable(log));
    QVERIFY2(log.contains("K1,0,1;"), qPrintable(log));

    // Pause, then F5 in the studio continues.
    studio.Activate();
    frame->RunCommand(33153);
    QVERIFY(frame->IsHalted());
    QCOMPARE(studio.monitors.halts, 1);
    QCOMPARE(proto->windowTitle(), QString("Halted"));
    // PressF5 types where the focus is. The prototyper window was activated for the input above,
    // so the studio had to be activated again first.
    PressF5(frame);
    QVERIFY(!frame->IsHalted());
    QCOMPARE(studio.monitors.resumes, 1);
    QCOMPARE(proto->windowTitle(), QString("Prototype Application::Application"));

    // Closing the window ends the prototype; the window and the shell go.
    proto->close();
    // The window is deleted only while events are handled; the QPointer turns null then.
    Settle();
    QVERIFY(!proto);
    QVERIFY(VProtoFrame::Current == nullptr);
    QVERIFY(frame->GetSession()->FindProtoShell() == nullptr);
    QVERIFY(!frame->IsHalted());
  }

  void startingAgainEndsTheRunningPrototypeFirst() {
    Studio studio;
    QVERIFY(studio.Open());
    VMainFrame2* frame = studio.frame.get();
    frame->RunCommand(32881);
    QPointer<VProtoFrame> first = VProtoFrame::Current;
    QVERIFY(first);
    QVERIFY2(Proto(frame) && Proto(frame)->IsValid(), qPrintable(Logged()));
    frame->RunCommand(33230);
    QPointer<VProtoFrame> second = VProtoFrame::Current;
    // The first pointer may already be null here, so the comparison also holds if the new window
    // happens to get the old one's address.
    QVERIFY(second && second != first);
    // The old window has gone, its place kept for the new one.
    QVERIFY(!first);
    QCOMPARE(VProtoFrame::LastPlacement.screen, QSize(480, 272));
    QCOMPARE(second->geometry(), VProtoFrame::LastPlacement.window);
    QVERIFY2(Proto(frame) && Proto(frame)->IsValid(), qPrintable(Logged()));
    // One attachment for each start; the end of the first prototype adds none.
    QCOMPARE(studio.monitors.attaches, 2);
    // The studio's end takes the running prototype with it.
    studio.frame.reset();
    // There is no Settle() in between: the window must be gone by the time the frame's destructor
    // returns.
    QVERIFY(!second);
    QVERIFY(VProtoFrame::Current == nullptr);
  }

  void debuggerCommandsLookForTheHaltThemselves() {
    Studio studio;
    QVERIFY(studio.Open());
    VMainFrame2* frame = studio.frame.get();
    frame->RunCommand(32881);
    QVERIFY(VProtoFrame::Current);
    // Straight to the commands, past their updates: nothing is halted.
    for (int id : {33152, 33154, 33148, 33149, 33150, 33161, 33175}) QVERIFY(frame->OnCommand(id));
    QVERIFY(Proto(frame)->IsReady());

    frame->RunCommand(33229);
    QVERIFY(frame->IsTrackingUpdates());
    QCOMPARE(Proto(frame)->GetTrackUpdates(), 1);
    frame->RunCommand(33163);
    // The command only raises the count. The collection itself waits for a tick, and none has run
    // yet.
    QCOMPARE(VProtoFrame::Current->GetCollectionRequests(), 1);

    // Nothing is halted at this point; the call has to halt the prototype itself before the
    // monitors can show the objects.
    frame->ShowObjectsOfClass(u"Core::View");
    QVERIFY(frame->IsHalted());
    QCOMPARE(studio.monitors.shown, QString("Core::View"));
    QVERIFY(frame->GetToolWindow(59526)->isVisible());
    // Pause and collection wait while halted.
    VCmdUI pause(33153);
    // With a VCmdUI the frame is asked for the command's state and does not run it. The answer is
    // handled, yet disabled.
    QVERIFY(frame->OnCmdMsg(33153, &pause));
    QVERIFY(!pause.IsEnabled());
    frame->RunCommand(33154);
    QVERIFY(!frame->IsHalted());

    studio.prompter.answers = {QMessageBox::No};
    // Drops earlier questions, so that the comparison below sees only what this command asks.
    studio.prompter.asked.clear();
    frame->RunCommand(33158);
    QCOMPARE(studio.prompter.asked, QStringList({"Do you really want to remove all breakpoints?"}));
  }

  // No prototype runs here. The test builds the halt and the resumption itself and hands them to
  // the frame as events.
  void everyHaltMovesTheEditorToTheStatement() {
    Studio studio;
    QVERIFY(studio.Open());
    VMainFrame2* frame = studio.frame.get();
    Editor editor;
    VFramePanels panels = frame->GetPanels();
    panels.codeInspector = &editor;
    frame->SetPanels(panels);
    // Hidden first, so that its being visible later proves that the halt showed it.
    frame->GetToolWindow(59524)->hide();

    VMachineFiber fiber;
    VStringVector arguments;
    // The frame keeps the pointer to this call and hands it out again, so the call must live until
    // the resumption has been sent.
    VCallFrame call(VPath(u"Core::Root.DriveCursorMovement"), VPath(), nullptr, arguments, nullptr);
    call.Position = VStringCursor(2, 4, 0);
    VProtoIfc::VOnMonitor halted(&fiber, nullptr, &call);
    frame->OnEvent(&halted);
    QVERIFY(frame->IsHalted());
    QVERIFY(frame->GetCurrentCallFrame() == &call);
    // The method opened in the editor, which shows again, at the statement.
    QVERIFY(editor.shell);
    QCOMPARE(ToQString(editor.shell->GetPath()), QString("Core::Root.DriveCursorMovement"));
    QVERIFY(frame->GetToolWindow(59524)->isVisible());
    QCOMPARE(editor.marks, QStringList({"2,4,0"}));
    QCOMPARE(studio.monitors.halts, 1);

    // The same event without a fiber means that the prototype runs again; the editor then gets
    // -1,-1 to take its mark away.
    VProtoIfc::VOnMonitor resumed(nullptr, nullptr, nullptr);
    frame->OnEvent(&resumed);
    QVERIFY(!frame->IsHalted());
    QCOMPARE(editor.marks, QStringList({"2,4,0", "-1,-1,0"}));
    QCOMPARE(studio.monitors.resumes, 1);
    // The editor is destroyed before the studio, as it was declared later, so the panels must let
    // go of it here.
    panels.codeInspector = nullptr;
    frame->SetPanels(panels);
  }
};

QObject* NewProtoCommandsTest() { return new ProtoCommandsTest; }

#include "ProtoCommandsTest.moc"
