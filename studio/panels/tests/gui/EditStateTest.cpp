/*
 * Checks that the editor's state survives a trip through a stream: selection, scroll position and
 * both halves of the undo history. The tests edit, save, load other text into the same editor, put
 * the matching text back and restore. The stream does not bring the text back, so the order
 * matters: the text must be loaded first, and a history that does not fit it is dropped. The rest
 * covers damaged streams, where as much as possible is kept or nothing at all.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "GuiTests.h"
#include "TestEditCtrl.h"
#include "controls/DrawingHelpers.h"
#include "foundation/VStream.h"

namespace {

class EditStateTest : public QObject {
  Q_OBJECT

  QWidget window_;
  TestEditCtrl* edit_ = nullptr;

  void Type(const QString& keys) { QTest::keyClicks(edit_, keys); }
  // A selection with both ends at one point is just a caret.
  void Caret(int column, int line) { edit_->SetSelection(QPoint(column, line), QPoint(column, line), false); }

private slots:
  void init() {
    window_.resize(400, 120);
    edit_ = new TestEditCtrl;
    edit_->Create(&window_, QStringLiteral("Tulan"), true);
    edit_->setGeometry(0, 0, 400, 120);
    edit_->SetReadOnly(false);
    window_.show();
    QApplication::setActiveWindow(&window_);
    edit_->setFocus();
    QApplication::processEvents();
  }
  // The window is shared by the tests but the editor is not, so each test starts with an empty
  // history.
  void cleanup() { delete edit_; }

  void LeavingAndComingBackRestoresSelectionScrollAndHistory() {
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1").arg(i);
    edit_->LoadText(lines.join(u'\n'));
    QVERIFY(edit_->hasFocus());
    // texts[i] is the text after i edits. Each edit below must end up as a single undo step,
    // including the three typed keys, the two deletions and the accent with its line break.
    QStringList texts{edit_->GetText()};
    Caret(4, 0);
    Type(QStringLiteral("abc"));
    texts << edit_->GetText();
    Caret(0, 2);
    QTest::keyClick(edit_, Qt::Key_Delete);
    QTest::keyClick(edit_, Qt::Key_Delete);
    texts << edit_->GetText();
    Caret(2, 3);
    // The accented letter is one character but two bytes in UTF-8, so a history that mixed up the
    // two counts would put later steps in the wrong place.
    QKeyEvent accent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00e9"));
    QApplication::sendEvent(edit_, &accent);
    QTest::keyClick(edit_, Qt::Key_Return);
    texts << edit_->GetText();
    edit_->SetSelection(QPoint(0, 3), QPoint(0, 6), false);
    edit_->replaceSelectedText(QStringLiteral("X\nY"));
    texts << edit_->GetText();
    edit_->undo();  // one edit waits on the redo list
    QCOMPARE(edit_->GetText(), texts[3]);
    // Selection and scroll are set after the undo, which moves the caret itself, and the scroll
    // comes last because placing the caret may scroll the view.
    edit_->SetSelection(QPoint(1, 3), QPoint(4, 5), false);
    edit_->SetScrollPos(QPoint(0, 9));
    const QString current = edit_->GetText();

    VMemoryStream stream;
    edit_->SaveEditorState(stream);
    // Another text with an edit of its own replaces the history, so what is found after the
    // restore can only come from the stream.
    edit_->LoadText(QStringLiteral("another method"));
    Type(QStringLiteral("zz"));
    edit_->LoadText(current);
    // Saving left the position at the end of the stream, and LoadEditorState reads from the
    // current position.
    stream.SetPosition(0);
    QVERIFY(edit_->LoadEditorState(stream));

    QPoint anchor, caret;
    // The result tells whether the selection is a column block; false stands for an ordinary one,
    // not for a failure.
    QVERIFY(!edit_->GetSelection(anchor, caret));
    QCOMPARE(anchor, QPoint(1, 3));
    QCOMPARE(caret, QPoint(4, 5));
    QCOMPARE(edit_->GetScrollPos(), QPoint(0, 9));
    QCOMPARE(edit_->GetText(), current);
    QVERIFY(!edit_->IsModified());
    edit_->redo();
    QCOMPARE(edit_->GetText(), texts[4]);
    edit_->undo();
    // The undone edit was redone and undone again, so the text is at texts[3]. Three steps lead
    // back to texts[0], and then the list must be empty.
    for (int i = 2; i >= 0; --i) {
      QVERIFY(edit_->isUndoAvailable());
      edit_->undo();
      QCOMPARE(edit_->GetText(), texts[i]);
    }
    QVERIFY(!edit_->isUndoAvailable());

    // The mirror followed the undos: saving now gives an empty undo list
    // and the four edits to redo.
    VMemoryStream again;
    edit_->SaveEditorState(again);
    // LoadUndoHistory reads from the current position, and the history follows the first 32 bytes
    // of the saved state.
    again.SetPosition(32);
    VEditHistory read;
    read.LoadUndoHistory(again);
    QCOMPARE(read.GetUndoList().size(), size_t(0));
    QCOMPARE(read.GetRedoList().size(), size_t(4));
  }

  void ColumnSelectionComesBackAsAColumn() {
    edit_->LoadText(QStringLiteral("abcd\nefgh\nijkl"));
    edit_->SetSelection(QPoint(1, 0), QPoint(3, 2), true);
    VMemoryStream stream;
    edit_->SaveEditorState(stream);
    // Loading the same text again clears the block selection while the saved columns still fit.
    edit_->LoadText(edit_->GetText());
    stream.SetPosition(0);
    QVERIFY(edit_->LoadEditorState(stream));
    QPoint anchor, caret;
    QVERIFY(edit_->GetSelection(anchor, caret));
    QCOMPARE(anchor, QPoint(1, 0));
    QCOMPARE(caret, QPoint(3, 2));
  }

  void AStreamThatDoesNotFitRestoresNoHistory() {
    edit_->LoadText(QStringLiteral("abc"));
    Caret(3, 0);
    Type(QStringLiteral("d"));
    VMemoryStream stream;
    edit_->SaveEditorState(stream);

    // The body changed meanwhile: the history no longer fits the text.
    edit_->LoadText(QStringLiteral("xyz"));
    stream.SetPosition(0);
    // The result is still true: the stream as such is valid, and only the history saved for "abcd"
    // is left out for "xyz".
    QVERIFY(edit_->LoadEditorState(stream));
    QCOMPARE(edit_->GetText(), QStringLiteral("xyz"));
    QVERIFY(!edit_->isUndoAvailable());
    QVERIFY(edit_->GetEdit()->GetUndoList().empty());

    // No magic: nothing is restored.
    uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    VBufferStream bad(junk, 8, VStream::amRead);
    // The caret is moved off the start so that a stray restore would be noticed.
    edit_->SetSelection(QPoint(1, 0), QPoint(1, 0), false);
    QVERIFY(!edit_->LoadEditorState(bad));
    QCOMPARE(edit_->GetCaretPos(), QPoint(1, 0));
  }

  void AStreamCutInTheRedoListRestoresAShorterRedoList() {
    edit_->LoadText(QString());
    for (const QString& part : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
      // "a" and "b" go to the end, "c" and "d" to the front, so the text grows as "a", "ab",
      // "cab", "dcab".
      Caret(part < QStringLiteral("c") ? static_cast<int>(edit_->GetText().size()) : 0, 0);
      // The explicit group keeps each insertion a step of its own, so that neighbouring ones
      // cannot merge.
      edit_->beginUndoAction();
      edit_->InsertText(part, false);
      edit_->endUndoAction();
    }
    QCOMPARE(edit_->GetText(), QStringLiteral("dcab"));
    edit_->undo();
    edit_->undo();
    QCOMPARE(edit_->GetEdit()->GetUndoList().size(), size_t(2));
    QCOMPARE(edit_->GetEdit()->GetRedoList().size(), size_t(2));
    VMemoryStream stream;
    edit_->SaveEditorState(stream);
    // The end of the stream holds the top of the redo stack, the "c".
    VBufferStream cut(stream.GetMemory(), stream.GetSize() - 10, VStream::amRead);
    edit_->LoadText(QStringLiteral("ab"));
    QVERIFY(edit_->LoadEditorState(cut));
    QCOMPARE(edit_->GetEdit()->GetUndoList().size(), size_t(2));
    QCOMPARE(edit_->GetEdit()->GetRedoList().size(), size_t(1));
    QCOMPARE(edit_->GetText(), QStringLiteral("ab"));
    edit_->redo();
    QCOMPARE(edit_->GetText(), QStringLiteral("dab"));
    edit_->undo();
    edit_->undo();
    QCOMPARE(edit_->GetText(), QStringLiteral("a"));
  }
};

}  // namespace

QObject* NewEditStateTest() { return new EditStateTest; }

#include "EditStateTest.moc"
