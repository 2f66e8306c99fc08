/*
 * Tests crash reporting from the file name to the dialog. Report creation is called directly; the
 * signal handling runs in a child process, because it ends the process it runs in. For that the
 * program spawns itself with crash arguments, then examines the wait status, the report and the
 * notes of a script that takes the studio's place. The dialog is driven by key and mouse, with a
 * prompter that records the revealed paths.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "CrashTests.h"
#include "crash/VCrashDialog.h"
#include "crash/VCrashFilter.h"
#include "frame/VPrompter.h"

extern char** environ;

namespace {

// Installed for as long as it lives and withdrawn on destruction, so no pointer to it stays
// behind. Declare it before the dialog, so that it outlives it.
class RevealPrompter : public VPrompter {
public:
  RevealPrompter() { Install(this); }
  ~RevealPrompter() override { Install(nullptr); }
  void RevealFile(const QString& path) override { revealed << path; }
  QStringList revealed;
};

// A file that cannot be opened gives an empty array, which lets a caller poll for one that does
// not exist yet.
QByteArray Read(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Runs this program as a crashing child; its wait status and its id.
int CrashChild(const QString& folder, const QString& program, const char* how, pid_t& pid) {
  // These arrays own the argument strings and must live until posix_spawn returns.
  QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
  QByteArray dir = folder.toLocal8Bit(), stand = program.toLocal8Bit();
  char crash[] = "--crash";
  char* argv[] = {self.data(), crash, dir.data(), stand.data(), const_cast<char*>(how), nullptr};
  pid = 0;
  // A failed spawn yields -1, which WIFSIGNALED does not take for death by signal, so the caller's
  // check fails.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

class CrashReportTest : public QObject {
  Q_OBJECT

private slots:
  void ReportsAreNamedByLocalTimeAndNeverReplaced() {
    QTemporaryDir dir;
    const QByteArray folder = dir.path().toLocal8Bit();
    // 2026-12-12 08:15:09 UTC, one hour east.
    const time_t when = 1797063309;
    char path[260];
    QStringList names;
    for (int i = 0; i < 3; ++i) {
      const int fd = CreateCrashReport(folder.constData(), when, 3600, path, sizeof path);
      QVERIFY(fd >= 0);
      QVERIFY(write(fd, "x", 1) == 1);
      close(fd);
      names << QFileInfo(path).fileName();
    }
    // The name is month, day, year, then the time: 08:15:09 plus 3600 seconds is 09:15:09. The
    // same second used three times brings out the suffixes.
    QCOMPARE(names, QStringList({"121226-091509.dmp", "121226-091509-1.dmp", "121226-091509-2.dmp"}));
    QCOMPARE(Read(dir.filePath("121226-091509.dmp")), QByteArray("x"));
    // A folder that leaves no room for the name writes nothing.
    const QByteArray deep = QByteArray(250, 'd').prepend("/tmp/");
    // The folder has 255 bytes; 14 for the slash and time, 4 for the extension and the final zero
    // make 274, more than the 260 available.
    QCOMPARE(CreateCrashReport(deep.constData(), when, 0, path, sizeof path), -1);
  }

  // The report's studio starts once the crashed one has ended: the crashed
  // studio's windows, the topmost splash too, would cover its dialog.
  void ACrashingProcessLeavesAReportEndsBySignalAndThenShowsIt() {
    QTemporaryDir dir;
    // The stand-in for the studio records what it was started with and by
    // whom.
    const QString program = dir.filePath("Studio.sh");
    {
      // The block closes the script before it is run; Linux refuses to execute a file still open
      // for writing.
      QFile script(program);
      QVERIFY(script.open(QIODevice::WriteOnly));
      script.write(QString("#!/bin/sh\nprintf '%s %s %s' \"$#\" \"$KORVANE_CRASH_REPORT\" \"$PPID\" >> '%1'\n")
                       .arg(dir.filePath("shown.txt"))
                       .toLocal8Bit());
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // Neither level exists yet, so the handler has to create both the parent and the folder.
    const QString folder = dir.filePath("Korvane/DumpFiles");
    // An exception nobody catches reaches the terminate handler, which calls abort, hence SIGABRT
    // for "throw".
    const struct {
      const char* how;
      int signal;
      const char* name;
    } cases[] = {{"segv", SIGSEGV, "(SIGSEGV)"}, {"throw", SIGABRT, "(SIGABRT)"}};
    for (const auto& c : cases) {
      // The script appends, and a file left from the previous case would end the wait below too
      // early.
      QFile::remove(dir.filePath("shown.txt"));
      const QStringList before = QDir(folder).entryList(QDir::Files);
      pid_t crashed = 0;
      const int status = CrashChild(folder, program, c.how, crashed);
      QVERIFY(WIFSIGNALED(status));
      QCOMPARE(WTERMSIG(status), c.signal);
      QStringList reports = QDir(folder).entryList(QDir::Files);
      // The folder keeps the report of the previous case; only the new one may remain in the list.
      for (const QString& old : before) reports.removeOne(old);
      QCOMPARE(reports.size(), 1);
      QVERIFY2(QRegularExpression("^\\d{6}-\\d{6}(-\\d+)?\\.dmp$").match(reports[0]).hasMatch(), qPrintable(reports[0]));
      const QString report = QDir(folder).filePath(reports[0]);
      const QByteArray text = Read(report);
      QVERIFY(text.contains(c.name));
      QVERIFY(text.contains("Stack:\n"));
      QVERIFY(text.contains("Memory map:\n"));
      QVERIFY(text.contains("[stack]"));
      // CrashChild returns when the crashed process is gone, but the script starts only after
      // that, so its output has to be awaited. Two blanks mean that all three fields are there.
      QTRY_COMPARE(Read(dir.filePath("shown.txt")).count(' '), 2);
      const QStringList shown = QString::fromLocal8Bit(Read(dir.filePath("shown.txt"))).split(' ');
      QCOMPARE(shown[0] + ' ' + shown[1], "0 " + report);
      // The third field is the script's parent id. Once the crashed process has ended, its child
      // is handed to another parent, so the id must differ.
      QVERIFY2(shown[2] != QString::number(crashed), "the report started while the crashed process was still there");
    }
  }

  void TheReportDialogNamesTheFileAndShowsItOnEachPress() {
    RevealPrompter prompter;
    VCrashDialog dialog("/home/u/.local/share/Korvane/DumpFiles/121226-091509.dmp");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("Korvane Studio"));
    QCOMPARE(dialog.GetText(VCrashDialog::IdOops)->text(), QString("Oops ..."));
    QCOMPARE(dialog.GetText(VCrashDialog::IdName)->text(), QString("121226-091509.dmp"));
    QCOMPARE(dialog.GetText(VCrashDialog::IdSorry)->text(), QString(VCrashDialog::TextSorry));
    const QFont oops = dialog.GetText(VCrashDialog::IdOops)->font();
    const QFont name = dialog.GetText(VCrashDialog::IdName)->font();
    QCOMPARE(oops.pointSizeF(), dialog.font().pointSizeF() * 3);
    QCOMPARE(name.pointSizeF(), dialog.font().pointSizeF() * 1.5);
    QCOMPARE(dialog.GetButton(VCrashDialog::IdShow)->text(), QString("&Show the dump file"));
    QCOMPARE(dialog.GetButton(VCrashDialog::IdExit)->text(), QString("&Exit Korvane"));
    QVERIFY(dialog.GetButton(VCrashDialog::IdShow)->isDefault());

    // Return presses the default button, so together with the click the path is revealed twice and
    // the dialog stays open.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::mouseClick(dialog.GetButton(VCrashDialog::IdShow), Qt::LeftButton);
    QCOMPARE(prompter.revealed, QStringList(2, dialog.GetReportPath()));
    QVERIFY(dialog.isVisible());
    const QImage picture = dialog.grab().toImage();
    QVERIFY(!picture.isNull());
    QTest::mouseClick(dialog.GetButton(VCrashDialog::IdExit), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }
};

QObject* NewCrashReportTest() { return new CrashReportTest; }

#include "CrashReportTest.moc"
