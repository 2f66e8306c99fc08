// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VProtoIfc.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "FakeComposer.h"
#include "composer/VComposerEditor.h"
#include "shells/VComposerShell.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VSession.h"

namespace {

// Deleted widgets go away only when their DeferredDelete events are delivered, and processEvents()
// alone does not deliver those posted outside a running event loop, so they are sent by hand.
// Handling one event can post another, hence three rounds.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Reads the outline from the model's side, through the shells around the composer, not from what
// the editor paints. Without a members shell the result is an empty rectangle, so a comparison
// fails instead of crashing.
VRect Outline(VComposerEditor* editor, const char16_t* name) {
  auto* members = FindShellIfc<VMembersEnumIfc>(editor->composerShell);
  return members ? members->GetMemberShape(VString(name)).GetOutline() : VRect();
}

}  // namespace

// Runs the editor inside a whole main frame on a copy of an example project, and checks both
// painted pixels and model outlines. Each test opens Application::Application, settles the event
// queue before looking for the editor, and closes the project before the frame goes out of scope.
class VEditorSessionTest : public QObject {
  Q_OBJECT

private slots:
  void anEmptyScreenShowsOneColour() {
    ScriptedPrompter prompter;
    ExampleCopy example;
    std::unique_ptr<VMainFrame2> frame = ShownFrame();
    QVERIFY(frame && OpenEmptyExample(frame.get(), example));
    QVERIFY(frame->GetSession()->Open(VPath(u"Application::Application")));
    Settle();
    auto* editor = frame->findChild<VComposerEditor*>();
    QVERIFY(editor && editor->IsPrototypeValid());
    const QImage shown = editor->viewport()->grab().toImage();
    // Window position of canvas point (0, 0): a scroll position of (-7, -7) puts it at (7, 7).
    const VPoint origin = VPoint(0, 0) - editor->GetScrollPosition();
    // The part of the 320 x 240 screen in the window.
    const int right = std::min(320, shown.width() - origin.x), bottom = std::min(240, shown.height() - origin.y);
    // Past row 150 there are rows on both sides of the skipped band 55 to 105, so the scan below
    // cannot pass on an almost hidden canvas.
    QVERIFY(right > 100 && bottom > 150);
    QSet<QRgb> colours;
    // Starting at -origin skips canvas pixels scrolled out at the top and left, which would be
    // read outside the image.
    for (int y = std::max(0, -origin.y); y < bottom; ++y)
      for (int x = std::max(0, -origin.x); x < right; ++x)
        if (y < 55 || y > 105) colours.insert(shown.pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    // One set holding just black also rules out an empty scan. The mask above has dropped the
    // alpha byte.
    QCOMPARE(colours, QSet<QRgb>{0});
    prompter.answers.assign(4, QMessageBox::No);
    frame->CloseProject();
    Settle();
  }

  void aDragOfAViewIsUndoneInOneStep() {
    ScriptedPrompter prompter;
    ExampleCopy example;
    std::unique_ptr<VMainFrame2> frame = ShownFrame();
    QVERIFY(frame && frame->OpenProject(ToVString(example.path)));
    QVERIFY(frame->GetSession()->Open(VPath(u"Application::Application")));
    Settle();
    auto* editor = frame->findChild<VComposerEditor*>();
    QVERIFY(editor && editor->composerShell && editor->IsPrototypeValid());
    const VRect before = Outline(editor, u"Panel");
    QCOMPARE(before, VRect(40, 60, 280, 180));

    // Click the panel where nothing lies on it, then drag it by (20, 10),
    // with nothing to snap to.
    editor->SetMagneticSnap(false);
    QWidget* canvas = editor->viewport();
    // Canvas point (100, 150) is inside the panel's 40..280 by 60..180; mouse events need it in
    // window pixels.
    const VPoint at = VPoint(100, 150) - editor->GetScrollPosition();
    const QPoint p(at.x, at.y);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, p);
    QVERIFY(editor->composerShell->IsSelected(u"Panel"));
    // The new top-left corner in window pixels.
    const QPoint corner = QPoint(60, 70) - QPoint(editor->GetScrollPosition().x, editor->GetScrollPosition().y);
    // Taken after the click, so the selection is already painted and differences from the next
    // image come from the drag.
    const QImage resting = canvas->grab().toImage();
    QTest::mousePress(canvas, Qt::LeftButton, {}, p);
    QTest::mouseMove(canvas, p + QPoint(10, 5));
    QTest::mouseMove(canvas, p + QPoint(20, 10));
    // While dragging, the outline follows the mouse, inverted, and the model waits.
    const QImage dragging = canvas->grab().toImage();
    int inverted = 0;
    // The left edge may be drawn on either side of the corner's column, so two columns are tried,
    // 40 pixels below the corner. An inverted pixel is the 24-bit complement of the resting one.
    for (int dx = -1; dx <= 0; ++dx) {
      const QPoint at = corner + QPoint(dx, 40);
      inverted += (dragging.pixel(at) & 0xFFFFFF) == (~resting.pixel(at) & 0xFFFFFF);
    }
    QVERIFY(inverted > 0);
    QCOMPARE(Outline(editor, u"Panel"), before);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, p + QPoint(20, 10));
    Settle();
    QCOMPARE(Outline(editor, u"Panel"), VRect(60, 70, 300, 190));
    // After the release the grips sit at the new corner.
    QCOMPARE(canvas->grab().toImage().pixel(corner) & 0xFFFFFF, 0u);
    // The same pixel was not black before the drag, so the black one is new.
    QVERIFY((resting.pixel(corner) & 0xFFFFFF) != 0u);
    QVERIFY(editor->composerShell->CanUndo());

    // A single undo has to cover both mouse moves, (10, 5) and (20, 10).
    QVERIFY(editor->OnCommand(VComposerEditor::CmdUndo));
    Settle();
    QCOMPARE(Outline(editor, u"Panel"), before);
    QVERIFY(editor->OnCommand(VComposerEditor::CmdRedo));
    Settle();
    QCOMPARE(Outline(editor, u"Panel"), VRect(60, 70, 300, 190));

    // Without a selection nothing opens; a method falls back to the code editor.
    editor->composerShell->DeselectAll();
    // Beeps are compared with this count because earlier steps may have caused some.
    const int beeps = prompter.beeps;
    editor->OpenMember(1);
    QCOMPARE(prompter.beeps, beeps);
    editor->composerShell->Select(u"DrawViews", 1);
    editor->OpenMember(1);
    Settle();
    QCOMPARE(prompter.beeps, beeps);

    frame->CloseProject();
    Settle();
  }
};

// The class has no header, so other code gets it through this function as a plain QObject. It has
// no parent; the caller has to delete it.
QObject* NewEditorSessionTest() { return new VEditorSessionTest; }

#include "EditorSessionTest.moc"
