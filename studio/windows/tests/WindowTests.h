#pragma once

#include <functional>

#include <QApplication>
#include <QObject>
#include <QTimer>

#include "frame/VPrompter.h"

// The GUI test classes, run one after another by main.
QObject* NewLogBarTest();
QObject* NewBuildDialogsTest();
QObject* NewBuildCommandsTest();

// Counts beeps in place of the sound.
class VCountingPrompter : public VPrompter {
public:
  VCountingPrompter() { Install(this); }
  ~VCountingPrompter() override { Install(nullptr); }
  void Beep() override { ++beeps; }
  int beeps = 0;
};

// Answers the next modal dialog once it shows.
inline void WhenModal(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(0, [answer] {
    if (QWidget* modal = QApplication::activeModalWidget())
      answer(modal);
    else
      WhenModal(answer);
  });
}
