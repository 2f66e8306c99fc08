// Finding, filtering and calling the builder modules of a platform package,
// with the stand-in modules built into bin/Platforms.
#include <functional>
#include <sstream>

#include "BuildTesting.h"

namespace {

// Gives the words a module's bracketed filter can match, with the pair in both orders. For Demo
// and builder they are Demo, builder, builder+Demo and Demo+builder.
VStringVector Filters(const VString& profile, const VString& mode) {
  return VStringVector(profile, mode, mode + u"+" + profile, profile + u"+" + mode);
}

// The file names of the loaded modules, in list order.
std::vector<std::string> Files(const VBuilderModules& modules) {
  // Folders are dropped from the result, so a test that cares where a module was found has to look
  // at GetFile as well.
  std::vector<std::string> files;
  for (int i = 0; i < modules.GetCount(); ++i)
    files.push_back(VFile(modules.At(i)->GetFile()).GetShortPath().ToUtf8());
  return files;
}

TEST(BuilderModules, ThePackageFolderHidesItsParents) {
  VLogSink sink;
  VBuilderModules modules(u"Cases.Shadow.Package", Filters(u"Demo", u"builder"), nullptr, &sink);
  VBuilderModule* scribant = modules.FindScribant();
  ASSERT_NE(scribant, nullptr);
  // The dots of the package name become folders. The single entry in the list shows that no second
  // Scribant was picked up on the way.
  EXPECT_TRUE(VFile(scribant->GetFile()).GetPath().EndsWith(u"/Cases/Shadow/Package/Scribant.kvm"));
  EXPECT_EQ(Files(modules), std::vector<std::string>{"Scribant.kvm"});
  EXPECT_EQ(sink.GetCount(0), 0);
}

TEST(BuilderModules, FilterWordsChooseTheModulesOfAnEnvironment) {
  VLogSink sink;
  VBuilderModules build(u"Cases.Filters", Filters(u"Demo", u"builder"), nullptr, &sink);
  // Both files carry a bracketed filter, one matching the mode alone and one matching profile and
  // mode together. The profile Other below therefore loses Tool but keeps Scribant.
  EXPECT_EQ(Files(build), (std::vector<std::string>{"Scribant[builder].kvm", "Tool[Demo+builder].kvm"}));
  ASSERT_NE(build.FindScribant(), nullptr);
  // A module's name is its file name without the filter and the extension.
  EXPECT_EQ(build.FindScribant()->GetName(), VString(u"Scribant"));
  EXPECT_NE(build.Find(u"Tool"), nullptr);

  VBuilderModules other(u"Cases.Filters", Filters(u"Other", u"builder"), nullptr, &sink);
  EXPECT_EQ(Files(other), std::vector<std::string>{"Scribant[builder].kvm"});

  VBuilderModules forBuild(u"Cases.Prototyper", Filters(u"Demo", u"builder"), nullptr, &sink);
  // The check excludes one file and leaves open what else this environment loads; the prototyper
  // environment below must load exactly that file.
  for (const std::string& file : Files(forBuild)) EXPECT_NE(file, "Scribant[prototyper].kvm");
  VBuilderModules forPrototyper(u"Cases.Prototyper", Filters(u"Demo", u"prototyper"), nullptr, &sink);
  EXPECT_EQ(Files(forPrototyper), std::vector<std::string>{"Scribant[prototyper].kvm"});
  EXPECT_EQ(sink.GetCount(0), 0);
}

TEST(BuilderModules, RefusedModulesAreLoggedAndLoadingGoesOn) {
  VLogSink sink;
  VBuilderModules modules(u"Cases.Refused", Filters(u"Demo", u"builder"), nullptr, &sink);
  EXPECT_EQ(Files(modules), std::vector<std::string>{"Scribant.kvm"});
  // The two files are refused for different reasons, each with its own message naming the file,
  // and Scribant still loads.
  EXPECT_EQ(Messages(sink), (std::vector<std::string>{Fatal(VModule::VInvalidModule::Msg6.Format(u"Intrinsic.kvm")),
                                                      Fatal(VModule::VInvalidModule::Msg5.Format(u"Newer.kvm"))}));
}

TEST(BuilderModules, TheWalkEndsForAnyPackageName) {
  // The names have empty parts, trailing dots, path separators or no text at all. The main check
  // is that the constructor returns; a walk towards the parents that made no progress would hang
  // the test.
  for (const char16_t* package : {u"Ombrel.", u"A..B", u"..", u"../../..", u"", u"Cases..Shadow.Package."}) {
    VLogSink sink;
    VBuilderModules modules(package, Filters(u"Demo", u"builder"), nullptr, &sink);
    for (const std::string& file : Files(modules)) EXPECT_EQ(file.find(".kvm") != std::string::npos, true);
  }
  VLogSink sink;
  // Empty parts are skipped, so this name leads to the same folder as Cases.Shadow.Package.
  VBuilderModules dotted(u"Cases..Shadow.Package.", Filters(u"Demo", u"builder"), nullptr, &sink);
  ASSERT_NE(dotted.FindScribant(), nullptr);
  EXPECT_TRUE(VFile(dotted.FindScribant()->GetFile()).GetPath().EndsWith(u"/Cases/Shadow/Package/Scribant.kvm"));
}

TEST(BuilderModules, ListCallsReachEveryModule) {
  CallLog log;
  VLogSink sink;
  VBuilderModules modules(u"Cases.Globals", Filters(u"Demo", u"builder"), nullptr, &sink);
  ASSERT_EQ(Files(modules), (std::vector<std::string>{"One.kvm", "Zero.kvm"}));
  // The combined answer is 0, yet the log below holds a call for both modules, One before Zero.
  EXPECT_EQ(modules.EmitGlobals(nullptr), 0);
  EXPECT_EQ(modules.InitBuilder(nullptr), 1);
  // The log has no KvLinkGlobals line, so this 1 is given without a logged call.
  EXPECT_EQ(modules.LinkGlobals(nullptr), 1);
  modules.Complete(nullptr);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"One.kvm:KvEmitGlobals", "Zero.kvm:KvEmitGlobals",
                                                   "One.kvm:KvInitBuilder", "Zero.kvm:KvInitBuilder",
                                                   "One.kvm:KvComplete", "Zero.kvm:KvComplete"}));
  setenv("KORVANE_STUB_FAIL", "KvInitBuilder", 1);
  EXPECT_EQ(modules.InitBuilder(nullptr), 0);
}

