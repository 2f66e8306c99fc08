// The sample project "BuiltIns", which uses every built-in of the language that
// has a C form, built by the real code generator and bitmap converter; every
// generated source must compile without a warning with gcc and with clang
// against the stand-in run-time headers.
#include "CodegenTesting.h"
#include "GccCheck.h"

namespace {

struct BuiltInsBuild {
  VLogSink sink;
  VStorage storage{&sink};
  VFile folder{NewFolder()};
  std::unique_ptr<VBuilder> builder;

  explicit BuiltInsBuild(const VString& profile) {
    EXPECT_EQ(storage.Load(FixtureFile("projects/BuiltIns/BuiltIns.kvp")), 1) << ::testing::PrintToString(Messages(sink));
    if (!ProfileToBuild(storage, profile, folder.GetPath())) return;
    sink.Clear(0);
    builder = std::make_unique<VBuilder>(&storage, profile, &sink);
  }
  ~BuiltInsBuild() {
    builder.reset();
    folder.DeleteDirectory(1);
  }

  std::string Run() {
    if (!builder || builder->Init() != 1 || builder->Emit() != 1 || builder->Save() != 1)
      return ::testing::PrintToString(Messages(sink, true));
    return "ok";
  }

  std::string Compile(const std::string& compiler) {
    const std::string source = builder->GetSrcDirectory().ToUtf8();
    return CompileAllC(source, {KORVANE_RTE, builder->GetIncDirectory().ToUtf8(), source}, compiler);
  }
};

// The compiler's words on the sources of both profiles (strings compressed
// and plain); "ok" when it had none.
std::string CompileBothProfiles(const std::string& compiler) {
  std::string words;
  for (const char16_t* profile : {u"Packed", u"Plain"}) {
    BuiltInsBuild build(profile);
    const std::string built = build.Run();
    const std::string compiled = built == "ok" ? build.Compile(compiler) : built;
    if (compiled != "ok") words += VString(profile).ToUtf8() + ": " + compiled;
  }
  return words.empty() ? "ok" : words;
}

}  // namespace

TEST(BuiltInsProject, EveryGeneratedSourceCompilesWithGcc) {
  EXPECT_EQ(CompileBothProfiles("gcc -std=gnu11 -fms-extensions -Wall -Werror"), "ok");
}

TEST(BuiltInsProject, EveryGeneratedSourceCompilesWithClang) {
  EXPECT_EQ(CompileBothProfiles("clang -Wall -Werror"), "ok");
}
