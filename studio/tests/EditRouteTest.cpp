/*
 * These tests drive a code editor inside a real main frame and check that commands, keys, the
 * context menu and the status bar work with it while it has the focus. Each test builds its own
 * EditorFrame and calls Make first, which places the editor in tool window 59524, loads two lines
 * of text and waits for the focus. Input then arrives by triggering a frame action, by a simulated
 * key or by a sent event, and the result is read back from the editor's text and selection, the
 * clipboard or the panes. Enabled states and panes are refreshed through UpdateCommandUI before
 * they are read.
 */
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "frame/VStatusBar.h"
#include "panels/VTulanEditCtrl.h"

namespace {

// The code editor without a source behind it.
class RouteEditCtrl : public VTulanEditCtrl {
public:
  // One entry for each breakpoint notification, in the order they came: the line and the new
  // state. A test can so tell no toggle from one toggle.
  std::vector<std::pair<int, bool>> toggled;

protected:
  void StoreText() override {}
  void ReturnToInspector() override {}
  void OpenScopeAssistant(char16_t) override {}
  void OnBreakpointToggled(int line, bool on) override { toggled.emplace_back(line, on); }
};

// A shown frame with a writable editor in its Editor tool window.
struct EditorFrame {
  std::unique_ptr<VMainFrame2> frame = ShownFrame();
  // Make hands the editor to the holder's layout, which makes the holder its Qt parent, so nothing
  // here deletes it.
  RouteEditCtrl* edit = new RouteEditCtrl;

  // Must succeed before the other members are used. It returns false without a frame, when the
  // editor can not be created or when the focus does not arrive in time.
  bool Make() {
    if (!frame) return false;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!edit->Create(holder, QStringLiteral("Tulan"), true)) return false;
    layout->addWidget(edit);
    VDockable* window = frame->GetToolWindow(59524);
    window->SetContent(holder);
    window->show();
    edit->SetReadOnly(false);
    edit->LoadText(QStringLiteral("alpha\nbeta gamma\n"));
    edit->setFocus();
    // Focus may come only after further events have been handled, so this waits for it instead of
    // asking once.
    return QTest::qWaitFor([&] { return edit->hasFocus(); });
  }
  // Runs the command update first, so the answer reflects the editor's present text, selection and
  // mode and not those of an earlier update.
  bool Enabled(int id) {
    frame->UpdateCommandUI();
    return frame->GetAction(id)->isEnabled();
  }
  QString Pane(int pane) const { return frame->GetStatusBar()->GetContent()->GetPaneText(pane); }
};

class EditRouteTest : public QObject {
  Q_OBJECT

private slots:
  void EditCommandsReachTheFocusedEditor() {
    EditorFrame f;
    QVERIFY(f.Make());
    // A fresh text has nothing to undo and nothing selected.
    QVERIFY(!f.Enabled(57643));
    QVERIFY(!f.Enabled(57644));
    QVERIFY(!f.Enabled(57634));
    QVERIFY(!f.Enabled(57635));
    QVERIFY(f.Enabled(57637));
    QVERIFY(f.Enabled(57642));
    QVERIFY(f.Enabled(32798));

    QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.edit->GetSelectedText(), f.edit->GetText());
    QVERIFY(f.Enabled(57634));
    // Emptied before each of the two copies, so the text found afterwards must come from that copy
    // and not from the one before.
    QApplication::clipboard()->clear();
    f.frame->GetAction(57634)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha\nbeta gamma\n"));
    QApplication::clipboard()->clear();
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha\nbeta gamma\n"));

    // Delete goes to the editor, then undo and redo take it back and forth.
    f.frame->GetAction(32798)->trigger();
    QCOMPARE(f.edit->GetText(), QString());
    QVERIFY(f.Enabled(57643));
    f.frame->GetAction(57643)->trigger();
    QCOMPARE(f.edit->GetText(), QStringLiteral("alpha\nbeta gamma\n"));
    // The deletion was a single undo step: after one undo nothing more can be undone, and only
    // redo is on offer.
    QVERIFY(!f.Enabled(57643));
    QVERIFY(f.Enabled(57644));
    QTest::keyClick(f.edit, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.edit->GetText(), QString());
    QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.edit->GetText(), QStringLiteral("alpha\nbeta gamma\n"));

    // A read-only text takes no paste, delete or indent.
    f.edit->SetReadOnly(true);
    for (int id : {57637, 57635, 32798, 45009, 45049}) QVERIFY2(!f.Enabled(id), qPrintable(QString::number(id)));
    QVERIFY(f.Enabled(57642));
  }

  void BreakpointKeyFollowsTheEditorsBreakpoints() {
    EditorFrame f;
    QVERIFY(f.Make());
    QVERIFY(!f.Enabled(33160));
    QTest::keyClick(f.edit, Qt::Key_F9);
    QVERIFY(f.edit->toggled.empty());

    f.edit->EnableBreakpoints(true);
    f.edit->SetSelection(QPoint(2, 1), QPoint(2, 1), false);
    QVERIFY(f.Enabled(33160));
    QTest::keyClick(f.edit, Qt::Key_F9);
    QCOMPARE(f.edit->toggled, (std::vector<std::pair<int, bool>>{{1, true}}));
    QVERIFY(f.edit->IsBreakpointLine(1));
  }

  void ContextMenuChoiceRunsInTheEditor() {
    EditorFrame f;
    QVERIFY(f.Make());
    f.frame->UpdateCommandUI();
    // Queued before the event is sent: the selection is checked directly after sendEvent, so the
    // menu has to be answered while the event is still being handled.
    QTimer::singleShot(0, f.edit, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // Without an open menu nothing is chosen, and the selection check at the end fails.
      if (!menu) return;
      for (QAction* action : menu->actions())
        if (action->data().toInt() == 57642) menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), f.edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.edit, &event);
    QCOMPARE(f.edit->GetSelectedText(), f.edit->GetText());
  }

  void LineAndColumnPanesFollowTheCaret() {
    EditorFrame f;
    QVERIFY(f.Make());
    f.frame->UpdateCommandUI();
    QCOMPARE(f.Pane(2), QStringLiteral("1"));
    QCOMPARE(f.Pane(3), QStringLiteral("1"));
    f.edit->SetSelection(QPoint(4, 1), QPoint(4, 1), false);
    f.frame->UpdateCommandUI();
    QCOMPARE(f.Pane(2), QStringLiteral("2"));
    QCOMPARE(f.Pane(3), QStringLiteral("5"));
    // The idle update follows the caret once the loop waits for events.
    QTest::keyClick(f.edit, Qt::Key_End);
    // UpdateCommandUI is not called here on purpose, since the frame has to refresh the pane by
    // itself. "beta gamma" has 10 characters, so End puts the caret at column 10 and the pane
    // shows 11.
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(f.Pane(3), QStringLiteral("11"));
    // The composer's panes stay blank.
    for (int pane : {1, 4, 5}) QCOMPARE(f.Pane(pane), QString());

    // Away from the editor the panes empty.
    f.frame->setFocus();
    QTRY_VERIFY(!f.edit->hasFocus());
    f.frame->UpdateCommandUI();
    QCOMPARE(f.Pane(2), QString());
    QCOMPARE(f.Pane(3), QString());
  }
};

}  // namespace

QObject* NewEditRouteTest() { return new EditRouteTest; }

#include "EditRouteTest.moc"
