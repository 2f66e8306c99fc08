/*
 * Checks the code inspector panel with Qt Test driving a real, shown widget. Each test starts from
 * a fresh project and panel, attaches a method or inline shell and then compares the editor,
 * arguments pane or search bar with the expected state. Selections are points of column and line,
 * and the editor ends its lines with CR LF where the model has a bare LF. Some effects wait for a
 * timer, an idle pass or window activation, so the tests trigger or await those.
 */
#include <QApplication>
#include <QTest>

#include "CodeInspTests.h"
#include "assistants/VAssistants.h"
#include "codeinsp/VArgumentsList.h"
#include "codeinsp/VCodeInspector.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "controls/VSplitter.h"
#include "controls/VPngButton.h"
#include "controls/VSearchEdit.h"
#include "panels/VSearchPanel.h"
#include "frame/VQtText.h"
#include "shells/VViews.h"

namespace {

class CodeInspectorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CodeProject> project_;
  // Declared after the project so that it is destroyed first: the panel may still show a shell
  // that the project supplied. The cleanup slot keeps the same order.
  std::unique_ptr<VCodeInspector> panel_;

private slots:
  void init() {
    project_ = std::make_unique<CodeProject>(u"int a;\nreturn aX;");
    panel_ = std::make_unique<VCodeInspector>();
    panel_->resize(600, 400);
    panel_->show();
  }
  void cleanup() {
    panel_.reset();
    project_.reset();
  }
  // The assistants sit in one global registry that outlives each test's panel, so they are deleted
  // after the last test.
  void cleanupTestCase() { ScopeAssistants.DeleteAll(); }

  void theTenTriggersAreRegisteredOnce() {
    QCOMPARE(ScopeAssistants.GetCount(), 10);
    for (const char16_t* trigger : {u"$", u"\\", u"%", u"{", u":", u".", u"\u0007", u"[", u",", u" "})
      QVERIFY(ScopeAssistants.Find(trigger));
    // The panel from init is still alive here, so this is a second construction against a filled
    // registry; a plain append would bring the count to 20.
    VCodeInspector second;
    QCOMPARE(ScopeAssistants.GetCount(), 10);
  }

  void theArgumentsPaneFollowsMethodsAndHidesAfterLeavingThem() {
    QCOMPARE(panel_->GetArgumentsCaption(), QStringLiteral("(none)"));
    VMethodShell* calc = project_->Method(project_->calc);
    panel_->AttachShell(calc);
    QCOMPARE(panel_->GetShell(), calc);
    QVERIFY(panel_->IsArgumentsPaneShown());
    QCOMPARE(panel_->GetArgumentsCaption(), ToQString(calc->GetDeclaration()));
    QCOMPARE(panel_->GetArgumentsList()->GetRowCount(), 5);
    QCOMPARE(panel_->GetEditor()->GetText(), QStringLiteral("int a;\r\nreturn aX;"));
    // Method to method: the pane stays through the 10 ms check.
    VEntity* other = AddEntity(project_->base, u"Other", IdMETH, {{AttrReturnType, u"void"}});
    AddEntity(other, u"aZ", IdARGU, {{AttrType, u"bool"}});
    panel_->AttachShell(project_->Method(other));
    // Forty milliseconds are well past the 10 ms check, so a pane about to be hidden would be gone
    // by now.
    QTest::qWait(40);
    QVERIFY(panel_->IsArgumentsPaneShown());
    QCOMPARE(panel_->GetArgumentsList()->GetRowCount(), 4);
    // Method to inline code: hidden a moment later.
    panel_->AttachShell(project_->Inline());
    // Leaving a method hides the pane with a delay, hence still shown right after the attach; the
    // poll below ends as soon as it is hidden.
    QVERIFY(panel_->IsArgumentsPaneShown());
    QTRY_VERIFY_WITH_TIMEOUT(!panel_->IsArgumentsPaneShown(), 30000);
    QCOMPARE(panel_->GetArgumentsList()->GetRowCount(), 0);
  }

  void aQuickMoveGetsAFreshEditorAndTheOldOneGoesAtIdle() {
    VMethodShell* calc = project_->Method(project_->calc);
    panel_->AttachShell(calc);
    VTulanEditCtrlEx* first = panel_->GetEditor();
    first->setFocus();
    first->setCursorPosition(0, 0);
    first->SetModified(true);
    first->insert(QStringLiteral("x"));
    // No idle pass ran since the first attach, so the used editor is set aside as the retired one
    // and another takes its place.
    panel_->AttachShell(project_->Inline());
    QVERIFY(panel_->GetEditor() != first);
    QCOMPARE(panel_->GetRetiredEditor(), first);
    // The old editor stored its text when it left the method.
    QCOMPARE(project_->body->GetText(), VString(u"xint a;\nreturn aX;"));
    QCOMPARE(panel_->GetEditor()->GetLanguage(), QStringLiteral("Inline"));
    panel_->OnIdle();
    QCOMPARE(panel_->GetRetiredEditor(), nullptr);
    // Detached with idle time between: the same editor is freed from the
    // source and reused.
    VTulanEditCtrlEx* current = panel_->GetEditor();
    panel_->AttachShell(nullptr);
    panel_->OnIdle();
    QCOMPARE(panel_->GetEditor(), current);
    QCOMPARE(current->GetShell(), nullptr);
    panel_->AttachShell(calc);
    QCOMPARE(panel_->GetEditor(), current);
    QCOMPARE(current->GetShell(), calc);
  }

