/*
 * Tests the code edit control on its own, inside a plain window with a second widget that can take
 * the focus. Shells from a small project, or a tiny source class with a chosen style, are attached
 * with MoveToShell; the tests then type, toggle breakpoints or run commands and compare the
 * control with the stored body. In the body a breakpoint is a U+0006 character at the start of its
 * line, which the control strips from the shown text and puts back on storing.
 */
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "CodeInspTests.h"
#include "assistants/VAssistants.h"
#include "assistants/VScopeAssistant.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "frame/VQtText.h"

namespace {

// A code source of any style, for the style table and the help word.
class StyleSource : public VShell, public VCodeSourceIfc {
public:
  VString code;
  // Kept as an int so that the test tables can use plain numbers; GetStyle casts it.
  int style = csPlain;
  int locked = 0;
  VString GetCode() override { return code; }
  int ChangeCodeDirect(const VString& text) override { return ChangeCode(text); }
  VCodeStyle GetStyle() override { return static_cast<VCodeStyle>(style); }
  int IsCodeProtected() override { return locked; }
  void RestoreModified() override {}
  void SaveEditHistory(VStream&) override {}
  void LoadEditHistory(VStream&) override {}

protected:
  int ChangeCode(const VString& text) override {
    if (text == code) return 0;
    code = text;
    return 1;
  }
};

// Global because Record is handed over as a plain function and has no object to write to; init
// empties it before each test.
std::vector<std::pair<int, int>> opened;  // line, column per opening

// Notes where an assistant was asked to open and returns null, so it supplies no entries.
VAssistantEntries* Record(const VString&, const VStringCursor& cursor, const VPath&, VShell*, VAssistantEntries*) {
  opened.emplace_back(cursor.GetLine(), cursor.GetColumn());
  return nullptr;
}

class EditCtrlExTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> top_;
  // Owned by top_ as its child widget, so it is invalid once top_ is reset.
  VTulanEditCtrlEx* editor_ = nullptr;
  std::unique_ptr<CodeProject> project_;

  QString Text() const { return editor_->GetText(); }
  static void Settle() {
    // Handling one round of events can post more, so several rounds run.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  void Focus() {
    top_->show();
    QApplication::setActiveWindow(top_.get());
    QVERIFY(QTest::qWaitForWindowExposed(top_.get()));
    editor_->setFocus();
    Settle();
    QVERIFY(editor_->hasFocus());
  }
  // Takes the focus away, which commits typed text.
  void Blur() {
    auto* other = top_->findChild<QWidget*>(QStringLiteral("other"));
    other->setFocus();
    Settle();
  }

private slots:
  // Registered once for the whole class, since the registry is global and init runs before each
  // test.
  void initTestCase() {
    for (const char16_t* trigger : {u"$", u".", u"\u0007"}) ScopeAssistants.Add(new VScopeAssistant(trigger, Record));
  }
  void cleanupTestCase() { ScopeAssistants.DeleteAll(); }
  void init() {
    project_ = std::make_unique<CodeProject>(u"int a;\n\u0006a = 1;\nreturn a;");
    top_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(top_.get());
    editor_ = new VTulanEditCtrlEx;
    editor_->Create(top_.get(), QStringLiteral("Plain"), true);
    layout->addWidget(editor_);
    auto* other = new QWidget(top_.get());
    other->setObjectName(QStringLiteral("other"));
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(other);
    top_->resize(500, 300);
    opened.clear();
  }
  void cleanup() {
    // Detaching comes first, while the editor, its window and the shell all still exist; the
    // project goes last because it supplied the shell.
    editor_->MoveToShell(nullptr);
    top_.reset();
    project_.reset();
  }

  void attachingAMethodLoadsTheCleanBodyWithItsBreakpoints() {
    VMethodShell* shell = project_->Method(project_->calc);
    editor_->MoveToShell(shell);
    QCOMPARE(editor_->GetShell(), shell);
    QCOMPARE(Text(), QStringLiteral("int a;\r\na = 1;\r\nreturn a;"));
    QCOMPARE(editor_->GetLanguage(), QStringLiteral("Tulan"));
    QVERIFY(!editor_->isReadOnly());
    QVERIFY(editor_->AreBreakpointsEnabled());
    QVERIFY(!editor_->IsBreakpointLine(0));
    QVERIFY(editor_->IsBreakpointLine(1));
    QVERIFY(!editor_->IsModified());
    // Moving to inline code: no breakpoints there.
    editor_->MoveToShell(project_->Inline());
    QCOMPARE(editor_->GetLanguage(), QStringLiteral("Inline"));
    QVERIFY(!editor_->AreBreakpointsEnabled());
    QCOMPARE(Text(), QStringLiteral("$if x\r\nint y;"));
  }

