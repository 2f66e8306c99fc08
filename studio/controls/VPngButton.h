#pragma once

#include <QAbstractButton>
#include <QEvent>

#include "imaging/VBitmap.h"

// The texts of the program's string table by number; tooltips of image
// buttons are looked up under their control id.
void SetControlString(int id, const QString& text);
QString LoadControlString(int id);

// A small image button on a background shaded by its hover, pressed and
// checked state. A click (release while pressed) sends the control id as a
// command to the parent; a latching button becomes checked by a click and
// only SetCheck clears it.
class VPngButton : public QAbstractButton {
  Q_OBJECT

public:
  explicit VPngButton(QWidget* parent = nullptr);
  ~VPngButton() override;

  // push 1 for a push button, 0 for a latching one. A missing picture leaves
  // the image empty.
  bool Create(int pngId, const QRect& rect, QWidget* parent, int id, int push);
  int GetControlId() const { return controlId_; }

  // Replaces the picture (its size is the image size at 96 DPI).
  void SetImage(const VBitmap& image);
  void SetCheck(int state);
  int GetCheck() const { return checked_; }
  bool IsHover() const { return hover_; }
  bool IsPressed() const { return pressed_; }

  // The tool under the point: the control id and its text (-1 without text asked).
  virtual int OnToolHitTest(const QPoint& point, QString* text) const;

signals:
  // Posted to the parent's side after a click.
  void Command(int id);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  VBitmap image_;
  int push_ = 1;
  int hover_ = 0;
  int pressed_ = 0;
  int tracking_ = 0;
  int checked_ = 0;
  int controlId_ = 0;
};

// Lets the owner's update handlers enable or disable an image button: the
// owner builds one per button when idle and runs DoUpdate against its parent.
class VPngButtonCmdUI {
public:
  explicit VPngButtonCmdUI(QWidget* button);
  virtual ~VPngButtonCmdUI() = default;

  int GetId() const { return id_; }
  virtual void Enable(bool on);
  bool IsEnableChanged() const { return enableChanged_; }
  // Sends the update event to the target; a target that does not answer it
  // for this id leaves the button disabled when disableIfNoHandler is set.
  void DoUpdate(QObject* target, bool disableIfNoHandler);

private:
  QWidget* button_;
  int id_;
  bool enableChanged_ = false;
};

// The update event a target answers by calling Enable on the command.
class VUpdateCommandUIEvent : public QEvent {
public:
  explicit VUpdateCommandUIEvent(VPngButtonCmdUI* cmdUI) : QEvent(EventType()), cmdUI_(cmdUI) {}
  VPngButtonCmdUI* GetCmdUI() const { return cmdUI_; }
  static QEvent::Type EventType();

private:
  VPngButtonCmdUI* cmdUI_;
};
