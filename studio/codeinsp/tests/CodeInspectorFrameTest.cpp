// The code editor window inside a live main frame over a copy of the example:
// docked as the frame's "Editor", linked to an Inspector, breakpoints and
// the help search, all with real keys.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "../../tests/StudioFixtures.h"
#include "CodeInspTests.h"
#include "assistants/VAssistantItem.h"
#include "assistants/VAssistants.h"
#include "assistants/VScopeAssistant.h"
#include "codeinsp/VArgumentsList.h"
#include "codeinsp/VCodeInspector.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "controls/HelpDocumentation.h"
#include "controls/VComboButton.h"
#include "frame/VApplication.h"
#include "frame/VStatusBar.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "shells/VAttrShell.h"
#include "shells/VSelectShell.h"
#include "shells/VSession.h"
#include "windows/VLogBar.h"
#include "windows/VLogBox.h"

namespace {

// The body every test gives the example's method.
const char16_t* const Body3 = u"Label.String = Caption;\nPanel.Draw( aCanvas );\nLabel.Draw( aCanvas );";

// Stands in for the Inspector: a selection of the active view's members
// and the attribute shell over it, whose selected value the editor shows
// while linked.
class InspectorDouble : public QWidget, public VInspectorIfc {
public:
  explicit InspectorDouble(QWidget* parent) : QWidget(parent) {
    setObjectName("InspectorDouble");
    setFocusPolicy(Qt::StrongFocus);
    select_.Attach(&attrs_);
  }
  ~InspectorDouble() override {
    AttachShell(nullptr);
    select_.Detach(&attrs_);
  }
  QWidget* GetWindow() override { return this; }
  VShell* GetAttrShell() const override { return const_cast<VAttrShell*>(&attrs_); }
  void AttachShell(VShell* shell) override {
    // The owner goes when the project's shells die.
    auto* owner = static_cast<VHandler*>(select_.GetOwner());
    if (shell == owner) return;
    if (owner) owner->Detach(&select_);
    if (shell) shell->Attach(&select_);
  }
  // Selects the member and its attribute; false when its row never comes.
  bool Choose(const char16_t* member, const char16_t* attr) {
    select_.DeselectAll();
    select_.Select(member, 0);
    attrs_.SelectAttr(VAttrName(attr));
    return QTest::qWaitFor([&] { return attrs_.GetAttrItem(VAttrName(attr)) != nullptr; });
  }
  VAttrShell& Attrs() { return attrs_; }

private:
  VSelectShell select_;
  VAttrShell attrs_;
};

class CodeInspectorFrameTest : public QObject {
  Q_OBJECT

  std::unique_ptr<VLogSink> sink_;
  std::unique_ptr<ScriptedPrompter> prompter_;
  std::unique_ptr<ExampleCopy> example_;
  InspectorDouble* inspector_ = nullptr;
  std::unique_ptr<VMainFrame2> frame_;

  VEntity* method_ = nullptr;
  VEntity* argument_ = nullptr;
  VString methodPath_;

