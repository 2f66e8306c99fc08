#pragma once

// A prototyper over the runtime fixture project (timers, resources, object
// graphs) on the stand-in package, with its timers on a tick counter that
// the test sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"
#include "operators/Operators.h"
#include "prototyper/Prototyper.h"

namespace runtime {

inline uint32_t gTicks = 0;
inline uint32_t Ticks() { return gTicks; }

inline VFile Project() {
  return VFile(VString::FromUtf8(std::string(KORVANE_PROTOTYPER_FIXTURES) + "/Runtime/Runtime.kvp"));
}

struct World {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VPrototyper> proto;
  std::unique_ptr<VCoreTimer> timers;

  explicit World(const VString& profile = u"Narrow", int composer = 0) {
    EXPECT_EQ(storage.Load(Project()), 1);
    proto = std::make_unique<VPrototyper>(&storage, profile, nullptr, composer, 0, &sink);
    EXPECT_EQ(proto->Init(), 1) << All();
    timers = std::make_unique<VCoreTimer>(proto.get());
    timers->SetTickSource(&Ticks);
    sink.Clear(0);
    sink.Clear(2);
  }
  ~World() {
    // Destructors of timer objects still reach the timers.
    proto.reset();
    timers.reset();
  }

  std::vector<std::string> Messages(const VString& logClass) const {
    std::vector<std::string> found;
    for (int i = 0; i < sink.GetCount(0); ++i)
      if (sink.At(i, 0)->GetLogClass() == logClass) found.push_back(sink.At(i, 0)->GetMsg().ToUtf8());
    return found;
  }
  std::string All() const {
    std::string text;
    for (int i = 0; i < sink.GetCount(0); ++i) text += sink.At(i, 0)->GetMsg().ToUtf8() + "\n";
    return text;
  }
  // The trace lines since the last call, joined by "|".
  std::string Traces() {
    std::string text;
    for (int i = 0; i < sink.GetCount(2); ++i) text += sink.At(i, 2)->GetMsg().ToUtf8() + "|";
    sink.Clear(2);
    return text;
  }
  VPath New(const VString& cls) { return proto->NewObject(VPath(cls), VPath(), VStringCursor(), 0); }
  VString Call(const VPath& object, const VString& method, const VStringVector& arguments = VStringVector()) {
    return proto->Invoke(object, method, arguments);
  }
  VString Value(const VString& member) {
    VValue* value = proto->FindValue(VPath(member), nullptr);
    return value ? value->GetValue() : VString(u"<none>");
  }
  int Alive(const VPath& object) { return proto->GetObject(object) ? 1 : 0; }
};

}  // namespace runtime