TEST(BuilderModules, ExportWrappersCallOrAnswerForMissingExports) {
  CallLog log;
  VLogSink sink;
  VBuilderModules modules(u"Test.Stub.RGBA8888", Filters(u"Demo", u"builder"), nullptr, &sink);
  VBuilderModule* scribant = modules.FindScribant();
  // A converter is found by the full class name. Its module's name is the same text without the
  // colons, and the short name Bitmap finds nothing.
  VBuilderModule* bitmap = modules.FindConverter(u"Resources::Bitmap");
  ASSERT_NE(scribant, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetName(), VString(u"ResourcesBitmap"));
  EXPECT_EQ(modules.FindConverter(u"Bitmap"), nullptr);

  // The first argument selects the export: Class calls KvEmitClass. The casts are needed because a
  // bare nullptr wouldn't say whether the entity or the root overload is meant.
  EXPECT_EQ(scribant->Emit(u"Class", nullptr, static_cast<VEntity*>(nullptr), nullptr), 1);
  EXPECT_EQ(scribant->Emit(u"Project", nullptr, static_cast<VRoot*>(nullptr)), 1);
  EXPECT_EQ(scribant->Emit(u"Define", nullptr, u"NAME", VStringVector(u"1"), nullptr), 1);
  setenv("KORVANE_STUB_FAIL", "KvEmitUnit", 1);
  EXPECT_EQ(scribant->Emit(u"Unit", nullptr, static_cast<VEntity*>(nullptr), nullptr), 0);
  EXPECT_EQ(scribant->DoesSupportPrefix(), 1);
  // The bitmap module answers 0 here without a line in the log, while the 1 above comes from a
  // logged call. The answers for VerifyResource, VerifyAttribute and ResolveLanguage are defaults
  // too: accept, accept, and the language unchanged.
  EXPECT_EQ(bitmap->DoesSupportPrefix(), 0);
  EXPECT_EQ(scribant->VerifyResource(nullptr, nullptr), 1);
  VString value = u"x.png";
  EXPECT_EQ(scribant->VerifyAttribute(nullptr, nullptr, u"FileName", value, u"U::R.FileName"), 1);
  EXPECT_EQ(bitmap->ResolveLanguage(nullptr, nullptr, u"German"), VString(u"German"));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Scribant.kvm:KvEmitClass", "Scribant.kvm:KvEmitProject",
                                                   "Scribant.kvm:KvEmitDefine", "Scribant.kvm:KvEmitUnit",
                                                   "Scribant.kvm:KvDoesSupportPrefix"}));

  // These exports have no default answer, so calling one that the module lacks throws. The lambdas
  // put the calls off until they run inside the try block below.
  const std::pair<const char16_t*, std::function<void()>> missing[] = {
      {u"KvGetMetaType", [&] { bitmap->GetMetaType(u"FileName"); }},
      {u"KvGetMetaDescr", [&] { bitmap->GetMetaDescr(u"FileName"); }},
      {u"KvEmitClass", [&] { bitmap->Emit(u"Class", nullptr, static_cast<VEntity*>(nullptr), nullptr); }},
  };
  for (const auto& [name, call] : missing) {
    try {
      call();
      // Reached when the call returned instead of throwing; the loop still goes on to the next
      // export.
      ADD_FAILURE() << VString(name).ToUtf8();
    } catch (const VModule::VInvalidModule& e) {
      EXPECT_EQ(VString(e), VModule::VInvalidModule::Msg7.Format(name, u"ResourcesBitmap.kvm"));
    }
  }
}

