#pragma once

// First: the engine's prototype interface uses names that Qt's headers
// define as keywords.
#include "DebugTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "frame/VQtText.h"
#include "monitors/VDebugMonitor.h"

// The halted prototype of the shells' debug world, with frames made by hand.
struct MonitorWorld : DebugWorld {
  VStringVector noArguments;

  // A frame of the method on the object, with argument values.
  std::unique_ptr<VCallFrame> Frame(const char16_t* method, const VPath& object,
                                    const std::vector<VString>& arguments = {}, VCallFrame* caller = nullptr) {
    args_.push_back(std::make_unique<VStringVector>());
    VStringVector& values = *args_.back();
    values.SetSize(static_cast<int>(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i) values.Set(static_cast<int>(i), arguments[i]);
    return std::make_unique<VCallFrame>(VPath(method), object, nullptr, values, caller);
  }
  // A step: resumes and halts again before the posted hides arrive.
  void Step(VCallFrame* frame) {
    Resume();
    Stop(frame);
  }

private:
  std::vector<std::unique_ptr<VStringVector>> args_;
};

// Runs the posted calls.
inline void Drain() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

inline void PressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// What the monitors asked of the frame.
struct LinkJournal {
  std::vector<std::string> calls;
  VMonitorLinks Links() {
    VMonitorLinks links;
    links.showLocation = [this](const VLocator* locator) { calls.push_back(locator ? "location" : "null location"); };
    links.openOrigin = [this](const VString& path) { calls.push_back("origin " + Text(path)); };
    links.showObjectsOfClass = [this](const VString& path) { calls.push_back("objects " + Text(path)); };
    return links;
  }
};
