#pragma once

#include <QObject>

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
