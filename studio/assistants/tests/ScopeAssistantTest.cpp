/*
 * Runs a scope assistant's popup list against a live editor widget and checks what ends up in the
 * editor text. A popup test queues its key strokes with During and then calls Open, which returns
 * once the popup has closed, so the queued steps run inside that call. The steps store what they
 * see in locals, and the comparisons follow after Open. Keys go to the list, which passes the
 * typed word on to the editor. Two provider functions supply the rows, and init and cleanup give
 * each test a fresh window.
 */
#include <QApplication>
#include <QObject>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "AssistantTests.h"
#include "assistants/VAssistantEntries.h"
#include "assistants/VAssistants.h"
#include "assistants/VScopeAssistant.h"
#include "controls/DrawingHelpers.h"
#include "controls/HelpDocumentation.h"
#include "frame/VQtText.h"
#include "panels/VTulanEditCtrl.h"

namespace {
// Editor with empty hooks. OpenScopeAssistant just records the character, so typing a trigger
// opens no popup by itself and the tests stay in control of when Open runs.
class Editor : public VTulanEditCtrl {
public:
  std::vector<char16_t> triggers;

protected:
  void StoreText() override {}
  void ReturnToInspector() override {}
  void OpenScopeAssistant(char16_t character) override { triggers.push_back(character); }
  void OnBreakpointToggled(int, bool) override {}
};

// Written by Members and read by the tests. init resets just this counter; the seen values below
// keep the last call's data until Members runs again.
int calls = 0;
VString seenText;
int seenLine = -1, seenColumn = -1;

// Provider with five fixed rows. It appends to a list it is handed and creates one otherwise. A
// row is shown by its name but inserts its code, so choosing Collapse writes "Collapse()".
VAssistantEntries* Members(const VString& text, const VStringCursor& cursor, const VPath&, VShell*,
                           VAssistantEntries* list) {
  ++calls;
  seenText = text;
  seenLine = cursor.GetLine();
  seenColumn = cursor.GetColumn();
  auto* entries = list ? list : new VAssistantEntries;
  // The names overlap on purpose for the filter tests: "col" is held by three of them, and both
  // ColorKey and Opacity end in y.
  for (const char16_t* name : {u"Bounds", u"Collapse", u"Color", u"ColorKey", u"Opacity"})
    entries->Add(std::make_unique<VAssistantEntry>(name, VString(name) + u"()", u"", u"", u"", u"", u""));
  return entries;
}

// Returns an empty list rather than null, for the case where a provider runs but has no rows.
VAssistantEntries* Nothing(const VString&, const VStringCursor&, const VPath&, VShell*, VAssistantEntries*) {
  return new VAssistantEntries;
}

class ScopeAssistantTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> top_;
  Editor* editor_ = nullptr;

