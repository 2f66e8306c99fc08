/*
 * Drives the combo buttons and the search box through their public calls and synthetic key and
 * mouse events, then checks texts, selection and the codes sent through Notify. Each test slot
 * builds its own widgets, so no state passes from one to the next. Where a list has to open, the
 * widget sits in a shown parent window. The owner's part is played by a lambda or a signal spy,
 * which finds the code as the second signal argument.
 */
#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "GuiTests.h"
#include "controls/VComboButton.h"

namespace {

// The press of the left button at a point of the widget.
void Press(QWidget* widget, const QPoint& local) {
  // The event carries both positions, so the global one is derived from the local one to keep the
  // two in agreement.
  QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// Qt Test runs each private slot as one test. The class is declared in a .cpp, so the moc include
// at the end is needed for the slots to be found.
class ComboButtonTest : public QObject {
  Q_OBJECT

private slots:
  void selectAddsAndNoneIsEmpty() {
    VListComboButton combo(1006, true);
    // The list is sorted: "Alpha" stands first although it was given second.
    combo.FillList({"Zeta", "Alpha"});
    QCOMPARE(combo.itemText(0), QString("Alpha"));
    QCOMPARE(combo.GetSelection(), QString());
    // An empty name shows the placeholder, but GetSelection still reports it as an empty string.
    combo.Select("");
    QCOMPARE(combo.currentText(), QString("(none)"));
    QCOMPARE(combo.GetSelection(), QString());
    // A name the list lacks is added at its sorted place, here right after "Alpha", and selected.
    combo.Select("Beta");
    QCOMPARE(combo.GetSelection(), QString("Beta"));
    QCOMPARE(combo.findText("Beta"), combo.findText("Alpha") + 1);
    // SetItems replaces everything, so the earlier names and the placeholder no longer count.
    combo.SetItems({"One", "Two"}, "Two");
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.GetSelection(), QString("Two"));
  }

  void downOpensFilledByTheOwnerAndEnterCommits() {
    QWidget window;
    auto* combo = new VListComboButton(1006, true, &window);
    combo->setGeometry(0, 0, 160, 22);
    window.show();
    QApplication::setActiveWindow(&window);
    combo->setFocus();
    QStringList codes;
    // A failed QCOMPARE in here leaves only the lambda, not the test, though the failure is still
    // recorded.
    connect(combo, &VComboButton::Notify, combo, [&](int id, int code) {
      QCOMPARE(id, 1006);
      codes << QString::number(code);
      // The owner fills the list while it is being told of the opening, so the rows are there once
      // the popup is open.
      if (code == VComboButton::DropDown) combo->SetItems({"Debug", "Release"}, "Debug");
    });
    QTest::keyClick(combo, Qt::Key_Down);
    QVERIFY(combo->IsListOpen());
    QCOMPARE(combo->count(), 2);
    // This moves only the highlight in the view; Return then makes row 1 the selection.
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(!combo->IsListOpen());
    QCOMPARE(combo->GetSelection(), QString("Release"));
    // Exactly two notifications arrive: neither the owner's SetItems nor the moved highlight sends
    // one.
    QCOMPARE(codes, QStringList({"7", "9"}));
    // Selecting while the list is open changes nothing (the owner's refill chose "Debug").
    combo->showPopup();
    combo->Select("Release");
    QCOMPARE(combo->GetSelection(), QString("Debug"));
    combo->hidePopup();
  }

  void editedTextIsCommittedToTheOwner() {
    VListComboButton combo(1014, false);
    combo.setEditable(true);
    QSignalSpy spy(&combo, &VComboButton::Notify);
    combo.lineEdit()->setText("150%");
    // QLineEdit::setText clears the modified flag, so it is set by hand to look like typed text.
    // Commit clears it again.
    combo.lineEdit()->setModified(true);
    QVERIFY(combo.Commit());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), VComboButton::EditCommitted);
    QVERIFY(!combo.lineEdit()->isModified());
  }

  void stylesAreCheckedAndCommittedWithOk() {
    QWidget window;
    auto* combo = new VCheckComboButton(1027, &window);
    combo->setGeometry(0, 0, 160, 22);
    window.show();
    combo->SetItems({"B", "A", "C"}, {});
    QCOMPARE(combo->GetShownText(), QString("(none)"));
    QSignalSpy spy(combo, &VComboButton::Notify);
    combo->showPopup();
    VCheckComboListBox* list = combo->GetListBox();
    QVERIFY(list->isVisible());
    QVERIFY(list->GetOkButton()->isVisible());
    QCOMPARE(list->GetOkButton()->text(), QString("Ok"));
    // Item rectangles are in viewport coordinates, so the presses go to the viewport. Rows 0 and 1
    // are "A" and "B" after sorting.
    for (int row : {0, 1}) Press(list->viewport(), list->visualItemRect(list->item(row)).center());
    const QPoint ok = list->GetOkButton()->geometry().center();
    // The button's geometry is taken as screen coordinates and mapped into the list. The press
    // goes to the list itself, which has to recognise the point as lying on its button.
    Press(list, list->mapFromGlobal(ok));
    QVERIFY(!combo->IsListOpen());
    QCOMPARE(combo->GetShownText(), QString("A, B"));
    QCOMPARE(combo->GetCheckedTexts(), QStringList({"A", "B"}));
    QCOMPARE(combo->GetCheckedItems().GetSize(), 2);
    // Checking rows sends nothing: two presses on rows and one on the button still leave two
    // notifications in all.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(1).toInt(), VComboButton::SelEndOk);

    combo->showPopup();
    // A second press on the same rows clears their checks, and Return commits the result as the
    // button does.
    for (int row : {0, 1}) Press(list->viewport(), list->visualItemRect(list->item(row)).center());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(combo->GetShownText(), QString("(none)"));
    QVERIFY(combo->GetCheckedTexts().isEmpty());
  }

  void repeatedCheckListIsSkippedUnlessForced() {
    VCheckComboButton combo(1027);
    combo.SetItems({"A", "B"}, {"A"});
    combo.SetChecked(0, false);
    // The list is compared with the one handed over last, not with the present checks. It is {"A"}
    // again, so the row cleared by hand stays clear until the call is forced.
    combo.SetCheckedItems({"A"}, false);
    QVERIFY(!combo.IsChecked(0));
    combo.SetCheckedItems({"A"}, true);
    QVERIFY(combo.IsChecked(0));
    // "New" is not among the items and is still shown as checked. GetSelection gives the first
    // checked text only.
    combo.SetCheckedItems({"B", "New"}, false);
    QCOMPARE(combo.GetShownText(), QString("B, New"));
    QCOMPARE(combo.GetSelection(), QString("B"));
  }

  void searchBoxSendsOnlyAText() {
    QWidget window;
    auto* box = new VSearchEditButton(1025, &window);
    box->setGeometry(0, 0, 160, 22);
    window.show();
    QSignalSpy spy(box, &VSearchEditButton::Notify);
    // Return in an empty box sends nothing.
    QTest::keyClick(box->GetEdit(), Qt::Key_Return);
    QCOMPARE(spy.count(), 0);
    box->SetText("Rect");
    QTest::keyClick(box->GetEdit(), Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), VSearchEditButton::SearchCommitted);
  }
};

}  // namespace

QObject* NewComboButtonTest() { return new ComboButtonTest; }

#include "ComboButtonTest.moc"
