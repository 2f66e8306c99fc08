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

  // Every idle run is told by what woke it: ticks alone, or some other
  // event since the run before. A loaded machine slips in stray events, so
  // only the runs with nothing but ticks before them count against the
  // updater: ignored, the tick wakes none; heard, each one.
  void PrototypeTickAloneDoesNotWakeTheIdleUpdater() {
    VIdleUpdater* idle = VApplication::Instance()->GetIdleUpdater();
    QTimer tick;
    QEventLoop loop;
    tick.start(15);
    WakeWatch watch(idle, tick.timerId());
    connect(&tick, &QTimer::timeout, [&] {
      if (watch.ticks % 24 == 0) loop.quit();
    });
    VIdleUpdater::IgnoreTimer(tick.timerId());
    watch.Reset();
    loop.exec();
    QCOMPARE(watch.ticks, 24);
    QVERIFY2(watch.byTicksAlone == 0, qPrintable(watch.Said()));
    VIdleUpdater::UnignoreTimer(tick.timerId());
    watch.Reset();
    loop.exec();
    QCOMPARE(watch.ticks, 24);
    // The last tick ends the loop before it could block again.
    QVERIFY2(watch.unanswered == 0, qPrintable(watch.Said()));
  }

private:
  // Sorts the idle runs by what came before each: ticks of the one timer
  // only, or anything else the updater counts as activity; and counts the
  // ticks that no run followed before the next tick.
  class WakeWatch : public QObject {
  public:
    WakeWatch(VIdleUpdater* idle, int timerId) : idle_(idle), timerId_(timerId) {
      // Filters installed later see an event first: this one sees all the
      // updater sees.
      QCoreApplication::instance()->installEventFilter(this);
      connect(idle, &VIdleUpdater::Idle, this, [this] {
        ++(others_ || !tickSeen_ ? byOthers : byTicksAlone);
        others_ = tickSeen_ = tickPending_ = false;
      });
    }
    ~WakeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    void Reset() {
      ticks = byTicksAlone = byOthers = unanswered = 0;
      // What came before the count may wake the first run.
      others_ = true;
      tickSeen_ = tickPending_ = false;
    }
    QString Said() const {
      return QString("%1 runs after ticks alone, %2 after other events, %3 ticks without a run")
          .arg(byTicksAlone)
          .arg(byOthers)
          .arg(unanswered);
    }

    int ticks = 0, byTicksAlone = 0, byOthers = 0, unanswered = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == timerId_) {
        ++ticks;
        unanswered += tickPending_;
        tickSeen_ = tickPending_ = true;
      } else if (!idle_->IsRunning()) {
        // What the idle work sends wakes nothing, as for the updater.
        others_ = true;
      }
      return false;
    }

  private:
    VIdleUpdater* idle_;
    int timerId_;
    bool tickSeen_ = false, others_ = false, tickPending_ = false;
  };
};

}  // namespace

QObject* NewApplicationTest() { return new ApplicationTest; }

#include "ApplicationTest.moc"