  // Queues the steps for the next event loop, which is the one Open runs. They capture the test's
  // locals by reference, so Open has to follow in the same scope, and the last step has to close
  // the popup or Open would not return.
  static void During(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }
  static void Settle() {
    // Several passes, because handling one event can post others that a single pass may leave
    // behind.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  VScopeAssistant::VListBox* List(VScopeAssistant& assistant) { return assistant.GetList(); }
  QString Text() const { return editor_->GetText(); }

  // The editor holds "obj." with the caret after the dot.
  int Open(VScopeAssistant& assistant) {
    const VString text = ToVString(editor_->GetText());
    const QPoint caret = editor_->GetCaretPos();
    // The caret is a point, so y is the line and x the column. The cursor handed over is one
    // column back: with the caret at 4 after "obj." it is 3, the dot itself.
    return assistant.Open(editor_, text, VStringCursor(text, caret.y(), caret.x() - 1), VPath(), nullptr);
  }
  // Sends one key per byte, so the text has to be plain ASCII. Settling after each key lets the
  // filter and the editor text catch up before the next one.
  static void Type(QWidget* list, const char* text) {
    for (const char* c = text; *c; ++c) {
      QTest::keyClick(list, *c);
      Settle();
    }
  }
  // Gives an empty string when no row is selected, which lets a test tell an empty list from a
  // selected row.
  static QString Selected(VScopeAssistant& assistant) {
    const VAssistantItem* item = assistant.GetList()->GetAssistantItem(assistant.GetList()->GetCurSel());
    return item ? ToQString(item->GetName()) : QString();
  }

private slots:
  void init() {
    top_ = std::make_unique<QWidget>();
    editor_ = new Editor;
    auto* layout = new QVBoxLayout(top_.get());
    editor_->Create(top_.get(), QStringLiteral("tulan"), true);
    layout->addWidget(editor_);
    editor_->SetReadOnly(false);
    top_->resize(500, 300);
    top_->show();
    // The focus checks need an active, exposed window.
    QApplication::setActiveWindow(top_.get());
    QVERIFY(QTest::qWaitForWindowExposed(top_.get()));
    editor_->SetText(QStringLiteral("obj."));
    // Must come after SetText; column 4 is the place behind the dot.
    editor_->setCursorPosition(0, 4);
    editor_->setFocus();
    calls = 0;
  }
  void cleanup() {
    // The editor is a child of this window and is deleted with it, so the pointer is cleared
    // afterwards.
    top_.reset();
    editor_ = nullptr;
  }

  void typingNarrowsAndReturnReplacesTheTypedWord() {
    VScopeAssistant assistant(u".", Members);
    QString afterTyping, selected;
    int rows = 0;
    QRect anchor, window;
    // Anchor and window geometry are read here because the popup is gone by the time they are
    // compared.
    During([&] {
      anchor = assistant.GetAnchor();
      window = assistant.GetWindow()->geometry();
      QVERIFY(List(assistant)->hasFocus());
      Type(List(assistant), "col");
      afterTyping = Text();
      rows = List(assistant)->GetCount();
      selected = Selected(assistant);
      QTest::keyClick(List(assistant), Qt::Key_Return);
    });
    // Zero is also the result when nothing is offered, so it does not prove that a popup appeared;
    // the values gathered in the steps do.
    QCOMPARE(Open(assistant), 0);
    QCOMPARE(calls, 1);
    QCOMPARE(ToQString(seenText), QStringLiteral("obj."));
    QCOMPARE(seenColumn, 3);
    QCOMPARE(afterTyping, QStringLiteral("obj.col"));
    // Collapse, Color and ColorKey; the first that starts with the word.
    QCOMPARE(rows, 3);
    QCOMPARE(selected, QStringLiteral("Collapse"));
    QCOMPARE(Text(), QStringLiteral("obj.Collapse()"));
    QVERIFY(editor_->IsModified());
    // Below the caret's cell, left-aligned with it.
    const QRect caret = editor_->GetCaretRect();
    QCOMPARE(anchor.size(), caret.size());
    // QRect::bottom() is the last row inside the rectangle, so the first row below the caret is
    // one more.
    QCOMPARE(window.top(), anchor.bottom() + 1);
    QCOMPARE(window.left(), anchor.left());
    // The window is destroyed through the event loop after Open has returned, so the check has to
    // wait for it.
    QTRY_VERIFY(!assistant.GetWindow());
  }

  void aBlankCancelsAndKeepsTheTypedText() {
    VScopeAssistant assistant(u".", Members);
    QString word;
    During([&] {
      Type(List(assistant), "co");
      word = ToQString(List(assistant)->GetWord());
      QTest::keyClick(List(assistant), Qt::Key_Space);
    });
    QCOMPARE(Open(assistant), 0);
    Settle();
    QCOMPARE(word, QStringLiteral("co"));
    // The blank that closes the popup is itself inserted, after the unfinished word.
    QCOMPARE(Text(), QStringLiteral("obj.co "));
    QVERIFY(!assistant.GetEditor());
    QTRY_VERIFY(!assistant.GetWindow());
  }

  void backspacePastTheWordStartCancelsAndDeletes() {
    VScopeAssistant assistant(u".", Members);
    // The text goes from "obj.c" to "obj." with the popup still open on an empty word. The second
    // Backspace has no word left to shorten, so it deletes the dot and closes.
    During([&] {
      Type(List(assistant), "c");
      QTest::keyClick(List(assistant), Qt::Key_Backspace);
      Settle();
      QVERIFY(assistant.GetWindow()->isVisible());
      QTest::keyClick(List(assistant), Qt::Key_Backspace);
    });
    Open(assistant);
    Settle();
    QCOMPARE(Text(), QStringLiteral("obj"));
  }

  void escapeRemovesTheWordThenCloses() {
    VScopeAssistant assistant(u".", Members);
    QString afterFirst;
    int rows = 0;
    bool openAfterFirst = false;
    During([&] {
      Type(List(assistant), "opa");
      QTest::keyClick(List(assistant), Qt::Key_Escape);
      Settle();
      afterFirst = Text();
      rows = List(assistant)->GetCount();
      openAfterFirst = assistant.GetWindow()->isVisible();
      QTest::keyClick(List(assistant), Qt::Key_Escape);
    });
    Open(assistant);
    QCOMPARE(afterFirst, QStringLiteral("obj."));
    // With the word gone the filter is gone too, so the five rows of Members are back.
    QCOMPARE(rows, 5);
    QVERIFY(openAfterFirst);
    QCOMPARE(Text(), QStringLiteral("obj."));
    QVERIFY(!assistant.GetEditor());
  }

  // Ctrl+Space takes the word before the caret as typed: the list starts
  // narrowed by it and a choice replaces it; Escape keeps it.
  void theRequestKeyStartsWithTheWordBeforeTheCaret() {
    // In the third case L makes the word "Col" and two Escapes end at "Co": the letter typed in
    // the popup goes, the part that was there before stays. In the last case the word grows to
    // "Color", which Color and ColorKey hold, and Return takes the first.
    struct {
      std::vector<Qt::Key> keys;
      QString text;
    } cases[] = {
        {{Qt::Key_Return}, "x = Collapse()"},
        {{Qt::Key_Escape}, "x = Co"},
        {{Qt::Key_L, Qt::Key_Escape, Qt::Key_Escape}, "x = Co"},
        {{Qt::Key_L, Qt::Key_O, Qt::Key_R, Qt::Key_Return}, "x = Color()"},
    };
    for (const auto& c : cases) {
      editor_->SetText(QStringLiteral("x = Co"));
      editor_->setCursorPosition(0, 6);
      // This trigger, unlike the dot, makes the assistant adopt the existing word, so three rows
      // are expected before a key is sent.
      VScopeAssistant assistant(u"\u0007", Members);
      QString shown, selected;
      int rows = 0;
      During([&] {
        shown = Text();
        rows = List(assistant)->GetCount();
        selected = Selected(assistant);
        for (Qt::Key key : c.keys) {
          QTest::keyClick(List(assistant), key);
          Settle();
        }
      });
      Open(assistant);
      Settle();
      QCOMPARE(shown, QStringLiteral("x = Co"));
      // Collapse, Color, ColorKey: the names that hold the word.
      QCOMPARE(rows, 3);
      QCOMPARE(selected, QStringLiteral("Collapse"));
      QCOMPARE(Text(), c.text);
      QTRY_VERIFY(!assistant.GetWindow());
    }
  }

  void cursorKeysMoveInsideTheWord() {
    VScopeAssistant assistant(u".", Members);
    int cursor = -1;
    bool open = false;
    QString typed;
    // Two steps left from the end of "clo" put the cursor at 1, behind the c. Typing o there gives
    // "colo" with the cursor at 2, and Color is the first name that holds it.
    During([&] {
      Type(List(assistant), "clo");
      QTest::keyClick(List(assistant), Qt::Key_Left);
      QTest::keyClick(List(assistant), Qt::Key_Left);
      Settle();
      Type(List(assistant), "o");
      cursor = List(assistant)->GetWordCursor();
      open = assistant.GetWindow()->isVisible();
      typed = Text();
      QTest::keyClick(List(assistant), Qt::Key_Return);
    });
    Open(assistant);
    QVERIFY(open);
    QCOMPARE(cursor, 2);
    QCOMPARE(typed, QStringLiteral("obj.colo"));
    QCOMPARE(Text(), QStringLiteral("obj.Color()"));
  }

  void theListAlwaysHasASelectionWhileItHasRows() {
    VScopeAssistant assistant(u".", Members);
    QStringList seen;
    // Without a word the first row is selected. In "*y" the star stands for any text, so ColorKey
    // comes up ahead of Opacity. No name fits "*yz", so the selection is empty.
    During([&] {
      seen << Selected(assistant);
      Type(List(assistant), "*y");
      seen << Selected(assistant);
      Type(List(assistant), "z");
      seen << Selected(assistant);
      QTest::keyClick(List(assistant), Qt::Key_Return);
    });
    Open(assistant);
    QCOMPARE(seen, QStringList({"Bounds", "ColorKey", ""}));
    // Return on an empty list keeps the typed word.
    QCOMPARE(Text(), QStringLiteral("obj.*yz"));
  }

  void aClickIntoTheEditorClosesAndKeepsTheWord() {
    VScopeAssistant assistant(u".", Members);
    During([&] {
      Type(List(assistant), "co");
      // The click lands in the editor's viewport, outside the popup, and closes it without
      // completing "co".
      QTest::mouseClick(editor_->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    });
    Open(assistant);
    Settle();
    QCOMPARE(Text(), QStringLiteral("obj.co"));
    QVERIFY(!assistant.GetEditor());
    QTRY_VERIFY(!assistant.GetWindow());
  }

  void nothingToOfferOpensNothing() {
    VScopeAssistant assistant(u".", Nothing);
    // No steps are queued, as Open returns at once when there are no rows and the editor keeps the
    // focus.
    QCOMPARE(Open(assistant), 0);
    QVERIFY(!assistant.GetWindow());
    QVERIFY(editor_->hasFocus());
  }

  void helpGathersTheScopeAssistantKeyword() {
    QUrl opened;
    // Setting an opener returns the previous one. This first call keeps it for restoring at the
    // end; the result of the second call is just the opener set here.
    const VUrlOpener old = SetHelpUrlOpener([&](const QUrl& url) { opened = url; });
    QSettings settings(QStringLiteral("Ombrel Systems"), QStringLiteral("Korvane"));
    settings.setValue(HelpHomeKey, "https://help.test");
    VScopeAssistant assistant(u".", Members);
    int helps = 0;
    SetHelpUrlOpener([&](const QUrl& url) {
      opened = url;
      ++helps;
    });
    // F1 leaves the popup open, otherwise the second F1 would not be counted. One Escape is enough
    // to close, since no word has been typed.
    During([&] {
      QTest::keyClick(List(assistant), Qt::Key_F1);
      QTest::keyClick(List(assistant), Qt::Key_F1);
      QTest::keyClick(List(assistant), Qt::Key_Escape);
    });
    Open(assistant);
    // The opener and the stored setting outlive this test, so both are put back before the
    // comparisons, which would leave the function early on a failure.
    SetHelpUrlOpener(old);
    settings.remove(HelpHomeKey);
    QCOMPARE(helps, 2);
    QVERIFY2(opened.toString().contains(QStringLiteral("Scope+Assistant+Window")), qPrintable(opened.toString()));
  }

  void registeredByTrigger() {
    // ScopeAssistants is shared by the whole program. DeleteAll empties it again so that no
    // assistant stays registered for later tests.
    QVERIFY(ScopeAssistants.Add(new VScopeAssistant(u".", Members)));
    QVERIFY(ScopeAssistants.Find(u"."));
    QVERIFY(!ScopeAssistants.Find(u":"));
    ScopeAssistants.DeleteAll();
    QVERIFY(!ScopeAssistants.Find(u"."));
  }
};
}  // namespace

// The class is local to this source file, so this function is the way for other code to create it.
// The caller receives a plain pointer.
QObject* NewScopeAssistantTest() { return new ScopeAssistantTest; }

#include "ScopeAssistantTest.moc"
