// The touch simulator's cursors. Qt has no shapes for placing fingers or for
// fingers that follow the mouse, so both are drawn once, black on a white
// outline so that they show on any picture.
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "proto/VViewer.h"

namespace {

constexpr int kSize = 32;
constexpr int kHot = 15;

// Strokes the path white and wide, then black and thin over it.
void Outlined(QPainter& painter, const QPainterPath& path, const QBrush& fill = Qt::NoBrush) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  painter.setBrush(fill);
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
}

QPainterPath Finger(QPointF centre, qreal radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

// A transparent cursor picture drawn by the function about the hot spot.
template <typename Draw>
QPixmap Picture(Draw draw) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QPointF(kHot + 0.5, kHot + 0.5));
  return pixmap;
}

// A crosshair through a finger's ring, with a plus below right: one more
// finger goes where the mouse clicks.
void DrawPlacing(QPainter& painter, QPointF hot) {
  QPainterPath cross;
  cross.moveTo(hot.x(), 2.5);
  cross.lineTo(hot.x(), 9.5);
  cross.moveTo(hot.x(), 21.5);
  cross.lineTo(hot.x(), 28.5);
  cross.moveTo(2.5, hot.y());
  cross.lineTo(9.5, hot.y());
  cross.moveTo(21.5, hot.y());
  cross.lineTo(28.5, hot.y());
  Outlined(painter, cross);
  Outlined(painter, Finger(hot, 4.5));
  QPainterPath plus;
  plus.moveTo(26.5, 21.5);
  plus.lineTo(26.5, 29.5);
  plus.moveTo(22.5, 25.5);
  plus.lineTo(30.5, 25.5);
  Outlined(painter, plus);
}

// A filled finger with arrows to all four sides: the placed fingers move
// with the mouse.
void DrawArmed(QPainter& painter, QPointF hot) {
  Outlined(painter, Finger(hot, 5), QColor(0, 0, 0, 96));
  QPainterPath arrows;
  for (int side = 0; side < 4; ++side) {
    QTransform turn;
    turn.translate(hot.x(), hot.y());
    turn.rotate(90 * side);
    QPolygonF head({QPointF(0, -13), QPointF(-4, -8), QPointF(4, -8)});
    arrows.addPolygon(turn.map(head));
    arrows.closeSubpath();
  }
  Outlined(painter, arrows, Qt::black);
}

}  // namespace

// Kept for the life of the process; a cursor must not outlive the application's
// destruction in a static destructor.
const QCursor& VViewer::PlacingCursor() {
  static const QCursor* cursor = new QCursor(Picture(DrawPlacing), kHot, kHot);
  return *cursor;
}

const QCursor& VViewer::ArmedCursor() {
  static const QCursor* cursor = new QCursor(Picture(DrawArmed), kHot, kHot);
  return *cursor;
}
