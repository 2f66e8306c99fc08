/*
 * Loads small test libraries through VModule and follows them from the checks at load through
 * init, link and unlink to done and unload. Most modules get a TestModuleProbe, in which their
 * calls are counted, so a test can see what ran and how often. IsLoaded asks the dynamic loader
 * itself whether a library is still there. A probe has to outlive its module, since the done call
 * reaches it when the VModule is destroyed. The container test adds sorting, lookup by name and
 * the context array handed to Link.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Foundation.h"
#include "modules/TestModule.h"
#include "TempFolder.h"
#include "Thrown.h"

namespace {

// The version the tests ask for. It need not match exactly: good.kvm reports 0x0A000005 and is
// accepted.
constexpr unsigned kExpected = 0x0A000000;

VFile Module(const char* file) { return VFile(VString::FromUtf8(std::string(TEST_MODULE_DIR "/") + file)); }

bool IsLoaded(const char* file) {
  // RTLD_NOLOAD never loads anything, but a handle it returns counts as one more reference.
  // Without the dlclose the check itself would keep the library loaded.
  void* handle = dlopen((std::string(TEST_MODULE_DIR "/") + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(VModule, LoadsInitsLinksAndUnloads) {
  TestModuleProbe probe;
  {
    VModule module(Module("good.kvm"), u"BuilderModule", kExpected, &probe);
    EXPECT_TRUE(IsLoaded("good.kvm"));
    EXPECT_EQ(probe.inits, 1);
    EXPECT_EQ(module.GetContext(), &probe);
    EXPECT_EQ(module.GetName(), VString(u"good"));
    EXPECT_EQ(module.GetFile().GetPath(), Module("good.kvm").GetPath());
    EXPECT_EQ(module.GetVersion(), 0x0A000005u);
    EXPECT_EQ(module.GetType(), VString(u"BuilderModule"));
    EXPECT_EQ(module.GetDescription(), VString(u"Test module"));
    EXPECT_EQ(module.GetFeatures(), VString(u"GE20,GE21"));
    // Entry points come back untyped, so the cast has to match the exported function exactly.
    // TestService doubles its argument.
    auto service = reinterpret_cast<int (*)(int)>(module.GetEntryPoint(u"TestService"));
    EXPECT_EQ(service(21), 42);
    EXPECT_EQ(Thrown<VModule::VInvalidModule>([&] { module.GetEntryPoint(u"Missing"); }),
              VString(u"No entry point for service 'Missing' in the module 'good.kvm' found"));

    // Link takes an array that ends with an empty entry. QueryContext fills entry 0 and the blank
    // entry 1 ends the list, so the module counts one linked module.
    XModuleContext modules[2];
    modules[1] = XModuleContext{};
    module.QueryContext(&modules[0]);
    module.Link(modules);
    EXPECT_EQ(probe.links, 1);
    EXPECT_EQ(probe.linkedModules, 1);
    module.Unlink();
    EXPECT_EQ(probe.unlinks, 1);
    // Unlink does not finish the module; done runs only when the VModule is destroyed at the end
    // of the block.
    EXPECT_EQ(probe.dones, 0);
  }
  EXPECT_EQ(probe.dones, 1);
  EXPECT_EQ(probe.doneContext, &probe);
  EXPECT_FALSE(IsLoaded("good.kvm"));
}

// Each file fails at a different check and so gives a different message. The load has to be undone
// each time, and init must not have run, as the checks come before it.
TEST(VModule, RefusedModulesAreNotLeftLoaded) {
  TempFolder folder;
  folder.Write("text.kvm", "no library");
  struct Case {
    VString file;
    const VString& message;
    const char* shortName;
  } cases[] = {
      {folder.Text("missing.kvm"), VModule::VInvalidModule::Msg1, "missing.kvm"},
      {folder.Text("text.kvm"), VModule::VInvalidModule::Msg2, "text.kvm"},
      {Module("noinfo.kvm"), VModule::VInvalidModule::Msg3, "noinfo.kvm"},
      {Module("wrongsize.kvm"), VModule::VInvalidModule::Msg4, "wrongsize.kvm"},
      {Module("newer.kvm"), VModule::VInvalidModule::Msg5, "newer.kvm"},
      {Module("wrongtype.kvm"), VModule::VInvalidModule::Msg6, "wrongtype.kvm"},
  };
  for (const Case& c : cases) {
    TestModuleProbe probe;
    // The constructor throws, so no VModule exists whose destructor could unload the library. The
    // message carries the file name without its folder.
    EXPECT_EQ(Thrown<VModule::VInvalidModule>([&] { VModule(c.file, u"BuilderModule", kExpected, &probe); }),
              c.message.Format(VString::FromUtf8(c.shortName)));
    EXPECT_FALSE(IsLoaded(c.shortName)) << c.shortName;
    EXPECT_EQ(probe.inits, 0) << c.shortName;
  }
  EXPECT_EQ(VModule::VInvalidModule::Msg5.Format(u"x.kvm"),
            VString(u"The Platform Package module 'x.kvm' is incompatible with your current Korvane version. Usually "
                    u"this can occur after you have installed a newer version of Korvane without updating the "
                    u"Platform Packages"));

  // The record's own failure reaches the caller, without the library.
  EXPECT_THROW(VModule(Module("infothrows.kvm"), u"BuilderModule", kExpected, nullptr), std::runtime_error);
  EXPECT_FALSE(IsLoaded("infothrows.kvm"));
}

// Failures inside the module's own functions must not reach the caller: the context stays null,
// the features read as empty, and Link and Unlink return normally. Done is still called once and
// the library is unloaded.
TEST(VModule, CallsIntoTheModuleAreGuarded) {
  TestModuleProbe probe;
  {
    VModule module(Module("throwing.kvm"), u"BuilderModule", kExpected, &probe);
    EXPECT_EQ(probe.inits, 1);
    EXPECT_EQ(module.GetContext(), nullptr);
    XModuleContext end{};
    module.Link(&end);
    module.Unlink();
    EXPECT_EQ(module.GetFeatures(), VString());
  }
  EXPECT_EQ(probe.dones, 1);
  EXPECT_FALSE(IsLoaded("throwing.kvm"));
}

TEST(VModule, AReloadedFileAnswersWithItsOwnExports) {
  // Each load of the same path meets the file as it is then: what one load
  // found out about the exports says nothing about the next.
  TempFolder folder;
  const std::string path = folder.Path("swap.kvm");
  struct Step {
    const char* source;
    const char16_t* features;
  } steps[] = {{"good.kvm", u"GE20,GE21"}, {"alpha.kvm", u"A"}, {"minimal.kvi", u""}, {"beta.kvm", u"B"}};
  for (const Step& step : steps) {
    // The module of the previous step was destroyed at the end of its round, so the file is
    // replaced while no VModule holds it.
    std::filesystem::copy_file(Module(step.source).ToHost(), path, std::filesystem::copy_options::overwrite_existing);
    // The first letter picks out minimal.kvi, the one source here with another module type and
    // without an init function.
    const int minimal = step.source[0] == 'm';
    TestModuleProbe probe;
    VModule module(VFile(folder.Text("swap.kvm")), minimal ? u"IntrinsicsModule" : u"BuilderModule", kExpected,
                   &probe);
    EXPECT_EQ(probe.inits, minimal ? 0 : 1) << step.source;
    // The second round checks the repeated answer as well as the first one.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(module.GetFeatures(), VString(step.features)) << step.source;
      auto service = reinterpret_cast<int (*)(int)>(module.GetEntryPoint(u"TestService"));
      EXPECT_EQ(service(4), 8) << step.source;
      EXPECT_EQ(module.GetEntryPoint(u"TestService"), reinterpret_cast<void*>(service));
    }
  }
}

// A module whose name is longer than a context entry holds.
class LongNamedModule : public VModule {
public:
  using VModule::VModule;
  VString GetName() const override { return VString(u'n', 200); }
};

TEST(VModules, ContextArrayFeaturesAndOrder) {
  TestModuleProbe a, b, m;
  VModules modules;
  modules.Add(new VModule(Module("beta.kvm"), u"BuilderModule", kExpected, &b));
  modules.Add(new VModule(Module("minimal.kvi"), u"IntrinsicsModule", kExpected, &m));
  modules.Add(new VModule(Module("alpha.kvm"), u"BuilderModule", kExpected, &a));
  // Added as beta, minimal, alpha, the modules come out sorted by name: alpha, beta, minimal.
  EXPECT_EQ(modules.At(0)->GetName(), VString(u"alpha"));
  EXPECT_EQ(modules.Find(u"minimal"), modules.At(2));
  EXPECT_EQ(modules.Find(u"Minimal"), nullptr);
  EXPECT_EQ(modules.GetFeatures(), VString(u"A,B"));

  XModuleContext array[10];
  // The marker shows which entries QueryContext wrote and which it left alone.
  for (auto& entry : array) entry.name[0] = u'x';
  // The size includes the closing empty entry. With 1 there is room for that entry only, so no
  // module is listed and entry 1 keeps its marker; with 0 nothing may be written. With 10, three
  // modules are followed by the end mark in entry 3.
  EXPECT_EQ(modules.QueryContext(array, 1), 0);
  EXPECT_EQ(array[0].name[0], 0);
  EXPECT_EQ(array[0].context, nullptr);
  EXPECT_EQ(array[1].name[0], u'x');
  EXPECT_EQ(modules.QueryContext(array, 0), 0);
  EXPECT_EQ(modules.QueryContext(array, 10), 3);
  EXPECT_EQ(VString(array[2].name), VString(u"minimal"));
  EXPECT_EQ(array[2].context, nullptr);  // no KvInitModule, still listed
  EXPECT_NE(array[2].instance, nullptr);
  EXPECT_EQ(array[0].context, &a);
  EXPECT_EQ(array[3].name[0], 0);
  EXPECT_EQ(array[3].instance, nullptr);

  modules.Link(array);
  EXPECT_EQ(a.linkedModules, 3);
  EXPECT_EQ(b.links, 1);
  modules.Unlink();
  EXPECT_EQ(b.unlinks, 1);

  auto* twin = new VModule(Module("alpha.kvm"), u"BuilderModule", kExpected, nullptr);
  EXPECT_EQ(Thrown<VList::VDuplicateError>([&] { modules.Add(twin); }), VList::VDuplicateError::Msg);
  // The refused Add did not take the module over, so the test still has to delete it.
  delete twin;

  LongNamedModule longName(Module("alpha.kvm"), u"BuilderModule", kExpected, nullptr);
  XModuleContext entry;
  longName.QueryContext(&entry);
  // The name of 200 units is cut to 127, so the text in the entry still ends properly.
  EXPECT_EQ(VString(entry.name), VString(u'n', 127));
}

TEST(VModule, Folders) {
  VFile exe = VModule::GetExePath();
  EXPECT_TRUE(exe.IsFullPath());
  VString main = VModule::GetMainPath().GetPath();
  EXPECT_EQ(main, exe.GetPath() + u"/Platforms");
  EXPECT_EQ(VModule::GetPlatformPath(u"Ombrel.Win32.RGBA8888").GetPath(), main + u"/Ombrel/Win32/RGBA8888");
  // Dots separate folders and empty parts are dropped: "..x" gives only "x" below the main folder,
  // and "a..b." gives "a/b".
  EXPECT_EQ(VModule::GetPlatformPath(u"..x").GetPath(), main + u"/x");  // not the root's "x"
  EXPECT_EQ(VModule::GetPlatformPath(u"a..b.").GetPath(), main + u"/a/b");

  // The value is copied because setenv may invalidate the pointer from getenv. hadSaved tells an
  // unset variable from an empty one, so that the end of the test can restore either.
  std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  bool hadSaved = std::getenv("XDG_DATA_HOME") != nullptr;
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(VModule::GetUserPath().GetPath(), VString(u"/data/home/Korvane"));
  // A relative XDG_DATA_HOME is ignored and the path falls back to .local/share under HOME, which
  // can be checked only if HOME is itself a full path.
  setenv("XDG_DATA_HOME", "relative", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty() && home[0] == '/') {
    EXPECT_EQ(VModule::GetUserPath().GetPath(), VString::FromUtf8(home + "/.local/share/Korvane"));
  }
  if (hadSaved)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
