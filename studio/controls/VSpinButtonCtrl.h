#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "imaging/VBitmap.h"

class QLineEdit;

// The flat up-down control beside a number edit: a click in the upper half
// steps the position up, in the lower half down; the pressed arrow shows
// until the mouse is released.
class VSpinButtonCtrl : public QWidget {
  Q_OBJECT

public:
  explicit VSpinButtonCtrl(QWidget* parent = nullptr);

  void SetRange(int lower, int upper);
  void SetPos(int pos);
  int GetPos() const { return pos_; }
  // The edit that shows the position in decimal.
  void SetBuddy(QLineEdit* buddy);
  // 1 upper, -1 lower, 0 none.
  int GetPressedHalf() const { return pressed_; }

  QSize sizeHint() const override;

signals:
  void PosChanged(int pos);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Step();

  VBitmap arrows_;
  // Steps again while the mouse stays down.
  QTimer repeat_;
  int pressed_ = 0;
  int lower_ = 0;
  int upper_ = 100;
  int pos_ = 0;
  QPointer<QLineEdit> buddy_;
};
