/*
 * Builds a ready prototyper from a project on disk and one more unit read as text, and gives tests
 * short ways to make objects and to read or set their values. The constructor loads the project,
 * adds the unit, then creates and initialises the prototyper. It clears messages and traces last,
 * so a test sees what it causes itself.
 */
#pragma once

// The sample project with the unit "Chains" (tests/fixtures/Chains.kvu): class
// chains with Init methods, a class with a style variant, slots that post
// signals; and a started prototyper over it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"
#include "model/tests/UnitText.h"
#include "prototyper/Prototyper.h"

struct ChainsWorld {
  VLogSink sink;
  VStorage storage{&sink};
  // Declared last and so destroyed first: the prototyper holds the addresses of the storage and
  // the sink.
  std::unique_ptr<VPrototyper> proto;

  explicit ChainsWorld(VMachine::VMonitor* monitor = nullptr) {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed step
    // is reported and the set-up goes on.
    const std::string fixtures(KORVANE_FIXTURES);
    EXPECT_EQ(storage.Load(VFile(VString::FromUtf8(fixtures + "/projects/Demo/Demo.kvp"))), 1);
    std::ifstream file(KORVANE_PROTOTYPER_FIXTURES "/Chains.kvu");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(AddUnitText(storage, sink, VString::FromUtf8(text.str()), u"Chains"), nullptr) << Log();
    proto = std::make_unique<VPrototyper>(&storage, u"Demo", monitor, 0, 0, &sink);
    EXPECT_EQ(proto->Init(), 1) << Log();
    sink.Clear(0);
    sink.Clear(2);
  }

  // Every message of the log class (0 messages, 2 traces).
  std::vector<std::string> Messages(int list, const char16_t* logClass = nullptr) const {
    std::vector<std::string> found;
    for (int i = 0; i < sink.GetCount(list); ++i)
      if (!logClass || sink.At(i, list)->GetLogClass() == VString(logClass))
        found.push_back(sink.At(i, list)->GetMsg().ToUtf8());
    return found;
  }
  std::string Log() const {
    std::string text;
    for (const std::string& line : Messages(0)) text += line + "\n";
    return text;
  }
  // Takes the traces out of the sink, so each call gives those added since the one before.
  std::vector<std::string> Traces() {
    std::vector<std::string> traces = Messages(2);
    sink.Clear(2);
    return traces;
  }
  VPath New(const char16_t* cls) { return proto->NewObject(VPath(cls), VPath(), VStringCursor(), 0); }
  VString Value(const VString& member) {
    VValue* value = proto->FindValue(VPath(member), nullptr);
    // The marker tells a missing member from one whose value is empty.
    return value ? value->GetValue() : VString(u"<none>");
  }
  void SetValue(const VString& member, const VString& text) {
    VValue* value = proto->FindValue(VPath(member), nullptr);
    // A failed ASSERT leaves this method alone; the calling test runs on.
    ASSERT_NE(value, nullptr) << member.ToUtf8();
    value->SetValue(text);
  }
};
