#pragma once

// Drags and clicks on the tool windows' captions as the user does them.

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTest>
#include <QWindow>

#include "frame/VDockable.h"
#include "frame/VMainFrame.h"
#include "frame/VStatusBar.h"

inline bool CaptionShown(const VDockable* window) {
  const QWidget* caption = window->titleBarWidget();
  return caption && !caption->isHidden();
}

// Floats a docked tool window as the user does: a double click on its
// caption strip.
inline bool DoubleClickCaption(VDockable* window) {
  if (!CaptionShown(window)) return false;
  auto* strip = static_cast<VDockCaption*>(window->titleBarWidget());
  // Below the close button, on the grip.
  const QPoint at = window->IsHorizontal() ? QPoint(strip->width() / 2, strip->height() / 2)
                                           : QPoint(strip->width() / 3, strip->height() / 2);
  QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, at);
  return QTest::qWaitFor([window] { return window->isFloating(); });
}

// What the user sees of a floating tool window: the studio's own caption
// strip with the title and the close button on top, and no frame of the
// window manager's, so no minimize button that would take the studio with it.
inline bool HasOwnCaption(const VDockable* window) {
  const Qt::WindowFlags flags = window->windowHandle() ? window->windowHandle()->flags() : window->windowFlags();
  const QWidget* caption = window->titleBarWidget();
  return window->isFloating() && (flags & Qt::WindowType_Mask) == Qt::Tool && (flags & Qt::FramelessWindowHint) &&
         !(flags & (Qt::X11BypassWindowManagerHint | Qt::WindowMinimizeButtonHint)) && caption &&
         !caption->isHidden() && caption->y() <= 2 && caption->width() > window->width() / 2 &&
         caption->height() >= 17;
}

// The studio's drop place: the main window marks where the window would
// dock.
inline bool DropPlaceShown(const QMainWindow* frame) {
  for (const QRubberBand* band : frame->findChildren<QRubberBand*>())
    if (band->isVisible()) return true;
  return false;
}

// Where the drop place shows, in the main window; empty when it does not.
inline QRect DropPlace(const QMainWindow* frame) {
  for (const QRubberBand* band : frame->findChildren<QRubberBand*>())
    if (band->isVisible()) return QRect(band->parentWidget()->mapTo(frame, band->pos()), band->size());
  return QRect();
}

// Drags a tool window by its caption to the target as the user does: the
// press, moves in steps, an optional Ctrl pressed over the target, the
// release. What the status bar and the main window showed over the target.
// Over a place where nothing docks, no drop place is waited for.
struct DragSeen {
  QString hint;
  bool dropPlace = false;
  QRect place;
};
inline DragSeen DragCaption(QMainWindow* frame, VDockable* window, const QPoint& target, bool ctrlAtPress,
                            bool ctrlOverTarget, bool overDock = true) {
  DragSeen seen;
  auto* strip = static_cast<VDockCaption*>(window->titleBarWidget());
  const QPoint start = window->IsHorizontal() ? QPoint(strip->width() / 2, strip->height() / 2)
                                              : QPoint(strip->width() / 3, strip->height() / 2);
  const QPoint from = strip->mapToGlobal(start);
  QTest::mousePress(strip, Qt::LeftButton, ctrlAtPress ? Qt::ControlModifier : Qt::NoModifier, start);
  for (int step = 1; step <= 10; ++step) {
    const QPoint global = from + (target - from) * step / 10;
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QTest::qWait(20);
  }
  // Once the main window's docks have made room, which a loaded machine
  // takes longer for: the drop place shows unless Ctrl was held from the press.
  QTest::qWait(400);
  if (!ctrlAtPress && overDock) (void)QTest::qWaitFor([&] { return DropPlaceShown(frame); }, 5000);
  if (ctrlOverTarget) {
    QTest::keyPress(window, Qt::Key_Control);
    QTest::qWait(400);
    (void)QTest::qWaitFor([&] { return !DropPlaceShown(frame); }, 5000);
  }
  seen.hint = static_cast<VMainFrame*>(frame)->GetStatusBar()->GetContent()->GetPaneText(0);
  seen.dropPlace = DropPlaceShown(frame);
  seen.place = DropPlace(frame);
  const QPoint end = window->mapFromGlobal(target);
  QMouseEvent release(QEvent::MouseButtonRelease, end, target, Qt::LeftButton, Qt::NoButton,
                      ctrlOverTarget ? Qt::ControlModifier : Qt::NoModifier);
  QApplication::sendEvent(window, &release);
  if (ctrlOverTarget) QTest::keyRelease(window, Qt::Key_Control);
  return seen;
}

// Docks a floating tool window back as the user does: a double click on its
// caption.
inline void DoubleClickFloatingCaption(VDockable* window) {
  QWidget* strip = window->titleBarWidget();
  QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->width() / 3, strip->height() / 2));
}
