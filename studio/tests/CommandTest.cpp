/*
 * Sends commands and keys through the main frame and checks who takes them, what they store and
 * what the user sees. Stub panels and a stub tab row stand in for the real ones, and scripted
 * prompters and URL openers record beeps and addresses instead of showing anything. Menu state is
 * refreshed by UpdateCommandUI, so tests call it before reading an action. Hooks that point at a
 * test's locals must be taken back by that test, since cleanup resets only the settings group and
 * the log.
 */
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "controls/HelpDocumentation.h"
#include "controls/VToolBar.h"
#include "docdlg/VDocumentOpener.h"
#include "foundation/VException.h"
#include "frame/VApplication.h"
#include "frame/VStatusBar.h"
#include "frame/VStudioSettings.h"
#include "model/VPathLocator.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VMemberCmds.h"
#include "shells/VSession.h"

namespace {

// A panel that copies on 57634 and fails on 57635.
class StubPanel : public QWidget, public VCommandTarget {
public:
  StubPanel() { setFocusPolicy(Qt::StrongFocus); }
  int copies = 0;
  bool OnCommand(int id) override {
    // The throw lets a test see what the frame's routing does when a handler fails halfway.
    if (id == 57635) throw VException(u"broken");
    if (id != 57634) return false;
    ++copies;
    return true;
  }
  bool OnUpdateCommand(VCmdUI& ui) override {
    // 57635 is reported as enabled too, although running it throws.
    if (ui.GetId() != 57634 && ui.GetId() != 57635) return false;
    ui.Enable(true);
    return true;
  }
};

// The tab row: counts the preview walk's end.
class StubTabRow : public VEditorTabIfc {
public:
  // The session handed over last: set when a project opens, null again once it is closed.
  VSession* session = nullptr;
  int cleared = 0;
  void SetSession(VSession* s) override { session = s; }
  void ClearSelectedTab() override { ++cleared; }
};

// Delivers one event straight to the widget. Unlike QTest::keyClick it can send a press without
// its release, or mark it as an auto-repeat, which the tests of held keys depend on.
void SendKey(QWidget* widget, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods, bool repeat = false) {
  QKeyEvent event(type, key, mods, QString(), repeat);
  QApplication::sendEvent(widget, &event);
}

class CommandTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() {
    QSettings().remove("10.00");
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
  }

  void FocusedPanelAnswersFirstAndUnansweredCommandsAreDisabled() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* panel = new StubPanel;
    frame->GetToolWindow(59523)->SetContent(panel);
    panel->setFocus();
    QTRY_VERIFY(panel->hasFocus());
    frame->UpdateCommandUI();
    QVERIFY(frame->GetAction(57634)->isEnabled());
    // The key press could be taken as a shortcut and again as a plain key; a count of exactly 1
    // shows that it ran once.
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(panel->copies, 1);

    // Nobody takes the navigation commands without their panels.
    QVERIFY(!frame->GetAction(32845)->isEnabled());
    QVERIFY(!frame->GetAction(57643)->isEnabled());
    QVERIFY(!frame->GetAction(33303)->isEnabled());
    // Running a command that nobody takes has to come back without an exception.
    frame->RunCommand(32845);

    QVERIFY_THROWS_EXCEPTION(VException, frame->RunCommand(57635));
    // The guard is counted per class and not per frame, so a count left behind by the exception
    // would reach into later frames too.
    QCOMPARE(VMainFrame::GetRoutingGuard(), 0);

