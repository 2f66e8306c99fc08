/*
 * Drives the documentation-extraction dialog and checks both what it displays and what ends up in
 * its options. The modal tests queue an answer with WhenDialog before DoModal blocks; the answer
 * copies widget state into locals, clicks through the dialog and ends it with OK or Cancel.
 * Comparisons wait until DoModal has returned, since a failing QCOMPARE inside the lambda would by
 * default return early and skip the closing click.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "DocDialogTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VCheckListBox.h"
#include "docdlg/VExtractDocDialog.h"
#include "frame/VQtText.h"

namespace {
// The order here fixes the digit positions in the Switches string: "10011" means class overview
// on, variants and profiles off, both exclusions on.
constexpr int switchIds[] = {VExtractDocDialog::IdClassOverview, VExtractDocDialog::IdVariants,
                             VExtractDocDialog::IdProfiles, VExtractDocDialog::IdExcludeUndescribed,
                             VExtractDocDialog::IdExcludeOnGetOnSet};

// Texts come back in display order, so comparing against a literal list also checks the sorting.
QStringList Rows(VCheckListBox* list, bool checkedOnly) {
  QStringList rows;
  for (int row = 0; row < list->count(); ++row)
    if (!checkedOnly || list->GetCheck(row)) rows << list->item(row)->text();
  return rows;
}

QString Switches(VExtractDocDialog* dialog) {
  QString bits;
  for (int id : switchIds) bits += QString::number(dialog->GetButton(id)->GetCheck());
  return bits;
}

// The vertical position assumes an unscrolled list with rows of equal height: row 2 at 20 pixels
// each is clicked at y = 50. The x offset aims near the left edge, at the check box rather than
// the text.
void ClickCheck(VCheckListBox* list, int row) {
  const int h = list->GetItemHeight(row);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(VDpi::ScaleX(list, 1) + 3, row * h + h / 2));
}
}  // namespace

class ExtractDocDialogTest : public QObject {
  Q_OBJECT

private slots:
  // Every caption shows whole at the dialog's size.
  void noLabelIsCut() {
    VExtractDocDialog dialog;
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    // Without a minimum count the loop below would pass on a dialog with no labels.
    QVERIFY(labels.size() >= 4);
    for (QLabel* label : labels) {
      // Ampersands are removed so that mnemonic markers don't add to the measured width.
      const QString shown = QString(label->text()).remove('&');
      QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->width(), qPrintable(shown));
    }
  }

  void firstRunShowsTheDefaultsAndTheSortedUnits() {
    VExtractDocDialog dialog;
    dialog.unitNames = VStringVector(VString(u"Zeta"), VString(u"Alpha"), VString(u"Core"));
    QStringList rows, checked;
    QString switches, title, destination, topic;
    // If the dialog never becomes active, this answer never runs and the captured lists stay
    // empty, which the comparisons below then report.
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      rows = Rows(dialog.GetUnitList(), false);
      checked = Rows(dialog.GetUnitList(), true);
      switches = Switches(&dialog);
      title = dialog.GetEdit(VExtractDocDialog::IdTitle)->text();
      destination = dialog.GetEdit(VExtractDocDialog::IdDestination)->text();
      topic = dialog.GetEdit(VExtractDocDialog::IdTopic)->text();
      ClickButton(modal, VDialog::IdCancel);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdCancel));
    QCOMPARE(rows, QStringList({"Alpha", "Core", "Zeta"}));
    QVERIFY(checked.isEmpty());
    QCOMPARE(switches, QString("10011"));
    QCOMPARE(title, QString("Documentation"));
    QCOMPARE(destination, QString("./HtmlDoc"));
    QCOMPARE(topic, QString());
  }

  void extractTakesCheckedRowsSwitchesAndEditsAsTheyStand() {
    VExtractDocDialog dialog;
    // Sorted, the rows are App, Core, Renamed, which makes "Renamed" row 2 and puts "Core" first
    // in the stored units.
    dialog.unitNames = VStringVector(VString(u"Renamed"), VString(u"Core"), VString(u"App"));
    dialog.options.Units = VStringVector(VString(u"Old"), VString(u"Core"), VString(u"app"));
    QStringList before;
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      before = Rows(dialog.GetUnitList(), true);
      ClickCheck(dialog.GetUnitList(), 2);  // "Renamed"
      ClickButton(modal, VExtractDocDialog::IdProfiles);
      ClickButton(modal, VExtractDocDialog::IdClassOverview);
      // The surrounding spaces and the empty destination check that edits are stored untrimmed and
      // that no default replaces an emptied field.
      dialog.GetEdit(VExtractDocDialog::IdTitle)->setText(" Manual ");
      dialog.GetEdit(VExtractDocDialog::IdDestination)->setText("");
      dialog.GetEdit(VExtractDocDialog::IdTopic)->setText("intro");
      ClickButton(modal, VDialog::IdOk);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    // Names are matched exactly: the old name and the other spelling are gone.
    QCOMPARE(before, QStringList({"Core"}));
    QCOMPARE(dialog.options.Units.GetSize(), 2);
    QCOMPARE(ToQString(dialog.options.Units.Get(0)), QString("Core"));
    QCOMPARE(ToQString(dialog.options.Units.Get(1)), QString("Renamed"));
    // Starting from "10011", the two clicks clear the first digit and set the third.
    QCOMPARE(Switches(&dialog), QString("00111"));
    QCOMPARE(dialog.options.Profiles, 1);
    QCOMPARE(dialog.options.ClassOverview, 0);
    QCOMPARE(ToQString(dialog.options.Title), QString(" Manual "));
    QCOMPARE(dialog.options.Destination.Length(), 0);
    QCOMPARE(ToQString(dialog.options.Topic), QString("intro"));
  }

  void cancelAfterChangesKeepsTheOptionsAndSelectAllChecksEveryRow() {
    VExtractDocDialog dialog;
    dialog.unitNames = VStringVector(VString(u"B"), VString(u"A"));
    dialog.options.Units = VStringVector(VString(u"A"));
    QStringList all, none;
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      ClickButton(modal, VExtractDocDialog::IdSelectAll);
      all = Rows(dialog.GetUnitList(), true);
      ClickButton(modal, VExtractDocDialog::IdDeselectAll);
      none = Rows(dialog.GetUnitList(), true);
      ClickButton(modal, VExtractDocDialog::IdVariants);
      dialog.GetEdit(VExtractDocDialog::IdTitle)->setText("Other");
      ClickButton(modal, VDialog::IdCancel);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdCancel));
    QCOMPARE(all, QStringList({"A", "B"}));
    QVERIFY(none.isEmpty());
    // All rows were unchecked before Cancel, so one remaining unit shows that the list is not
    // written back.
    QCOMPARE(dialog.options.Units.GetSize(), 1);
    QCOMPARE(dialog.options.Variants, 0);
    QCOMPARE(ToQString(dialog.options.Title), QString("Documentation"));
  }
};

// The object has no parent, so deleting it is up to the caller.
QObject* NewExtractDocDialogTest() { return new ExtractDocDialogTest; }

#include "ExtractDocDialogTest.moc"
