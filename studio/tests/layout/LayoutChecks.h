#pragma once

// The saved layouts and the checks of the main window's panes that the
// layout tests on a real window system share.

#include <memory>

#include <QScreen>
#include <QSettings>
#include <QTest>

#include "../StudioFixtures.h"
#include "frame/VStudioSettings.h"

namespace layout {

constexpr int Editor = 59524, Log = 59522, Gallery = 59521, Inspector = 59523;
constexpr int Dockable[] = {Editor, Log, Gallery, Inspector};

// Writes a saved layout as the frame's own.
inline void PutLayout(const QString& group, const QByteArray& state, const QByteArray& geometry) {
  QSettings settings;
  settings.beginGroup(group + "/" + VStudioSettings::WorkspaceName);
  settings.setValue("State", state);
  settings.setValue("Geometry", geometry);
}

// Writes a saved layout of the fixtures as the frame's own.
inline bool PutFixtureLayout(const QString& file, const QString& group) {
  QSettings fixture(QString(KORVANE_FIXTURES) + "/layouts/" + file, QSettings::IniFormat);
  fixture.beginGroup("10.00/Free/4461/DPI96/Workspace");
  const QByteArray state = fixture.value("State").toByteArray(), geometry = fixture.value("Geometry").toByteArray();
  if (state.isEmpty() || geometry.isEmpty()) return false;
  PutLayout(group, state, geometry);
  return true;
}

// The layout group of a frame on this screen, before any frame is made.
inline QString LayoutGroupHere() {
  VMainFrame2 probe;
  probe.Create();
  return probe.GetLayoutGroup();
}

inline QString Describe(const QRect& r) {
  return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline int Warnings() {
  int count = 0;
  for (int i = 0; i < VLogSink::TheLog->GetCount(0); ++i)
    if (dynamic_cast<const VLogWarning*>(VLogSink::TheLog->At(i, 0))) ++count;
  return count;
}

// What is wrong with the frame's panes, empty when every one is usable: the
// composer keeps its tab row and room, each docked pane its least extent,
// and the window lies on the screen.
inline QString PaneFaults(VMainFrame* frame) {
  QString faults;
  const QSize composer = frame->GetComposerMinimum();
  const QWidget* views = frame->centralWidget();
  if (views->width() < composer.width() || views->height() < composer.height())
    faults += QString("composer %1x%2; ").arg(views->width()).arg(views->height());
  const QSize least = frame->GetDockedMinimum();
  for (int id : Dockable) {
    const VDockable* pane = frame->GetToolWindow(id);
    if (pane->isHidden() || pane->isFloating()) continue;
    if (pane->width() < least.width() || pane->height() < least.height())
      faults += QString("%1 %2x%3; ").arg(pane->windowTitle()).arg(pane->width()).arg(pane->height());
  }
  const QRect screen = frame->screen()->availableGeometry();
  if (!screen.intersects(frame->geometry()) || frame->width() > screen.width() + 2)
    faults += QString("frame %1x%2; ").arg(frame->width()).arg(frame->height());
  return faults;
}

inline std::unique_ptr<VMainFrame2> Started() {
  auto frame = ShownFrame();
  // Past the frame's own checks of the restored layout.
  if (frame) QTest::qWait(VMainFrame::LayoutSettleTime + 300);
  return frame;
}

}  // namespace layout
