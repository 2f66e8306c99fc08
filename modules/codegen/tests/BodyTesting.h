#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "CTypes.h"
#include "CodegenTesting.h"
#include "Statements.h"
#include "TreeRewriting.h"

// Method bodies of a unit "Cases" added to the Demo project, translated by
// a builder of the Demo profile into a generator of the test.
struct BodyBuild {
  DemoProject project;
  VFile folder{NewFolder()};
  std::unique_ptr<TestBuilder> builder;
  VEmitter* emitter = nullptr;
  // Rewritten copies of the verified trees; the environment keeps its own.
  std::vector<std::unique_ptr<VStatement>> trees;
  VStringList temporaries;

  explicit BodyBuild(std::u16string_view unit) {
    VUnitEntity* cases = project.AddUnit(u"Cases", unit);
    cases->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
    cases->Add(new VAttribute(AttrDescription, VString()), nullptr);
    dynamic_cast<VAttribute*>(project.Profile()->Find(AttrOutputDirectory))->SetValue(folder.GetPath());
    builder = std::make_unique<TestBuilder>(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(builder->Init(), 1) << (Messages(project.sink).empty() ? "" : Messages(project.sink).back());
    emitter = builder->GetSrcEmitter(u"Cases.c");
  }
  ~BodyBuild() {
    builder.reset();
    folder.DeleteDirectory(1);
  }

  VEntity* Class(const char16_t* path) { return builder->FindEntity(VPath(path)); }

  // The verified tree of a method, copied; null after errors.
  VStatement* Tree(const char16_t* cls, const char16_t* method) {
    Class(cls);
    VStatement* tree = builder->Translate(VPath(VString(cls) + u"." + method));
    EXPECT_NE(tree, nullptr) << ::testing::PrintToString(Messages(project.sink));
    if (!tree) return nullptr;
    trees.emplace_back(tree->Clone());
    return trees.back().get();
  }

  // The C text of the rewritten body, and its code bytes.
  std::string Body(const char16_t* cls, const char16_t* method, int* bytes = nullptr,
                   std::initializer_list<const char16_t*> unused = {}) {
    VStatement* tree = Tree(cls, method);
    if (!tree) return "<no tree>";
    trees.back().release();
    for (const char16_t* name : unused) AddUnusedArgument(&tree, name);
    RewriteForCodeGeneration(&tree);
    trees.back().reset(tree);
    return Text(cls, tree, bytes);
  }

  std::string Text(const char16_t* cls, VStatement* tree, int* bytes = nullptr) {
    VMemoryStream stream;
    VGenerator out(&stream, 1000);
    // As after the opening brace of a function: no blank line first.
    out.SoftNewLine(0);
    temporaries.RemoveAll();
    builder->InitCodeMetric(VString(cls) + VString::Int(++runs), u"Class");
    TranslateMethodBody(builder.get(), emitter, &out, Class(cls), tree, u"Cases", &temporaries);
    if (bytes) *bytes = Bytes();
    builder->DoneCodeMetric();
    auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
    return VString(units, units + stream.GetSize() / 2).ToUtf8();
  }

  // The method as a C function with the given head, its temporaries declared.
  std::string Function(const char16_t* cls, const char16_t* method, const char* head) {
    const std::string body = Body(cls, method);
    std::string declarations;
    for (int i = 0; i < temporaries.GetCount(); ++i) {
      const VString name = temporaries.GetString(i);
      const VString type = TemporaryType(name);
      const VString ctype = type == u"object" ? VString(u"void*") : CTypeOf(builder.get(), type);
      declarations += "  " + ctype.ToUtf8() + " " + name.ToUtf8() + ";\n";
    }
    return std::string(head) + "\n{\n" + declarations + body + "}\n\n";
  }

  int Bytes() {
    VCodeMetric* current = builder->GetCodeMetrics()->GetCurrent();
    return current ? current->GetCodeSize() : -1;
  }
  int runs = 0;

  // The text of a section of the unit source so far.
  std::string Section(VEmitter::VSections section) {
    VMemoryStream* stream = emitter->GetSectionStream(section);
    if (!stream) return std::string();
    auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream->GetMemory()));
    return VString(units, units + stream->GetSize() / 2).ToUtf8();
  }
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// gcc's exit status for the C text, compiled against the stand-in headers;
// its messages go to the test's output.
inline int CompileC(const std::string& text) {
  const VFile folder = NewFolder();
  const std::string path = folder.ToHost() + "/bodies.c";
  std::ofstream(path) << text;
  const std::string command =
      "gcc -std=gnu11 -fms-extensions -Wall -x c -c -o /dev/null -I'" KORVANE_RTE "' '" + path + "' 2>&1";
  const int status = std::system(command.c_str());
  VFile(folder).DeleteDirectory(1);
  return status;
}