TEST(BuilderModules, ResourceHandlesAreIdsNotAddresses) {
  VLogSink sink;
  VBuilderModules modules(u"Test.Stub.RGBA8888", Filters(u"Demo", u"prototyper"), nullptr, &sink);
  VBuilderModule* bitmap = modules.FindConverter(u"Resources::Bitmap");
  ASSERT_NE(bitmap, nullptr);
  const uint32_t first = bitmap->LinkResource(nullptr, nullptr, u"Default");
  const uint32_t second = bitmap->LinkResource(nullptr, nullptr, u"German");
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  bitmap->FreeResource(nullptr, first);
  // Freeing an id twice, or one that was not handed out, must do nothing. The second resource
  // stays valid through both and is freed afterwards.
  bitmap->FreeResource(nullptr, first);
  bitmap->FreeResource(nullptr, 0xDEADBEEFu);
  bitmap->FreeResource(nullptr, second);
}

TEST(HandleTable, UnknownIdsResolveToNothing) {
  VHandleTable table;
  int a = 0;
  int b = 0;
  // A null pointer isn't stored and gets 0, the same id that Find resolves to nothing below.
  EXPECT_EQ(table.Add(nullptr), 0u);
  const uint32_t ida = table.Add(&a);
  const uint32_t idb = table.Add(&b);
  EXPECT_NE(ida, idb);
  EXPECT_EQ(table.Find(ida), &a);
  // Remove hands back the stored pointer, which lets the caller release the object; a second
  // Remove of the same id gives null.
  EXPECT_EQ(table.Remove(ida), &a);
  EXPECT_EQ(table.Find(ida), nullptr);
  EXPECT_EQ(table.Remove(ida), nullptr);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(0x7FFFFFFFu), nullptr);
  // Two entries were added and one removed. The null pointer and the failed lookups left no trace
  // in the count.
  EXPECT_EQ(table.GetCount(), 1);
}

TEST(BuilderModules, AnEnvironmentLoadsTheModulesOfItsPackage) {
  DemoProject project;
  // The platform attribute names the package, so it is set before the environment is created and
  // its modules are loaded.
  project.Attribute(AttrPlatform)->SetValue(u"Test.Stub.RGBA8888");
  auto env = std::make_unique<TestEnvironment>(&project.storage, u"Demo", &project.sink, u"composer");
  ASSERT_NE(env->FindEntity(u"Demo"), nullptr);
  env->LoadModules();
  // The same four words in the same order as Filters gives for Demo and composer, so the tests
  // above use lists like those of a real environment.
  EXPECT_EQ(env->GetFilterWords(),
            VStringVector(u"Demo", u"composer", u"composer+Demo", u"Demo+composer"));
  ASSERT_NE(env->GetBuilderModules(), nullptr);
  EXPECT_NE(env->GetBuilderModules()->FindScribant(), nullptr);
  EXPECT_NE(env->GetBuilderModules()->FindConverter(u"Resources::Bitmap"), nullptr);
  // Destroying the environment with its modules loaded is part of the test, and it happens while
  // the project's storage and sink still exist.
  env.reset();
}

}  // namespace
