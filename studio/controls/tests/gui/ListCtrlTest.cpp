/*
 * Sends hand-made mouse and key events to a list control, its header, its in-place editor and the
 * edit context menu, then compares what they report. The list is driven through a subclass whose
 * overrides log selected and opened rows, so a test reads the calls back in the order they came.
 * Each test builds its own widgets. The DPI override is the state they share: it is set before and
 * cleared after each test, so that pixel positions such as a column edge at x = 100 hold on any
 * screen.
 */
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/EditContextMenu.h"
#include "controls/VListCtrl.h"

namespace {

class XList : public VListCtrl {
public:
  explicit XList(QWidget* parent) : VListCtrl(parent, true, false, 18, 18) {}
  void OnSelect(int row) override { selects << row; }
  void OnOpen(int row) override { opens << row; }
  void GetItemInfo(int row, int column, QString* text, int*) const override {
    // The caller may ask without wanting the text, so a null pointer is accepted and skipped.
    if (text) *text = QStringLiteral("r%1c%2").arg(row).arg(column);
  }
  // The selected state shows as a solid blue fill, which gives the painting test a colour it can
  // probe for.
  void DrawItem(int row, QPainter& painter, QRect rect, bool, bool selected) override {
    painter.fillRect(rect, selected ? Qt::blue : Qt::white);
    painter.drawText(rect, QStringLiteral("row %1").arg(row));
  }
  QList<int> selects;
  QList<int> opens;
};

// Sends a single event of the given type, not a press and release pair, so a test can look at the
// state between the two. On a release no button is held any more, hence the empty button set.
void Click(QWidget* w, QEvent::Type type, Qt::MouseButton button, const QPoint& at) {
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

class ListCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void ClicksSelectRowsAndClickOnNoRowSelectsNone() {
    XList list(nullptr);
    list.InsertColumn(0, "Name", 100);
    list.resize(200, 200);
    list.show();
    // An empty list has no row anywhere.
    QCOMPARE(list.ItemFromPoint(5, 5), -1);
    // A press on no row still calls OnSelect, with -1, so the log gains an entry even though
    // nothing was selected before.
    Click(list.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
    QCOMPARE(list.selects, QList<int>{-1});
    list.SetItemCount(3);
    // visualRect answers in viewport coordinates, which is why the clicks go to the viewport and
    // not to the list itself.
    const QRect second = list.visualRect(list.model()->index(1, 0));
    Click(list.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, second.center());
    QCOMPARE(list.GetSelectedItem(), 1);
    QCOMPARE(list.selects.last(), 1);
    // Beyond the columns' right edge and below the last row there is no row.
    QCOMPARE(list.ItemFromPoint(150, second.center().y()), -1);
    // y = 190 lies below the three rows, so the press drops the selection of row 1 and reports -1.
    Click(list.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 190));
    QCOMPARE(list.GetSelectedItem(), -1);
    QCOMPARE(list.selects.last(), -1);
    // The selection is empty at this point, so the row that is opened comes from the position of
    // the double click.
    Click(list.viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, second.center());
    QCOMPARE(list.opens, QList<int>{1});
    // A right click selects, then asks for the menu.
    QSignalSpy menu(&list, &QWidget::customContextMenuRequested);
    // Under this policy Qt reports a menu request through the signal that the spy watches, instead
    // of calling contextMenuEvent.
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    const QRect third = list.visualRect(list.model()->index(2, 0));
    Click(list.viewport(), QEvent::MouseButtonPress, Qt::RightButton, third.center());
    QCOMPARE(list.GetSelectedItem(), 2);
    QCOMPARE(menu.count(), 1);
  }

  // Return acts on the selection: with none the list opens nothing, and after SetCurSel(1) it
  // opens row 1 exactly once.
  void EnterOpensTheSelectionAndIsAlwaysConsumed() {
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    auto* list = new XList(&dialog);
    list->InsertColumn(0, "Name", 100);
    list->SetItemCount(2);
    dialog.show();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(list->opens.isEmpty());
    list->SetCurSel(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->opens, QList<int>{1});
    QCOMPARE(accepted.count(), 0);
    // With two rows, index 7 is out of range. It clears the selection of row 1 rather than being
    // clamped to the last row.
    list->SetCurSel(7);
    QCOMPARE(list->GetSelectedItem(), -1);
  }

  // Reads the last emitted text, so extra signals on the way would not matter. Zero rows give an
  // empty text, not "0 total".
  void TotalTextCountsRows() {
    XList list(nullptr);
    QSignalSpy total(&list, &VListCtrl::TotalChanged);
    list.SetItemCount(12);
    QCOMPARE(total.last().first().toString(), QStringLiteral("12 total"));
    list.SetItemCount(0);
    QCOMPARE(total.last().first().toString(), QString());
  }

  void RowsArePaintedByTheOwner() {
    XList list(nullptr);
    list.InsertColumn(0, "Name", 100);
    list.InsertColumn(1, "Size", 60);
    list.SetItemCount(4);
    list.SetCurSel(0);
    list.resize(220, 120);
    list.show();
    const QImage shot = list.grab().toImage();
    shot.save(QStringLiteral("/tmp/reportlist-list.png"));
    const QRect first = list.visualRect(list.model()->index(0, 0));
    // The grabbed image covers the whole list including its header, while the row rectangle is
    // relative to the viewport, so the point has to be mapped before the pixel is read.
    const QPoint inRow = list.viewport()->mapTo(&list, QPoint(3, first.top() + 1));
    QCOMPARE(shot.pixelColor(inRow), QColor(Qt::blue));
  }

  void HeaderPressNearADividerShowsNoPressedLook() {
    XList list(nullptr);
    list.InsertColumn(0, "Name", 100);
    list.InsertColumn(1, "Size", 60);
    list.resize(220, 120);
    list.show();
    // The cast is unchecked: it relies on the list having installed a VHeaderCtrl as its header.
    auto* header = static_cast<VHeaderCtrl*>(list.header());
    const int y = header->height() / 2;
    // The divider between the columns is at x = 100. A press at 95 is close enough to count as
    // grabbing it, so no column becomes pressed, while x = 50 is well inside column 0.
    Click(header->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(95, y));
    QCOMPARE(header->GetPressedColumn(), -1);
    Click(header->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(95, y));
    Click(header->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(50, y));
    QCOMPARE(header->GetPressedColumn(), 0);
    QCOMPARE(header->GetHotColumn(), 0);
    // x = 130 is over column 1, which spans 100 to 159. While column 0 is held no other column
    // turns hot, so the hot column becomes -1. The event is built here because Click would name a
    // changed button, which a move does not have.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, y), QPointF(header->viewport()->mapToGlobal(QPoint(130, y))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QCOMPARE(header->GetHotColumn(), -1);
    Click(header->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(130, y));
    QCOMPARE(header->GetPressedColumn(), -1);
  }

  void InplaceEditEndsNoEarlierThanTheFirstColumn() {
    XList list(nullptr);
    list.InsertColumn(0, "Name", 100);
    list.show();
    auto* edit = new VInplaceEdit(list.viewport());
    edit->show();
    // Asked for x = 10 and width 40, the editor would end at 50. It is stretched to the column's
    // end at 100, which makes it 90 wide. The second request ends at 160, already past the column,
    // and is kept as it is.
    edit->setGeometry(10, 0, 40, 20);
    QCOMPARE(edit->geometry().right() + 1, 100);
    edit->setGeometry(10, 0, 150, 20);
    QCOMPARE(edit->width(), 150);
  }

  void EditMenuCarriesTheCommands() {
    QLineEdit edit;
    edit.setText("abc");
    QMenu menu;
    FillEditContextMenu(menu, &edit);
    QList<int> ids;
    for (QAction* action : menu.actions())
      if (!action->isSeparator()) ids << action->data().toInt();
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(ids, (QList<int>{57635, 57634, 57637, 32798, 57642}));
    QVERIFY(!menu.actions()[0]->isEnabled());  // nothing selected: no Cut
    menu.actions().last()->trigger();
    QCOMPARE(edit.selectedText(), QStringLiteral("abc"));
    // A second menu is filled now that "abc" is selected, because trigger() does nothing on a
    // disabled action. Index 3 counts separators too, unlike the ids collected above.
    QMenu again;
    FillEditContextMenu(again, &edit);
    again.actions()[3]->trigger();
    QCOMPARE(edit.text(), QString());
  }
};

}  // namespace

// The class is local to this source file, so other code gets an instance through this function.
// The object has no parent, so no other QObject will delete it.
QObject* NewListCtrlTest() { return new ListCtrlTest; }

#include "ListCtrlTest.moc"
