/*
 * Tests the property grid on its own, without a model. RecordingGrid overrides the calls the grid
 * makes to its model and keeps them as text, so a test feeds rows through ReplaceRows, plays keys
 * and mouse events, and compares the recorded lines. Nothing answers those calls: a committed
 * value or an expanded row changes only if the test replaces the rows itself. Later tests check
 * the split line, drag and drop, and the painted pixels.
 */
#include <QApplication>
#include <QMimeData>
#include <QTest>

#include "InspectorTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VOleCourier.h"
#include "frame/VQtText.h"
#include "inspector/VPropertiesList.h"

namespace {
// Keeps every model call as a line of text.
class RecordingGrid : public VPropertiesList {
public:
  // Holds the calls in order, so a comparison with the whole list also proves that nothing else
  // was called.
  QStringList calls;
  void ChangeValue(const VPropertyRow& row) override { Add("change", row); }
  void OpenDialogAssistant(const VPropertyRow& row, VPropertyEdit*) override { Add("dialog", row); }
  void OpenListAssistant(const VPropertyRow& row, VPropertyEdit*) override { Add("list", row); }
  void ExpandAttribute(const VPropertyRow& row) override { Add("expand", row); }
  void CollapseAttribute(const VPropertyRow& row) override { Add("collapse", row); }
  void EditInEditor(const VPropertyRow& row) override { Add("editor", row); }
  // Leaves no line, so that showing a description does not disturb the exact lists the tests
  // compare.
  void ShowDescription(const VPropertyRow&) override {}
  void RestoreDefaultValue(const VPropertyRow& row) override { Add("restore", row); }

private:
  void Add(const char* what, const VPropertyRow& row) {
    // Gives lines such as "change Left=17", where the value is the one in the row passed along, so
    // for a change it is the new one.
    calls << QStringLiteral("%1 %2=%3").arg(what, ToQString(row.name), ToQString(row.value));
  }
};

// Label and name are the same here; a test that needs them apart sets the name afterwards.
VPropertyRow Row(const char16_t* name, const char16_t* value, int flags = 0) {
  VPropertyRow row;
  row.name = name;
  row.label = name;
  row.value = value;
  row.type = u"string";
  row.flags = flags;
  return row;
}

struct Grid {
  Grid() {
    grid.resize(300, 200);
    grid.show();
  }
  VPropertyEdit* Edit() const { return grid.GetPanel()->GetEdit(); }
  // Replaces the whole text by key clicks, which mark the edit as modified as a user's typing
  // does. It commits nothing; the test chooses how the edit ends.
  void Type(const char* text) {
    Edit()->setFocus();
    Edit()->selectAll();
    QTest::keyClicks(Edit(), text);
  }
  RecordingGrid grid;
};

// True only if the grid both answers for the command and enables it.
bool RestoreEnabled(VPropertiesList& grid) {
  VCmdUI ui(VPropertiesList::RestoreDefaultId);
  return grid.OnUpdateCommand(ui) && ui.IsEnabled();
}
}  // namespace

