#pragma once

#include <QPushButton>

// The owner-drawn push button and check box of the studio's dialogs, flat in
// shades of the button face. A push button's type follows whether the dialog
// currently makes it the default button.
class VButton : public QPushButton {
  Q_OBJECT

public:
  enum VType : int { PushButton = 0, DefaultPushButton = 1, CheckBox = 2, AutoCheckBox = 3 };

  VButton(int type, const QString& text, QWidget* parent = nullptr);

  int GetType() const;
  // 1 checked, 0 not. Only an automatic check box toggles by itself.
  int GetCheck() const { return check_; }
  void SetCheck(int check);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  virtual void DrawPushButton(QPainter& painter);
  virtual void DrawCheckButton(QPainter& painter);

private:
  void Toggle() { SetCheck(check_ == 1 ? 0 : 1); }
  int TextFlags() const;

  int type_;
  int check_ = 0;
};
