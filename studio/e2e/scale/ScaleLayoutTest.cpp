// The window layout as a user meets it who moves between scales and screens:
// the studio is started, used and closed one run after another over one
// settings folder, each run a process of its own at its own scale and on its
// own screen, as the scale is fixed when the program starts.

#include <cstdio>
#include <cstring>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "VStudioParts.h"
#include "frame/VApplication.h"
#include "frame/VDockable.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "inspector/VPropertiesList.h"

namespace {

constexpr const char* RunArgument = "--run";
constexpr const char* ReportPrefix = "LAYOUT ";

const struct {
  const char* name;
  int id;
} panes[] = {{"Editor", 59524}, {"Log", 59522}, {"Gallery", 59521}, {"Inspector", 59523}};

QJsonArray ToJson(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect ToRect(const QJsonValue& v) {
  const QJsonArray a = v.toArray();
  return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

// What the user sees of the layout, in logical pixels.
QJsonObject Describe(VMainFrame& frame) {
  QJsonObject shown;
  shown["group"] = frame.GetLayoutGroup();
  shown["work"] = ToJson(frame.screen()->availableGeometry());
  shown["frame"] = ToJson(frame.frameGeometry());
  shown["central"] = ToJson(frame.centralWidget()->isVisible() ? frame.centralWidget()->rect() : QRect());
  for (const auto& pane : panes) {
    VDockable* window = frame.GetToolWindow(pane.id);
    const bool docked = window->isVisible() && !window->isFloating();
    shown[pane.name] = ToJson(docked ? window->geometry() : QRect());
  }
  // The rows the Inspector's members list and property grid have room for.
  if (auto* inspector = dynamic_cast<VInspector*>(frame.GetToolWindow(59523))) {
    VMembersListEx* members = inspector->GetMembersList();
    members->InsertRow(0, VMemberRow{VString(u"Row"), VString(u"property string"), 0, 0, nullptr});
    // A row of a project has its member's icon, which sets the row's height.
    QPixmap icon(members->iconSize());
    icon.fill(Qt::gray);
    members->topLevelItem(0)->setIcon(0, QIcon(icon));
    const int rowHeight = members->visualItemRect(members->topLevelItem(0)).height();
    members->DeleteRow(0);
    shown["memberRows"] = rowHeight > 0 ? members->viewport()->height() / rowHeight : 0;
    VPropertiesListEx* grid = inspector->GetPropertiesList();
    shown["gridRows"] = grid->GetRowHeight() > 0 ? grid->viewport()->height() / grid->GetRowHeight() : 0;
  }
  return shown;
}

// One start of the studio: shown, used as the mode says, closed as the user
// closes it. The layout as it looked goes to the standard output.
int RunStudio(const char* program, const QString& mode) {
  int argc = 1;
  char* argv[] = {const_cast<char*>(program), nullptr};
  VApplication app(argc, argv);
  InstallStudioFactories();
  if (!app.InitInstance([](VMainFrame2& frame) { InstallStudioParts(frame); })) return 2;
  VMainFrame2* frame = app.GetMainFrame();
  if (!QTest::qWaitForWindowExposed(frame)) return 3;
  // Past the checks a restored layout gets while the window settles.
  QTest::qWait(VMainFrame::LayoutSettleTime + 300);
  QJsonObject report;
  report["shown"] = Describe(*frame);
  if (mode == "use") {
    // The Editor made taller by its upper edge, dragged with the mouse.
    VDockable* editor = frame->GetToolWindow(59524);
    const QRect pane = editor->geometry();
    const QPoint edge(pane.center().x(), (frame->centralWidget()->geometry().bottom() + pane.top()) / 2);
    const QPoint raised = edge - QPoint(0, 120);
    QWindow* window = frame->windowHandle();
    QTest::mouseMove(window, edge);
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    QTest::mouseMove(window, edge - QPoint(0, 60));
    QTest::mouseMove(window, raised);
    QTest::mouseRelease(window, Qt::LeftButton, {}, raised);
    QTest::qWait(50);
    report["used"] = Describe(*frame);
  } else if (mode == "float") {
    // The Log floated and put down partly beyond the screen's bottom right
    // corner; it comes back to lie there whole.
    VDockable* log = frame->GetToolWindow(59522);
    log->setFloating(true);
    log->hide();
    const QRect work = frame->screen()->availableGeometry();
    log->move(work.right() - log->width() + 40, work.bottom() - log->height() + 30);
    log->show();
    QTest::qWait(1500);
    report["floating"] = ToJson(log->frameGeometry());
    report["ratio"] = log->devicePixelRatio();
  } else if (mode == "maximise") {
    frame->showMaximized();
    QTest::qWait(200);
    report["maximised"] = Describe(*frame);
  }
  std::printf("%s%s\n", ReportPrefix, QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
  frame->close();
  return frame->isVisible() ? 4 : 0;
}

}  // namespace

class ScaleLayoutTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir config_, data_, screens_;

  QString Screen(int width, int height) {
    const QString file = screens_.filePath(QString("screen-%1x%2.json").arg(width).arg(height));
    QFile json(file);
    if (!json.exists() && json.open(QIODevice::WriteOnly))
      json.write(QString(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    return file;
  }

  // A start of the studio at the scale on a screen of that many device
  // pixels; its report, empty when it failed.
  QJsonObject Start(const char* scale, int width, int height, const char* mode) {
    QProcess studio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + Screen(width, height));
    environment.insert("QT_SCALE_FACTOR", scale);
    environment.insert("XDG_CONFIG_HOME", config_.path());
    environment.insert("XDG_DATA_HOME", data_.path());
    studio.setProcessEnvironment(environment);
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    studio.start(QCoreApplication::applicationFilePath(), {RunArgument, mode});
    if (!studio.waitForFinished(240000) || studio.exitStatus() != QProcess::NormalExit || studio.exitCode() != 0) {
      qWarning("run at %s on %dx%d ended with %d", scale, width, height, studio.exitCode());
      return {};
    }
    for (const QByteArray& line : studio.readAllStandardOutput().split('\n'))
      if (line.startsWith(ReportPrefix)) return QJsonDocument::fromJson(line.mid(int(strlen(ReportPrefix)))).object();
    return {};
  }

  // Every pane has room for its caption and several lines, and the window
  // lies on the screen.
  static QString Unusable(const QJsonObject& shown) {
    const QRect work = ToRect(shown["work"]), frame = ToRect(shown["frame"]);
    if (!work.contains(frame))
      return QString("the window %1,%2 %3x%4 leaves the screen")
          .arg(frame.x())
          .arg(frame.y())
          .arg(frame.width())
          .arg(frame.height());
    QStringList cramped;
    for (const char* name : {"central", "Editor", "Log", "Gallery", "Inspector"}) {
      const QRect pane = ToRect(shown[name]);
      if (pane.width() < 100 || pane.height() < 100)
        cramped << QString("%1 %2x%3").arg(name).arg(pane.width()).arg(pane.height());
    }
    return cramped.join(", ");
  }

  // The Inspector's members list and property grid each show eight rows
  // at least, as they do at 100 % on that screen.
  static QString FewRows(const QJsonObject& shown) {
    const int members = shown["memberRows"].toInt(), grid = shown["gridRows"].toInt();
    if (members >= 8 && grid >= 8) return QString();
    return QString("the Inspector has room for %1 members and %2 grid rows").arg(members).arg(grid);
  }

private slots:
  // Used at 100 %, started at 150 %, then at 100 % again: each scale keeps a
  // layout of its own, and a layout brought to a screen it does not fit
  // gives way to the default one.
  void eachScaleKeepsAUsableLayout() {
    const QJsonObject first = Start("1", 1600, 1000, "use");
    QVERIFY(!first.isEmpty());
    QCOMPARE(first["shown"]["group"].toString(), QString("10.00/Free/4461/DPI96"));
    QVERIFY2(FewRows(first["shown"].toObject()).isEmpty(), qPrintable(FewRows(first["shown"].toObject())));
    const int used = ToRect(first["used"]["Editor"]).height();
    QVERIFY2(used >= ToRect(first["shown"]["Editor"]).height() + 100, qPrintable(QString::number(used)));

    const QJsonObject scaled = Start("1.5", 1600, 1000, "maximise");
    QVERIFY(!scaled.isEmpty());
    for (const QString look : {"shown", "maximised"}) {
      QVERIFY2(Unusable(scaled[look].toObject()).isEmpty(), qPrintable(look + ": " + Unusable(scaled[look].toObject())));
      QVERIFY2(FewRows(scaled[look].toObject()).isEmpty(), qPrintable(look + ": " + FewRows(scaled[look].toObject())));
    }
    QCOMPARE(scaled["shown"]["group"].toString(), QString("10.00/Free/4461/DPI144"));

    // Back at 100 %, the layout the user left there.
    const QJsonObject back = Start("1", 1600, 1000, "look");
    QVERIFY(!back.isEmpty());
    QCOMPARE(back["shown"]["group"].toString(), QString("10.00/Free/4461/DPI96"));
    QVERIFY2(Unusable(back["shown"].toObject()).isEmpty(), qPrintable(Unusable(back["shown"].toObject())));
    QCOMPARE(ToRect(back["shown"]["Editor"]).height(), used);

    // The same resolution on a smaller screen: that layout does not fit there.
    const QJsonObject small = Start("1", 1067, 667, "look");
    QVERIFY(!small.isEmpty());
    QCOMPARE(small["shown"]["group"].toString(), QString("10.00/Free/4461/DPI96"));
    QVERIFY2(Unusable(small["shown"].toObject()).isEmpty(), qPrintable(Unusable(small["shown"].toObject())));
  }

  // A floating window at the screen's edge lies wholly on the screen's
  // device pixels at fractional scales too, where the last logical pixel
  // may end half a device pixel beyond the edge.
  void aFloatingWindowStaysOnTheScreenAtFractionalScales() {
    const QSize device(1600, 1000);
    for (const char* scale : {"1.25", "1.5", "1.75"}) {
      const QJsonObject run = Start(scale, device.width(), device.height(), "float");
      QVERIFY2(!run.isEmpty(), scale);
      const QRect frame = ToRect(run["floating"]);
      const double ratio = run["ratio"].toDouble();
      QCOMPARE(ratio, QByteArray(scale).toDouble());
      const QRectF shown(frame.x() * ratio, frame.y() * ratio, frame.width() * ratio, frame.height() * ratio);
      QVERIFY2(QRectF(QPointF(0, 0), device).contains(shown),
               qPrintable(QString("at %1 the window ends at %2,%3 on a %4x%5 screen")
                              .arg(scale)
                              .arg(shown.right())
                              .arg(shown.bottom())
                              .arg(device.width())
                              .arg(device.height())));
      // Put down at the corner, it stays there.
      QVERIFY2(shown.right() > device.width() - 4 * ratio && shown.bottom() > device.height() - 4 * ratio, scale);
    }
  }
};

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], RunArgument) == 0) return RunStudio(argv[0], QString::fromLocal8Bit(argv[2]));
  QCoreApplication app(argc, argv);
  ScaleLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ScaleLayoutTest.moc"
