/*
 * Checks the check list box and the combo box: row height, hit testing, toggling by mouse and the
 * painted marks. Most list tests shrink the font and remove the frame, so that rows are 13 pixels
 * high and a y coordinate can be turned into an item by division. Painted marks are compared with
 * cells cut from the sprite sheets over the expected background. Everything is measured at 96 dpi
 * unless a test overrides it.
 */
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VCheckListBox.h"
#include "controls/core/PictureCell.h"
#include "controls/core/StaticImages.h"

namespace {

bool ShowsCell(const QImage& shot, const VBitmap& sheet, int column, int row, int cell, VColorRef background,
               QPoint at) {
  const QImage expected = ToQImage(BuildPictureCell(sheet, column, row, cell, cell, background, 96, 96));
  // A part of the copy that lies outside the shot is filled with zero pixels, so a misplaced mark
  // gives a mismatch and not an invalid read.
  return shot.copy(QRect(at, expected.size())).convertToFormat(QImage::Format_RGB32) == expected;
}

// A font small enough that the mark sets the row height, and no frame, so
// that rows start at the top of the viewport every 13 pixels.
void MakeRowsThirteenHigh(VCheckListBox& list) {
  QFont small = list.font();
  small.setPixelSize(8);
  list.setFont(small);
  list.setFrameShape(QFrame::NoFrame);
}

class CheckListComboTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void ItemsAreAsHighAsTheMarkOrTheText() {
    VCheckListBox list;
    QFont small = list.font();
    small.setPixelSize(6);
    list.setFont(small);
    // Text at 6 pixels is lower than the 13-pixel mark, so the mark sets the height. The 30-pixel
    // font below reverses that.
    QCOMPARE(list.GetItemHeight(0), 13);
    QFont large = list.font();
    large.setPixelSize(30);
    list.setFont(large);
    const int text = QFontMetrics(large).size(Qt::TextSingleLine, QString::fromUtf16(u"YyÄä")).height();
    QVERIFY(text > 13);
    QCOMPARE(list.GetItemHeight(0), text);
    VDpi::SetOverride(192, 192);
    list.setFont(small);
    // The mark doubles with the resolution, 13 * 2 = 26. The font size was given in pixels and
    // does not grow with it.
    QCOMPARE(list.GetItemHeight(0), 26);
  }

  void CheckFromPointFindsTheMarkAndNothingPastTheLastItem() {
    VCheckListBox list;
    MakeRowsThirteenHigh(list);
    for (int i = 0; i < 8; ++i) list.AddString(QStringLiteral("Profile %1").arg(i));
    // Four of the eight rows fit, so the list can scroll by up to four items.
    list.resize(120, 13 * 4);
    list.show();
    bool onCheck = true;
    // y = 15 falls in row 1, since 15 / 13 = 1, and x = 5 is on the mark.
    QCOMPARE(list.CheckFromPoint(QPoint(5, 15), onCheck), 1);
    QVERIFY(onCheck);
    QCOMPARE(list.CheckFromPoint(QPoint(40, 15), onCheck), 1);
    QVERIFY(!onCheck);
    // The mark starts at x = 1, so the pixel to its left still finds the item but not the mark.
    QCOMPARE(list.CheckFromPoint(QPoint(0, 15), onCheck), 1);
    QVERIFY(!onCheck);
    list.verticalScrollBar()->setValue(4);
    QCOMPARE(list.GetTopIndex(), 4);
    // y = 41 is in the fourth visible row: 4 + 3 = 7, the last item.
    QCOMPARE(list.CheckFromPoint(QPoint(5, 3 * 13 + 2), onCheck), 7);
    // Below the last item of the scrolled list: within the height of all
    // items, but no item is there.
    QCOMPARE(list.CheckFromPoint(QPoint(5, 5 * 13 + 2), onCheck), -1);
    QVERIFY(!onCheck);
  }

  void AClickOnTheMarkTogglesAndTheMarkShows() {
    VCheckListBox list;
    MakeRowsThirteenHigh(list);
    // Without a focus policy the clicks below cannot give the list the focus, which the highlight
    // check at the end depends on.
    list.setFocusPolicy(Qt::NoFocus);
    list.AddString("Debug");
    list.AddString("Release");
    list.resize(120, 60);
    list.show();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(6, 13 + 6));
    QCOMPARE(list.GetCheck(1), 1);
    // A click beside the mark selects the row but leaves its check alone.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(60, 6));
    QCOMPARE(list.GetCheck(0), 0);
    VBitmap marks;
    LoadPngResource(marks, PictureCheckListMarks);
    const VColorRef window = GetSysColor(&list, ColorWindow);
    const QImage shot = list.viewport()->grab().toImage();
    if (qEnvironmentVariableIsSet("KORVANE_SHOTS")) shot.save(qEnvironmentVariable("KORVANE_SHOTS") + "/checklist.png");
    QVERIFY(ShowsCell(shot, marks, 0, 0, 13, window, QPoint(1, 0)));
    QVERIFY(ShowsCell(shot, marks, 1, 0, 13, window, QPoint(1, 13)));
    // The selected row without the focus is not highlighted.
    QVERIFY(!list.hasFocus());
    // Row 0 was selected by the last click, and x = 100 is far enough right to miss the short
    // text.
    QCOMPARE(shot.pixelColor(100, 3), ToQColor(window));
  }

  void ADisabledComboShowsFaceGreyArrowAndFrame() {
    VComboBox box;
    box.addItems({"Alpha", "Beta"});
    box.resize(120, 24);
    box.setEnabled(false);
    const QImage shot = box.grab().toImage();
    if (qEnvironmentVariableIsSet("KORVANE_SHOTS")) shot.save(qEnvironmentVariable("KORVANE_SHOTS") + "/combo.png");
    const VColorRef face = GetSysColor(&box, ColorButtonFace);
    QCOMPARE(shot.pixelColor(0, 0), ToQColor(ShadeColor(face, -20)));
    QCOMPARE(shot.pixelColor(119, 23), ToQColor(ShadeColor(face, -20)));
    QCOMPARE(shot.pixelColor(1, 1), ToQColor(face));
    VBitmap arrow;
    LoadPngResource(arrow, PictureComboArrow);
    // The arrow is expected over the face colour and not the window colour, as a disabled box
    // fills its inside with the face.
    const QImage grey = ToQImage(BuildPictureCell(arrow, 0, 1, 11, 11, face, 96, 96));
    bool found = false;
    // The exact place of the arrow is left open: the right half is searched until one position
    // matches. The limits keep the 11-pixel copy inside the box.
    for (int x = 60; x < 120 - 11 && !found; ++x)
      for (int y = 0; y < 24 - 11 && !found; ++y)
        found = shot.copy(x, y, 11, 11).convertToFormat(QImage::Format_RGB32) == grey;
    QVERIFY(found);
    QCOMPARE(box.MeasureItem(), QFontMetrics(box.font()).height());
  }
};

}  // namespace

// The runner creates the test through this function because the class is local to this unit.
QObject* NewCheckListComboTest() { return new CheckListComboTest; }

#include "CheckListComboTest.moc"
