/*
 * Drives the search dialog and the project-wide search command through real widgets, and checks
 * the pattern history, the option boxes and the log entries a search leaves. The dialog tests set
 * the history or flags before the dialog is shown and read them again after it is confirmed. Tests
 * that run a modal dialog queue its answer with WhenModal first, since the call that opens it
 * returns only once the dialog is closed. Search() does this for the whole command, and
 * LastSearchMessage() then reads the outcome from list 1 of the log.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "ProjectDlgTests.h"
#include "controls/VButton.h"
#include "projectdlg/VSearchDialog.h"

namespace {

VStringVector Vector(const QStringList& texts) {
  VStringVector v(static_cast<int>(texts.size()));
  for (int i = 0; i < texts.size(); ++i) v.Set(i, ToVString(texts[i]));
  return v;
}

QStringList List(const VStringVector& v) {
  QStringList texts;
  for (int i = 0; i < v.GetSize(); ++i) texts << ToQString(v.Get(i));
  return texts;
}

QStringList Numbered(int count) {
  QStringList texts;
  for (int i = 0; i < count; ++i) texts << QString::number(i);
  return texts;
}

// Runs the command with the pattern typed into the search dialog.
void Search(VMainFrame& frame, const QString& pattern, bool abort = false) {
  WhenModal([pattern, abort](QWidget* modal) {
    // A null cast means another dialog came up; QVERIFY then leaves only this lambda, not the test
    // that called Search().
    auto* dialog = qobject_cast<VSearchDialog*>(modal);
    QVERIFY(dialog);
    dialog->GetPattern()->setEditText(pattern);
    if (abort)
      // Queued before the progress dialog starts its steps.
      WhenModal([](QWidget* progress) { QTest::keyClick(progress, Qt::Key_Return); },
                [](QWidget* w) { return qobject_cast<VSearchProgress*>(w) != nullptr; });
    dialog->GetButton(1)->click();
  });
  frame.RunCommand(32801);
}

// Goes through the global TheLog while the test counts on its own sink, so it relies on both being
// the same log. The newest entry is the last one; an empty list gives an empty string.
QString LastSearchMessage() {
  const int count = VLogSink::TheLog->GetCount(1);
  return count ? ToQString(VLogSink::TheLog->At(count - 1, 1)->GetMsg()) : QString();
}

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

private slots:
  void historyKeepsNewestFirst_data() {
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("third moves up") << QStringList{"a", "b", "c", "d"} << "c" << QStringList{"c", "a", "b", "d"};
    QTest::newRow("case counts") << QStringList{"Text"} << "text" << QStringList{"text", "Text"};
    QTest::newRow("empty") << QStringList{} << "x" << QStringList{"x"};
    QStringList full = Numbered(32);
    // The cap is 32 entries: adding "new" to 0..31 gives new, 0..30, and 31 falls off the end.
    QStringList dropped = Numbered(31);
    dropped.prepend("new");
    QTest::newRow("oldest dropped") << full << "new" << dropped;
    QStringList again = Numbered(32);
    // A repeated pattern is moved, not added, so a full history loses nothing: 0..31 with "31"
    // becomes 31, 0..30, still 32 entries.
    again.move(31, 0);
    QTest::newRow("full, last moves up") << Numbered(32) << "31" << again;
  }
  void historyKeepsNewestFirst() {
    QFETCH(QStringList, history);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(List(VSearchDialog::AddToHistory(Vector(history), ToVString(text))), expected);
  }

  void optionsAndTheConfirmButton() {
    VSearchDialog dialog;
    dialog.flags[VSearchDialog::WildCards] = true;
    dialog.flags[VSearchDialog::IgnoreFramework] = true;
    dialog.show();
    QVERIFY(!dialog.GetButton(1)->isEnabled());
    QVERIFY(dialog.GetButton(1013)->isHidden());
    QTest::keyClicks(dialog.GetPattern(), "Tex");
    QVERIFY(dialog.GetButton(1)->isEnabled());
    dialog.GetPattern()->setEditText("");
    QVERIFY(!dialog.GetButton(1)->isEnabled());
    // Called directly, past the disabled button: OnOK itself must refuse an empty pattern and keep
    // the dialog open.
    dialog.OnOK();
    QVERIFY(dialog.isVisible());

    VButton* framework = dialog.GetButton(1014);
    VButton* composer = dialog.GetButton(1012);
    // The two boxes exclude each other, yet both may be off, unlike radio buttons: 1012 on clears
    // 1014, 1014 on clears 1012, and a second click on 1014 leaves neither.
    QCOMPARE(framework->GetCheck(), 1);
    QTest::mouseClick(composer, Qt::LeftButton);
    QCOMPARE(composer->GetCheck(), 1);
    QCOMPARE(framework->GetCheck(), 0);
    QTest::mouseClick(framework, Qt::LeftButton);
    QCOMPARE(framework->GetCheck(), 1);
    QCOMPARE(composer->GetCheck(), 0);
    QTest::mouseClick(framework, Qt::LeftButton);
    QCOMPARE(framework->GetCheck(), 0);
    QCOMPARE(composer->GetCheck(), 0);

    dialog.GetPattern()->setEditText("Text");
    dialog.GetButton(1)->click();
    QCOMPARE(dialog.result(), int(VDialog::IdOk));
    QCOMPARE(List(dialog.history), QStringList{"Text"});
    // The hidden box keeps its stored flag.
    QVERIFY(dialog.flags[VSearchDialog::WildCards]);
    QVERIFY(!dialog.flags[VSearchDialog::IgnoreFramework]);
  }

  void aHistoryPreselectsItsNewestPattern() {
    VSearchDialog dialog;
    dialog.history = Vector({"first", "second"});
    dialog.show();
    QCOMPARE(dialog.GetPattern()->currentText(), QString("first"));
    QCOMPARE(dialog.GetPattern()->count(), 2);
    QVERIFY(dialog.GetButton(1)->isEnabled());
  }

  // Ctrl+Shift+F and Enter repeat the last search: the preselected pattern
  // is confirmed by the first Enter, not merely completed.
  void enterConfirmsThePreselectedPattern() {
    VSearchDialog dialog;
    dialog.history = Vector({"Caption", "second"});
    WhenModal([](QWidget* modal) {
      auto* search = static_cast<VSearchDialog*>(modal);
      QLineEdit* edit = search->GetPattern()->lineEdit();
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Return);
      // Still open: cancelled, so that the test fails instead of waiting.
      if (search->isVisible()) search->GetButton(2)->click();
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    // The confirmed pattern already led the history, so confirming it again must neither duplicate
    // nor reorder it.
    QCOMPARE(List(dialog.history), (QStringList{"Caption", "second"}));
  }

  // An option ticked by the mouse or by Tab and Space keeps the keyboard;
  // Return then starts the search as OK does.
  void returnAfterTickingAnOptionConfirms_data() {
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("mouse") << false;
    QTest::newRow("keys") << true;
  }
  void returnAfterTickingAnOptionConfirms() {
    QFETCH(bool, byKeys);
    VSearchDialog dialog;
    dialog.history = Vector({"Caption"});
    // Filled in by the lambda and checked after DoModal(), because a failing QVERIFY inside the
    // lambda would return from it with the dialog still open.
    bool ticked = false;
    WhenModal([&](QWidget* modal) {
      auto* search = static_cast<VSearchDialog*>(modal);
      search->activateWindow();
      // Without an active window the focus cannot be tested; cancelling makes DoModal() return
      // something other than IdOk, so the test fails instead of hanging.
      if (!QTest::qWaitForWindowActive(search)) return search->GetButton(2)->click();
      VButton* wholeWords = search->GetButton(1009);
      if (byKeys) {
        // Five Tabs at most, so a tab order that misses the box still ends the loop; the focus
        // check in `ticked` then reports it.
        for (int i = 0; i < 5 && QApplication::focusWidget() && QApplication::focusWidget() != wholeWords; ++i)
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(wholeWords, Qt::Key_Space);
      } else {
        QTest::mouseClick(wholeWords, Qt::LeftButton);
      }
      ticked = wholeWords->GetCheck() == 1 && QApplication::focusWidget() == wholeWords;
      QTest::keyClick(wholeWords, Qt::Key_Return);
      if (search->isVisible()) search->GetButton(2)->click();
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    QVERIFY(ticked);
    QVERIFY(dialog.flags[VSearchDialog::WholeWords]);
    QCOMPARE(List(dialog.history), QStringList{"Caption"});
  }

  void findInProjectReportsMatchesMissesAndAborts() {
    VLogSink sink;
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    QVERIFY(frame->OpenProject(ToVString(project.path)));

    Search(*frame, "Greeting");
    // The last entry is the summary and the rest are matches: with 4 entries, 0 to 2 are VLogFound
    // and entry 3 reads "found 3 time(s)".
    const int found = sink.GetCount(1) - 1;
    QVERIFY(found > 0);
    for (int i = 0; i < found; ++i) QCOMPARE(sink.At(i, 1)->GetLogClass(), VLogFound::logClass);
    QCOMPARE(LastSearchMessage(), QString("'Greeting' found %1 time(s)").arg(found));

    // A new search starts with an empty search list.
    Search(*frame, "NoSuchTextAnywhere");
    QCOMPARE(sink.GetCount(1), 1);
    QCOMPARE(LastSearchMessage(), QString("'NoSuchTextAnywhere' not found"));
    QCOMPARE(sink.At(0, 1)->GetLogClass(), VLogWarning::logClass);

    Search(*frame, "x", true);
    QCOMPARE(LastSearchMessage(), QString("Search for 'x' has been aborted by user."));

    // Cancel in the search dialog leaves the list alone.
    WhenModal([](QWidget* modal) { static_cast<VSearchDialog*>(modal)->GetButton(2)->click(); });
    // Cancelled before any search, so the message of the aborted one must still be the last.
    frame->RunCommand(32801);
    QCOMPARE(LastSearchMessage(), QString("Search for 'x' has been aborted by user."));
    QVERIFY(frame->CloseProject());
  }
};

// The class is declared only in this file, so callers get it as a plain QObject; it has no parent,
// and the caller owns it.
QObject* NewSearchTest() { return new SearchTest; }

#include "SearchTest.moc"
