// A profile's build with the stand-in modules: initialisation, output
// folders and emitters, the order of the module calls, cleaning, saving and
// the report.
#include <algorithm>
#include <stdexcept>

#include "BuilderTesting.h"

namespace {

// Drops every class from the loaded units, as an optimisation that found
// none of them used would.
int DropClasses(VBuilder* builder) {
  // The inner search restarts from null after each delete, because a deleted class can not serve
  // as the place to continue from. It ends because a deleted class leaves its unit. The units
  // themselves stay, so the outer search can go on from the current one.
  for (VUnitEntity* unit = VUnitEntity::FindNext(builder->GetRoot(), nullptr); unit;
       unit = VUnitEntity::FindNext(builder->GetRoot(), unit))
    while (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr)) delete cls;
  return 1;
}

// Drops a line when the part occurs anywhere in it and keeps the order of the rest, so the result
// can be compared with a whole expected sequence.
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.find(part) == std::string::npos) kept.push_back(line);
  return kept;
}

// Compares whole lines: a logged call that carries an argument after its name is not counted under
// the bare name.
int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The include and resource folders, which no case sets, come out as the output folder, while the
// source folder differs from it in the second case. The clean flag is compared with its case:
// "true" gives 1 and "True" gives 0.
TEST(Builder, OutputFoldersComeFromTheProfile) {
  struct Case {
    const char16_t* output;
    const char16_t* src;
    const char16_t* clean;
    const char* outputDir;
    const char* srcDir;
    int cleanFlag;
  } cases[] = {
      {u"out", u"", u"true", "out", "out", 1},
      {u"out", u"src", u"True", "out", "src", 0},
  };
  for (const Case& c : cases) {
    BuilderProject project;
    project.Set(AttrOutputDirectory, c.output);
    project.Set(AttrOutputSrcDirectory, c.src);
    TestBuilder builder(project);
    // The profile's loader accepts only bool literals; Init reads the loaded copy.
    VEntity* loaded = builder.FindEntity(u"Build");
    ASSERT_NE(loaded, nullptr);
    dynamic_cast<VAttribute*>(loaded->Find(AttrCleanOutputDirectories))->SetValue(c.clean);
    ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    EXPECT_EQ(builder.GetOutputDirectory(), project.Path(c.outputDir));
    EXPECT_EQ(builder.GetSrcDirectory(), project.Path(c.srcDir));
    EXPECT_EQ(builder.GetIncDirectory(), project.Path(c.outputDir));
    EXPECT_EQ(builder.GetResDirectory(), project.Path(c.outputDir));
    // Init creates the folder, so emitters can rely on it being there.
    EXPECT_TRUE(fs::is_directory(project.folder / c.srcDir));
    EXPECT_EQ(builder.GetCleanFlag(), c.cleanFlag);
  }
}

TEST(Builder, OutputFilesTakeThePrefixAndTheirFolder) {
  BuilderProject project;
  project.Set(AttrOutputPrefix, u"my");
  project.Set(AttrOutputSrcDirectory, u"code");
  project.Set(AttrSrcFilesExtension, u"cpp");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(builder.GetSrcEmitterFile(u"src\\unit.c").GetPath(), project.Path("code/src/myunit.c"));
  EXPECT_TRUE(fs::is_directory(project.folder / "code" / "src"));
  EXPECT_EQ(builder.GetSrcFilesExtension(), VString(u".cpp"));

  // Emitters are shared by name, so two requests for core.h add to the same file. The names are
  // compared with their case, which makes Core.h a second emitter, while the written paths are
  // kept in lower case.
  VEmitter* first = builder.GetEmitter(u"core.h");
  EXPECT_EQ(builder.GetEmitter(u"core.h"), first);
  VEmitter* upper = builder.GetEmitter(u"Core.h");
  EXPECT_NE(upper, first);
  EXPECT_EQ(first->GetFile().GetPath(), project.Path("Generated/mycore.h"));
  EXPECT_EQ(builder.GetOutputFiles().GetCount(), 2);
  EXPECT_EQ(builder.GetWrittenPaths().GetCount(), 2);
  EXPECT_EQ(builder.GetWrittenPaths().GetString(0), project.Path("Generated/mycore.h").LowerCase());
}

