#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

inline VString Str(std::u16string_view text) { return VString(text.data(), text.data() + text.size()); }

inline VFile FixtureFile(const char* relative) {
  return VFile(VString::FromUtf8(std::string(KORVANE_FIXTURES) + "/" + relative));
}

// A new entity appended to the owner.
inline VEntity* AddEntity(VTag* owner, const VString& name, int id, uint32_t flags = 0) {
  auto* entity = new VEntity(name, id, flags);
  owner->Add(entity, nullptr);
  return entity;
}

// "Class: message" for every message of the sink, in order; with locations,
// " @ location" follows each item that has a locator.
inline std::vector<std::string> Messages(const VLogSink& sink, bool locations = false) {
  std::vector<std::string> lines;
  for (int i = 0; i < sink.GetCount(0); ++i) {
    VLogItem* item = sink.At(i, 0);
    std::string line = item->GetLogClass().ToUtf8() + ": " + item->GetMsg().ToUtf8();
    if (locations && item->GetLocator()) line += " @ " + item->GetLocator()->GetLocation().ToUtf8();
    lines.push_back(line);
  }
  return lines;
}

inline std::string Fatal(const VString& message) { return "Fatal error: " + message.ToUtf8(); }
inline std::string Err(const VString& message) { return "Error: " + message.ToUtf8(); }
inline std::string Warn(const VString& message) { return "Warning: " + message.ToUtf8(); }

// A profile of a loaded sample project made ready for a build into the output
// folder: ColorChannelsOrder gets the type that the RGBA8888 package gives it
// (the reader gives every attribute its own name as type).
inline VEntity* ProfileToBuild(VStorage& storage, const VString& profile, const VString& output) {
  auto* entity = dynamic_cast<VEntity*>(storage.FindTag(VPath(profile)));
  if (!entity) return nullptr;
  if (auto* order = dynamic_cast<VTypedAttribute*>(entity->Find(AttrColorChannels)))
    order->SetType(u"ColorChannelsOrder_RGBA8888");
  if (auto* folder = dynamic_cast<VAttribute*>(entity->Find(AttrOutputDirectory))) folder->SetValue(output);
  return entity;
}

// The sample project "Demo" with the framework. The reader gives every
// attribute its own name as type; the platform package gives ColorChannelsOrder
// the type of its colour format.
struct DemoProject {
  VLogSink sink;
  VStorage storage{&sink};

  DemoProject() {
    EXPECT_EQ(storage.Load(FixtureFile("projects/Demo/Demo.kvp")), 1);
    if (auto* order = dynamic_cast<VTypedAttribute*>(Attribute(AttrColorChannels)))
      order->SetType(u"ColorChannelsOrder_RGBA8888");
    sink.Clear(0);
  }

  VEntity* Profile() const { return dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Demo"))); }
  VAttribute* Attribute(const VString& name) const {
    return Profile() ? dynamic_cast<VAttribute*>(Profile()->Find(name)) : nullptr;
  }
  VEntity* Entity(const VString& path) const { return dynamic_cast<VEntity*>(storage.FindTag(VPath(path))); }

  // Reads the text as the members of a new unit of the project.
  VUnitEntity* AddUnit(const VString& name, std::u16string_view text) {
    VMemoryStream stream;
    stream.WriteString(VString(u"$version 10.00\n") + Str(text));
    stream.SetPosition(0);
    VReader reader(&stream, &sink, VFile(name + u".kvu"));
    EXPECT_EQ(reader.ReadVersion(), 1);
    VUnitEntity* unit = reader.ReadUnit();
    EXPECT_NE(unit, nullptr) << (Messages(sink).empty() ? "" : Messages(sink).back());
    if (!unit) return nullptr;
    unit->SetName(name);
    storage.GetTree()->Add(unit, nullptr);
    return unit;
  }
};

// An environment in the mode of the test, with its protected steps open.
class TestEnvironment : public VEnvironment {
public:
  TestEnvironment(VStorage* storage, const VString& profile, VLogSink* sink, const VString& mode = u"builder")
      : VEnvironment(storage, profile, sink) {
    builderMode_ = mode == u"builder";
    composerMode_ = mode == u"composer";
  }

  using VEnvironment::CopyAttribute;
  using VEnvironment::CopyBool;
  using VEnvironment::CopyClass;
  using VEnvironment::CopyDescription;
  using VEnvironment::CopyDimension;
  using VEnvironment::CopyDirectory;
  using VEnvironment::CopyGenerator;
  using VEnvironment::CopyLogic;
  using VEnvironment::CopyReturnType;
  using VEnvironment::CopyType;
  using VEnvironment::CopyValue;
  using VEnvironment::AddVariant;
  using VEnvironment::CalcInstanceSize;
  using VEnvironment::DeriveArray;
  using VEnvironment::DeriveMember;
  using VEnvironment::DeriveMethod;
  using VEnvironment::DeriveMethod1;
  using VEnvironment::DeriveObject;
  using VEnvironment::DeriveProperty;
  using VEnvironment::DeriveSlot;
  using VEnvironment::DeriveVariable;
  using VEnvironment::DiscardVariants;
  using VEnvironment::ElimAutoObjectVariant;
  using VEnvironment::ElimClassVariant;
  using VEnvironment::ElimConstVariant;
  using VEnvironment::ElimResourceVariant;
  using VEnvironment::LoadDependencies;
  using VEnvironment::LoadProfile;

  void LoadModules() { LoadBuilderModules(); }
  void SetStyles(const VStringVector& styles) { styles_ = styles; }
  void Set64Bit(int is64Bit) { is64Bit_ = is64Bit; }
  int LoadDepth() const { return loadDepth_; }

  VString GetProgramPath() const override { return program.Length() ? program : VEnvironment::GetProgramPath(); }

  VString program;
};

// Records the path of every load.
class CountingEnvironment : public TestEnvironment {
public:
  using TestEnvironment::TestEnvironment;
  std::vector<std::string> loads;

protected:
  VEntity* Load(const VPath& path, VTag* owner) override {
    loads.push_back(path.ToUtf8());
    return TestEnvironment::Load(path, owner);
  }
};

// Points the stand-ins' call log at a fresh file for the test's lifetime.
class CallLog {
public:
  CallLog() : path_(::testing::TempDir() + "stub-calls.log") {
    std::remove(path_.c_str());
    setenv("KORVANE_STUB_LOG", path_.c_str(), 1);
  }
  ~CallLog() {
    unsetenv("KORVANE_STUB_LOG");
    unsetenv("KORVANE_STUB_FAIL");
    std::remove(path_.c_str());
  }
  void Clear() const { std::remove(path_.c_str()); }
  std::vector<std::string> Lines() const {
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

private:
  std::string path_;
};
