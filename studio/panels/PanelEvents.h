#pragma once

#include <QEvent>

// WM_COMMAND of the panels: a command id sent to an owner window.
class VCommandEvent : public QEvent {
public:
  explicit VCommandEvent(int id) : QEvent(EventType()), id_(id) {}
  int GetId() const { return id_; }
  static QEvent::Type EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

private:
  int id_;
};
