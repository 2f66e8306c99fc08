// Finding, trusting, registering and calling intrinsics modules, with the
// stand-ins built into bin/Platforms and copies of them in temporary folders.
#include <sys/stat.h>

#include <filesystem>

#include "../../foundation/tests/UserFolder.h"
#include "IntrinsicsTesting.h"
#include "imaging/VColorStatistic.h"
#include "imaging/VDib.h"
#include "operators/VConvert.h"

namespace {

namespace fs = std::filesystem;

std::string PackageFile(const std::string& name) {
  return (VModule::GetPlatformPath(kTestPackage).ToHost() + "/" + name);
}

TEST(VIntrinsicsModulesTest, PackageModulesRegisterTheirFunctionsUntilDestroyed) {
  IntrinsicsWorld world(kTestPackage);
  ASSERT_NE(world.modules->FindGraphicsEngine(), nullptr);
  ASSERT_NE(world.modules->Find(u"Demo"), nullptr);
  EXPECT_EQ(world.modules->Find(u"Demo.kvi"), nullptr);
  // Modules of the program folder load without a question or a message.
  EXPECT_EQ(world.log.GetCount(0), 0);
  auto* intrinsic = dynamic_cast<VIntrinsic*>(world.operators.Find(u"DemoMeasure()"));
  ASSERT_NE(intrinsic, nullptr);
  EXPECT_EQ(intrinsic->GetTypeString(), VString(u"3sp"));
  EXPECT_EQ(intrinsic->GetContext(), world.modules->Find(u"Demo")->GetContext());
  // The operator table outlives the module list here. The pointer fetched above is not used after
  // this line, because its entry leaves the table together with the modules.
  world.modules.reset();
  EXPECT_EQ(world.operators.Find(u"DemoMeasure()"), nullptr);
  EXPECT_EQ(world.operators.Find(u"GraphicsCallCount()"), nullptr);
}

// Evening stands in a set that loads the module and in one that does not, so Night makes the
// difference. The lower-case day does not help, and without filter words the bracketed module
// stays out.
TEST(VIntrinsicsModulesTest, FilterWordsChooseBracketedModules) {
  struct Case {
    VStringVector filters;
    bool loaded;
  } cases[] = {
      {Args({u"Day", u"Debug", u"Debug+Day", u"Day+Debug"}), true},
      {Args({u"Evening", u"Night"}), true},
      {Args({u"Evening", u"day"}), false},
      {VStringVector(), false},
  };
  for (const Case& c : cases) {
    IntrinsicsWorld world(u"IntrinsicCases.Filters", VStringVector(), c.filters);
    // Module and function have to agree: a module that is left out must not leave its function in
    // the operator table.
    EXPECT_EQ(world.modules->Find(u"Draw") != nullptr, c.loaded);
    EXPECT_EQ(world.operators.Find(u"DrawAnswer()") != nullptr, c.loaded);
  }
}

TEST(VIntrinsicsModulesTest, SecondModuleWithTheSameIntrinsicIsRefusedWhole) {
  IntrinsicsWorld world(u"IntrinsicCases.Clash");
  ASSERT_NE(world.modules->Find(u"First"), nullptr);
  EXPECT_EQ(world.modules->Find(u"Second"), nullptr);
  // Foo still answers from First, so refusing Second took back what Second had registered and left
  // the earlier entry in place.
  EXPECT_EQ(world.Call(u"Foo"), VString(u"42"));
  // Bar came before the clash and went with the module.
  EXPECT_EQ(world.operators.Find(u"Bar()"), nullptr);
  EXPECT_EQ(world.Messages(VLogFatalError::logClass),
            std::vector<std::string>{
                "Can not load intrinsics module 'Second.kvi' because the intrinsic 'Foo' is already registered"});
}

TEST(VIntrinsicsModulesTest, InvalidModulesAreLoggedAndSkipped) {
  IntrinsicsWorld world(u"IntrinsicCases.Refused");
  EXPECT_NE(world.modules->Find(u"Good"), nullptr);
  EXPECT_EQ(world.modules->GetCount(), 1);
  EXPECT_EQ(world.operators.Find(u"NewerAnswer()"), nullptr);
  EXPECT_EQ(world.operators.Find(u"Half()"), nullptr);
  // The list is compared as a whole, which fixes the order too: first the bad intrinsic Half(),
  // then Newer.kvi and Tableless.kvi. One message more or less also fails.
  EXPECT_EQ(world.Messages(VLogFatalError::logClass),
            (std::vector<std::string>{
                VIntrinsic::VInvalidIntrinsic::Msg.Format(u"Half()").ToUtf8(),
                VModule::VInvalidModule::Msg5.Format(u"Newer.kvi").ToUtf8(),
                VModule::VInvalidModule::Msg7.Format(u"GetIntrinsicsTable", u"Tableless.kvi").ToUtf8(),
            }));
}

// A copy of a package module in a project folder outside the program
// folder, asked about through the load callback.
class TrustTest : public ::testing::Test {
protected:
  void SetUp() override {
    project.MakeFolder("project");
    fs::copy_file(PackageFile("Demo.kvi"), project.Path("project/Demo.kvi"));
    module = VFile(project.Text("project/Demo.kvi"));
    // Marker files are named after the content of the module, not its path: the MD5 hash, a dash
    // and the size in hex, then .white or .black. The loader has to build the same names, or the
    // checks for these files fail.
    const VString stem = module.CalcMD5Hash() + u"-" + VString::Hex(static_cast<unsigned long long>(module.GetSize()), 8);
    white = user.Path("Korvane/Intrinsics/") + stem.ToUtf8() + ".white";
    black = user.Path("Korvane/Intrinsics/") + stem.ToUtf8() + ".black";
    asked = 0;
    VIntrinsicsModules::InstallLoadIntrinsicsProc(&Answer, this);
  }
  // The callback is installed outside the fixture, so without this a later test could call Answer
  // with a pointer to a destroyed object.
  void TearDown() override { VIntrinsicsModules::InstallLoadIntrinsicsProc(nullptr, nullptr); }

