// A layout saved on a larger screen, started on this one under a window
// manager (openbox on xcb under Xvfb), which frames, maximises and restores
// the main window as it does for the user. Run on a screen of that size and
// on a small one.

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDataStream>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "LayoutChecks.h"
#include "frame/VApplication.h"

#ifdef KORVANE_HAS_XCB
#include <xcb/xcb.h>
#endif

extern char** environ;

namespace {

using namespace layout;

// The screen the layouts below were saved on.
constexpr int SavedScreenWidth = 1600;

// The record the main window's geometry is kept in, for a normal window
// saved on the larger screen in the window manager's frame.
QByteArray SavedGeometry(const QRect& normal) {
  const QMargins frame(1, 20, 1, 5);
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_4_0);
  out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << normal.marginsAdded(frame) << normal << qint32(0)
      << quint8(0) << quint8(0) << qint32(SavedScreenWidth) << normal;
  return data;
}

// Floating windows of a layout of the larger screen: the Log and the Gallery
// at its left, beside the main window saved at its right; the Editor left
// over that main window.
const QRect savedMainWindow(820, 420, 740, 520);
const std::pair<int, QRect> floatingPlaces[] = {
    {Log, {40, 120, 240, 260}}, {Gallery, {40, 420, 240, 300}}, {Editor, {1000, 560, 240, 200}}};

// A layout with the windows floating at their places.
QByteArray FloatingState() {
  auto frame = ShownFrame();
  if (!frame) return QByteArray();
  for (const auto& [id, place] : floatingPlaces) {
    VDockable* window = frame->GetToolWindow(id);
    window->setFloating(true);
    window->setGeometry(place);
  }
  QTest::qWait(300);
  return frame->saveState();
}

// What is wrong with the placement of the main window of the saved normal
// geometry in the work area, empty when nothing: the window lies on the
// work area; it keeps the saved size where the work area has room for it
// and fills the work area where not; it keeps the saved place where the
// whole saved window fits.
QString PlacementFaults(const QWidget* frame, const QRect& saved, const QRect& work) {
  const QRect shown = frame->frameGeometry(), client = frame->geometry();
  const QMargins margins = VDockable::FrameMargins(frame);
  const QSize room = work.size().shrunkBy(margins);
  QString faults;
  if (!work.contains(shown)) faults += "beyond the work area; ";
  if (saved.width() <= room.width() ? client.width() != saved.width() : shown.width() != work.width())
    faults += "width; ";
  if (saved.height() <= room.height() ? client.height() != saved.height() : shown.height() != work.height())
    faults += "height; ";
  if (work.contains(saved.marginsAdded(margins)) && client.topLeft() != saved.topLeft()) faults += "place; ";
  if (faults.isEmpty()) return faults;
  return faults + QString("saved %1, shown %2 in %3").arg(Describe(saved), Describe(shown), Describe(work));
}

class ScreenTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { QSettings().remove("10.00"); }

  // A layout from a larger screen comes back usable: maximised as it was
  // saved, or its window fitted to the work area, the panes with their
  // room (or the default layout with the warning that says so); floating
  // windows beside the main window where the screen has room. After a
  // start that came back maximised, and closed so, the window restored has
  // its normal size on the screen.
  void ALayoutFromALargerScreenComesBackUsable() {
    QSettings fixture(QString(KORVANE_FIXTURES) + "/layouts/crash-layout-1.0.conf", QSettings::IniFormat);
    fixture.beginGroup("10.00/Free/4461/DPI96/Workspace");
    const QByteArray fixtureState = fixture.value("State").toByteArray();
    const QByteArray floatingState = FloatingState();
    QVERIFY(!fixtureState.isEmpty() && !floatingState.isEmpty());
    const struct {
      const char* name;
      QByteArray state, geometry;
      QRect normal;
      bool maximised;
    } cases[] = {
        {"maximised", fixtureState, fixture.value("Geometry").toByteArray(), {161, 90, 1280, 860}, true},
        {"larger than this screen", fixtureState, SavedGeometry({60, 40, 1500, 930}), {60, 40, 1500, 930}, false},
        {"floating panels", floatingState, SavedGeometry(savedMainWindow), savedMainWindow, false},
    };
    const QString group = LayoutGroupHere();
    for (const auto& c : cases) {
      const QString name(c.name);
      PutLayout(group, c.state, c.geometry);
      const int warnings = Warnings();
      auto frame = Started();
      QVERIFY(frame);
      const QRect work = frame->screen()->availableGeometry();
      if (c.maximised) {
        QTRY_VERIFY2(frame->isMaximized(), c.name);
        QTRY_VERIFY2(frame->frameGeometry().contains(work.adjusted(1, 1, -1, -1)),
                     qPrintable(name + ": " + Describe(frame->frameGeometry()) + " in " + Describe(work)));
      } else {
        QTRY_VERIFY2(PlacementFaults(frame.get(), c.normal, work).isEmpty(),
                     qPrintable(name + ": " + PlacementFaults(frame.get(), c.normal, work)));
      }
      QVERIFY2(PaneFaults(frame.get()).isEmpty(), qPrintable(name + ": " + PaneFaults(frame.get())));
      for (int i = warnings; i < VLogSink::TheLog->GetCount(0); ++i)
        if (dynamic_cast<const VLogWarning*>(VLogSink::TheLog->At(i, 0)))
          QCOMPARE(ToQString(VLogSink::TheLog->At(i, 0)->GetMsg()), QString(VMainFrame::MsgLayoutDoesNotFit));
      for (const auto& [id, saved] : floatingPlaces) {
        const VDockable* window = frame->GetToolWindow(id);
        if (!window->isFloating()) continue;
        QTRY_VERIFY2(window->isVisible(), qPrintable(name + ": " + window->windowTitle()));
        const QString where =
            name + ": " + window->windowTitle() + " " + Describe(window->frameGeometry()) + " by the frame " +
            Describe(frame->frameGeometry());
        QTRY_VERIFY2(work.contains(window->frameGeometry()), qPrintable(where));
        // One left over the main window stays there, as the user left it.
        if (saved.intersects(c.normal))
          QTRY_VERIFY2(window->frameGeometry() == VDockable::PlaceOnScreen(saved, work), qPrintable(where));
        else
          QTRY_VERIFY2(!window->frameGeometry().intersects(frame->frameGeometry()), qPrintable(where));
      }
      if (c.maximised) {
        // Closed maximised and started again, then restored.
        QVERIFY(frame->close());
        frame = Started();
        QVERIFY(frame);
        QTRY_VERIFY2(frame->isMaximized(), c.name);
        frame->showNormal();
        QTRY_VERIFY2_WITH_TIMEOUT(!frame->isMaximized() && PlacementFaults(frame.get(), c.normal, work).isEmpty(),
                                  qPrintable(name + " restored: " + PlacementFaults(frame.get(), c.normal, work)),
                                  10000);
        QVERIFY2(PaneFaults(frame.get()).isEmpty(), qPrintable(name + ": " + PaneFaults(frame.get())));
      }
      frame.reset();
      QSettings().remove("10.00");
    }
  }
};

#ifdef KORVANE_HAS_XCB
// The window manager of the run: started on the virtual display before the
// application connects, so that Qt sees what it supports; ended with the run.
class WindowManager {
public:
  explicit WindowManager(const char* program) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid_, program, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Whether it runs and manages the screen, once it has taken it: not one
  // of another run on the same display, where it would have given up.
  bool WaitUntilManaging() const {
    if (pid_ <= 0) return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    bool managing = false;
    for (int tries = 0; atom && !managing && tries < 1200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++tries) {
      xcb_get_property_reply_t* check =
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      managing = check && xcb_get_property_value_length(check) > 0;
      free(check);
      if (!managing) QThread::msleep(50);
    }
    free(atom);
    xcb_disconnect(c);
    return managing && waitpid(pid_, nullptr, WNOHANG) == 0;
  }

private:
  pid_t pid_ = -1;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir config, data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
#ifdef KORVANE_HAS_XCB
  WindowManager manager(KORVANE_WINDOW_MANAGER);
  if (!manager.WaitUntilManaging()) {
    fprintf(stderr, "The window manager %s does not run.\n", KORVANE_WINDOW_MANAGER);
    return 1;
  }
#endif
  VApplication app(argc, argv);
  ScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ScreenTest.moc"
