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
#include "model/VStorage.h"
#include "shells/VAttrShell.h"
#include "shells/VSelectShell.h"
#include "shells/VSession.h"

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
    if (VLogSink::TheLog)
      for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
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
    Key(Qt::Key_F1);
    QCOMPARE(warnings(), 1);
    QCOMPARE(prompter_->beeps, 1);
    frame_->RunCommand(57671);
    QTRY_COMPARE(warnings(), 2);
    const QList<VSearchEditButton*> boxes = frame_->findChildren<VSearchEditButton*>();
    QVERIFY(!boxes.isEmpty());
    boxes[0]->GetEdit()->setFocus();
    QTest::keyClicks(boxes[0]->GetEdit(), "Draw");
    QTest::keyClick(boxes[0]->GetEdit(), Qt::Key_Return);
    QTRY_COMPARE(warnings(), 3);
    QCOMPARE(prompter_->beeps, 3);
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