  VCodeInspector* Panel() const { return dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector); }
  VTulanEditCtrlEx* Editor() const { return Panel()->GetEditor(); }
  VLogic* Body() const { return dynamic_cast<VLogic*>(method_->Find(AttrLogic)); }
  QString BodyLine(int line) const { return ToQString(Body()->GetText()).split(u'\n').value(line); }
  // Keys go where the keyboard focus is, as typed.
  QWidget* Focus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : frame_.get();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) const { QTest::keyClick(Focus(), key, mods); }
  void Type(const char* text) const { QTest::keyClicks(Focus(), text); }
  // The keywords of the documentation search that F1 in the focus asks for.
  QStringList PressF1() const {
    QList<QUrl> opened;
    const VUrlOpener old = SetHelpUrlOpener([&](const QUrl& url) { opened << url; });
    QSettings().setValue(HelpHomeKey, "https://help.test");
    Key(Qt::Key_F1);
    SetHelpUrlOpener(old);
    QSettings().remove(HelpHomeKey);
    QStringList keywords;
    if (opened.size() != 1) return keywords;
    const QUrlQuery query(opened[0]);
    for (int i = 1; query.hasQueryItem(QString("q%1").arg(i)); ++i)
      keywords << query.queryItemValue(QString("q%1").arg(i), QUrl::FullyDecoded);
    return keywords;
  }
  // The project again, with a session that holds a breakpoint on the first
  // line of the application's constructor.
  void ReopenWithBreakpointInInit() {
    prompter_->answers.assign(8, QMessageBox::No);
    QVERIFY(frame_->CloseProject());
    QFile session(example_->dir.filePath("Hello.kvs"));
    QVERIFY(session.open(QIODevice::WriteOnly | QIODevice::Truncate));
    session.write("$version 1.0\n\nbreakpoints\n{\n  Application::Application.Init 1;\n}\n");
    session.close();
    QVERIFY(frame_->OpenProject(ToVString(example_->path)));
    QVERIFY(frame_->GetSession()->Open(VPath(u"Application::Application")));
    method_ = argument_ = nullptr;
  }
  VLogBox* Log() const { return static_cast<VLogBar*>(frame_->GetPanels().logBar)->GetList(0); }
  // Once the log's batch is summed up, or found to need no summary.
  bool SummedUp() const { return QTest::qWaitFor([this] { return !Log()->GetSummaryTimer().isActive(); }, 60000); }
  // Errors and warnings that the log window shows, and those located in the method.
  int Diagnostics(const VString& method = VString()) const {
    VLogBox* log = Log();
    int count = 0;
    for (int row = 0; row < log->GetCount(); ++row) {
      const VLogItem* item = log->GetLogItem(row)->message;
      if (VLogBox::CountOf(item) == VLogBox::CountedNone) continue;
      const auto* at = dynamic_cast<const VPathLocator*>(item->GetLocator());
      count += !method.Length() || (at && at->GetPath().StartsWith(method));
    }
    return count;
  }
  // The red rows that sum up a batch, each of which beeped.
  int Summaries() const {
    int count = 0;
    for (int row = 0; row < Log()->GetCount(); ++row) count += Log()->GetLogItem(row)->message == nullptr;
    return count;
  }
  // Opens the method in the editor and gives the editor the focus.
  void OpenMethod() {
    frame_->GetSession()->Open(VPath(methodPath_));
    Editor()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Editor()->hasFocus());
    // As idle time would: the menu's commands follow the focus.
    frame_->UpdateCommandUI();
  }

