/*
 * Gives builder tests a throwaway project on disk and a builder opened for them. BuilderProject
 * copies the sample files into a folder of its own, loads them and deletes the folder at the end;
 * its methods change the profile or add units and scripts in between. TestBuilder takes pointers
 * to the project's storage and sink, so the project must outlive it.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BuildTesting.h"
#include "model/tests/UnitText.h"

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  // An ofstream creates no folders, so the parent has to exist first.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The builder sample project copied into a fresh folder, so that builds
// write beside their own copy.
struct BuilderProject {
  fs::path folder;
  VLogSink sink;
  VStorage storage{&sink};

  BuilderProject() {
    static int serial = 0;
    // The process id separates test runs in parallel, the counter projects in one process: the
    // second one in process 812 gets builder-812-2.
    folder = fs::path(::testing::TempDir()) /
             ("builder-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* file : {"Builder.kvp", "Application.kvu"})
      fs::copy_file(fs::path(KORVANE_BUILD_FIXTURES) / "Builder" / file, folder / file);
    EXPECT_EQ(storage.Load(VFile(VString::FromUtf8((folder / "Builder.kvp").string()))), 1)
        << ::testing::PrintToString(Messages(sink));
    if (auto* order = dynamic_cast<VTypedAttribute*>(Attribute(AttrColorChannels)))
      order->SetType(u"ColorChannelsOrder_RGBA8888");
    sink.Clear(0);
  }
  ~BuilderProject() {
    // With an error code remove_all reports a failure without throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  VEntity* Profile() const { return dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Build"))); }
  VAttribute* Attribute(const VString& name) const {
    return dynamic_cast<VAttribute*>(Profile()->Find(name));
  }
  // The profile must already hold the attribute; none is added here.
  void Set(const VString& name, const VString& value) { Attribute(name)->SetValue(value); }
  VString Path(const std::string& relative) const {
    return VString::FromUtf8((folder / relative).lexically_normal().string());
  }
  // A copy of the profile under another name, on another platform package.
  VEntity* AddProfile(const VString& name, const VString& platform) {
    auto* copy = static_cast<VEntity*>(Profile()->CloneTree());
    copy->SetName(name);
    dynamic_cast<VAttribute*>(copy->Find(AttrPlatform))->SetValue(platform);
    storage.GetTree()->Add(copy, Profile()->GetNext());
    return copy;
  }
  // The test post-process, copied to the relative path.
  fs::path AddScript(const std::string& relative) {
    const fs::path target = folder / relative;
    fs::create_directories(target.parent_path());
    // copy_file throws if the target exists, so a path can take the script once.
    fs::copy_file(fs::path(KORVANE_BUILD_FIXTURES) / "postprocess.sh", target);
    return target;
  }
  // Reads the text as the members of a new unit.
  VUnitEntity* AddUnitText(const VString& name, const VString& text) {
    // The leading :: is needed: without it the name would find this method and not the helper.
    VUnitEntity* unit = ::AddUnitText(storage, sink, VString(u"$version 10.00\n") + text, name);
    EXPECT_NE(unit, nullptr) << ::testing::PrintToString(Messages(sink));
    return unit;
  }
  VEntity* AddUnit(const VString& name) {
    VEntity* unit = new VUnitEntity(name);
    unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
    unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
    storage.GetTree()->Add(unit, nullptr);
    return unit;
  }
};

class TestBuilder : public VBuilder {
public:
  TestBuilder(BuilderProject& project) : VBuilder(&project.storage, u"Build", &project.sink) {}

  using VBuilder::EmitImports;
  using VBuilder::EvalDependencies;
  using VBuilder::EvalLogic;
  using VBuilder::OptimLogic;
  using VBuilder::FindAnyClass;
  void SetOptimize(VProcedure procedure) { optimizeProc_ = procedure; }
  void SetSave(VProcedure procedure) { saveProc_ = procedure; }
  void Set64Bit(int is64Bit) { is64Bit_ = is64Bit; }
};