  void findTakesASelectionOfOneLineOnly() {
    panel_->AttachShell(project_->Method(project_->calc));
    VTulanEditCtrlEx* editor = panel_->GetEditor();
    // A widget has keyboard focus only while its window is active, so activation comes before the
    // focus test.
    QApplication::setActiveWindow(panel_.get());
    QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    editor->SetSelection(QPoint(0, 1), QPoint(6, 1), false);
    panel_->ShowFindPanel();
    QCOMPARE(panel_->GetSearchPanel()->GetSearchText(), QStringLiteral("return"));
    QVERIFY(panel_->GetSearchPanel()->isVisible());
    editor->setFocus();
    editor->SetSelection(QPoint(2, 0), QPoint(3, 1), false);
    panel_->ShowFindPanel();
    QCOMPARE(panel_->GetSearchPanel()->GetSearchText(), QStringLiteral("return"));
    // The bar takes its strip below the splitter.
    QVERIFY(panel_->GetSplitter()->geometry().bottom() < panel_->GetSearchPanel()->geometry().top());
  }

  // The bar's buttons are enabled by the inspector's answers and their
  // clicks change the text.
  void theReplaceBarsButtonsFindAndReplace() {
    // Nothing is attached yet, so the project can be replaced under the live panel. The new text
    // holds four matches for aX: (4, 0), (0, 1), (5, 1) and (7, 2) as column and line.
    project_ = std::make_unique<CodeProject>(u"int aX;\naX = aX + 1;\nreturn aX;");
    panel_->AttachShell(project_->Method(project_->calc));
    VTulanEditCtrlEx* editor = panel_->GetEditor();
    QApplication::setActiveWindow(panel_.get());
    QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
    editor->setFocus();
    editor->setCursorPosition(0, 0);
    panel_->ShowReplacePanel();
    VSearchPanel* bar = panel_->GetSearchPanel();
    // The bar asks for its buttons' states when the event loop goes idle.
    const auto enabled = [bar](int id) {
      bar->UpdateButtons();
      return bar->GetButton(id)->isEnabled();
    };
    const auto click = [bar](int id) {
      QTest::mouseClick(bar->GetButton(id), Qt::LeftButton);
      QCoreApplication::processEvents();
    };
    QVERIFY(!enabled(VSearchPanel::IdFindNext));
    QTest::keyClicks(bar->GetSearchBox()->GetEdit(), QStringLiteral("aX"));
    QTest::keyClick(bar->GetSearchBox()->GetEdit(), Qt::Key_Tab);
    QTest::keyClicks(bar->GetReplaceBox()->GetEdit(), QStringLiteral("count"));
    QVERIFY(enabled(VSearchPanel::IdFindNext));
    QVERIFY(enabled(VSearchPanel::IdReplaceOne));
    QVERIFY(enabled(VSearchPanel::IdReplaceAll));
    click(VSearchPanel::IdFindNext);
    QCOMPARE(editor->GetSelectedText(), QStringLiteral("aX"));
    // The selected match is not a previous one.
    QVERIFY(!enabled(VSearchPanel::IdFindPrevious));
    click(VSearchPanel::IdReplaceOne);
    QVERIFY(editor->GetText().startsWith(QStringLiteral("int count;")));
    // Replace moved on to the next match; after one more there is one behind.
    QCOMPARE(editor->GetSelectedText(), QStringLiteral("aX"));
    // The selection moves from (0, 1) to (5, 1), so the step back below lands on (0, 1) again.
    click(VSearchPanel::IdFindNext);
    QVERIFY(enabled(VSearchPanel::IdFindPrevious));
    click(VSearchPanel::IdFindPrevious);
    QPoint anchor, caret;
    editor->GetSelection(anchor, caret);
    QCOMPARE(anchor, QPoint(0, 1));
    click(VSearchPanel::IdReplaceAll);
    QCOMPARE(editor->GetText(), QStringLiteral("int count;\r\ncount = count + 1;\r\nreturn count;"));
    QVERIFY(!enabled(VSearchPanel::IdReplaceAll));
  }

  void viewAttributesKeepSelectionAndScrollPosition() {
    project_->body->SetText(u"a\nbbbb\ncccccc\nd");
    panel_->AttachShell(project_->Method(project_->calc));
    panel_->GetEditor()->SetSelection(QPoint(1, 1), QPoint(3, 2), false);
    VViewsAttrs attrs;
    panel_->SaveViewAttrs(attrs);
    QCOMPARE(attrs.GetPoint(u"codeSelStart", VPoint()).x, 1);
    QCOMPARE(attrs.GetPoint(u"codeSelEnd", VPoint()).y, 2);
    QCOMPARE(attrs.GetBool(u"codeColSelect", 1), 0);
    // Moved away first, so that the comparison after the restore can not pass on the old
    // selection.
    panel_->GetEditor()->SetSelection(QPoint(0, 0), QPoint(0, 0), false);
    panel_->RestoreViewAttrs(attrs);
    QPoint anchor, caret;
    panel_->GetEditor()->GetSelection(anchor, caret);
    QCOMPARE(anchor, QPoint(1, 1));
    QCOMPARE(caret, QPoint(3, 2));
  }
};

}  // namespace

// The class is local to the unnamed namespace, so other code gets its instance through this
// function.
QObject* NewCodeInspectorTest() { return new CodeInspectorTest; }

#include "CodeInspectorTest.moc"