private slots:
  void initTestCase() { InstallCodeInspector(); }
  void cleanupTestCase() { VMainFrame::SetToolWindowFactory(VCodeInspector::ControlId, nullptr); }

  void init() {
    // The studio's log, which the frame's log window shows.
    sink_ = std::make_unique<VLogSink>();
    prompter_ = std::make_unique<ScriptedPrompter>();
    example_ = std::make_unique<ExampleCopy>();
    frame_ = ShownFrame();
    QVERIFY(frame_);
    // A window of the frame, as the Inspector is; the frame deletes it.
    inspector_ = new InspectorDouble(frame_.get());
    inspector_->setGeometry(0, 0, 50, 50);
    inspector_->show();
    VApplication::Instance()->SetMainFrame(frame_.get());
    VFramePanels panels = frame_->GetPanels();
    panels.inspector = inspector_;
    frame_->SetPanels(panels);
    QVERIFY(frame_->OpenProject(ToVString(example_->path)));
    QVERIFY(frame_->GetSession()->Open(VPath(u"Application::Application")));
    // The application class's first method with an argument, with a body
    // of the tests' own.
    VTag* cls = frame_->GetStorage()->FindTag(VPath(u"Application::Application"));
    QVERIFY(cls);
    method_ = argument_ = nullptr;
    for (VEntity* m = VEntity::FindNext(cls, IdMETH, nullptr); m && !(argument_ && Body()); m = VEntity::FindNext(cls, IdMETH, m)) {
      method_ = m;
      argument_ = VEntity::FindNext(m, IdARGU, nullptr);
    }
    QVERIFY(argument_ && Body());
    Body()->SetText(Body3);
    methodPath_ = method_->GetPath();
  }
  void cleanup() {
    // Nothing is saved: the answers to the save questions are "No".
    prompter_->answers.assign(8, QMessageBox::No);
    if (frame_) frame_->CloseProject();
    VApplication::Instance()->SetMainFrame(nullptr);
    frame_.reset();
    inspector_ = nullptr;
    example_.reset();
    prompter_.reset();
    sink_.reset();
  }

  void theEditorIsTheFramesDockedToolWindow() {
    VCodeInspector* panel = Panel();
    QVERIFY(panel);
    QCOMPARE(frame_->GetToolWindow(VCodeInspector::ControlId), panel);
    QCOMPARE(panel->objectName(), QStringLiteral("VCodeInspector"));
    QCOMPARE(panel->windowTitle(), QStringLiteral("Editor"));
    QCOMPARE(frame_->dockWidgetArea(panel), Qt::BottomDockWidgetArea);
    // Opening a method in the session makes the window follow it.
    OpenMethod();
    QCOMPARE(panel->GetShell()->GetPath(), methodPath_);
    QCOMPARE(Editor()->GetText(), ToQString(VString(Body3).Convert2LFNL()));
    QVERIFY(panel->IsArgumentsPaneShown());
    // Focusing the tool window focuses its editor.
    inspector_->setFocus();
    frame_->GetPanels().codeInspector->GetWindow()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Editor()->hasFocus());
    // Closing the project frees both the window and its editor from the
    // method before its shell goes.
    QVERIFY(frame_->CloseProject());
    QCOMPARE(panel->GetShell(), nullptr);
    QCOMPARE(Editor()->GetShell(), nullptr);
    QCOMPARE(panel->GetRetiredEditor(), nullptr);
  }

  // A member opened while the Editor floats comes to the front in it, also
  // when the Editor was closed.
  void aMemberOpensInFrontOfAFloatingEditor() {
    VCodeInspector* panel = Panel();
    frame_->FloatControlBar(panel, QPoint(40, 40));
    QVERIFY(panel->isFloating());
    struct Raises : QObject {
      int count = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::ZOrderChange;
        return false;
      }
    } raises;
    panel->installEventFilter(&raises);
    for (bool closed : {false, true}) {
      QVERIFY(frame_->GetSession()->Open(VPath(u"Application::Application")));
      if (closed) panel->close();
      raises.count = 0;
      frame_->GetSession()->Open(VPath(methodPath_));
      QCOMPARE(panel->GetShell()->GetPath(), methodPath_);
      QVERIFY(panel->isVisible());
      QVERIFY(panel->isFloating());
      QVERIFY2(raises.count > 0, closed ? "closed" : "covered");
    }
    panel->removeEventFilter(&raises);
  }

  void f9StoresTheMarkerWithoutModifyingAndCommitsTypedEditsFirst() {
    OpenMethod();
    const int modified = method_->GetModifiedState();
    Editor()->setCursorPosition(1, 0);
    Key(Qt::Key_F9);
    QVERIFY(Editor()->IsBreakpointLine(1));
    QCOMPARE(BodyLine(1), QString::fromUtf16(u"\u0006Panel.Draw( aCanvas );"));
    QCOMPARE(BodyLine(0), QString::fromUtf16(u"Label.String = Caption;"));
    QCOMPARE(method_->GetModifiedState(), modified);

    // Typed, not yet committed: F9 puts the text in as a counted change.
    Editor()->setCursorPosition(2, 0);
    Type("//");
    Key(Qt::Key_F9);
    QCOMPARE(BodyLine(2), QString::fromUtf16(u"\u0006//Label.Draw( aCanvas );"));
    QVERIFY(method_->GetModifiedState() != modified);
  }

  void f9HandsTheBreakpointsToTheRunningPrototype() {
    Key(Qt::Key_F5);
    QVERIFY(IsPrototypeRunning(*frame_));
    QApplication::setActiveWindow(frame_.get());
    QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
    OpenMethod();
    Editor()->setCursorPosition(1, 0);
    Key(Qt::Key_F9);
    QCOMPARE(ToQString(PrototypeBody(*frame_, methodPath_)).split(u'\n').value(1),
             QString::fromUtf16(u"\u0006Panel.Draw( aCanvas );"));
    QVERIFY(ClosePrototype(*frame_));
  }

  // The session's breakpoint shows whenever its method does, also after the
  // editor has shown another one; F9 there takes it away.
  void aSessionBreakpointShowsEveryTimeItsMethodDoes() {
    ReopenWithBreakpointInInit();
    methodPath_ = u"Application::Application.Init";
    for (int pass = 0; pass < 3; ++pass) {
      OpenMethod();
      QVERIFY2(Editor()->IsBreakpointLine(0), qPrintable(QString("pass %1").arg(pass)));
      QVERIFY(!Editor()->IsBreakpointLine(1));
      Editor()->setCursorPosition(0, 3);
      frame_->GetSession()->Open(VPath(u"Application::Application.SetCaption"));
      QVERIFY(!Editor()->IsBreakpointLine(0));
    }
    OpenMethod();
    Editor()->setCursorPosition(0, 0);
    Key(Qt::Key_F9);
    QVERIFY(!Editor()->IsBreakpointLine(0));
    VTag* init = frame_->GetStorage()->FindTag(VPath(methodPath_));
    auto* body = init ? dynamic_cast<VLogic*>(init->Find(AttrLogic)) : nullptr;
    QVERIFY(body && body->GetText().Find(u'\u0006', 0) < 0);
  }

  // Ending the run at a halt in the constructor is the user's stop, no error
  // of the code: the prototyper window goes and the log stays clean.
  void stoppingAtAHaltInTheConstructorClosesThePrototype() {
    ReopenWithBreakpointInInit();
    // What the opening logged is summed up first.
    QVERIFY(SummedUp());
    for (const char* way : {"Cancel", "close"}) {
      VLogSink::TheLog->Clear(0);
      QApplication::setActiveWindow(frame_.get());
      QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
      Key(Qt::Key_F5);
      QVERIFY2(frame_->IsHalted(), way);
      QVERIFY(IsPrototypeRunning(*frame_));
      if (QByteArray(way) == "Cancel")
        Key(Qt::Key_F5, Qt::ShiftModifier);
      else
        QVERIFY(ClosePrototype(*frame_));
      QVERIFY2(PrototypeWindowGone(), way);
      QVERIFY(!frame_->IsHalted());
      QVERIFY(!IsPrototypeRunning(*frame_));
      // The start shows in the log, and no error with it.
      QVERIFY(Log()->GetCount() > 0);
      QCOMPARE(Diagnostics(), 0);
      // The batch is over: no summary came.
      QVERIFY(SummedUp());
      for (int row = 0; row < Log()->GetCount(); ++row) QVERIFY2(Log()->GetLogItem(row)->message, way);
    }
  }

  // A body that compiles again after Ctrl+Enter takes its old error and the
  // batch's summary row out of the log.
  void aFixedMethodLeavesNoErrorInTheLog() {
    // A body that compiles as it is.
    methodPath_ = u"Application::Application.Init";
    OpenMethod();
    // What the opening logged is summed up first.
    QVERIFY(SummedUp());
    const int before = Summaries();
    Editor()->setCursorPosition(0, static_cast<int>(Editor()->GetLineText(0).size()));
    Type("(");
    Key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(Diagnostics(methodPath_) > 0);
    QTRY_COMPARE(Summaries(), before + 1);
    // The log took the focus to show the error; back in the editor.
    Editor()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(Editor()->hasFocus());
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(Diagnostics(methodPath_), 0);
    QCOMPARE(Summaries(), before);
  }

  void escDropsTheLinkedEditAndCtrlEnterStoresIt() {
    QVERIFY(inspector_->Choose(u"Label", u"String"));
    VAttrShell& attrs = inspector_->Attrs();
    const VString value = attrs.GetCode();
    QVERIFY(value.Length() > 0);

    frame_->LinkEditorToInspector(true, true);
    QVERIFY(frame_->IsEditorLinkedToInspector());
    QTRY_VERIFY(Editor()->hasFocus());
    QCOMPARE(Editor()->GetText(), ToQString(value));
    Editor()->selectAll();
    Type("\"BYE\"");
    Key(Qt::Key_Escape);
    QVERIFY(!frame_->IsEditorLinkedToInspector());
    QTRY_VERIFY(inspector_->hasFocus());
    // Past the idle time that frees the old editor: still the old value.
    QTest::qWait(VTulanEditCtrlEx::ResetDelay * 4);
    QTRY_COMPARE(ToQString(attrs.GetCode()), ToQString(value));

    frame_->LinkEditorToInspector(true, true);
    QTRY_VERIFY(Editor()->hasFocus());
    Editor()->selectAll();
    Type("\"BYE\"");
    Key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!frame_->IsEditorLinkedToInspector());
    QTRY_VERIFY(inspector_->hasFocus());
    QTRY_COMPARE(ToQString(attrs.GetCode()), QStringLiteral("\"BYE\""));

    // Esc in an editor that is not linked changes nothing.
    OpenMethod();
    Type("Y");
    Key(Qt::Key_Escape);
    QVERIFY(Editor()->hasFocus());
    QVERIFY(Editor()->IsModified());
    QCOMPARE(Panel()->GetShell()->GetPath(), methodPath_);
  }

  void f1SearchesTheCaretWordThenTheMembersKeywordsThenTheWindow() {
    OpenMethod();
    // On "Draw" of "Panel.Draw( aCanvas );".
    Editor()->setCursorPosition(1, 8);
    const QStringList keywords = PressF1();
    QCOMPARE(keywords.value(0), QStringLiteral("Draw"));
    QCOMPARE(keywords.mid(keywords.size() - 2),
             QStringList({QStringLiteral("method+member"), QStringLiteral("Code+Editor+Window")}));
  }

  // A dot behind an object of the framework offers what its class and the
  // ancestors document; the typed letters narrow the list by their prefix.
  void completionAfterAnObjectListsItsClassMembers() {
    OpenMethod();
    Editor()->setCursorPosition(2, static_cast<int>(Editor()->GetLineText(2).size()));
    Key(Qt::Key_Return);
    VScopeAssistant* dot = ScopeAssistants.Find(u".");
    QVERIFY(dot);
    QStringList names, narrowed;
    QString selected;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      VScopeAssistant::VListBox* list = dot->GetList();
      if (!list || !names.isEmpty() || !list->hasFocus()) return;
      for (int i = 0; i < list->GetCount(); ++i) names << ToQString(list->GetAssistantItem(i)->GetName());
      QTest::keyClicks(list, "Co");
      for (int i = 0; i < list->GetCount(); ++i) narrowed << ToQString(list->GetAssistantItem(i)->GetName());
      selected = ToQString(list->GetAssistantItem(list->GetCurSel())->GetName());
      QTest::keyClick(list, Qt::Key_Return);
    });
    watch.start(10);
    Type("Label.");
    QTRY_VERIFY(!names.isEmpty());
    for (const char* member : {"String", "Color", "Bounds", "Visible", "Invalidate()", "GetExtent()"})
      QVERIFY2(names.contains(member), member);
    QCOMPARE(narrowed, QStringList{"Color"});
    QCOMPARE(selected, QStringLiteral("Color"));
    QTRY_COMPARE(Editor()->GetLineText(3).trimmed(), QStringLiteral("Label.Color"));
  }

  // "(" after a method's name shows its arguments until the call is closed.
  void anOpenedCallShowsItsArguments() {
    OpenMethod();
    struct {
      const char* typed;
      QString hint;
    } cases[] = {{"SetCaption(", "SetCaption( aCaption )"}, {"Label.Draw(", "Draw( aCanvas, aClip, aOffset )"}};
    for (const auto& c : cases) {
      Editor()->setCursorPosition(2, static_cast<int>(Editor()->GetLineText(2).size()));
      Key(Qt::Key_Return);
      Type(c.typed);
      QTRY_VERIFY(Editor()->GetArgumentsHint());
      QCOMPARE(Editor()->GetArgumentsHint()->text(), c.hint);
      Type("Caption");
      QCoreApplication::processEvents();
      QVERIFY(Editor()->GetArgumentsHint());
      Type(")");
      QTRY_VERIFY(!Editor()->GetArgumentsHint());
    }
    // A name that is no method shows nothing.
    Type("Caption(");
    QCoreApplication::processEvents();
    QVERIFY(!Editor()->GetArgumentsHint());
  }

  // F1, the Help menu's command and the documentation search box: without an
  // address each says so in the log and beeps, and nothing is opened.
  void helpWithoutAnAddressSaysSoAndBeeps() {
    VLogSink sink;
    QSettings().remove(HelpHomeKey);
    QList<QUrl> opened;
    const VUrlOpener old = SetHelpUrlOpener([&](const QUrl& url) { opened << url; });
    OpenMethod();
    const auto warnings = [] {
      int count = 0;
      for (int i = 0; i < VLogSink::TheLog->GetCount(0); ++i)
        count += ToQString(VLogSink::TheLog->At(i, 0)->GetMsg()) == QLatin1String(NoHelpAddressMessage);
      return count;
    };
    // A pause on a loaded machine lets the log sum up the warnings so far,
    // which beeps as well.
    const auto helpBeeps = [this] { return prompter_->beeps - Summaries(); };
    Key(Qt::Key_F1);
    QCOMPARE(warnings(), 1);
    QCOMPARE(helpBeeps(), 1);
    frame_->RunCommand(57671);
    QTRY_COMPARE(warnings(), 2);
    const QList<VSearchEditButton*> boxes = frame_->findChildren<VSearchEditButton*>();
    QVERIFY(!boxes.isEmpty());
    boxes[0]->GetEdit()->setFocus();
    QTest::keyClicks(boxes[0]->GetEdit(), "Draw");
    QTest::keyClick(boxes[0]->GetEdit(), Qt::Key_Return);
    QTRY_COMPARE(warnings(), 3);
    QCOMPARE(helpBeeps(), 3);
    QVERIFY(opened.isEmpty());
    SetHelpUrlOpener(old);
  }

  void f1InALinkedEditorSearchesTheAttributesKeywordsInTheirOrder() {
    QVERIFY(inspector_->Choose(u"Label", u"String"));
    frame_->LinkEditorToInspector(true, true);
    QTRY_VERIFY(Editor()->hasFocus());
    // On "HELLO" of the string.
    Editor()->setCursorPosition(0, 2);
    const QStringList keywords = PressF1();
    VString k[6];
    inspector_->Attrs().GetHelpContext(k[0], k[1], k[2], k[3], k[4], k[5]);
    QStringList expected{QStringLiteral("HELLO")};
    const int order[2][6] = {{5, 0, 1, 3, 2, 4}, {5, 0, 1, 2, 4, 3}};
    for (int i : order[k[1].Length() ? 0 : 1]) {
      const QString word = ToQString(k[i]).replace(u' ', u'+');
      if (!word.isEmpty() && !expected.contains(word, Qt::CaseInsensitive)) expected << word;
    }
    expected << QStringLiteral("Code+Editor+Window");
    // More than the caret word and the window's own.
    QVERIFY(expected.size() > 3);
    QCOMPARE(keywords, expected);
  }

  void theArgumentEditShowsItsCaretInTheStatusBar() {
    OpenMethod();
    VArgumentsListEx* list = Panel()->GetArgumentsList();
    const int row = list->FindRow(argument_->GetName());
    const VArgumentRecord before = *list->GetRecord(row);
    const int rows = list->GetRowCount();
    list->setFocus(Qt::OtherFocusReason);
    list->SetCurSel(row);
    QVERIFY(list->BeginRename());
    VArgumentEdit* edit = list->GetEdit();
    QTRY_VERIFY(edit->hasFocus());
    edit->setCursorPosition(3);
    frame_->UpdateCommandUI();
    // "1, 4" fills the LINE and COL panes.
    QCOMPARE(frame_->GetStatusBar()->GetContent()->GetPaneText(2), QStringLiteral("1"));
    QCOMPARE(frame_->GetStatusBar()->GetContent()->GetPaneText(3).trimmed(), QStringLiteral("4"));
    // The edit commands act on the text, not on the rows.
    edit->selectAll();
    frame_->RunCommand(32798);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(list->GetRowCount(), rows);
    Key(Qt::Key_Escape);
    QCOMPARE(list->GetRowCount(), rows);
    QCOMPARE(*list->GetRecord(row), before);
  }
};

}  // namespace

QObject* NewCodeInspectorFrameTest() { return new CodeInspectorFrameTest; }

#include "CodeInspectorFrameTest.moc"