TEST(Builder, APrefixTheGeneratorCannotWriteIsDropped) {
  CallLog log;
  // Makes the stub modules fail the named call. It has to be set before Init, which is where the
  // generator's support for prefixes is asked for.
  setenv("KORVANE_STUB_FAIL", "KvDoesSupportPrefix", 1);
  BuilderProject project;
  project.Set(AttrOutputPrefix, u"my");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  // Init goes on with the prefix cleared instead of failing. The last log entry explains this and
  // its locator leads to the attribute in the profile.
  EXPECT_EQ(builder.GetOutputPrefix(), VString());
  const int count = project.sink.GetCount(0);
  ASSERT_GT(count, 0);
  VLogItem* item = project.sink.At(count - 1, 0);
  EXPECT_EQ(item->GetMsg(), VBuilder::MsgPrefixIgnored.Format(u"Test.Stub.RGBA8888", u"my"));
  auto* locator = dynamic_cast<VCursorLocator*>(item->GetLocator());
  ASSERT_NE(locator, nullptr);
  EXPECT_EQ(locator->GetPath(), VPath(u"Build.OutputPrefix"));
}

// The second number is what a 64 bit target adds to the first: 10 and 4 make 14 there and stay 10
// on a 32 bit target. Bytes added while no metric is open are dropped, which gives the total of 0.
// None of this needs Init.
TEST(Builder, CodeMetricsCountTheTargetsExtraBytes) {
  const struct {
    int is64Bit;
    int open;
    int expected;
  } cases[] = {{1, 1, 14}, {0, 1, 10}, {1, 0, 0}};
  for (const auto& c : cases) {
    BuilderProject project;
    TestBuilder builder(project);
    builder.Set64Bit(c.is64Bit);
    if (c.open) builder.InitCodeMetric(u"Application::Application", u"Class");
    builder.AddCodeMetric(10, 4);
    if (c.open) builder.DoneCodeMetric();
    EXPECT_EQ(builder.GetCodeMetrics()->GetTotalCodeSize(), c.expected);
  }
}

// A member whose Generator attribute does not fit the profile is left out when the builder loads
// the project. Overwriting that attribute in the storage before the builder is made lets Optional
// in.
TEST(Builder, GeneratorAttributesChooseTheLoadedMembers) {
  {
    BuilderProject project;
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    EXPECT_EQ(builder.GetEntity(u"Application::Optional"), nullptr);
    EXPECT_NE(builder.GetEntity(u"Application::Greeting"), nullptr);
    EXPECT_NE(builder.GetEntity(u"Application::Logo"), nullptr);
    // Loaded members follow the project's order.
    VEntity* unit = builder.GetEntity(u"Application");
    // The unit and its first member share the name Application.
    EXPECT_EQ(VEntity::FindNext(unit, 0, nullptr)->GetName(), VString(u"Application"));
    EXPECT_EQ(Messages(project.sink),
              std::vector<std::string>{"Information: " + VBuilder::MsgGenerating.Format(u"Build").ToUtf8()});
  }
  {
    BuilderProject project;
    dynamic_cast<VAttribute*>(project.storage.FindTag(u"Application::Optional")->Find(AttrGenerator))->SetValue(u"");
    TestBuilder builder(project);
    // Loaded, though nothing uses it: the optimisation would remove it again.
    builder.SetOptimize([](VBuilder*) { return 1; });
    ASSERT_EQ(builder.Init(), 1);
    EXPECT_NE(builder.GetEntity(u"Application::Optional"), nullptr);
  }
}

