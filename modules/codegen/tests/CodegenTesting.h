#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <stdlib.h>

#include "BuildTesting.h"
#include "Scribant.h"

// A builder over the sample project whose output goes to a folder of the test.
class TestBuilder : public VBuilder {
public:
  TestBuilder(VStorage* storage, const VString& profile, VLogSink* sink) : VBuilder(storage, profile, sink) {
    // Bodies of members nothing uses stay for the tests to look at.
    optimizeProc_ = [](VBuilder*) { return 1; };
  }
  void Set64Bit(int is64Bit) { is64Bit_ = is64Bit; }
  void SetVerbose(int verbose) { verbose_ = verbose; }
  void SetStyles(const VStringVector& styles) { styles_ = styles; }
  void SetPlatform(const VString& platform) { platform_ = platform; }
  void SetStringsMode(const VString& mode) { stringsMode_ = mode; }
  void MarkSwitches() { MarkSwitchMethods(); }

  // Texts that stand in for the package's code templates of those names.
  std::map<std::u16string, VString> templates;
  VString GetTemplate(const VString& name) override {
    auto found = templates.find(std::u16string(name.Get(), static_cast<size_t>(name.Length())));
    return found != templates.end() ? found->second : VBuilder::GetTemplate(name);
  }
};

inline std::string ReadText(const VFile& file) {
  std::ifstream in(file.ToHost(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Saved files end their lines with CR LF; the tests compare with LF.
  std::string lines = text.str();
  std::erase(lines, '\r');
  return lines;
}

// A new empty folder below the system's temporary folder.
inline VFile NewFolder() {
  std::string name = "/tmp/codegen.XXXXXX";
  EXPECT_NE(mkdtemp(name.data()), nullptr);
  return VFile(VString::FromUtf8(name));
}

struct DemoBuild {
  DemoProject project;
  VFile folder{NewFolder()};
  std::unique_ptr<TestBuilder> builder;
  VBuilderModule* scribant = nullptr;

  explicit DemoBuild(const VString& profile = u"Demo") { Open(profile); }
  // With a unit of the given members added to the project.
  DemoBuild(const VString& profile, const VString& unit, std::u16string_view members) {
    VUnitEntity* added = project.AddUnit(unit, members);
    if (!added) return;
    added->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
    added->Add(new VAttribute(AttrDescription, VString()), nullptr);
    Open(profile);
  }
  void Open(const VString& profile) {
    auto* stored = dynamic_cast<VEntity*>(project.storage.FindTag(VPath(profile)));
    dynamic_cast<VAttribute*>(stored->Find(AttrOutputDirectory))->SetValue(folder.GetPath());
    builder = std::make_unique<TestBuilder>(&project.storage, profile, &project.sink);
    EXPECT_EQ(builder->Init(), 1) << (Messages(project.sink).empty() ? "" : Messages(project.sink).back());
    scribant = builder->GetBuilderModules()->FindScribant();
  }
  ~DemoBuild() { builder.reset(); folder.DeleteDirectory(1); }

  VEntity* Unit(const VString& name) { return builder->FindEntity(VPath(name)); }

  // The frame of the project as a build writes it: project, languages,
  // styles, the given units, their imports; every file saved.
  std::map<std::string, std::string> Frame(std::initializer_list<const char16_t*> units) {
    EXPECT_EQ(scribant->InitBuilder(builder.get()), 1);
    EXPECT_EQ(scribant->Emit(u"Project", builder.get(), builder->GetRoot()), 1);
    for (VEntity* e = VEntity::FindNext(builder->GetRoot(), IdLANG, nullptr); e;
         e = VEntity::FindNext(builder->GetRoot(), IdLANG, e))
      EXPECT_EQ(scribant->Emit(u"Language", builder.get(), e, nullptr), 1);
    for (VEntity* e = VEntity::FindNext(builder->GetRoot(), IdSTYL, nullptr); e;
         e = VEntity::FindNext(builder->GetRoot(), IdSTYL, e))
      EXPECT_EQ(scribant->Emit(u"Style", builder.get(), e, nullptr), 1);
    for (const char16_t* unit : units) EXPECT_EQ(scribant->Emit(u"Unit", builder.get(), Unit(unit), nullptr), 1);
    return Save();
  }

  // The text a block writes into a generator of its own.
  template <class Write>
  std::string Text(Write write) {
    VMemoryStream stream;
    VGenerator out(&stream, 80);
    write(&out);
    auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
    return VString(units, units + stream.GetSize() / 2).ToUtf8();
  }

  // The frame, then the entries of the members in order; every import and
  // forward declaration resolved as the builder does before saving.
  std::map<std::string, std::string> EmitMembers(const VString& unit,
                                                 std::initializer_list<const char16_t*> members) {
    EXPECT_EQ(scribant->InitBuilder(builder.get()), 1);
    EXPECT_EQ(scribant->Emit(u"Project", builder.get(), builder->GetRoot()), 1);
    // The style names that the variant tables use come with the locale header.
    for (VEntity* e = VEntity::FindNext(builder->GetRoot(), IdSTYL, nullptr); e;
         e = VEntity::FindNext(builder->GetRoot(), IdSTYL, e))
      EXPECT_EQ(scribant->Emit(u"Style", builder.get(), e, nullptr), 1);
    EXPECT_EQ(scribant->Emit(u"Unit", builder.get(), Unit(unit), nullptr), 1);
    for (const char16_t* path : members) {
      VEntity* member = builder->FindEntity(VPath(path));
      EXPECT_NE(member, nullptr) << VString(path).ToUtf8();
      if (member) {
        EXPECT_EQ(scribant->Emit(KindOf(member), builder.get(), member, nullptr), 1);
      }
    }
    VEmitters* emitters = builder->GetEmitters();
    for (int i = 0; i < emitters->GetCount(); ++i) {
      VEmitter* emitter = emitters->At(i);
      VDependencies* forwards = emitter->GetForwards();
      for (int j = 0; j < forwards->GetCount(); ++j) {
        VEntity* member = builder->FindEntity(forwards->At(j)->GetPath());
        if (member) scribant->Emit(u"Forward" + KindOf(member), builder.get(), member, emitter);
      }
      VDependencies* imports = emitter->GetImports();
      for (int j = 0; j < imports->GetCount(); ++j) {
        VEntity* member = builder->FindEntity(imports->At(j)->GetPath());
        if (member) scribant->Emit(u"Import" + KindOf(member), builder.get(), member, emitter);
      }
    }
    std::map<std::string, std::string> files;
    for (int i = 0; i < emitters->GetCount(); ++i) {
      emitters->At(i)->Save();
      files[emitters->At(i)->GetFile().GetShortPath().ToUtf8()] = ReadText(emitters->At(i)->GetFile());
    }
    return files;
  }

  static VString KindOf(VEntity* member) {
    switch (member->GetEntityID()) {
      case IdUNIT: return u"Unit";
      case IdVCLA: return u"Variant";
      case IdCONS:
      case IdVCON: return u"Const";
      case IdENUM: return u"Enum";
      case IdSET: return u"Set";
      case IdINLI: return u"Inline";
      case IdAUOB:
      case IdVAUO: return u"AutoObject";
      default: return u"Class";
    }
  }

  // Resolves the recorded unit imports and saves every file; the texts by short name.
  std::map<std::string, std::string> Save() {
    VEmitters* emitters = builder->GetEmitters();
    for (int i = 0; i < emitters->GetCount(); ++i) {
      VDependencies* imports = emitters->At(i)->GetImports();
      for (int j = 0; j < imports->GetCount(); ++j) {
        const VPath path = imports->At(j)->GetPath();
        VEntity* unit = builder->FindEntity(path.Find(VPath::DoubleColon) >= 0 ? path.GetMainScope() : path);
        if (unit) scribant->Emit(u"ImportUnit", builder.get(), unit, emitters->At(i));
      }
    }
    std::map<std::string, std::string> files;
    for (int i = 0; i < emitters->GetCount(); ++i) {
      emitters->At(i)->Save();
      files[emitters->At(i)->GetFile().GetShortPath().ToUtf8()] = ReadText(emitters->At(i)->GetFile());
    }
    return files;
  }
};
