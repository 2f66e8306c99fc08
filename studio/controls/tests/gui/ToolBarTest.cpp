/*
 * Checks tool buttons and toolbars by drawing them into images and comparing pixels, and by
 * sending mouse events and watching what comes back. The shared tool images are loaded once before
 * the cases run, since the pictures on the buttons come from them. The button cases fix the
 * resolution through the VDpi override, shared state that is cleared after each case. The toolbar
 * cases let a VToolBarManager build a bar on a main window and then look at its buttons, gripper,
 * help event and drag state.
 */
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>

#include "GuiTests.h"
#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VToolBar.h"
#include "controls/core/VHelpKeywords.h"

namespace {

// QWidget::grab paints a widget that was never shown, so the button cases need no window. Image
// and widget coordinates agree as long as the device pixel ratio is 1.
QImage Grab(QWidget* widget) { return widget->grab().toImage(); }

class ToolBarTest : public QObject {
  Q_OBJECT

private slots:
  // QtTest runs this once, first; when a check here fails, the cases are not run.
  void initTestCase() {
    VToolImages::Instance().Reset();
    QVERIFY(VToolBarManager::AddStartupImages());
    QCOMPARE(VToolImages::Instance().GetStripCount(), 10);
    QCOMPARE(VToolImages::Instance().GetImageWidth(), 20);
  }
  // QtTest also calls this after a failed case, so an override of 144 cannot reach the toolbar
  // cases, which set none.
  void cleanup() { VDpi::ClearOverride(); }

  void ButtonsScaleWithTheirRings() {
    // The second row is the first times 1.5: 26 becomes 39 and 20 becomes 30, while the ring
    // count, a whole number, goes from 1 to 2.
    const struct {
      int dpi;
      int side;
      int image;
      int rings;
    } cases[] = {{96, 26, 20, 1}, {144, 39, 30, 2}};
    for (const auto& c : cases) {
      VDpi::SetOverride(c.dpi, c.dpi);
      VStdBtn button(57635);
      button.resize(button.sizeHint());
      QCOMPARE(button.sizeHint(), QSize(c.side, c.side));
      const QImage image = Grab(&button);
      const QColor face = ToQColor(GetSysColor(&button, ColorButtonFace));
      // Not hot, not checked: the rings are in the face colour; the picture
      // sits centred in what is left.
      QCOMPARE(image.pixelColor(0, 0), face);
      // Whole-number division: (26 - 20) / 2 is 3, and (39 - 30) / 2 is 4. At 144 the picture thus
      // covers pixels 4 to 33, with 4 free before it and 5 after.
      const int inset = (c.side - c.image) / 2;
      bool inside = false, outside = false;
      for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
          if (image.pixelColor(x, y) == face) continue;
          const bool in = x >= inset && x < inset + c.image && y >= inset && y < inset + c.image;
          (in ? inside : outside) = true;
        }
      // Without this check a button that drew no picture would pass, as it has no stray pixels
      // either.
      QVERIFY(inside);
      QVERIFY(!outside);
      QCOMPARE(ToolButtonLook::OutlineRings(c.dpi), c.rings);
    }
  }

  void CheckedButtonsShowTheirRingsAndDisabledOnesOneGrey() {
    VDpi::SetOverride(144, 144);
    VStdBtn button(57635);
    button.setCheckable(true);
    button.setChecked(true);
    button.resize(button.sizeHint());
    const QColor face = ToQColor(GetSysColor(&button, ColorButtonFace));
    const QColor ring = ToQColor(ShadeColor(ToColorRef(face), -48));
    QImage image = Grab(&button);
    // At 144 there are two rings, so diagonal pixels 0 and 1 lie on them and pixel 2 is the first
    // one within.
    QCOMPARE(image.pixelColor(0, 0), ring);
    QCOMPARE(image.pixelColor(1, 1), ring);
    QCOMPARE(image.pixelColor(2, 2), face);

    button.setChecked(false);
    button.setEnabled(false);
    QVERIFY(button.GetState() & ToolButtonLook::Disabled);
    image = Grab(&button);
    const QColor grey = ToQColor(ShadeColor(ToColorRef(face), -50));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    QCOMPARE(image.pixelColor(0, 0), face);
    // The pure grey must occur somewhere; a blank button would otherwise satisfy the range check
    // below.
    QVERIFY(colours.contains(grey.rgb()));
    // Only the face, the grey and their blends: no picture colour survives.
    auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    for (QRgb c : colours)
      QVERIFY(between(qRed(c), face.red(), grey.red()) && between(qGreen(c), face.green(), grey.green()) &&
              between(qBlue(c), face.blue(), grey.blue()));
  }