TEST(Builder, ClassWarningsAndMissingGenerator) {
  {
    BuilderProject project;
    TestBuilder builder(project);
    // Init runs this function in place of the real optimisation, so it has to be set beforehand.
    // With the classes gone Init still returns 1, and the general warning stands alone, without
    // the one about a root class.
    builder.SetOptimize(&DropClasses);
    ASSERT_EQ(builder.Init(), 1);
    auto messages = Messages(project.sink);
    EXPECT_EQ(Count(messages, Warn(VBuilder::MsgNoClass)), 1);
    EXPECT_EQ(Count(messages, Warn(VBuilder::MsgNoRootClass)), 0);
  }
  {
    BuilderProject project;
    // No generator module is found for this platform. Unlike the absence of classes this ends
    // Init, with a message that names both the platform and the module file looked for.
    project.Set(AttrPlatform, u"Cases.Globals");
    TestBuilder builder(project);
    EXPECT_EQ(builder.Init(), 0);
    EXPECT_EQ(Messages(project.sink).back(), Fatal(VBuilder::MsgNoScribant.Format(u"Cases.Globals")));
    EXPECT_NE(Messages(project.sink).back().find("'scribant.kvm'"), std::string::npos);
  }
}

TEST(Builder, AnOutputFolderThatCannotBeMadeFailsInit) {
  BuilderProject project;
  // A plain file takes the name of the parent folder, so blocked/inc can not be created. The error
  // points at the attribute the folder came from.
  WriteBytes(project.folder / "blocked", "a file");
  project.Set(AttrOutputIncDirectory, u"blocked/inc");
  TestBuilder builder(project);
  EXPECT_EQ(builder.Init(), 0);
  auto messages = Messages(project.sink, true);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind("Fatal error: ", 0), 0u);
  EXPECT_NE(messages.back().find("@ Build.OutputIncDirectory"), std::string::npos);
}

// At the start, at the globals and at completion the resource module is called before the
// generator. In between, each unit is announced before its members, and a resource goes to the
// resource module, followed by its variants table.
TEST(Builder, ModulesAreCalledInTheFixedOrder) {
  CallLog log;
  BuilderProject project;
  project.AddUnit(u"Empty");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  // Leaves just the calls made by Emit in the log; clearing it earlier would mix in those of Init.
  log.Clear();
  // Emit walks the loaded tree, so a member deleted here after Init gets no module call.
  delete builder.GetEntity(u"Default");
  ASSERT_EQ(builder.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
  const std::vector<std::string> expected = {
      "ResourcesBitmap.kvm:KvInitBuilder",
      "Scribant.kvm:KvInitBuilder",
      "ResourcesBitmap.kvm:KvEmitGlobals",
      "Scribant.kvm:KvEmitProject",
      // Without languages and styles the units follow at once.
      "Scribant.kvm:KvEmitUnit",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitEnum",
      "Scribant.kvm:KvEmitEnum",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitUnit",
      // Resources: the bitmap and font classes.
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitUnit",
      "Scribant.kvm:KvEmitClass",
      "Scribant.kvm:KvEmitConst",
      "ResourcesBitmap.kvm:KvEmitResource",
      "ResourcesBitmap.kvm:KvEmitVariantsTable",
      // The unit without members.
      "Scribant.kvm:KvEmitUnit",
      "ResourcesBitmap.kvm:KvComplete",
      "Scribant.kvm:KvComplete",
  };
  // The verify calls are not part of the fixed order and are filtered out before the comparison.
  EXPECT_EQ(Without(log.Lines(), "KvVerify"), expected);
}

// A failed call makes Emit return 0, and neither the call that would follow nor the generator's
// completion is made.
TEST(Builder, AModuleThatStopsEndsEmit) {
  const struct {
    const char* fail;
    const char* absent;
  } cases[] = {{"KvInitBuilder", "KvEmitGlobals"}, {"KvEmitResource", "KvEmitVariantsTable"}};
  for (const auto& c : cases) {
    CallLog log;
    BuilderProject project;
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1);
    // Set after Init, so that the failure strikes within Emit.
    setenv("KORVANE_STUB_FAIL", c.fail, 1);
    EXPECT_EQ(builder.Emit(), 0);
    const auto lines = log.Lines();
    // The sum over both modules is 2 for KvInitBuilder: the second module is still initialised
    // after the first has failed, and Emit stops after that. KvEmitResource concerns one module
    // and is called once.
    EXPECT_EQ(Count(lines, std::string("Scribant.kvm:") + c.fail) + Count(lines, std::string("ResourcesBitmap.kvm:") + c.fail),
              std::string(c.fail) == "KvInitBuilder" ? 2 : 1);
    EXPECT_EQ(Count(lines, std::string("ResourcesBitmap.kvm:") + c.absent), 0) << c.fail;
    EXPECT_EQ(Count(lines, "Scribant.kvm:KvComplete"), 0);
  }
}