  void theStyleChoosesConfigurationAndReadOnlyState() {
    // Locking makes styles 1 and 3 read-only, style 0 is read-only even when unlocked, and style 3
    // alone has breakpoints, which stay enabled under the lock.
    struct Case {
      int style, locked;
      const char* language;
      bool readOnly, breakpoints;
    } cases[] = {
        {0, 0, "Plain", true, false},  {1, 0, "Plain", false, false}, {1, 1, "Plain", true, false},
        {2, 0, "Tulan", false, false}, {3, 1, "Tulan", true, true},   {4, 0, "Inline", false, false},
    };
    for (const Case& c : cases) {
      StyleSource source;
      source.style = c.style;
      source.locked = c.locked;
      source.code = u"x";
      editor_->MoveToShell(&source);
      QCOMPARE(editor_->GetLanguage(), QString::fromLatin1(c.language));
      QCOMPARE(editor_->isReadOnly(), c.readOnly);
      QCOMPARE(editor_->AreBreakpointsEnabled(), c.breakpoints);
      // The source is local to this pass of the loop, so the editor must let go of it before it is
      // destroyed.
      editor_->MoveToShell(nullptr);
    }
  }

  void aDetachedControlResetsItselfAfterTheDelay() {
    editor_->MoveToShell(project_->Method(project_->calc));
    editor_->MoveToShell(nullptr);
    // It keeps the old text for a moment.
    QVERIFY(!Text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(Text().isEmpty(), 30000);
    QCOMPARE(editor_->GetLanguage(), QStringLiteral("Plain"));
    QVERIFY(editor_->isReadOnly());
    QVERIFY(!editor_->AreBreakpointsEnabled());
    // Attached again within the delay: no reset.
    editor_->MoveToShell(project_->Method(project_->calc));
    editor_->MoveToShell(nullptr);
    editor_->MoveToShell(project_->Inline());
    // Gives a reset left over from the detach time to fire, which would have emptied the text.
    QTest::qWait(50);
    QCOMPARE(Text(), QStringLiteral("$if x\r\nint y;"));
  }

  void typedTextReachesTheModelOnFocusLossWithItsMarkers() {
    VMethodShell* shell = project_->Method(project_->calc);
    editor_->MoveToShell(shell);
    Focus();
    editor_->setCursorPosition(2, 0);
    QTest::keyClicks(editor_, "b;");
    // Typed text stays in the control for now; the body changes when the focus leaves.
    QCOMPARE(project_->body->GetText(), VString(u"int a;\n\u0006a = 1;\nreturn a;"));
    Blur();
    QCOMPARE(project_->body->GetText(), VString(u"int a;\n\u0006a = 1;\nb;return a;"));
    QVERIFY(project_->body->GetModified() > 0);
    QVERIFY(!editor_->IsModified());
    // The store added nothing to the engine's undo stack.
    QCOMPARE(shell->CanUndo(), 0);
  }

  void aBreakpointAloneLeavesTheMemberUnmodified() {
    editor_->MoveToShell(project_->Method(project_->calc));
    editor_->setCursorPosition(2, 0);
    // The marker goes into the body at once, without a focus loss, and the modified count stays 0.
    editor_->OnCommand(VTulanEditCtrl::CmdToggleBreakpoint);
    QCOMPARE(project_->body->GetText(), VString(u"int a;\n\u0006a = 1;\n\u0006return a;"));
    QCOMPARE(project_->body->GetModified(), 0);
    editor_->setCursorPosition(1, 0);
    editor_->OnCommand(VTulanEditCtrl::CmdToggleBreakpoint);
    QCOMPARE(project_->body->GetText(), VString(u"int a;\na = 1;\n\u0006return a;"));
    QCOMPARE(project_->body->GetModified(), 0);
  }

  void aBreakpointWithPendingEditsKeepsThemAndTheModification() {
    editor_->MoveToShell(project_->Method(project_->calc));
    Focus();
    editor_->setCursorPosition(0, 0);
    QTest::keyClicks(editor_, "x");
    QVERIFY(editor_->IsModified());
    QTest::keyClick(editor_, Qt::Key_Down);
    editor_->setCursorPosition(2, 0);
    // Storing the marker also stores the pending x, so here the body does count as modified.
    editor_->OnCommand(VTulanEditCtrl::CmdToggleBreakpoint);
    QCOMPARE(project_->body->GetText(), VString(u"xint a;\n\u0006a = 1;\n\u0006return a;"));
    QVERIFY(project_->body->GetModified() > 0);
  }

  void codeChangedByTheEngineReplacesTheText() {
    VMethodShell* shell = project_->Method(project_->calc);
    editor_->MoveToShell(shell);
    // The change runs as a command on the shell, so the attached control must refresh by itself
    // and Undo must bring back both text and breakpoint.
    QVERIFY(shell->Cmd(new VCodeSourceIfc::VChangeCode(u"\u0006int b;\nreturn b;")));
    QCOMPARE(Text(), QStringLiteral("int b;\r\nreturn b;"));
    QVERIFY(editor_->IsBreakpointLine(0));
    QVERIFY(!editor_->IsBreakpointLine(1));
    shell->Undo();
    QCOMPARE(Text(), QStringLiteral("int a;\r\na = 1;\r\nreturn a;"));
    QVERIFY(editor_->IsBreakpointLine(1));
  }

  void comingBackRestoresSelectionAndUndoUnlessTheBodyChanged() {
    VMethodShell* shell = project_->Method(project_->calc);
    editor_->MoveToShell(shell);
    Focus();
    editor_->setCursorPosition(2, 0);
    QTest::keyClicks(editor_, "q");
    editor_->SetSelection(QPoint(1, 0), QPoint(4, 0), false);
    VInlineShell* other = project_->Inline();
    editor_->MoveToShell(other);
    editor_->MoveToShell(shell);
    QPoint anchor, caret;
    editor_->GetSelection(anchor, caret);
    QCOMPARE(anchor, QPoint(1, 0));
    QCOMPARE(caret, QPoint(4, 0));
    // Takes back the typed q, which proves that the undo history came back with the selection.
    editor_->OnCommand(57643);
    QCOMPARE(Text(), QStringLiteral("int a;\r\na = 1;\r\nreturn a;"));
    // A change of the body elsewhere: only the text comes back.
    editor_->MoveToShell(other);
    // Positions saved for the old body need not exist in the new one, so the caret is expected at
    // the start.
    QVERIFY(shell->ChangeCodeDirect(u"int z;"));
    editor_->MoveToShell(shell);
    QCOMPARE(Text(), QStringLiteral("int z;"));
    editor_->GetSelection(anchor, caret);
    QCOMPARE(caret, QPoint(0, 0));
  }

  void triggersOpenAssistantsOnlyWhereTheStyleAllows() {
    editor_->MoveToShell(project_->Inline());
    Focus();
    // Column 6 is the end of the line. The dot goes there and opens nothing in inline code, so the
    // dollar sign lands at column 7, the position recorded.
    editor_->setCursorPosition(1, 6);
    QTest::keyClicks(editor_, ".");
    Settle();
    QVERIFY(opened.empty());
    QTest::keyClicks(editor_, "$");
    Settle();
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0], std::make_pair(1, 7));
    // A method: Ctrl+Space inserts nothing and points before the caret.
    opened.clear();
    editor_->MoveToShell(project_->Method(project_->calc));
    Focus();
    editor_->setCursorPosition(2, 6);
    QTest::keyClick(editor_, Qt::Key_Space, Qt::ControlModifier);
    Settle();
    QCOMPARE(Text(), QStringLiteral("int a;\r\na = 1;\r\nreturn a;"));
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0], std::make_pair(2, 5));
    // Plain text opens nothing.
    opened.clear();
    StyleSource plain;
    plain.code = u"a.b";
    editor_->MoveToShell(&plain);
    Focus();
    editor_->setCursorPosition(0, 3);
    QTest::keyClicks(editor_, ".");
    Settle();
    QVERIFY(opened.empty());
    editor_->MoveToShell(nullptr);
  }

  void theHelpWordIsTheWordOrOperatorAtTheCaret() {
    // The column picks the word: 7 in the first case is inside Color, and 3 in the second is the
    // last character of the operator. A scope operator joins its names while a dot separates them,
    // numbers and blanks give nothing, and column 40 on a line of three characters still finds the
    // word before it. Style 4 answers for the directive but not for ordinary code, and style 1
    // gives no word.
    struct Case {
      int style;
      const char16_t* line;
      int column;
      const char* word;
    } cases[] = {
        {3, u"  obj.Color = 5;", 7, "Color"},   {3, u"a <= b", 3, "<="},        {3, u"x = 12345;", 6, ""},
        {3, u"foo( bar )", 3, "foo"},           {3, u"Core::Root.x", 2, "Core::Root"}, {3, u"   ", 1, ""},
        {4, u"$if DEBUG", 1, "$if"},            {4, u"int y;", 1, ""},          {1, u"word", 1, ""},
        {3, u"end", 40, "end"},
    };
    for (const Case& c : cases) {
      StyleSource source;
      source.style = c.style;
      source.code = c.line;
      editor_->MoveToShell(&source);
      editor_->setCursorPosition(0, c.column);
      QCOMPARE(ToQString(editor_->GetHelpWord()), QString::fromLatin1(c.word));
      editor_->MoveToShell(nullptr);
    }
  }
};

}  // namespace

QObject* NewEditCtrlExTest() { return new EditCtrlExTest; }

#include "EditCtrlExTest.moc"