  void ADoubleClickRunsTheCommandTwice() {
    QMainWindow frame;
    VToolBarManager manager(&frame);
    VCustomToolBar* bar = manager.CreateToolBar("Edit", {57635, 0, 57634});
    frame.resize(640, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    int runs = 0;
    // A wrong command weighs 100, so the total is 2 only for exactly two runs of 57634; one right
    // and one wrong would give 101.
    connect(&manager, &VToolBarManager::Command, this, [&runs](int id) { runs += id == 57634 ? 1 : 100; });
    auto buttons = bar->findChildren<VStdBtn*>();
    // The id 0 makes a separator, which is a VStdBtn too and therefore counts as the middle
    // button.
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[1]->GetState(), int(ToolButtonLook::Separator));
    QCOMPARE(buttons[1]->sizeHint(), QSize(5, 17));
    // The system's order: down, up, double click, up.
    const QPoint at(5, 5);
    QTest::mousePress(buttons[2], Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(buttons[2], Qt::LeftButton, Qt::NoModifier, at);
    // Built by hand so that the double click takes the place of the second press, with no extra
    // press before it.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, buttons[2]->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(buttons[2], &twice);
    QTest::mouseRelease(buttons[2], Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(runs, 2);
  }

  void TheBarAddsItsHelpKeywordAndAnnouncesADrag() {
    QMainWindow frame;
    VToolBarManager manager(&frame);
    VCustomToolBar* bar = manager.CreateToolBar("Build", {33300});
    frame.resize(640, 200);
    frame.show();
    VHelpKeywords keywords;
    VHelpKeywordsEvent help(&keywords);
    // sendEvent returns after the bar has handled the event, so the keywords can be read at once.
    QApplication::sendEvent(bar, &help);
    QCOMPARE(keywords.GetCount(), 1);
    QCOMPARE(keywords.Get(0), VHelpKeywords::Encode(u"Build Toolbar"));

    // A press on the gripper and a move start the drag.
    const QRect gripper = bar->GetGripperRect();
    QVERIFY(gripper.width() >= 16);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, gripper.center());
    // A move reports no button of its own; the held left button is given in the button state
    // instead.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, bar->height() / 2), bar->mapToGlobal(QPointF(40, bar->height() / 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QVERIFY(bar->GetDockContext()->IsDragging());
    QCOMPARE(frame.statusBar()->currentMessage(), QString("Arrange the toolbar within the upper window area."));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(40, bar->height() / 2));
    QVERIFY(!bar->GetDockContext()->IsDragging());
  }

  void DockingRepaintsShortlyAfter() {
    QMainWindow frame;
    VToolBarManager manager(&frame);
    VCustomToolBar* bar = manager.CreateToolBar("Debug", {33153});
    frame.resize(640, 200);
    frame.show();
    // Stands in for a real docking: false is what QToolBar reports when it is no longer floating.
    emit bar->topLevelChanged(false);
    QVERIFY(bar->IsRepaintPending());
    // Runs the event loop until the repaint is done; the 30 seconds only bound a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!bar->IsRepaintPending(), 30000);
  }

  void TheGripperLeavesRoomAndIsDrawn() {
    QMainWindow frame;
    VToolBarManager manager(&frame);
    VCustomToolBar* bar = manager.CreateToolBar("Help", {107, 57671});
    frame.resize(640, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* first = bar->findChildren<VStdBtn*>().first();
    // The gripper (16) and 4 pixels; 4 above the buttons.
    QVERIFY(first->geometry().left() >= 20);
    QVERIFY(first->geometry().top() >= 4);
    const QImage image = Grab(bar);
    const QColor face = ToQColor(GetSysColor(bar, ColorButtonFace));
    bool dots = false;
    // The first button starts at 20 or later, so a pixel in columns 0 to 15 that differs from the
    // face cannot belong to a button.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < 16; ++x) dots = dots || image.pixelColor(x, y) != face;
    QVERIFY(dots);
  }
};

}  // namespace

QObject* NewToolBarTest() { return new ToolBarTest; }

#include "ToolBarTest.moc"