// A term whose flush gives a preset result, 1 for success and 0 for failure, so a test can let an
// emitter fail without touching the disk.
struct FlushResult : VEmitter::VTermIfc {
  int result = 1;
  int FlushTerm(VEmitter*) override { return result; }
};

TEST(Builder, CompletionFollowsOnlyWhenEveryEmitterFlushed) {
  for (int flushes : {1, 0}) {
    // Outlives the builder, whose emitters end their terms when they go.
    FlushResult term;
    term.result = flushes;
    CallLog log;
    BuilderProject project;
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1);
    // The emitter gets the address of a local object: it uses the term but must not delete it.
    builder.GetEmitter(u"a.h")->AddTerm(u"Tail", &term);
    // With the result 1 Emit succeeds and the generator's KvComplete is called once; with 0 Emit
    // returns 0 and the call is not made.
    EXPECT_EQ(builder.Emit(), flushes);
    EXPECT_EQ(Count(log.Lines(), "Scribant.kvm:KvComplete"), flushes);
  }
}

TEST(Builder, ImportsAndForwardsReachTheirExports) {
  CallLog log;
  BuilderProject project;
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  VEmitter* emitter = builder.GetEmitter(u"a.h");
  // The unit Core is added between two members on purpose: its place in the list must not bring it
  // forward. The forward to Nowhere::Nothing finds no entity and is passed over without failing
  // Emit.
  emitter->AddImport(u"Application::Greeting");
  emitter->AddImport(u"Core");
  emitter->AddImport(u"Application::Logo");
  emitter->AddForward(u"Application::Application");
  emitter->AddForward(u"Nowhere::Nothing");
  emitter->AddDefine(VStringVector(VString(u"1")));
  ASSERT_EQ(builder.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
  auto lines = log.Lines();
  // Gives the index of the first equal line, or the number of lines if there is none. A missing
  // line would thus pass as the right side of EXPECT_LT, so each right side below is also a left
  // side or is counted.
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  // Members first, then the units in a second pass; forwards after imports.
  EXPECT_LT(at("Scribant.kvm:KvEmitDefine"), at("Scribant.kvm:KvEmitImportConst"));
  EXPECT_LT(at("ResourcesBitmap.kvm:KvEmitImportResource"), at("Scribant.kvm:KvEmitImportUnit"));
  EXPECT_LT(at("Scribant.kvm:KvEmitImportConst"), at("Scribant.kvm:KvEmitImportUnit"));
  EXPECT_LT(at("Scribant.kvm:KvEmitImportUnit"), at("Scribant.kvm:KvEmitForwardClass"));
  EXPECT_EQ(Count(lines, "Scribant.kvm:KvEmitForwardClass"), 1);
  EXPECT_EQ(Count(lines, "Scribant.kvm:KvEmitImportUnit"), 1);
}

// The generator below Test/Stub/RGBA8888/Imports adds imports while it
// imports: some behind the current one, one in front of it.
TEST(Builder, ImportsAddedWhileImportingAreImportedInTheSamePass) {
  CallLog log;
  BuilderProject project;
  project.Set(AttrPlatform, u"Test.Stub.RGBA8888.Imports");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  // This is the one import the test adds itself; the others in the expected list come from the
  // generator during the pass.
  builder.GetEmitter(u"a.h")->AddImport(u"Application::Application");
  ASSERT_EQ(builder.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
  std::vector<std::string> imports;
  // Matches part of the line, because this generator logs some imports with the member's path
  // behind the call.
  for (const std::string& line : log.Lines())
    if (line.find(":KvEmitImport") != std::string::npos) imports.push_back(line);
  // Each member once, in the sorted order; the unit Core in the second pass.
  EXPECT_EQ(imports, (std::vector<std::string>{"Scribant.kvm:KvEmitImportClass Application::Application",
                                               "Scribant.kvm:KvEmitImportConst Application::Greeting",
                                               "ResourcesBitmap.kvm:KvEmitImportResource",
                                               "Scribant.kvm:KvEmitImportUnit"}));
}

// A file is deleted when it matches a pattern, was recorded by an earlier build and is not
// requested by this one. Each file here fails or meets a different condition: old.c meets all
// three, keep.c is requested again, and hand.c was never recorded.
TEST(Builder, CleanDeletesOnlyStaleFilesOfEarlierBuilds) {
  BuilderProject project;
  project.Set(AttrCleanOutputDirectories, u"true");
  const fs::path out = project.folder / "Generated";
  {
    // An earlier build wrote old.c and keep.c.
    TestBuilder earlier(project);
    ASSERT_EQ(earlier.Init(), 1);
    earlier.GetSrcEmitter(u"old.c");
    earlier.GetSrcEmitter(u"keep.c");
    // Clean and Save finish the earlier build, which leaves both the files and the record of them
    // for the next builder.
    ASSERT_EQ(earlier.Clean(), 1);
    ASSERT_EQ(earlier.Save(), 1);
  }
  WriteBytes(out / "hand.c", "/* written by hand */");
  project.sink.Clear(0);

  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  builder.GetSrcEmitter(u"keep.c");
  // Generators may ask for the same pattern repeatedly; it is kept once.
  builder.CleanSrcFiles(u"*.c");
  builder.CleanSrcFiles(u"*.c");
  EXPECT_EQ(builder.GetCleanPatterns().GetCount(), 1);
  ASSERT_EQ(builder.Clean(), 1);
  EXPECT_FALSE(fs::exists(out / "old.c"));
  EXPECT_TRUE(fs::exists(out / "keep.c"));
  EXPECT_TRUE(fs::exists(out / "hand.c"));
  EXPECT_EQ(Count(Messages(project.sink), "Information: " + VBuilder::MsgDeleting.ToUtf8()), 1);
}

// Deleting needs both the flag and a pattern. The message about deleting follows the flag alone,
// so it appears even when no pattern was given and nothing goes.
TEST(Builder, CleanFlagAndPatterns) {
  for (const char16_t* flag : {u"false", u"true"}) {
    BuilderProject project;
    project.Set(AttrCleanOutputDirectories, flag);
    const fs::path out = project.folder / "Generated";
    {
      TestBuilder earlier(project);
      ASSERT_EQ(earlier.Init(), 1);
      earlier.GetSrcEmitter(u"old.c");
      earlier.Clean();
      earlier.Save();
    }
    project.sink.Clear(0);
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1);
    // Without patterns nothing is deleted, whatever the flag.
    ASSERT_EQ(builder.Clean(), 1);
    EXPECT_TRUE(fs::exists(out / "old.c"));
    EXPECT_EQ(Count(Messages(project.sink), "Information: " + VBuilder::MsgDeleting.ToUtf8()),
              VString(flag) == u"true" ? 1 : 0);
    // Clean can run again on the same builder: with the pattern added, old.c now goes if the flag
    // is set. On a mismatch the record of generated files is printed.
    builder.CleanSrcFiles(u"*.c");
    builder.Clean();
    EXPECT_EQ(fs::exists(out / "old.c"), VString(flag) == u"false") << ReadBytes(out / "Build.kvfiles");
  }
}

// Completing an emitter writes its file at once, without Save, and takes it off the active list.
// The second round therefore gets a new emitter for logo.c, yet the completed list still holds one
// entry for the name.
TEST(Builder, CompletedFilesAreRecordedOnce) {
  BuilderProject project;
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  for (int i = 0; i < 2; ++i) {
    VEmitter* emitter = builder.GetResEmitter(u"logo.c");
    emitter->GetSection(VEmitter::secBody)->Put(u"int logo;");
    builder.CompleteEmitter(emitter);
    EXPECT_EQ(builder.GetEmitters()->GetCount(), 0);
  }
  // Null is accepted and adds no entry.
  builder.CompleteEmitter(nullptr);
  ASSERT_EQ(builder.GetCompletedEmitters()->GetCount(), 1);
  EXPECT_GT(builder.GetCompletedEmitters()->At(0)->GetSize(), 0);
  EXPECT_TRUE(fs::exists(project.folder / "Generated" / "logo.c"));
}

TEST(Builder, SaveWritesTheEmittersAndReportsFailures) {
  BuilderProject project;
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  builder.GetIncEmitter(u"a.h")->GetSection(VEmitter::secBody)->Put(u"int a;");
  ASSERT_EQ(builder.Save(), 1);
  EXPECT_EQ(ReadBytes(project.folder / "Generated" / "a.h"), "int a;");

  // A folder with the name of the output file makes writing it fail. The message gives the
  // emitter's short name, not the full path.
  fs::create_directories(project.folder / "Generated" / "b.h");
  builder.GetIncEmitter(u"b.h");
  EXPECT_EQ(builder.Save(), 0);
  ASSERT_FALSE(Messages(project.sink).empty());
  EXPECT_EQ(Messages(project.sink).back().rfind("Fatal error: Can not save the generated code into the file 'b.h'. ", 0),
            0u);
}

// An exception thrown inside the save step does not leave Save: it becomes a fatal message with
// the exception's text and the result 0.
TEST(Builder, AForeignExceptionIsAnInternalError) {
  BuilderProject project;
  TestBuilder builder(project);
  builder.SetSave([](VBuilder*) -> int { throw std::runtime_error("disk gone"); });
  EXPECT_EQ(builder.Save(), 0);
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{"Fatal error: Internal error : 'disk gone'"});
}

TEST(Builder, TheReportIsUtf8WithCrLfAndPointsAtItself) {
  BuilderProject project;
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  project.sink.Clear(0);
  ASSERT_EQ(builder.EmitBuildReport(), 1);
  const fs::path file = project.folder / "Generated" / "build_report.html";
  const std::string bytes = ReadBytes(file);
  ASSERT_FALSE(bytes.empty());
  // The report must not start with a byte order mark. The loop below then checks that no line feed
  // stands without its carriage return.
  EXPECT_NE(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
    ASSERT_EQ(bytes[at - 1], '\r');
  // Exactly one message is logged, and its locator holds the report's own file, so the entry in
  // the log leads to the report.
  ASSERT_EQ(project.sink.GetCount(0), 1);
  VLogItem* item = project.sink.At(0, 0);
  EXPECT_EQ(item->GetMsg(), VBuilder::MsgReport.Format(u"build_report.html"));
  auto* locator = dynamic_cast<VDocLocator*>(item->GetLocator());
  ASSERT_NE(locator, nullptr);
  EXPECT_EQ(locator->GetFile().GetPath(), project.Path("Generated/build_report.html"));
}

}  // namespace
