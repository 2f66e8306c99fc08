/*
 * Turns a window placement into a versioned binary record and back, and fits it to a work area.
 * Read rejects a record with a wrong magic, an unsupported major version, missing data or an
 * invalid normal geometry. The frame it derives is kept apart from the normal geometry, and FitTo
 * adds it before fitting and takes it off again after.
 */
#include "frame/VWindowPlacement.h"

#include <algorithm>

#include <QDataStream>
#include <QIODevice>

#include "frame/VDockable.h"

namespace {
constexpr quint32 Magic = 0x1D9D0CB;
constexpr quint16 Major = 3, Minor = 0;
}  // namespace

std::optional<VWindowPlacement> VWindowPlacement::Read(const QByteArray& saved) {
  QDataStream in(saved);
  in.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0, minor = 0;
  in >> magic >> major >> minor;
  if (magic != Magic || major < 1 || major > Major) return std::nullopt;
  QRect shownFrame, shown;
  qint32 screenNumber = 0, screenWidth = 0;
  quint8 maximized = 0, fullScreen = 0;
  VWindowPlacement placement;
  in >> shownFrame >> placement.normal >> screenNumber >> maximized >> fullScreen;
  // Version 2 added the screen width and version 3 the shown rectangle; the width is read only to
  // get past it.
  if (major > 1) in >> screenWidth;
  if (major > 2) in >> shown;
  if (in.status() != QDataStream::Ok || !placement.normal.isValid()) return std::nullopt;
  placement.maximized = maximized;
  placement.fullScreen = fullScreen;
  // The frame as the window manager drew it; a window without one (or a
  // record too old to tell) counts as unframed.
  const QMargins frame(shown.left() - shownFrame.left(), shown.top() - shownFrame.top(),
                       shownFrame.right() - shown.right(), shownFrame.bottom() - shown.bottom());
  // A shownFrame at (100, 100) around a shown at (108, 130) gives a left margin of 8 and a top
  // margin of 30.
  if (shown.isValid() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0)
    placement.frame = frame;
  return placement;
}

QRect VWindowPlacement::FitTo(const QRect& work) const {
  return VDockable::FitOnScreen(normal.marginsAdded(frame), work).marginsRemoved(frame);
}

QByteArray VWindowPlacement::Write(const QRect& shownFrame, const QRect& shown, int screenNumber,
                                   int screenWidth) const {
  QByteArray saved;
  QDataStream out(&saved, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_4_0);
  // The order and the integer widths must match Read.
  out << Magic << Major << Minor << shownFrame << normal << qint32(std::max(screenNumber, 0))
      << quint8(maximized ? Qt::WindowMaximized : 0) << quint8(fullScreen) << qint32(screenWidth) << shown;
  return saved;
}
