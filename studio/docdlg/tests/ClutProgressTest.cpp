/*
 * Runs the progress dialog of the colour table generator against real files in a temporary folder.
 * Each test writes a statistic or leaves it out, lets the dialog run its converter, and then
 * judges the outcome by the log sink and by whether the table file exists. The dialog's result
 * cannot serve for that: it is IdOk after a success, an error and an abort alike.
 */
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "DocDialogTests.h"
#include "docdlg/VClutDialogs.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "imaging/VClutConverter.h"
#include "imaging/VColorStatistic.h"

namespace {
// The messages of the log's main list with their kind.
QStringList Logged(VLogSink& sink) {
  QStringList lines;
  for (int i = 0; i < sink.GetCount(0); ++i)
    lines << ToQString(sink.At(i, 0)->GetLogClass()) + ": " + ToQString(sink.At(i, 0)->GetMsg());
  return lines;
}

// Compares only the start of "class: message", so a test can leave out the variable end of a
// message.
bool HasLine(VLogSink& sink, const QString& start) {
  for (const QString& line : Logged(sink))
    if (line.startsWith(start)) return true;
  return false;
}
}  // namespace

class ClutProgressTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  VFile statistic_, clut_;

  VFile File(const char* name) const { return VFile(ToVString(dir_.filePath(name))); }

  // The product wraps at 32 bits and the shift leaves 24, so the alpha byte stays 0xFF: i = 1
  // gives 0xFF9E3779 and i = 2 gives 0xFF3C6EF3.
  void WriteStatistic(int colors) {
    VColorStatistic statistic(nullptr);
    for (int i = 0; i < colors; ++i) statistic.ColorStatCallback(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
    QCOMPARE(statistic.WriteStatisticFile(statistic_), 1);
  }

private slots:
  // Qt Test calls this before each test. The folder is shared by the whole class, so files left by
  // an earlier test must go, or the checks for a missing table would see them.
  void init() {
    statistic_ = File("ColorStatistic.txt");
    clut_ = File("Clut.txt");
    if (clut_.Exists()) clut_.Delete();
    if (statistic_.Exists()) statistic_.Delete();
  }

  void generatesTheTableWithTheUserColors() {
    WriteStatistic(400);
    VLogSink sink;
    VGenerateClutProgress progress(statistic_, clut_, u"Majority", 2, VStringVector(VString(u"#FF0000FF")), &sink);
    QCOMPARE(progress.DoModal(), int(VDialog::IdOk));
    // The joined log is printed on failure, because it holds the converter's reason.
    QVERIFY2(clut_.Exists(), qPrintable(Logged(sink).join('\n')));
    QVERIFY(HasLine(sink, "Success"));
  }

  void missingStatisticIsLoggedAndClosesAtTheFirstTick() {
    VLogSink sink;
    VGenerateClutProgress progress(statistic_, clut_, u"Popularity", 0, VStringVector(), &sink);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(progress.DoModal(), int(VDialog::IdOk));
    // The error is there early, yet the dialog closes only at a tick of its poll timer; 10 ms are
    // allowed for timer inaccuracy.
    QVERIFY(clock.elapsed() >= VGenerateClutProgress::PollPeriod - 10);
    QVERIFY(HasLine(sink, ToQString(VLogFatalError::logClass) + ": " + ToQString(VClutConverter::MsgStatisticNotFound)));
    QVERIFY(!clut_.Exists());
  }

  void aDamagedUserColorIsLoggedWithItsMessage() {
    WriteStatistic(50);
    VLogSink sink;
    VGenerateClutProgress progress(statistic_, clut_, u"Diversity", 0,
                                   VStringVector(VString(u"#FF0000FF"), VString(u"red")), &sink);
    QCOMPARE(progress.DoModal(), int(VDialog::IdOk));
    QVERIFY(!clut_.Exists());
    const QStringList lines = Logged(sink);
    QVERIFY(!lines.isEmpty());
    // The fatal message has to be the last one and has to quote the damaged entry "red"; the valid
    // colour before it does not help.
    QVERIFY2(lines.last().startsWith(ToQString(VLogFatalError::logClass) + ": ") && lines.last().contains("red"),
             qPrintable(lines.join('\n')));
  }

  // The 3000 colours keep the converter busy long enough for the click to arrive while it still
  // runs.
  void cancelShowsAbortingAndTheDialogWaitsForTheConverter() {
    WriteStatistic(3000);
    VLogSink sink;
    VGenerateClutProgress progress(statistic_, clut_, u"Diversity", 0, VStringVector(), &sink);
    // Start values are the opposite of what is expected, so a callback that never ran fails the
    // test.
    bool enabled = true;
    QString text;
    int doneAtCancel = -1;
    WhenDialog("VGenerateClutProgress", [&](QWidget* modal) {
      ClickButton(modal, VDialog::IdCancel);
      doneAtCancel = progress.IsDone();
      enabled = progress.GetCancel()->isEnabled();
      text = progress.GetCancel()->text();
    });
    // Cancel only asks the converter to stop; the dialog stays until it has ended and then returns
    // IdOk.
    QCOMPARE(progress.DoModal(), int(VDialog::IdOk));
    QCOMPARE(doneAtCancel, 0);
    QVERIFY(!enabled);
    QCOMPARE(text, QString(VGenerateClutProgress::AbortingText));
    QVERIFY(progress.IsDone());
    QVERIFY(HasLine(sink, ToQString(VLogFatalError::logClass) + ": " + ToQString(VClutConverter::MsgAborted)));
    QVERIFY(!clut_.Exists());
  }

  void destroyedWhileRunningStopsTheThreadFirst() {
    WriteStatistic(3000);
    VLogSink sink;
    auto progress = std::make_unique<VGenerateClutProgress>(statistic_, clut_, u"Diversity", 0, VStringVector(), &sink);
    // Shown without DoModal, so that the test keeps control and can destroy the dialog in the
    // middle of a run.
    progress->show();
    // The thread starts late on a loaded machine under the thread checker.
    QTRY_VERIFY_WITH_TIMEOUT(sink.GetCount(0) > 0, 60000);
    progress.reset();
    QVERIFY(!clut_.Exists());
    // Never shown: the thread never ran.
    VGenerateClutProgress never(statistic_, clut_, u"Diversity", 0, VStringVector(), &sink);
  }
};

QObject* NewClutProgressTest() { return new ClutProgressTest; }

#include "ClutProgressTest.moc"
