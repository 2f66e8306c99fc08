#pragma once

#include <QString>

class QWidget;

// The state a command's update asks for: enabled, checked and text. A target
// that sets anything has answered the update.
class VCmdUI {
public:
  explicit VCmdUI(int id) : id_(id) {}

  int GetId() const { return id_; }
  void Enable(bool on = true) {
    enabled_ = on;
    handled_ = true;
  }
  void SetCheck(bool on) {
    checked_ = on;
    checkSet_ = true;
    handled_ = true;
  }
  void SetText(const QString& text) {
    text_ = text;
    textSet_ = true;
    handled_ = true;
  }

  bool IsHandled() const { return handled_; }
  bool IsEnabled() const { return enabled_; }
  bool IsCheckSet() const { return checkSet_; }
  bool IsChecked() const { return checked_; }
  bool IsTextSet() const { return textSet_; }
  const QString& GetText() const { return text_; }

private:
  int id_;
  bool handled_ = false;
  bool enabled_ = false;
  bool checkSet_ = false;
  bool checked_ = false;
  bool textSet_ = false;
  QString text_;
};

// A window that executes or updates commands when the routing asks it:
// the panels, the tab row and the frame itself. Both answer true when the
// command is theirs.
class VCommandTarget {
public:
  virtual ~VCommandTarget() = default;
  virtual bool OnCommand(int id) { return (void)id, false; }
  virtual bool OnUpdateCommand(VCmdUI& ui) { return (void)ui, false; }
  // A toolbar control's notification (a combo's drop-down or choice), routed
  // like a command; true when the target owns the control.
  virtual bool OnControlNotify(QWidget* control, int controlId, int code) {
    return (void)control, (void)controlId, (void)code, false;
  }

  // Asks the target: executes the command, or with ui its update.
  bool Dispatch(int id, VCmdUI* ui) { return ui ? OnUpdateCommand(*ui) : OnCommand(id); }
};
