/*
 * Turns mouse presses on two arrow halves into a position kept within a range and mirrored into an
 * edit. A press picks the half and calls Step at once, then repeat_ keeps calling it until the
 * release. Changes of the position go through SetPos, which clamps, refreshes the edit and
 * signals.
 */
#include "controls/VSpinButtonCtrl.h"

#include <algorithm>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/core/StaticImages.h"

namespace {
constexpr int CellSize = 14;
constexpr int RepeatDelay = 400;
constexpr int RepeatInterval = 50;
}

VSpinButtonCtrl::VSpinButtonCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VSpinButtonCtrl"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  LoadPngResource(arrows_, PictureSpinArrows);
  connect(&repeat_, &QTimer::timeout, this, [this] {
    // The first tick comes after 400 ms, the later ones every 50 ms.
    repeat_.setInterval(RepeatInterval);
    Step();
  });
}

void VSpinButtonCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  SetPos(pos_);
}

void VSpinButtonCtrl::SetPos(int pos) {
  // The range may run backwards: with 100 to 0, a position of 120 becomes 100. The edit is
  // rewritten even when the position stays the same, while the signal needs a change.
  pos = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  const bool changed = pos != pos_;
  pos_ = pos;
  if (buddy_) buddy_->setText(QString::number(pos_));
  if (changed) emit PosChanged(pos_);
}

void VSpinButtonCtrl::SetBuddy(QLineEdit* buddy) {
  buddy_ = buddy;
  if (buddy_) buddy_->setText(QString::number(pos_));
}

QSize VSpinButtonCtrl::sizeHint() const { return QSize(VDpi::ScaleX(this, 16), VDpi::ScaleY(this, 22)); }

void VSpinButtonCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef window = GetSysColor(this, ColorWindow);
  painter.fillRect(rect(), ToQColor(window));
  const int column = pressed_ == 1 ? 1 : pressed_ == -1 ? 2 : 0;
  const QPoint at((width() - VDpi::ScaleX(this, CellSize)) / 2, (height() - VDpi::ScaleY(this, CellSize)) / 2);
  DrawPictureCell(painter, this, arrows_, column, 0, CellSize, CellSize, window, at);
}

void VSpinButtonCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int y = event->position().toPoint().y();
  // At a height of 22, y 0 to 10 is the upper half and 11 to 21 the lower.
  pressed_ = y < height() / 2 ? 1 : y < height() ? -1 : 0;
  Step();
  if (pressed_) repeat_.start(RepeatDelay);
  update();
}

void VSpinButtonCtrl::Step() {
  // Up counts toward the upper end of the range, whichever way it runs.
  const int step = upper_ >= lower_ ? 1 : -1;
  // With a range of 100 to 0, the upper half takes 40 to 39.
  if (pressed_) SetPos(pos_ + pressed_ * step);
}

void VSpinButtonCtrl::mouseReleaseEvent(QMouseEvent* event) {
  repeat_.stop();
  pressed_ = 0;
  update();
  QWidget::mouseReleaseEvent(event);
}