  // Records the question and returns the prepared answer. In the table below, 2 loads and leaves a
  // white marker, 1 loads this once, 0 and -1 refuse this once, and -2 refuses and leaves a black
  // marker.
  static int Answer(const VFile& file, void* argument) {
    auto* test = static_cast<TrustTest*>(argument);
    test->askedFile = file;
    ++test->asked;
    return test->answer;
  }

  // A package without modules of its own.
  std::unique_ptr<IntrinsicsWorld> Load() {
    // A world on the heap can be dropped and built again within one test, while the marker files
    // and the question counter stay.
    return std::make_unique<IntrinsicsWorld>(u"None.Such", Args({project.Text("project")}));
  }
  std::string Suppressed() const { return VIntrinsicsModules::MsgSuppressed.Format(module.GetPath()).ToUtf8(); }

  UserFolder user;
  TempFolder project;
  VFile module;
  std::string white, black;
  int answer = 0;
  int asked = 0;
  VFile askedFile;
};

// Loads twice per case, first with the given answer and then with 0, so the second load succeeds
// only where a white marker was left.
TEST_F(TrustTest, AnswersLoadAndKeepMarkersAsTold) {
  struct Case {
    int answer;
    bool loaded, white, black;
  } cases[] = {
      {2, true, true, false}, {1, true, false, false}, {0, false, false, false},
      {-1, false, false, false}, {-2, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // A marker from the case before would answer in place of the callback: the white file left by
    // 2 would load the module for answer 1 without a question.
    fs::remove_all(user.Path("Korvane"));
    answer = c.answer;
    asked = 0;
    auto world = Load();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFile, module);
    EXPECT_EQ(world->modules->Find(u"Demo") != nullptr, c.loaded);
    EXPECT_EQ(fs::exists(white), c.white);
    EXPECT_EQ(fs::exists(black), c.black);
    const std::string loading = VIntrinsicsModules::MsgLoading.Format(module.GetPath()).ToUtf8();
    EXPECT_EQ(world->Messages(c.loaded ? VLogInformation::logClass : VLogWarning::logClass),
              std::vector<std::string>{c.loaded ? loading : Suppressed()});
    // A kept answer is not asked for again.
    world.reset();
    asked = 0;
    answer = 0;
    world = Load();
    // Answer 1 left no marker, so the question comes again and the 0 now refuses. After -2 the
    // count stays 0 because the black file decides.
    EXPECT_EQ(asked, c.white || c.black ? 0 : 1);
    EXPECT_EQ(world->modules->Find(u"Demo") != nullptr, c.white);
  }
}

TEST_F(TrustTest, BlackMarkerWinsOverWhite) {
  answer = 2;
  Load();
  ASSERT_TRUE(fs::exists(white));
  // Opening the stream creates an empty file; for the black marker its existence is enough. The
  // question count checked below is still the 1 from the first load.
  std::ofstream(black).flush();
  auto world = Load();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(world->modules->GetCount(), 0);
  EXPECT_EQ(world->Messages(VLogWarning::logClass), std::vector<std::string>{Suppressed()});
}

TEST_F(TrustTest, WhiteMarkerMustNameTheContent) {
  // No load has run yet in this test, and an ofstream does not create folders.
  user.MakeFolder("Korvane/Intrinsics");
  // An empty white marker does not count, unlike an empty black one, so the callback is asked and
  // its initial answer 0 refuses.
  std::ofstream(white).flush();
  auto world = Load();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(world->modules->GetCount(), 0);
  // Text that does not fit the module is no better than an empty file. The counter runs on, so 2
  // means one question per load.
  std::ofstream(white) << std::string(64, '0');
  world = Load();
  EXPECT_EQ(asked, 2);
}

TEST_F(TrustTest, WithoutCallbackNothingOutsideTheProgramFolderLoads) {
  VIntrinsicsModules::InstallLoadIntrinsicsProc(nullptr, nullptr);
  auto world = Load();
  EXPECT_EQ(world->modules->GetCount(), 0);
  EXPECT_EQ(world->Messages(VLogWarning::logClass), std::vector<std::string>{Suppressed()});
}

// A pipe named like a module would hold up the start of the prototyper.
TEST_F(TrustTest, APipeNamedLikeAModuleIsRefusedAtOnce) {
  // Opening a pipe for reading normally waits until the other end is opened, which nobody does
  // here. That Load returns at all is part of the check.
  ASSERT_EQ(mkfifo(project.Path("project/Pipe.kvi").c_str(), 0600), 0);
  answer = 1;
  auto world = Load();
  EXPECT_NE(world->modules->Find(u"Demo"), nullptr);
  EXPECT_EQ(world->modules->GetCount(), 1);
  EXPECT_EQ(world->Messages(VLogFatalError::logClass),
            std::vector<std::string>{VModule::VInvalidModule::Msg1.Format(u"Pipe.kvi").ToUtf8()});
}

TEST_F(TrustTest, ProjectGraphicsEngineReplacesThePackages) {
  fs::copy_file(PackageFile("GraphicsEngine.kvi"), project.Path("project/GraphicsEngine.kvi"));
  answer = 1;
  IntrinsicsWorld world(kTestPackage, Args({project.Text("project")}));
  ASSERT_NE(world.modules->FindGraphicsEngine(), nullptr);
  EXPECT_EQ(world.modules->FindGraphicsEngine()->GetFile(), VFile(project.Text("project/GraphicsEngine.kvi")));
  EXPECT_EQ(world.modules->Find(u"Demo")->GetFile(), module);
  // Two, not four: SetUp has already copied Demo.kvi, and a project module takes the place of the
  // package module with the same name.
  EXPECT_EQ(world.modules->GetCount(), 2);
  // Both copies are loaded from descriptors, one after the other; each must
  // bring its own functions.
  EXPECT_EQ(world.Call(u"DemoInt32", Args({u"3"})), VString(u"3"));
  EXPECT_NE(world.operators.Find(u"GraphicsCallCount()"), nullptr);
  EXPECT_EQ(world.Messages(VLogFatalError::logClass), std::vector<std::string>{});
}

TEST(VIntrinsicsModulesTest, ModuleWideCallsReachTheGraphicsEngine) {
  IntrinsicsWorld world(kTestPackage);
  VIntrinsicsModule* engine = world.modules->FindGraphicsEngine();
  ASSERT_NE(engine, nullptr);
  auto Count = [&](const char16_t* name) { return ToUInt32(world.Call(u"GraphicsCallCount", Args({FromString(name, static_cast<int>(std::char_traits<char16_t>::length(name)))}))); };
  // Differences are checked instead of totals, since calls made before this point may already have
  // been counted.
  const uint32_t prologs = Count(u"prolog"), epilogs = Count(u"epilog");
  world.modules->Prolog();
  world.modules->Epilog();
  EXPECT_EQ(Count(u"prolog"), prologs + 1);
  EXPECT_EQ(Count(u"epilog"), epilogs + 1);

  // QueryContext is told how much room there is, while Link gets just the array. Eight entries are
  // more than the two modules of the package need.
  XModuleContext contexts[8];
  world.modules->QueryContext(contexts, 8);
  world.modules->Link(contexts);
  EXPECT_EQ(world.Call(u"GraphicsLinkedModules"), FromString(u"Demo,GraphicsEngine", 19));

  // Starting from -1 shows a result that was left unwritten, even for the last one, where the
  // engine reports 0.
  int values[7] = {-1, -1, -1, -1, -1, -1, -1};
  engine->EstimateMemoryUsage(0, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[6]);
  EXPECT_EQ(std::vector<int>(values, values + 7), (std::vector<int>{1000, 2000, 3000, 640, 480, 16, 0}));
  int untouched = -1;
  world.modules->Find(u"Demo")->EstimateMemoryUsage(0, &untouched, &untouched, &untouched, &untouched, &untouched,
                                                    &untouched, &untouched);
  EXPECT_EQ(untouched, -1);

  // A canvas nothing was drawn into converts to the cleared screen, only inside the area.
  VDib dib(4, 3);
  dib.Clear(0xFFFFFFFFu);
  _XDibStruct surface{};
  dib.GetDibStruct(&surface);
  // The right and bottom edges lie outside the area, so of the 4 by 3 pixels just (1,1) and (2,1)
  // change.
  engine->ConvertToDisplay(&surface, 0x17, 1, 1, 3, 2);
  auto pixel = [&dib](int x, int y) {
    // Rows are stored bottom up: with a height of 3, y = 2 is row 0. Colours take 3 bytes a pixel
    // in rows of GetStride() bytes, while alpha is a separate plane with GetWidth() bytes a row.
    const uint8_t* p = dib.GetPixel() + (dib.GetHeight() - 1 - y) * dib.GetStride() + x * 3;
    return std::vector<int>{p[0], p[1], p[2], dib.GetAlpha()[(dib.GetHeight() - 1 - y) * dib.GetWidth() + x]};
  };
  EXPECT_EQ(pixel(2, 1), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(1, 1), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(3, 1), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(2, 2), (std::vector<int>{255, 255, 255, 255}));
  // Unlike the memory estimate, which Demo passes over quietly, a conversion it cannot do is an
  // error for the caller.
  EXPECT_THROW(world.modules->Find(u"Demo")->ConvertToDisplay(&surface, 0, 0, 0, 1, 1), VModule::VInvalidModule);
}

TEST(VIntrinsicsModulesTest, ColorStatisticOnlyWhenTheEngineSupportsIt) {
  IntrinsicsWorld world(kTestPackage);
  VIntrinsicsModule* engine = world.modules->FindGraphicsEngine();
  // The engine receives a pointer to this local object, so the callback has to be taken back
  // before the test ends.
  VColorStatistic statistic(&world.log);
  world.Call(u"GraphicsColorStatistic", Args({u"false"}));
  EXPECT_EQ(engine->DoesSupportColorStatistic(), 0);
  EXPECT_EQ(engine->InstallColorStatistic(&VColorStatCallback, &statistic), 0);
  EXPECT_EQ(world.modules->Find(u"Demo")->DoesSupportColorStatistic(), 0);

  world.Call(u"GraphicsColorStatistic", Args({u"true"}));
  EXPECT_EQ(engine->InstallColorStatistic(&VColorStatCallback, &statistic), 1);
  // The value 255 falls into step 31 for a colour and 15 for alpha, as 255 >> 3 and 255 >> 4 give.
  // Equal colours share a bin, so two draws count 2.
  world.Call(u"GraphicsDrawColor", Args({FromColor(255, 0, 0, 255)}));
  world.Call(u"GraphicsDrawColor", Args({FromColor(255, 0, 0, 255)}));
  EXPECT_EQ(statistic.GetCount(VColorStatistic::GetBin(31, 0, 0, 15)), 2);
  // What the engine draws is counted pixel by pixel, as it ends on the screen.
  const VString canvas = world.Call(u"GraphicsCreateBitmap", Args({}));
  // One call, but 3 by 2 pixels, so the bin of this green rises to 6.
  world.Call(u"GraphicsFill", Args({canvas, u"<0,0,3,2>", FromColor(0, 255, 0, 255)}));
  EXPECT_EQ(statistic.GetCount(VColorStatistic::GetBin(0, 31, 0, 15)), 6);
  // As the engine starts: on, and reporting to nobody.
  engine->InstallColorStatistic(nullptr, nullptr);
}

// A text that is empty or holds nothing but line feeds leaves no entry, while a line feed inside a
// text stays. Four calls therefore give two entries.
TEST(VIntrinsicsModulesTest, ModuleLogTextsLoseTrailingLineFeeds) {
  IntrinsicsWorld world(kTestPackage);
  world.Call(u"DemoSay", Args({FromString(u"ready\n\n", 7)}));
  world.Call(u"DemoSay", Args({FromString(u"", 0)}));
  world.Call(u"DemoSay", Args({FromString(u"\n", 1)}));
  world.Call(u"DemoSay", Args({FromString(u"two\nlines\n", 10)}));
  EXPECT_EQ(world.Messages(VLogRuntime::logClass), (std::vector<std::string>{"ready", "two\nlines"}));
  // A missing log or a missing text is ignored, so the count below stays at the two entries from
  // above.
  VIntrinsicsModule::LogProc(nullptr, u"lost");
  VIntrinsicsModule::LogProc(&world.log, nullptr);
  EXPECT_EQ(world.log.GetCount(0), 2);
}

}  // namespace

namespace {
TEST(VIntrinsicsModulesTest, TwoPrototypersShareTheLoadedModules) {
  IntrinsicsWorld composer(kTestPackage);
  IntrinsicsWorld debugged(kTestPackage);
  ASSERT_NE(composer.modules->FindGraphicsEngine(), nullptr);
  // Prints the reasons of a failed load before the assertion below can end the test.
  for (const std::string& m : debugged.Messages(u"Fatal error")) ADD_FAILURE() << m;
  ASSERT_NE(debugged.modules->FindGraphicsEngine(), nullptr);
  EXPECT_EQ(debugged.log.GetCount(0), 0);
  // The library stays for the one that is left.
  composer.modules.reset();
  EXPECT_NE(debugged.operators.Find(u"DemoMeasure()"), nullptr);
  // Runs code of the module instead of just finding its entry, which would fail if the library had
  // gone with the first world.
  EXPECT_NO_THROW(debugged.Call(u"GraphicsCallCount"));
}
}  // namespace
