#pragma once

#include <optional>

#include <QByteArray>
#include <QMargins>
#include <QRect>

// The main window's place as the saved layout keeps it, in the record Qt's
// saveGeometry writes: the normal geometry, the window manager's frame
// around the window then, and whether it was maximised or full screen. Read
// here rather than by restoreGeometry, which drops the whole record when the
// screen's width changed by a quarter.
struct VWindowPlacement {
  QRect normal;
  QMargins frame;
  bool maximized = false, fullScreen = false;

  // None for a record that can not be read.
  static std::optional<VWindowPlacement> Read(const QByteArray& saved);
  // The record of this placement, of a window shown at shown in the frame
  // shownFrame on the screen of the number and width.
  QByteArray Write(const QRect& shownFrame, const QRect& shown, int screenNumber, int screenWidth) const;
  // The normal geometry fitted to the work area with its frame: no larger,
  // and moved in.
  QRect FitTo(const QRect& work) const;
};