    // Away from the panel the copy is nobody's.
    frame->setFocus();
    // Waits until the focus has really gone, because the state of 57634 depends on the focused
    // panel.
    QTRY_VERIFY(!panel->hasFocus());
    frame->UpdateCommandUI();
    QVERIFY(!frame->GetAction(57634)->isEnabled());
  }

  void TogglesWriteTheirSettingsAndChecksFollow() {
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    // The third column is the state with nothing stored yet: three start off and three on.
    const struct {
      int id;
      const char* value;
      int before;
    } cases[] = {{33227, "AutoSaveEnabled", 0}, {32861, "PixelAccurate", 0}, {33233, "ShowWhiteSpace", 0},
                 {32862, "MagneticSnap", 1},    {33228, "VirtualSpace", 1},  {33201, "CheckForUpdates", 1}};
    for (const auto& c : cases) {
      frame->UpdateCommandUI();
      QAction* action = frame->GetAction(c.id);
      QVERIFY2(action->isEnabled(), c.value);
      QCOMPARE(action->isChecked(), c.before != 0);
      frame->RunCommand(c.id);
      // The default of -1 matches neither outcome, so the value must really have been written:
      // AutoSaveEnabled goes from 0 to 1, MagneticSnap from 1 to 0.
      QCOMPARE(VStudioSettings::GetProfileInt(c.value, -1), !c.before ? 1 : 0);
      frame->UpdateCommandUI();
      QCOMPARE(action->isChecked(), c.before == 0);
    }
    // Without a project the composer modes are off and cannot change.
    QVERIFY(frame->CloseProject());
    frame->UpdateCommandUI();
    QVERIFY(!frame->GetAction(32861)->isEnabled());
    // The loop above left PixelAccurate at 1, so the missing check comes from the missing project
    // and not from the setting.
    QVERIFY(!frame->GetAction(32861)->isChecked());
  }

  void SaveButtonFollowsTheProject() {
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    VStdBtn* save = nullptr;
    for (VStdBtn* b : frame->GetToolBars()[0]->findChildren<VStdBtn*>())
      if (b->GetCommandId() == 33400) save = b;
    QVERIFY(save);
    frame->UpdateCommandUI();
    QVERIFY(!save->isEnabled());
    const QImage off = save->grab().toImage();
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    // No UpdateCommandUI in between: opening the project has to refresh the button by itself.
    QVERIFY(save->isEnabled());
    const QImage on = save->grab().toImage();
    QVERIFY(off != on);
    // The disabled picture is grey: no pixel keeps a strong colour.
    int coloured = 0;
    for (const QImage* image : {&off, &on})
      for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
          const QColor c = image->pixelColor(x, y);
          // One sum serves both pictures: a strong pixel adds 1000 in the disabled one and 1 in
          // the enabled one. A total from 1 to 999 therefore means colour when enabled and none
          // when disabled; 120 passes, a single disabled pixel makes it 1120. This holds while the
          // enabled picture has fewer than 1000 such pixels.
          if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
            coloured += image == &off ? 1000 : 1;
        }
    QVERIFY2(coloured > 0 && coloured < 1000, qPrintable(QString::number(coloured)));
  }

  void HeldAltDoesNotOpenTheMenu() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* edit = new QLineEdit;
    frame->GetToolWindow(59522)->SetContent(edit);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // A key press reaches a widget as two events, ShortcutOverride and then KeyPress, so both are
    // sent, and in this order.
    SendKey(edit, QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    SendKey(edit, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    for (int i = 0; i < 3; ++i) {
      // The repeat flag is all that tells a held Alt from a tap; the release below is the same in
      // both halves of the test.
      SendKey(edit, QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier, true);
      SendKey(edit, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, true);
    }
    SendKey(edit, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(!frame->menuBar()->activeAction());
    QVERIFY(edit->hasFocus());
    // A plain tap still reaches the menu bar.
    SendKey(edit, QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    SendKey(edit, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    SendKey(edit, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(frame->menuBar()->activeAction());
  }

  void CtrlF6WalksTheHistoryUntilCtrlIsReleased() {
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    StubTabRow tabs;
    VFramePanels panels;
    panels.editorTab = &tabs;
    frame->SetPanels(panels);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    VSession* session = frame->GetSession();
    QCOMPARE(tabs.session, session);
    // The last one opened becomes the active view, which gives the walk its starting point.
    for (const char16_t* path : {u"Application::Label", u"Application::Panel", u"Application::Application"})
      QVERIFY(session->Open(VPath(path)));
    QCOMPARE(ToQString(session->GetActiveView()->GetPath()), QString("Application::Application"));
    auto* edit = new QLineEdit;
    frame->GetToolWindow(59522)->SetContent(edit);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Ctrl stays down over both F6 presses.
    SendKey(edit, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    for (int i = 0; i < 2; ++i) {
      SendKey(edit, QEvent::KeyPress, Qt::Key_F6, Qt::ControlModifier);
      SendKey(edit, QEvent::KeyRelease, Qt::Key_F6, Qt::ControlModifier);
    }
    // While Ctrl is down the walk is a preview: the active view stays and the tab row has not been
    // told of an end.
    QCOMPARE(ToQString(session->GetActiveView()->GetPath()), QString("Application::Application"));
    QCOMPARE(tabs.cleared, 0);
    // Letting go of Ctrl ends the walk: the tab row is cleared once, not once per F6, and the view
    // picked by the two presses becomes active.
    SendKey(edit, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(tabs.cleared, 1);
    // Two steps along the history (the project view, then the oldest).
    QCOMPARE(ToQString(session->GetActiveView()->GetPath()), QString("Application::Label"));
    QVERIFY(frame->CloseProject());
    QCOMPARE(tabs.session, nullptr);
    // The frame still holds a pointer to the stub tab row, which is destroyed before the frame
    // because it was declared later.
    frame->SetPanels(VFramePanels());
  }

  // An undo that waits for another editor's step says so in the status bar
  // as in the log, until the next step, and the step stays to be undone
  // later.
  void ARefusedUndoShowsInTheStatusBar() {
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    // The studio's own frame, as the application made it.
    VApplication::Instance()->SetMainFrame(frame.get());
    // A failed check returns from the test at once, so the pointer is reset by a destructor. Being
    // declared after the frame, it runs before the frame is deleted.
    struct Unset {
      ~Unset() { VApplication::Instance()->SetMainFrame(nullptr); }
    } unset;
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    VSession* session = frame->GetSession();
    VShell* unit = session->OpenShell(u"Application");
    VShell* cls = session->OpenShell(u"Application::Label");
    QVERIFY(unit && cls);
    unit->Focus(1);
    cls->Focus(1);
    // The class editor overrides an inherited member; the unit's editor
    // then gives the class another super class.
    QVERIFY(cls->Cmd(new VMembersEnumIfc::VOverrideMember(u"Visible")));
    // This step is newer than the override and changes the super class it rests on, which is why
    // undoing the override must now be refused.
    QVERIFY(unit->Cmd(new VAttrsEnumIfc::VChangeValue(u"Label", VAttrName(u"SuperClass"), u"Core::Root")));
    frame->statusBar()->clearMessage();
    cls->Undo();
    QVERIFY(frame->statusBar()->currentMessage().startsWith("This step can not be undone now:"));
    QVERIFY(frame->statusBar()->currentMessage().contains("Undo the later steps of the unit editor of Application first."));
    QCOMPARE(CountLogged("This step can not be undone now:"), 1);
    // The refused step must stay on the undo list, or it could not be undone once the other editor
    // has gone back.
    QVERIFY(cls->CanUndo());
    // Refused again after the composer wrote its idle hint over it: the
    // refusal shows again.
    VStatusBarContent* pane = frame->GetStatusBar()->GetContent();
    // Overwrites the pane itself. The next check reads the pane and not currentMessage(), because
    // the same refusal is shown a second time and must replace the hint.
    frame->GetStatusBar()->SetPaneText(0, "Ready");
    cls->Undo();
    QVERIFY(pane->GetPaneText(0).startsWith("This step can not be undone now:"));
    QCOMPARE(CountLogged("This step can not be undone now:"), 2);
    // The next step takes the refusal away: it no longer holds.
    unit->Undo();
    QCOMPARE(frame->statusBar()->currentMessage(), QString());
    // With the super class restored, the same undo that was refused twice goes through.
    cls->Undo();
    QVERIFY(!cls->CanUndo());
    cls->Focus(0);
    unit->Focus(0);
    ScriptedPrompter prompter;
    // An answer stands ready in case closing asks about changes, so no message box can hold up the
    // run.
    prompter.answers = {QMessageBox::No};
    QVERIFY(frame->CloseProject());
  }

  void KeysGoUntouchedToARunningPrototype() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    ScriptedPrompter prompter;
    QList<QUrl> opened;
    SetHelpUrlOpener([&](const QUrl& url) { opened << url; });
    // The frame is the parent and deletes this window; Qt::Window still makes it a top-level
    // window that can be activated.
    auto* proto = new QWidget(frame.get(), Qt::Window);
    proto->setObjectName("VProtoFrame");
    auto* field = new QLineEdit(proto);
    frame->SetPrototypeWindow(proto);
    proto->show();
    proto->activateWindow();
    // A widget gets the keyboard focus only in the active window, so this has to come before
    // setFocus.
    QVERIFY(QTest::qWaitForWindowActive(proto));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_F1);
    QCOMPARE(prompter.beeps, 0);

    // In the studio F1 beeps while no help address is configured; with one
    // it opens it.
    frame->SetPrototypeWindow(nullptr);
    // Same field and same key as before; the frame merely no longer knows the window as the
    // prototype, so the key is the studio's.
    QTest::keyClick(field, Qt::Key_F1);
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(opened.isEmpty());
    QSettings().setValue(HelpHomeKey, "https://help.test");
    QTest::keyClick(field, Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    QSettings().remove(HelpHomeKey);
    // The opener holds a reference to the local list and must be gone before the test returns.
    SetHelpUrlOpener(nullptr);
  }

  void LocationsOpenOnlyDocuments() {
    ScriptedPrompter prompter;
    QList<QUrl> opened;
    SetHelpUrlOpener([&](const QUrl& url) { opened << url; });
    auto frame = ShownFrame();
    QVERIFY(frame);
    QTemporaryDir dir;
    for (const char* name : {"index.html", "run.desktop", "tool.sh"}) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QList<QUrl> documents;
    QString program = "browser";
    // Returns the name of the program that took the document; an empty name means there was none.
    // It reads the local by reference, so clearing that changes the next answer.
    const VDocumentOpener old = SetDocumentOpener([&](const QUrl& url) {
      documents << url;
      return program;
    });
    VDocLocator page(ToVString(dir.filePath("index.html")));
    frame->ShowLocation(&page);
    QCOMPARE(documents, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("index.html"))});
    // Files that could be run are refused with a beep before the opener is reached: the list stays
    // at 1 and the beeps go to 2.
    for (const char* name : {"run.desktop", "tool.sh"}) {
      VDocLocator other(ToVString(dir.filePath(name)));
      frame->ShowLocation(&other);
    }
    QCOMPARE(documents.size(), 1);
    QCOMPARE(prompter.beeps, 2);
    // Without a program for the page the log says so, and it beeps.
    program.clear();
    // Empties the list so that a count of exactly 1 can be expected after the failed opening.
    VLogSink::TheLog->Clear(0);
    frame->ShowLocation(&page);
    QCOMPARE(prompter.beeps, 3);
    QVERIFY(VLogSink::TheLog->GetCount(0) == 1 &&
            ToQString(VLogSink::TheLog->At(0, 0)->GetMsg()).startsWith("No program to open the document"));
    SetDocumentOpener(old);
    // Set back to 2, so that the four calls below, one beep each, bring it to 6.
    prompter.beeps = 2;
    // Without a project nothing can be located or reloaded.
    frame->ShowLocation(nullptr);
    VLoadUnitFile reload(VPath(u"Application"));
    frame->ShowLocation(&reload);
    frame->NavigateTo(u"Application::Label", true);
    frame->OpenUnit(u"Application");
    QCOMPARE(prompter.beeps, 6);

    // The pages of the maker are settings; an empty one disables its command.
    frame->UpdateCommandUI();
    QVERIFY(!frame->GetAction(32888)->isEnabled());
    QSettings().setValue("10.00/Korvane Studio/ProductPage", "https://product.test");
    frame->UpdateCommandUI();
    QVERIFY(frame->GetAction(32888)->isEnabled());
    frame->RunCommand(32888);
    QCOMPARE(opened.last(), QUrl("https://product.test"));
    // This opener too writes to a local list and must not outlive it.
    SetHelpUrlOpener(nullptr);
  }

  void NewerVersionIsAnnouncedOncePerRun() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    int shown = 0;
    // Takes the place of the dialog and counts its calls, so nothing waits for a click.
    frame->GetDialogs().newVersion = [&](uint32_t, uint32_t) {
      ++shown;
      return -1;
    };
    // Equal versions are no news. After that the second number is higher twice, by 1 and then by
    // 2, and yet the dialog comes up only the first time.
    frame->OnUpdateCheckResult(0xA0000, 0xA0000);
    QCOMPARE(shown, 0);
    frame->OnUpdateCheckResult(0xA0000, 0xA0001);
    frame->OnUpdateCheckResult(0xA0000, 0xA0002);
    QCOMPARE(shown, 1);
    // The fallback here is 1, so reading 0 shows that the announcement switched the check off in
    // the settings.
    QCOMPARE(VStudioSettings::GetProfileInt("CheckForUpdates", 1), 0);
  }
};

}  // namespace

QObject* NewCommandTest() { return new CommandTest; }

#include "CommandTest.moc"