class PropertiesListTest : public QObject {
  Q_OBJECT

private slots:
  void changingTheSelectionCommitsTheTypedValueFirst() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.ReplaceRows({Row(u"Left", u"1"), Row(u"Top", u"2")});
    QCOMPARE(g.grid.GetCurSel(), 0);
    g.Type("17");
    // The click is moved 100 pixels left of the middle, where the split line stands at first; a
    // press on the line would drag it and select nothing.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.grid.GetItemRect(1).center() - QPoint(100, 0));
    QCOMPARE(g.grid.GetCurSel(), 1);
    // The value went out under the old row's name, and only then did the edit take the new row's
    // text.
    QCOMPARE(g.grid.calls, QStringList({"change Left=17"}));
    QCOMPARE(g.Edit()->text(), QString("2"));
  }

  // Escape puts the row's value back without a call to the model, while Enter sends the typed
  // text. The pilcrow stays an ordinary character of the edit at this level.
  void enterCommitsEscapeRevertsAndPilcrowsStayOneLine() {
    Grid g;
    g.grid.ReplaceRows({Row(u"Text", u"a\u00B6b")});
    QCOMPARE(g.Edit()->text(), QString::fromUtf16(u"a\u00B6b"));
    g.Type("x");
    QTest::keyClick(g.Edit(), Qt::Key_Escape);
    QCOMPARE(g.Edit()->text(), QString::fromUtf16(u"a\u00B6b"));
    QVERIFY(g.grid.calls.isEmpty());
    g.Type("y");
    QTest::keyClick(g.Edit(), Qt::Key_Return);
    QCOMPARE(g.grid.calls, QStringList({"change Text=y"}));
  }

  void theEditTakesTheEditCommandsAndShowsTheCaret() {
    Grid g;
    g.grid.ReplaceRows({Row(u"Text", u"ab\u00B6cd"), Row(u"Fixed", u"xy", VPropertyRow::ReadOnly)});
    VPropertyEdit* edit = g.Edit();
    edit->setFocus();
    edit->setCursorPosition(4);
    VCmdUI caret(VPropertyEdit::CaretPaneId);
    QVERIFY(edit->OnUpdateCommand(caret));
    QCOMPARE(caret.GetText(), QString("2, 2"));
    edit->setSelection(0, 2);
    VCmdUI cut(57635);
    edit->OnUpdateCommand(cut);
    QVERIFY(cut.IsEnabled());
    QVERIFY(edit->OnCommand(32798));
    QCOMPARE(edit->text(), QString::fromUtf16(u"\u00B6cd"));
    g.grid.SetCurSel(1);
    QCOMPARE(g.grid.calls, QStringList({QString::fromUtf16(u"change Text=\u00B6cd")}));
    edit->selectAll();
    // On a read-only row the same selection can be copied but not cut.
    VCmdUI readOnlyCut(57635), copy(57634);
    edit->OnUpdateCommand(readOnlyCut);
    edit->OnUpdateCommand(copy);
    QVERIFY(!readOnlyCut.IsEnabled());
    QVERIFY(copy.IsEnabled());
  }

  // The selection follows the attribute's name, not its index: C moves from row 2 to row 3 and
  // shows its new value 4. When C is gone, row 0 is taken, and with no rows at all the panel is
  // hidden.
  void reloadKeepsTheSelectedAttributeOrFallsBackToRowZero() {
    Grid g;
    g.grid.ReplaceRows({Row(u"A", u"1"), Row(u"B", u"2"), Row(u"C", u"3")});
    g.grid.SetCurSel(2);
    g.grid.ReplaceRows({Row(u"X", u"0"), Row(u"A", u"1"), Row(u"B", u"2"), Row(u"C", u"4")});
    QCOMPARE(g.grid.GetCurSel(), 3);
    QCOMPARE(g.Edit()->text(), QString("4"));
    g.grid.ReplaceRows({Row(u"X", u"0"), Row(u"B", u"2")});
    QCOMPARE(g.grid.GetCurSel(), 0);
    QCOMPARE(g.grid.GetCount(), 2);
    g.grid.ReplaceRows({});
    QVERIFY(!g.grid.GetPanel()->isVisible());
  }

  void readOnlyRowsHaveNoButtonsAndNoRestore() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // Both rows get these flags, so the differences below come from ReadOnly alone.
    const int both = VPropertyRow::DialogAssistant | VPropertyRow::ListAssistant | VPropertyRow::OwnValue;
    g.grid.ReplaceRows({Row(u"Free", u"1", both), Row(u"Fixed", u"2", both | VPropertyRow::ReadOnly)});
    VPropertyPanel* panel = g.grid.GetPanel();
    QVERIFY(panel->GetButton(VPropertyPanel::ListButtonId)->isVisible());
    QVERIFY(panel->GetButton(VPropertyPanel::DialogButtonId)->isVisible());
    QVERIFY(RestoreEnabled(g.grid));
    g.grid.SetCurSel(1);
    QVERIFY(!panel->GetButton(VPropertyPanel::ListButtonId)->isVisible());
    QVERIFY(!panel->GetButton(VPropertyPanel::DialogButtonId)->isVisible());
    QVERIFY(g.Edit()->isReadOnly());
    QVERIFY(!RestoreEnabled(g.grid));
    g.Edit()->setFocus();
    // Enter on the read-only row does nothing, although the row has a dialog assistant.
    QTest::keyClick(g.Edit(), Qt::Key_Return);
    QVERIFY(g.grid.calls.isEmpty());
    // Enter on the free row opens its dialog assistant.
    g.grid.SetCurSel(0);
    // The row has both assistants and its text is unmodified; Enter then prefers the dialog to the
    // list.
    QTest::keyClick(g.Edit(), Qt::Key_Return);
    QCOMPARE(g.grid.calls, QStringList({"dialog Free=1"}));
    g.grid.OnCommand(VPropertiesList::RestoreDefaultId);
    QCOMPARE(g.grid.calls.last(), QString("restore Free=1"));
  }

  // The press alone must not open the assistant; only a release over the button does.
  void aButtonReleasedOutsideOpensNothing() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.ReplaceRows({Row(u"Color", u"#FFFFFFFF", VPropertyRow::ListAssistant)});
    VPropertyButton* button = g.grid.GetPanel()->GetButton(VPropertyPanel::ListButtonId);
    QVERIFY(button->isVisible());
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QTest::mouseMove(button, QPoint(-20, -20));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
    // Gives a delayed opening time to show up, since an empty list right after the release would
    // prove little.
    QTest::qWait(20);
    QVERIFY(g.grid.calls.isEmpty());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(g.grid.calls, QStringList({"list Color=#FFFFFFFF"}));
  }

  // Enter asks for the opposite of the row's state: a collapsed row is expanded and an expanded
  // one collapsed.
  void enterTogglesExpandableRows() {
    Grid g;
    g.grid.ReplaceRows({Row(u"Bounds", u"", VPropertyRow::Collapsed), Row(u"Size", u"", VPropertyRow::Expanded)});
    g.Edit()->setFocus();
    QTest::keyClick(g.Edit(), Qt::Key_Return);
    g.grid.SetCurSel(1);
    QTest::keyClick(g.Edit(), Qt::Key_Return);
    QCOMPARE(g.grid.calls, QStringList({"expand Bounds=", "collapse Size="}));
  }

  void theSplitLineStaysBetweenTwoAndTheWidthLessFive() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    const int width = g.grid.viewport()->width();
    QCOMPARE(g.grid.GetTrackerPos(), width / 2);
    // Far beyond either edge, so the position shows the limits themselves: the width less 5 on the
    // right, 2 on the left.
    g.grid.GetTracker()->MoveTo(100000);
    QCOMPARE(g.grid.GetTrackerPos(), width - 5);
    g.grid.GetTracker()->MoveTo(-40);
    QCOMPARE(g.grid.GetTrackerPos(), 2);
    QCOMPARE(g.grid.GetTracker()->cursor().shape(), Qt::SplitHCursor);
    g.grid.ReplaceRows({Row(u"A", u"1")});
    // A panel shown after the move takes over the line's position.
    QCOMPARE(g.grid.GetPanel()->GetSplitPos(), 2);
  }

  // Docks lay the grid out from no width at all: until the line is moved
  // it keeps to the middle of every width, then it only stays inside.
  void theSplitLineKeepsToTheMiddleUntilMoved() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    for (const int width : {0, 30, 420, 260}) {
      g.grid.resize(width, 200);
      // For a width of 0 the half is 0, so the lower limit of 2 decides.
      QCOMPARE(g.grid.GetTrackerPos(), std::max(2, g.grid.viewport()->width() / 2));
    }
    g.grid.ReplaceRows({Row(u"Bounds", u"<1,2,3,4>")});
    QCOMPARE(g.grid.GetPanel()->GetSplitPos(), g.grid.GetTrackerPos());
    // From here on the line has a place of its own: 60 survives the growth to 500, but does not
    // fit in 50 and is pushed to the viewport's width less 5.
    g.grid.GetTracker()->MoveTo(60);
    g.grid.resize(500, 200);
    QCOMPARE(g.grid.GetTrackerPos(), 60);
    g.grid.resize(50, 200);
    QCOMPARE(g.grid.GetTrackerPos(), g.grid.viewport()->width() - 5);
  }

  // The line is taken a few pixels beside it too, on any row; the press
  // there drags it and selects nothing.
  void theSplitLineIsDraggedFromBesideIt() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.ReplaceRows({Row(u"Left", u"1"), Row(u"Top", u"2")});
    QWidget* view = g.grid.viewport();
    const int split = g.grid.GetTrackerPos();
    const QPoint beside(split - 2, g.grid.GetItemRect(1).center().y());
    // Sent with no button held, to check that the cursor alone announces the line.
    QMouseEvent hover(QEvent::MouseMove, beside, view->mapToGlobal(beside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &hover);
    QCOMPARE(view->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(view, Qt::LeftButton, {}, beside);
    const QPoint to(split - 60, beside.y());
    // Built by hand because QTest::mouseMove takes no button, and the drag needs the left one
    // held.
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // The line goes to the cursor itself, not by the distance dragged: the press was at split - 2,
    // yet it ends at split - 60 and not at split - 58.
    QCOMPARE(g.grid.GetTrackerPos(), split - 60);
    QCOMPARE(g.grid.GetCurSel(), 0);
    // Now 20 pixels from the moved line, outside its reach, so the click selects the row as usual.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(split - 80, beside.y()));
    QCOMPARE(g.grid.GetCurSel(), 1);
  }

  void droppedTextIsTypedNotCommittedAndHoverTicksMoveTheSelection() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.ReplaceRows({Row(u"Name", u"old"), Row(u"Fixed", u"1", VPropertyRow::ReadOnly),
                        Row(u"Bounds", u"", VPropertyRow::Collapsed)});
    QMimeData text;
    text.setText("dropped");
    VDropTarget& target = g.grid.GetDropTarget();
    const QPoint inside = g.grid.GetItemRect(0).center();
    // The answer 1 accepts the text and is the effect handed to OnDrop below; a refusal is 0.
    QCOMPARE(target.OnDragEnter(&text, 0, inside), 1);
    QVERIFY(target.OnDrop(&text, 1, inside));
    QCOMPARE(g.Edit()->text(), QString("dropped"));
    // The dropped text waits in the edit as typed text does, to be committed or reverted later.
    QVERIFY(g.Edit()->isModified());
    QVERIFY(g.grid.calls.isEmpty());
    // Files and couriers are not for the grid; a read-only row takes no text.
    g.Edit()->setModified(false);
    // The modified flag was cleared just before, so leaving the row commits nothing and the last
    // comparison finds only the expand call.
    g.grid.SetCurSel(1);
    QCOMPARE(target.OnDragOver(&text, 0, inside), 0);
    // Resting: tick 0 selects the row under the cursor, tick 16 opens it.
    const QPoint third = g.grid.GetItemRect(2).center();
    g.grid.OnDragHover(0, third.x(), third.y());
    QCOMPARE(g.grid.GetCurSel(), 2);
    g.grid.OnDragHover(16, third.x(), third.y());
    QCOMPARE(g.grid.calls, QStringList({"expand Bounds="}));
  }

  void expandGlyphsFollowTheResolutionAndTheirClickToggles() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // Removes the resolution override even when a check returns early, so that later tests do not
    // run under it.
    struct DpiGuard {
      ~DpiGuard() { VDpi::ClearOverride(); }
    } guard;
    // Nested rows without labels: all ink left of the split line is the glyph.
    VPropertyRow selected = Row(u"", u"", VPropertyRow::Collapsed), other = selected;
    // The names tell the two rows apart, while the labels stay empty and so leave no ink to
    // measure.
    selected.name = u"A";
    other.name = u"B";
    selected.indent = other.indent = 2;
    QList<int> widths;
    for (const int dpi : {96, 192}) {
      VDpi::SetOverride(dpi, dpi);
      // Emptied first, so the rows are laid out anew under the resolution just set and row 0 is
      // selected again.
      g.grid.ReplaceRows({});
      g.grid.ReplaceRows({selected, other});
      const QImage image = g.grid.viewport()->grab().toImage();
      const QRgb face = ToQColor(GetSysColor(&g.grid, ColorButtonFace)).rgb();
      // Row 1 is measured because the panel covers the selected row 0. Both have the same indent,
      // so the glyph's x found here also serves for the click on the panel.
      const QRect r = g.grid.GetItemRect(1);
      QRect ink;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = 0; x < g.grid.GetTrackerPos(); ++x)
          if (image.pixel(x, y) != face) ink |= QRect(x, y, 1, 1);
      QVERIFY2(!ink.isEmpty(), qPrintable(QString("no glyph at %1 DPI").arg(dpi)));
      widths << ink.width();
      // A click where the glyph shows in the value cell opens the row.
      g.grid.calls.clear();
      VPropertyPanel* panel = g.grid.GetPanel();
      QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(ink.center().x(), panel->height() / 2));
      QCOMPARE(g.grid.calls, QStringList({"expand A="}));
      // Left of it the click is no glyph's.
      QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(ink.left() - 3, panel->height() / 2));
      QCOMPARE(g.grid.calls.size(), 1);
    }
    // Twice the resolution must give twice the width, give or take a pixel of rounding: a glyph 9
    // wide at 96 may be 17 to 19 wide at 192.
    QVERIFY2(std::abs(widths[1] - 2 * widths[0]) <= 1, qPrintable(QString("%1 %2").arg(widths[0]).arg(widths[1])));
  }

  void ownValueLabelsAreSemiboldAndErrorsRed() {
    Grid g;
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // Gives the labels 200 pixels; the scans stop at 195 and so stay clear of the split line.
    g.grid.GetTracker()->MoveTo(200);
    // The first row takes the selection, so the panel covers none of the rows measured. The next
    // two share a label and differ only in OwnValue.
    g.grid.ReplaceRows({Row(u"Selected", u""), Row(u"Wwwwww", u""), Row(u"Wwwwww", u"", VPropertyRow::OwnValue),
                        Row(u"Broken", u"", VPropertyRow::Error)});
    const QImage image = g.grid.viewport()->grab().toImage();
    const QRgb face = ToQColor(GetSysColor(&g.grid, ColorButtonFace)).rgb();
    // The rightmost pixel of ink in a row's label part.
    auto inkRight = [&](int row) {
      const QRect r = g.grid.GetItemRect(row);
      // Stays -1 for a row without ink, which is less than any real position.
      int right = -1;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = 0; x < 195; ++x)
          if (image.pixel(x, y) != face) right = std::max(right, x);
      return right;
    };
    // The same letters reach further right in the heavier font.
    QVERIFY(inkRight(2) > inkRight(1));
    int red = 0;
    const QRect r = g.grid.GetItemRect(3);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = 0; x < 195; ++x) {
        const QColor c(image.pixel(x, y));
        // Adds 1 for each clearly red pixel: (200, 30, 30) counts, while the blended edge (230,
        // 150, 150) does not. More than five are asked for, so a stray pixel is not enough.
        red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
      }
    QVERIFY(red > 5);
  }
};

QObject* NewPropertiesListTest() { return new PropertiesListTest; }

#include "PropertiesListTest.moc"
