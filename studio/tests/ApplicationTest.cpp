#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FrameTests.h"
#include "foundation/VTimer.h"
#include "frame/VApplication.h"
#include "frame/VEventPump.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"

namespace {

class CountingTimer : public VTimer {
public:
  int fired = 0;
  void Trigger() override { ++fired; }
};

class ApplicationTest : public QObject {
  Q_OBJECT

private slots:
  void NestedCommandsKeepOneWaitCursor() {
    VApplication* app = VApplication::Instance();
    // The application hears the engine through its observer slot.
    VCore::VObserver* observer = nullptr;
    for (VCore::VObserver* o : VCore::observer)
      if (o == app) observer = o;
    QVERIFY(observer);
    QVERIFY(!QApplication::overrideCursor());
    observer->OnRedoCommand(nullptr, nullptr);
    observer->OnRedoCommand(nullptr, nullptr);  // executed by the first
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    observer->OnDoneCommand(nullptr, nullptr);
    QVERIFY(QApplication::overrideCursor());
    observer->OnDoneCommand(nullptr, nullptr);
    QVERIFY(!QApplication::overrideCursor());
    // An unbalanced end leaves no cursor stack behind.
    observer->OnDoneCommand(nullptr, nullptr);
    observer->OnUndoCommand(nullptr, nullptr);
    observer->OnDoneCommand(nullptr, nullptr);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(app->GetWaitCount(), 0);
  }

  void EditorConfigurationsByName() {
    VApplication* app = VApplication::Instance();
    const struct {
      const char* name;
      const char* file;
    } cases[] = {{"Tulan", "tulan.ini"}, {"Inline", "inline.ini"}, {"Plain", "plain.ini"}};
    QCOMPARE(app->GetConfigurations().size(), size_t(3));
    for (const auto& c : cases) {
      const QString path = ToQString(app->FindConfiguration(c.name).GetPath());
      QVERIFY2(path.endsWith(QString("/") + c.file), qPrintable(path));
      QVERIFY(QDir::isAbsolutePath(path));
    }
    QVERIFY(app->FindConfiguration("tulan").GetPath().Length() == 0);
  }

  void RecentListKeepsNineNewestFirst() {
    VApplication* app = VApplication::Instance();
    for (int i = 1; i <= 11; ++i) app->AddToRecentFileList(QString("/p/%1.kvp").arg(i));
    app->AddToRecentFileList("/p/5.kvp");
    const QStringList files = VStudioSettings::GetRecentFiles();
    QCOMPARE(files.size(), 9);
    QCOMPARE(files.first(), QString("/p/5.kvp"));
    QCOMPARE(files[1], QString("/p/11.kvp"));
    QCOMPARE(files.last(), QString("/p/3.kvp"));
    QCOMPARE(files.count("/p/5.kvp"), 1);
    QCOMPARE(ToQString(app->GetRecentFile(1).GetPath()), QString("/p/11.kvp"));
    QCOMPARE(app->GetRecentFile(9).GetPath().Length(), 0);
    QSettings().remove(VStudioSettings::RecentGroup);
  }

  // Missing files and folders are handed on too: the frame says what is
  // wrong with them instead of starting silently without a project.
  void CommandLineProjectIsMadeAbsolute() {
    QTemporaryDir dir;
    QFile project(dir.filePath("Demo.kvp"));
    QVERIFY(project.open(QIODevice::WriteOnly));
    project.close();
    for (const QString& path : {project.fileName(), dir.filePath("Missing.kvp"), dir.path()}) {
      const QString relative = QDir::current().relativeFilePath(path);
      QCOMPARE(VApplication::CommandLineProject({"KorvaneFree", relative}), QFileInfo(path).absoluteFilePath());
    }
    QVERIFY(VApplication::CommandLineProject({"KorvaneFree"}).isEmpty());
    QVERIFY(VApplication::CommandLineProject({"KorvaneFree", ""}).isEmpty());
  }

  void EngineTimersRunFromTheQtLoop() {
    CountingTimer timer;
    timer.Start(10, 10);
    QTRY_VERIFY(timer.fired >= 2);
    timer.Reset();
  }

  void PrototypeTickAloneDoesNotWakeTheIdleUpdater() {
    VIdleUpdater* idle = VApplication::Instance()->GetIdleUpdater();
    QTimer tick;
    int ticks = 0;
    QEventLoop loop;
    connect(&tick, &QTimer::timeout, [&] {
      if (++ticks % 24 == 0) loop.quit();
    });
    tick.start(15);
    VIdleUpdater::IgnoreTimer(tick.timerId());
    QTest::qWait(100);
    // qWait's own wake-ups are events of the loop; only the ignored tick is
    // left once the loop spins by itself. A loaded machine slips in stray
    // events, never one per tick; nor does it block after every tick.
    ticks = 0;
    int before = idle->GetRunCount();
    loop.exec();
    QVERIFY2(idle->GetRunCount() - before <= 8, qPrintable(QString::number(idle->GetRunCount() - before)));
    VIdleUpdater::UnignoreTimer(tick.timerId());
    before = idle->GetRunCount();
    loop.exec();
    QVERIFY2(idle->GetRunCount() - before >= 12, qPrintable(QString::number(idle->GetRunCount() - before)));
  }
};

}  // namespace

QObject* NewApplicationTest() { return new ApplicationTest; }

#include "ApplicationTest.moc"
