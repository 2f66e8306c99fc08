/*
 * Drives a real editor widget through key, mouse, drop and menu events and checks what comes out:
 * text, caret, style names, painted pixels and calls to the source hooks. Tests build a Shown,
 * load text, act on it and compare; the hooks are the recording overrides of TestEditCtrl, so a
 * commit or a return shows up as an entry in its lists. Typing tests must focus the editor first,
 * since a key click needs it to behave as in use. Where the editor posts its work, the test runs
 * the event loop before it looks at the result.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>

#include "GuiTests.h"
#include "TestEditCtrl.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSplitter.h"

namespace {

using Sci = QsciScintillaBase;

// A shown editor in a window of its own.
struct Shown {
  QWidget window;
  TestEditCtrl* edit = new TestEditCtrl;

  // The editor is made writable because the tests type into it. The window must be shown and
  // active before Focus() can work, as Qt gives the keyboard focus to a widget of the active
  // window.
  explicit Shown(const QString& language = QStringLiteral("Tulan"), QSize size = QSize(400, 300)) {
    window.resize(size);
    edit->Create(&window, language, true);
    edit->setGeometry(QRect(QPoint(0, 0), size));
    edit->SetReadOnly(false);
    window.show();
    QApplication::setActiveWindow(&window);
  }
  void Focus() {
    // The events of the focus change are delivered here, so that they do not arrive in the middle
    // of the test's own steps.
    edit->setFocus();
    QApplication::processEvents();
  }
};

// The colour class at a column of a line.
QString ClassAt(TestEditCtrl* edit, int line, int column) {
  // Scintilla styles text lazily, as it comes to be shown. Asking for 0 to -1 styles the whole
  // document now, so the style read below is settled even for a line not painted yet.
  edit->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
  // Points hold the column in x and the line in y, both from 0, as in the rest of the tests.
  const int position = edit->PositionFromPoint(QPoint(column, line));
  const int style = static_cast<int>(edit->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
  return edit->GetEdit()->description(style);
}

// The comparison is exact, so an antialiased edge pixel already counts as different from the face.
bool IsFace(const QImage& image, int x, int y, const QColor& face) { return image.pixelColor(x, y) == face; }

class EditCtrlTest : public QObject {
  Q_OBJECT

private slots:
  // Sizes in pixels depend on the DPI, so it is fixed at 96 before a test builds its editor and
  // released afterwards, to keep the override out of other test classes.
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void ColoursTheLiteralAndLinkForms() {
    Shown shown;
    // Each column picks a telling character: 4 and 12 in the first line are the "#" and the last
    // of its eight digits, so the literal is coloured from end to end. Seven or nine digits make a
    // plain number, three coordinates make no rectangle, and the same "#11223344" inside a string
    // or comment keeps the colour of what surrounds it.
    struct Case {
      const char* line;
      int column;
      const char* colorClass;
    } cases[] = {
        {"x = #11223344;", 4, "Color Literal"}, {"x = #11223344;", 12, "Color Literal"},
        {"x = #1122334;", 5, "Number"},         {"x = #112233445;", 5, "Number"},
        {"p = < -0x10 , 5 >;", 4, "Point Literal"}, {"p = < -0x10 , 5 >;", 16, "Point Literal"},
        {"r = <1, 2, 3, 4>;", 15, "Rect Literal"},  {"r = <1,2,3>;", 4, "Text"},
        {"see A :: B;", 4, "Description Link"},     {"see A :: B;", 9, "Description Link"},
        {"see @id", 4, "Description Link"},         {"see @9", 4, "Text"},
        {"var s = \"#11223344\";", 0, "Keyword"},    {"var s = \"#11223344\";", 10, "String"},
        {"x; // #11223344", 6, "Comment"},
    };
    for (const Case& c : cases) {
      shown.edit->LoadText(QString::fromUtf8(c.line));
      QCOMPARE(ClassAt(shown.edit, 0, c.column), QString::fromUtf8(c.colorClass));
    }
    // A block comment runs on over the next lines and ends where it says.
    shown.edit->LoadText(QStringLiteral("a /* one\n@two\nthree */ @four"));
    // Column 1 is the "t" of "@two", which would be a link outside the comment. The state has to
    // carry over the line break for this to hold.
    QCOMPARE(ClassAt(shown.edit, 1, 1), QStringLiteral("Comment"));
    QCOMPARE(ClassAt(shown.edit, 2, 10), QStringLiteral("Description Link"));
    shown.edit->grab().save(QStringLiteral("/tmp/panels-editor-colours.png"));
  }

  void GutterShowsNumbersBelow9999AndIconsBreakpointFirst() {
    Shown shown(QStringLiteral("Tulan"), QSize(400, 200));
    QStringList lines;
    // With 10010 lines there are 14 from index 9996 to the end, which leaves enough text below to
    // bring 9996 to the top of the small view.
    for (int i = 0; i < 10010; ++i) lines << QStringLiteral("line %1").arg(i);
    shown.edit->LoadText(lines.join(u'\n'));
    shown.edit->EnableBreakpoints(true);
    shown.edit->SetScrollPos(QPoint(0, 9996));
    shown.edit->SetBreakpointMark(9996, true);
    shown.edit->MarkCurrentStatement(9996, 0, 0);
    QApplication::processEvents();
    QCOMPARE(shown.edit->GetScrollPos().y(), 9996);
    const QImage image = shown.edit->grab().toImage();
    image.save(QStringLiteral("/tmp/panels-editor-gutter.png"));
    const QColor face = ToQColor(GetSysColor(shown.edit, ColorButtonFace));
    const int lineHeight = static_cast<int>(shown.edit->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
    // The strip leaves out 4 pixels on the left and 8 on the right, so that the edges of the
    // gutter are not taken for digits.
    const int numbersLeft = 4, numbersRight = shown.edit->GetGutterWidth() - 8;
    // Counts the pixels of a text row that differ from the button face. Row 0 is index 9996, so
    // row 2 is index 9998, which carries the number 9999, and row 3 is the first that would need
    // five digits.
    const auto inked = [&](int row) {
      int count = 0;
      for (int y = row * lineHeight; y < (row + 1) * lineHeight; ++y)
        for (int x = numbersLeft; x < numbersRight; ++x) count += IsFace(image, x, y, face) ? 0 : 1;
      return count;
    };
    QVERIFY(inked(0) > 0);   // the icons of 9996
    QVERIFY(inked(1) > 0);   // "9998"
    QVERIFY(inked(2) > 0);   // "9999"
    QCOMPARE(inked(3), 0);   // index 9999: no number
    QCOMPARE(inked(4), 0);

    // Breakpoint (red) on the left, statement (yellow) on the right.
    const int middle = lineHeight / 2;
    // The scan runs from left to right through the middle of row 0 and keeps the first hit of each
    // colour. A colour that is not found stays at -1, so a missing statement icon also fails the
    // last check, because -1 is not greater than firstRed.
    int firstRed = -1, firstYellow = -1;
    for (int x = 0; x < shown.edit->GetGutterWidth(); ++x) {
      const QColor c = image.pixelColor(x, middle);
      if (firstRed < 0 && c.red() > 150 && c.green() < 80) firstRed = x;
      if (firstYellow < 0 && c.red() > 200 && c.green() > 150 && c.blue() < 80) firstYellow = x;
    }
    QVERIFY(firstRed >= 0);
    QVERIFY(firstYellow > firstRed);
  }

  void LocationHighlightGoesWithTypingAndStatementsClamp() {
    Shown shown;
    shown.edit->LoadText(QStringLiteral("one\ntwo\nthree"));
    // Three lines have the indexes 0 to 2. A location past the end is refused, unlike a statement
    // line, which is clamped further down.
    QVERIFY(!shown.edit->MarkLocation(3, 0));
    QVERIFY(shown.edit->MarkLocation(1, 2));
    QVERIFY(shown.edit->HasLineFlag(1, VTulanEditCtrl::FlagHighlight));
    QCOMPARE(shown.edit->GetCaretPos(), QPoint(2, 1));
    shown.edit->grab().save(QStringLiteral("/tmp/panels-editor-location.png"));
    shown.Focus();
    // MarkLocation left the caret at column 2 of "two", so the typed "x" lands before the "o". The
    // edit itself has to drop the highlight, with no call from outside.
    QTest::keyClicks(shown.edit, QStringLiteral("x"));
    QCOMPARE(shown.edit->GetLineText(1), QStringLiteral("twxo"));
    QVERIFY(!shown.edit->HasLineFlag(1, VTulanEditCtrl::FlagHighlight));
    QCOMPARE(shown.edit->GetHighlightedLine(), -1);

    shown.edit->MarkCurrentStatement(40, 2, 1);
    QCOMPARE(shown.edit->GetStatementLine(), 2);
    QVERIFY(shown.edit->HasLineFlag(2, VTulanEditCtrl::FlagStatement));
    QCOMPARE(shown.edit->GetCaretPos(), QPoint(2, 2));
    // A negative line takes the mark away. The second call finds no mark to remove and must leave
    // the state at -1.
    shown.edit->MarkCurrentStatement(-7, 0, 0);
    QVERIFY(!shown.edit->HasLineFlag(2, VTulanEditCtrl::FlagStatement));
    shown.edit->MarkCurrentStatement(-7, 0, 0);
    QCOMPARE(shown.edit->GetStatementLine(), -1);
  }

  void BreakpointsOnlyWhileEnabled() {
    Shown shown;
    shown.edit->LoadText(QStringLiteral("a\nb\nc"));
    bool enabled = true;
    QString label;
    // The command is recognised, hence the true result, but it is reported as disabled through the
    // reference argument.
    QVERIFY(shown.edit->OnUpdateCommand(VTulanEditCtrl::CmdToggleBreakpoint, enabled, label));
    QVERIFY(!enabled);
    // While breakpoints are off, neither the direct mark nor the command may set one, and the hook
    // must not hear of it.
    shown.edit->SetBreakpointMark(1, true);
    QVERIFY(!shown.edit->IsBreakpointLine(1));
    shown.edit->OnCommand(VTulanEditCtrl::CmdToggleBreakpoint);
    QVERIFY(shown.edit->toggled.empty());

    shown.edit->EnableBreakpoints(true);
    shown.edit->SetSelection(QPoint(1, 2), QPoint(1, 2), false);
    shown.edit->OnCommand(VTulanEditCtrl::CmdToggleBreakpoint);
    QVERIFY(shown.edit->IsBreakpointLine(2));
    shown.edit->OnCommand(VTulanEditCtrl::CmdToggleBreakpoint);
    QVERIFY(!shown.edit->IsBreakpointLine(2));
    QCOMPARE(shown.edit->toggled, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    shown.edit->SetBreakpointMark(0, true);
    shown.edit->EnableBreakpoints(false);
    QVERIFY(!shown.edit->IsBreakpointLine(0));

    QVERIFY(shown.edit->OnUpdateCommand(VTulanEditCtrl::CmdCaretIndicator, enabled, label));
    QCOMPARE(label, QStringLiteral("3, 2"));
  }

  void SearchesHonourTheFlagsAndReplaceAllEnds() {
    Shown shown;
    shown.edit->LoadText(QStringLiteral("aaa"));
    // The replacement contains the search text. The search must go on behind the inserted "ba", or
    // it would find the new "a" again and never end; three hits turn "aaa" into "bababa".
    QCOMPARE(shown.edit->ReplaceAll(QStringLiteral("a"), false, false, QStringLiteral("ba")), 3);
    QCOMPARE(shown.edit->GetText(), QStringLiteral("bababa"));
    shown.edit->SetReadOnly(true);
    QCOMPARE(shown.edit->ReplaceAll(QStringLiteral("a"), false, false, QStringLiteral("x")), 0);
    shown.edit->SetReadOnly(false);
    // An empty search text matches everywhere, so it has to be turned down with a count of 0.
    QCOMPARE(shown.edit->ReplaceAll(QString(), false, false, QStringLiteral("x")), 0);

    shown.edit->LoadText(QStringLiteral("Foo foo food\nfoo"));
    // "foo" occurs at columns 0, 4 and 8 of the first line and at 0 of the second. Matching case
    // drops the "Foo" at 0, and whole words drop the one in "food" at 8, which gives 4, 3, 3 and 2
    // hits.
    struct Case {
      bool wholeWord, matchCase;
      QPoint first;
      int count;
    } cases[] = {
        {false, false, QPoint(0, 0), 4},
        {false, true, QPoint(4, 0), 3},
        {true, false, QPoint(0, 0), 3},
        {true, true, QPoint(4, 0), 2},
    };
    for (const Case& c : cases) {
      shown.edit->SetSelection(QPoint(0, 0), QPoint(0, 0), false);
      // From the start of the text there is nothing before the caret, and the search does not wrap
      // round to the end.
      QVERIFY(!shown.edit->CanFindPrevious(QStringLiteral("foo"), c.wholeWord, c.matchCase));
      QVERIFY(shown.edit->FindNext(QStringLiteral("foo"), c.wholeWord, c.matchCase));
      QPoint anchor, caret;
      shown.edit->GetSelection(anchor, caret);
      QCOMPARE(anchor, c.first);
      QCOMPARE(caret, c.first + QPoint(3, 0));
      QVERIFY(shown.edit->IsSelectionMatch(QStringLiteral("foo"), c.wholeWord, c.matchCase));
      int found = 1;
      while (shown.edit->FindNext(QStringLiteral("foo"), c.wholeWord, c.matchCase)) ++found;
      QCOMPARE(found, c.count);
      QVERIFY(shown.edit->FindPrevious(QStringLiteral("foo"), c.wholeWord, c.matchCase));
      QCOMPARE(shown.edit->GetCaretPos().y(), 0);
    }
    QVERIFY(!shown.edit->CanFindNext(QString(), false, false));

    // Replace acts only on an exact match and moves on to the next one; away
    // from the keyboard it commits.
    shown.edit->clearFocus();
    // Only "Fo" is selected, which is not the whole search text, so Replace must leave the text as
    // it is.
    shown.edit->SetSelection(QPoint(0, 0), QPoint(2, 0), false);
    shown.edit->Replace(QStringLiteral("Foo"), false, true, QStringLiteral("Bar"));
    QCOMPARE(shown.edit->GetText(), QStringLiteral("Foo foo food\nfoo"));
    shown.edit->SetSelection(QPoint(0, 0), QPoint(3, 0), false);
    // Case is ignored here, so the selected "Foo" is a match for "foo". After the replacement the
    // next "foo" is selected, ready for another Replace.
    shown.edit->Replace(QStringLiteral("foo"), false, false, QStringLiteral("Bar"));
    QCOMPARE(shown.edit->GetText(), QStringLiteral("Bar foo food\nfoo"));
    QCOMPARE(shown.edit->GetSelectedText(), QStringLiteral("foo"));
    QCOMPARE(shown.edit->stored.size(), size_t(1));  // not focused: committed
  }

  void KeysReachTheHooks() {
    Shown shown;
    shown.edit->LoadText(QStringLiteral("ab"));
    shown.Focus();
    QVERIFY(shown.edit->hasFocus());
    shown.edit->SetSelection(QPoint(2, 0), QPoint(2, 0), false);
    QTest::keyClicks(shown.edit, QStringLiteral("c."));
    QTest::keyClick(shown.edit, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(shown.edit->GetText(), QStringLiteral("abc."));
    QVERIFY(shown.edit->scope.empty());  // posted, not called
    QApplication::processEvents();
    QCOMPARE(shown.edit->scope, (std::vector<char16_t>{u'c', u'.', u'\u0007'}));
    // The call for "c" already sees the final text, because the posted calls run after all three
    // keys. A hook that needs the text as it was at its own key would not get it.
    QCOMPARE(shown.edit->textAtScope.front(), QStringLiteral("abc."));

    // Escape goes back without storing. Ctrl+Return stores first and then goes back, puts no line
    // break into the text and leaves it unmodified.
    QTest::keyClick(shown.edit, Qt::Key_Escape);
    QCOMPARE(shown.edit->returns, 1);
    QVERIFY(shown.edit->stored.empty());
    QTest::keyClick(shown.edit, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(shown.edit->returns, 2);
    QCOMPARE(shown.edit->stored, std::vector<QString>{QStringLiteral("abc.")});
    QCOMPARE(shown.edit->GetText(), QStringLiteral("abc."));
    QVERIFY(!shown.edit->IsModified());
  }

  void FocusNoticeReachesTheParentAndTheMenuHidesTheCaret() {
    // The splitter's pane notice, recorded by the parent.
    struct Parent : QWidget {
      std::vector<QWidget*> notices;
      bool event(QEvent* event) override {
        // The notice is only recorded and then passed on, so the default handling of QWidget still
        // sees each event.
        if (event->type() == VPaneFocusedEvent::Type) notices.push_back(static_cast<VPaneFocusedEvent*>(event)->GetWindow());
        return QWidget::event(event);
      }
    } parent;
    auto* edit = new TestEditCtrl;
    edit->Create(&parent, QStringLiteral("Plain"), true);
    edit->setGeometry(0, 0, 200, 100);
    parent.show();
    QApplication::setActiveWindow(&parent);
    edit->setFocus();
    QApplication::processEvents();
    // Taking the focus once must give exactly one notice, and it names the editor itself.
    QCOMPARE(parent.notices, std::vector<QWidget*>{edit});

    edit->SetReadOnly(false);
    // The typed character makes the text modified, so a commit on loss of focus would have
    // something to store when the menu opens.
    QTest::keyClicks(edit, QStringLiteral("q"));
    QStringList seen;
    int caretWidth = -1;
    // The menu runs its own event loop inside sendEvent below, so the timer has to be set before
    // it. It fires while the menu is open, reads the caret width and closes the popup; without the
    // close, sendEvent would not return. A caretWidth still at -1 would mean that the timer never
    // ran.
    QTimer::singleShot(0, [&] {
      caretWidth = static_cast<int>(edit->SendScintilla(Sci::SCI_GETCARETWIDTH));
      if (QWidget* popup = QApplication::activePopupWidget()) {
        // The test platform activates popups; let that happen while it is open.
        const bool active = QTest::qWaitForWindowActive(popup);
        Q_UNUSED(active)
        for (QAction* action : popup->actions()) seen << action->text();
        popup->close();
      }
    });
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &menu);
    QCOMPARE(caretWidth, 0);
    QVERIFY(edit->SendScintilla(Sci::SCI_GETCARETWIDTH) > 0);
    // Qt menus keep a separator as an action as well, so the count and the positions checked here
    // would include any.
    QCOMPARE(seen.size(), 20);
    QCOMPARE(seen.first(), QStringLiteral("&Undo\tCtrl+Z"));
    QCOMPARE(seen.at(17), QStringLiteral("Toggle &breakpoint\tF9"));
    QCOMPARE(seen.last(), QStringLiteral("Show &whitespace signs"));
    QVERIFY(edit->stored.empty());  // the menu took the focus without a commit
    QVERIFY(edit->IsModified());
  }

  void CommitBlocksLoadsAndLeavingCommits() {
    Shown shown;
    QLineEdit* other = new QLineEdit(&shown.window);
    // The box lies below the 300 pixels of the window and so does not cover the editor. It still
    // can take the focus, as it is shown.
    other->setGeometry(0, 310, 50, 20);
    other->show();
    shown.edit->LoadText(QStringLiteral("x"));
    shown.Focus();
    QTest::keyClicks(shown.edit, QStringLiteral("y"));
    // The hook loads another text while the commit is under way, as a source might when it is
    // written. That load must be ignored, so the editor keeps "yx".
    shown.edit->duringStore = [&shown] { shown.edit->LoadText(QStringLiteral("from the source")); };
    // Moving the focus away is what starts the commit; nothing calls CommitText here.
    other->setFocus();
    QApplication::processEvents();
    QCOMPARE(shown.edit->stored, std::vector<QString>{QStringLiteral("yx")});
    QCOMPARE(shown.edit->GetText(), QStringLiteral("yx"));
    shown.edit->duringStore = [] { throw VException(u"refused"); };
    shown.edit->SetModified(true);
    // A failing store passes its exception on to the caller. The load that follows proves that the
    // block on loads was lifted on this path too; otherwise the editor would ignore texts from
    // then on.
    QVERIFY_THROWS_EXCEPTION(VException, shown.edit->CommitText());
    // With the hook left in place, a later store would throw again.
    shown.edit->duringStore = nullptr;
    shown.edit->LoadText(QStringLiteral("later"));
    QCOMPARE(shown.edit->GetText(), QStringLiteral("later"));
  }

  void SetTextKeepsCaretAndInsertTextMovesIt() {
    Shown shown(QStringLiteral("Plain"), QSize(300, 120));
    QStringList lines;
    for (int i = 0; i < 50; ++i) lines << QStringLiteral("row %1").arg(i);
    shown.edit->LoadText(lines.join(u'\n'));
    shown.edit->SetScrollPos(QPoint(0, 20));
    shown.edit->SetSelection(QPoint(2, 24), QPoint(2, 24), false);
    shown.edit->SetText(lines.join(u'\n') + QStringLiteral("\nmore"));
    QCOMPARE(shown.edit->GetScrollPos(), QPoint(0, 20));
    QCOMPARE(shown.edit->GetCaretPos(), QPoint(2, 24));
    QVERIFY(!shown.edit->IsModified());
    const int lineHeight = static_cast<int>(shown.edit->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
    const QRect cell = shown.edit->GetCaretRect();
    QCOMPARE(cell.top(), 4 * lineHeight);
    QCOMPARE(cell.height(), lineHeight);
    QCOMPARE(cell.left(), shown.edit->GetTextIndent() + 4 + 2 * cell.width());

    shown.edit->SetSelection(QPoint(0, 1), QPoint(3, 1), false);
    shown.edit->InsertText(QStringLiteral("\u00e9\U0001F600"), true);
    QCOMPARE(shown.edit->GetLineText(1), QStringLiteral("\u00e9\U0001F600 1"));
    // Columns count UTF-16 units: the accented letter takes one and the emoji two, so the caret
    // ends at 3 although two characters replaced "row".
    QCOMPARE(shown.edit->GetCaretPos(), QPoint(3, 1));
  }

  // Enter starts the new line at the indentation of the one above, in every
  // language, and one undo takes the line break back with its indentation.
  void EnterKeepsTheIndentationOfTheLineAbove() {
    for (const char* language : {"Tulan", "Plain"}) {
      Shown shown(QString::fromLatin1(language));
      shown.edit->LoadText(QStringLiteral("{\n  if ( a )\n\tb;"));
      shown.Focus();
      // Column 10 is the end of "  if ( a )", so nothing moves down with the break and the new
      // line holds just the two copied blanks.
      shown.edit->SetSelection(QPoint(10, 1), QPoint(10, 1), false);
      QTest::keyClick(shown.edit, Qt::Key_Return);
      QCOMPARE(shown.edit->GetLineText(2), QStringLiteral("  "));
      QCOMPARE(shown.edit->GetCaretPos(), QPoint(2, 2));
      // The history kept with the source has the step as one insertion.
      const auto* step = dynamic_cast<const VTextCommand*>(shown.edit->GetEdit()->GetUndoList().back().get());
      QVERIFY(step && step->text == u"\n  ");
      shown.edit->undo();
      QCOMPARE(shown.edit->GetText(), QStringLiteral("{\n  if ( a )\n\tb;"));
      shown.edit->redo();
      QCOMPARE(shown.edit->GetText(), QStringLiteral("{\n  if ( a )\n  \n\tb;"));
      // The caret is placed explicitly, so that the typing does not depend on where redo left it.
      shown.edit->SetSelection(QPoint(2, 2), QPoint(2, 2), false);
      QTest::keyClicks(shown.edit, QStringLiteral("c;"));
      QCOMPARE(shown.edit->GetText(), QStringLiteral("{\n  if ( a )\n  c;\n\tb;"));
      // A tab indents as the tab does; an unindented line starts at 0.
      shown.edit->SetSelection(QPoint(3, 3), QPoint(3, 3), false);
      QTest::keyClick(shown.edit, Qt::Key_Return);
      QCOMPARE(shown.edit->GetLineText(4), QStringLiteral("\t"));
      shown.edit->SetSelection(QPoint(1, 0), QPoint(1, 0), false);
      QTest::keyClick(shown.edit, Qt::Key_Return);
      QCOMPARE(shown.edit->GetLineText(1), QString());
    }
  }

  void RestorePointTakesBackThePreview() {
    Shown shown;
    shown.edit->LoadText(QStringLiteral("obj."));
    shown.Focus();
    shown.edit->SetSelection(QPoint(4, 0), QPoint(4, 0), false);
    QTest::keyClicks(shown.edit, QStringLiteral("a"));
    shown.edit->SetRestorePoint();
    QVERIFY(shown.edit->HasRestorePoint());
    // The preview is made of an insertion by call and of typed keys, giving "obj.attach()". The
    // rollback has to remove both kinds and put the caret back behind the "a".
    shown.edit->InsertText(QStringLiteral("ttach"), false);
    QTest::keyClicks(shown.edit, QStringLiteral("()"));
    shown.edit->RollbackToRestorePoint();
    QVERIFY(!shown.edit->HasRestorePoint());
    QCOMPARE(shown.edit->GetText(), QStringLiteral("obj.a"));
    QCOMPARE(shown.edit->GetCaretPos(), QPoint(5, 0));
    // The typing before the preview is still one undo step away.
    shown.edit->undo();
    QCOMPARE(shown.edit->GetText(), QStringLiteral("obj."));
  }

  void DropsCopyUnlessShiftAndAltLeavesTheCaretBehind() {
    QCOMPARE(VTulanEditController::GetDropAction(Qt::NoModifier), Qt::CopyAction);
    QCOMPARE(VTulanEditController::GetDropAction(Qt::ControlModifier), Qt::CopyAction);
    QCOMPARE(VTulanEditController::GetDropAction(Qt::ShiftModifier), Qt::MoveAction);
    // Ctrl wins over Shift, so the two together copy again.
    QCOMPARE(VTulanEditController::GetDropAction(Qt::ShiftModifier | Qt::ControlModifier), Qt::CopyAction);

    Shown shown;
    shown.edit->LoadText(QStringLiteral("one two"));
    QMimeData data;
    data.setText(QStringLiteral("new "));
    // Text starts 4 pixels behind the indent, so 6 is two pixels into the first character and the
    // drop goes in before "one".
    const QPoint at(shown.edit->GetTextIndent() + 6, 4);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // No real drag runs here. The three events are sent to the viewport in the order Qt delivers
    // them, enter, move and drop, with Alt held throughout.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(shown.edit->viewport(), &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(shown.edit->viewport(), &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(shown.edit->viewport(), &drop);
    QCOMPARE(shown.edit->GetText(), QStringLiteral("new one two"));
    QVERIFY(!shown.edit->hasSelectedText());
    // "new " is four characters long, so column 4 is directly behind the dropped text, and nothing
    // stays selected.
    QCOMPARE(shown.edit->GetCaretPos(), QPoint(4, 0));
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
  }
};

}  // namespace

// The class is local to this file, so it is created through this function. The moc include at the
// end is needed because a Q_OBJECT class defined in a source file has no header for moc to work
// from.
QObject* NewEditCtrlTest() { return new EditCtrlTest; }

#include "EditCtrlTest.moc"
