/*
 * Drives the argument list widget with real key clicks, commands and drops, then checks its rows,
 * the model and the method's code. Qt Test runs the setup and teardown slots around each test, so
 * each one starts from a fresh project, window and attached method. In that state row 0 is the
 * declaration, row 1 the opening parenthesis, rows 2 and 3 the arguments aX and aY, and row 4 the
 * closing one. The row numbers in the tests rely on this layout, and shift as soon as a test
 * inserts or removes an argument.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include "CodeInspTests.h"
#include "codeinsp/VArgumentsList.h"
#include "controls/VOleCourier.h"
#include "frame/VQtText.h"

namespace {

class ArgumentsListTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CodeProject> project_;
  std::unique_ptr<QWidget> top_;
  // Owned by top_ as a child widget, so it's valid only until top_ is reset.
  VArgumentsListEx* list_ = nullptr;
  VMethodShell* shell_ = nullptr;

  // Each row as "name:type" or its text.
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < list_->GetRowCount(); ++i) {
      const VArgumentRecord* r = list_->GetRecord(i);
      rows << (r->IsParenthesis() ? ToQString(r->text) : ToQString(r->name) + u':' + ToQString(r->type));
    }
    return rows;
  }
  // Handling one event may post another, such as a focus change, so the queue is run several
  // times.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Renames the row by typing into the in-place edit, ending with the key.
  void Edit(int row, const QString& text, Qt::Key end, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    list_->SetCurSel(row);
    list_->setFocus();
    Settle();
    QTest::keyClick(list_, Qt::Key_Return);
    Settle();
    QVERIFY(list_->IsRenaming());
    VArgumentEdit* edit = list_->GetEdit();
    QVERIFY(edit->hasFocus());
    // Nothing is cleared first: the callers expect exactly the typed text as the result, so the
    // edit must open with its old text selected.
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, end, keys);
    Settle();
    QVERIFY(!list_->IsRenaming());
  }

private slots:
  void init() {
    // The body uses aY, so renaming row 3 has a reference in the code to follow.
    project_ = std::make_unique<CodeProject>(u"return aY;");
    top_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(top_.get());
    list_ = new VArgumentsListEx(top_.get());
    layout->addWidget(list_);
    top_->resize(400, 300);
    top_->show();
    QApplication::setActiveWindow(top_.get());
    QVERIFY(QTest::qWaitForWindowExposed(top_.get()));
    shell_ = project_->Method(project_->calc);
    list_->AttachShell(shell_);
  }
  void cleanup() {
    // Order matters: the list lets go of the shell while both exist, then the window takes the
    // list with it, and the project goes last.
    list_->AttachShell(nullptr);
    top_.reset();
    project_.reset();
  }

  void rowsShowTheDeclarationAndTheArguments() {
    QCOMPARE(Rows(), QStringList({"Calc:int32", "(", "aX:int32", "aY:string", ")"}));
    QVERIFY(!list_->IsReadOnly());
    // The total counts arguments, not rows: 2 of the 5 here.
    QCOMPARE(list_->GetStatusText(), QStringLiteral("2 total"));
    list_->SetCurSel(2);
    QCOMPARE(list_->GetStatusText(), QStringLiteral("1 selected"));
    // A slot's arguments are read-only; a detached list is empty.
    list_->AttachShell(project_->Method(AddEntity(project_->base, u"Clicked", IdSLOT)));
    QVERIFY(list_->IsReadOnly());
    QVERIFY(!list_->IsEnabled(VArgumentsList::CmdInsert));
    list_->AttachShell(nullptr);
    QCOMPARE(list_->GetRowCount(), 0);
    QVERIFY(list_->IsReadOnly());
  }

  void renameAndRetypeIsOneUndoStepWithRefactoring() {
    Edit(3, QStringLiteral("int32 aCount"), Qt::Key_Return);
    QCOMPARE(Rows(), QStringList({"Calc:int32", "(", "aX:int32", "aCount:int32", ")"}));
    QCOMPARE(project_->body->GetText(), VString(u"return aCount;"));
    // A single undo has to bring back the name, the type and the body together; CanUndo() at 0
    // then shows that no further step was recorded.
    shell_->Undo();
    QCOMPARE(Rows(), QStringList({"Calc:int32", "(", "aX:int32", "aY:string", ")"}));
    QCOMPARE(project_->body->GetText(), VString(u"return aY;"));
    QCOMPARE(shell_->CanUndo(), 0);
  }

  void shiftCommitsWithoutRefactoringAndEscapeDrops() {
    Edit(3, QStringLiteral("string aOther"), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(Rows()[3], QStringLiteral("aOther:string"));
    // The argument is now aOther while the body still says aY, which is the difference from a
    // plain Return.
    QCOMPARE(project_->body->GetText(), VString(u"return aY;"));
    Edit(2, QStringLiteral("bool aFlag"), Qt::Key_Escape);
    QCOMPARE(Rows()[2], QStringLiteral("aX:int32"));
  }

  // Outer blanks are trimmed, then the last word is the name and the rest the type, so "array of
  // int32   aList" keeps its blanks inside the type. A single word is a name without type. For a
  // declaration the whole text is the type, and the name stays Calc.
  void theEditTextSplitsAtTheLastBlank() {
    const VArgumentRecord argument{u"aX", u"int32", VString(), VArgumentRecord::Argument};
    const VArgumentRecord declaration{u"Calc", u"int32", VString(), VArgumentRecord::Declaration};
    struct Case {
      const VArgumentRecord* record;
      const char* text;
      const char16_t* name;
      const char16_t* type;
    } cases[] = {
        {&argument, "  array of int32   aList ", u"aList", u"array of int32"},
        {&argument, "aAlone", u"aAlone", u""},
        {&argument, "", u"", u""},
        {&declaration, " float ", u"Calc", u"float"},
    };
    for (const Case& c : cases) {
      const VArgumentRecord edited = VArgumentEdit::Parse(*c.record, QString::fromLatin1(c.text));
      QCOMPARE(edited.name, VString(c.name));
      QCOMPARE(edited.type, VString(c.type));
    }
  }

  void deleteOnTheDeclarationSetsVoidAndOnAnArgumentRemovesIt() {
    list_->SetCurSel(0);
    QVERIFY(list_->OnCommand(VArgumentsList::CmdDelete));
    QCOMPARE(Rows()[0], QStringLiteral("Calc:void"));
    list_->SetCurSel(3);
    list_->OnCommand(VArgumentsList::CmdDelete);
    QCOMPARE(Rows(), QStringList({"Calc:void", "(", "aX:int32", ")"}));
    // With aY gone, row 3 is the closing parenthesis, so the selection falls back to the last
    // argument, row 2. Once no argument is left, nothing is selected and the status text is empty.
    QCOMPARE(list_->GetCurSel(), 2);
    list_->OnCommand(VArgumentsList::CmdDelete);
    QCOMPARE(list_->GetRowCount(), 3);
    QCOMPARE(list_->GetCurSel(), -1);
    QCOMPARE(list_->GetStatusText(), QString());
  }

  void pastePlacesByTheSelectedRow() {
    list_->SetCurSel(2);
    list_->OnCommand(VArgumentsList::CmdCopy);
    QVERIFY(VOleCourier::IsOnClipboard());
    list_->SetCurSel(4);  // ")": appended
    QVERIFY(list_->IsEnabled(VArgumentsList::CmdPaste));
    list_->OnCommand(VArgumentsList::CmdPaste);
    QCOMPARE(list_->GetRowCount(), 6);
    // Only the start of the pasted name is checked, as the original aX in row 2 keeps its name.
    QVERIFY(list_->GetRecord(4)->name.Find(u"aX") == 0);
    QCOMPARE(list_->GetRecord(2)->name, VString(u"aX"));
    list_->SetCurSel(1);  // "(": first
    list_->OnCommand(VArgumentsList::CmdPaste);
    QCOMPARE(list_->GetRowCount(), 7);
    // The paste went in at row 2, directly behind the parenthesis, and pushed the original aX to
    // row 3.
    QCOMPARE(list_->GetRecord(3)->name, VString(u"aX"));
    QVERIFY(list_->GetRecord(2)->name != VString(u"aX"));
  }

  void insertingStartsTheRenameOfTheNewArgument() {
    list_->SetCurSel(1);
    list_->setFocus();
    QTest::keyClick(list_, Qt::Key_Insert);
    Settle();
    QCOMPARE(list_->GetRowCount(), 6);
    QCOMPARE(list_->GetCurSel(), 2);
    QVERIFY(list_->IsRenaming());
    QCOMPARE(list_->GetEdit()->text(), QStringLiteral("string aNewArgument"));
    QTest::keyClick(list_->GetEdit(), Qt::Key_Escape);
    Settle();
  }

  void restackMovesTheSelectedArgument() {
    list_->SetCurSel(2);
    list_->OnCommand(VArgumentsList::CmdRestackDown);
    QCOMPARE(Rows(), QStringList({"Calc:int32", "(", "aY:string", "aX:int32", ")"}));
    // The selection follows the moved argument, so the next command acts on aX again.
    QCOMPARE(list_->GetCurSel(), 3);
    list_->OnCommand(VArgumentsList::CmdRestackTop);
    QCOMPARE(Rows()[2], QStringLiteral("aX:int32"));
    // The declaration takes no part in restacking.
    list_->SetCurSel(0);
    list_->OnCommand(VArgumentsList::CmdRestackDown);
    QCOMPARE(Rows()[0], QStringLiteral("Calc:int32"));
  }

  void aMoveOutOfTheListKeepsTheArgumentWhenTheDropFails() {
    // The other list shows a slot, whose arguments take no paste.
    VArgumentsListEx other(top_.get());
    other.resize(200, 100);
    VEntity* slot = AddEntity(project_->base, u"Clicked", IdSLOT);
    other.AttachShell(project_->Method(slot));
    VOleCourier courier(list_, nullptr);
    QVERIFY(list_->CopyArgumentToCourier(2, &courier));
    // The first 2 is the offered move effect, followed by the drop position; a result of 0 means
    // nothing was taken.
    const int effect = other.DropCourier(courier, 2, 5, 5);
    QCOMPARE(effect, 0);
    list_->FinishDrag(2, effect);
    QCOMPARE(Rows()[2], QStringLiteral("aX:int32"));
    // A move that was taken removes it.
    list_->FinishDrag(2, 2);
    QCOMPARE(Rows(), QStringList({"Calc:int32", "(", "aY:string", ")"}));
    other.AttachShell(nullptr);
  }

  void typesAreDrawnInBlue() {
    // Without a selection no row is painted in selection colours, which could hide the blue.
    list_->SetCurSel(-1);
    const QImage image = list_->viewport()->grab().toImage();
    int blueRows = 0;
    for (int row = 0; row < list_->GetRowCount(); ++row) {
      const QRect rect = list_->GetItemRect(row);
      bool blue = false;
      for (int y = rect.top(); y <= rect.bottom() && !blue; ++y)
        for (int x = rect.left(); x <= rect.right() && !blue; ++x) blue = image.pixelColor(x, y) == QColor(0, 0, 240);
      // Counts rows, not pixels: one exact match is enough for a row.
      blueRows += blue ? 1 : 0;
    }
    // The declaration and the two arguments; the parentheses have no type.
    QCOMPARE(blueRows, 3);
  }

  void aDropWithinTheListRestacks() {
    list_->SetCurSel(2);
    VOleCourier courier(list_, nullptr);
    QVERIFY(list_->CopyArgumentToCourier(2, &courier));
    const QRect below = list_->GetItemRect(4);
    // The point is just inside the closing parenthesis's row, so aX lands before it, as last
    // argument. The result is 0 although the row moved: a FinishDrag() with 2 would remove an
    // argument.
    QCOMPARE(list_->DropCourier(courier, 2, 5, below.top() + 1), 0);
    QCOMPARE(Rows(), QStringList({"Calc:int32", "(", "aY:string", "aX:int32", ")"}));
    QCOMPARE(list_->GetInsertionRow(), -1);
  }
};

}  // namespace

// The object has no parent, so the caller has to delete it.
QObject* NewArgumentsListTest() { return new ArgumentsListTest; }

#include "ArgumentsListTest.moc"
