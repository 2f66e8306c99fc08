// Resource objects over the handles of the stand-in bitmap converter.
#include <unistd.h>

#include <fstream>
#include <set>

#include "RuntimeWorld.h"

namespace {

using runtime::World;

// Steers the stand-in converter of the world's package.
struct Converter {
  // Borrowed from the prototyper, not owned. Null turns off the resets in the destructor, which a
  // test needs once it has destroyed the prototyper and the module with it.
  VBuilderModule* module;

  // Both settings live in the module, not in this object, so they are put back to 0 here and again
  // in the destructor. A fault set by one test then does not reach the next.
  explicit Converter(World& world) : module(world.proto->GetBuilderModules()->FindConverter(u"Resources::Bitmap")) {
    EXPECT_NE(module, nullptr);
    SetLinkMode(0);
    SetThrowingFree(0);
  }
  ~Converter() {
    if (!module) return;
    SetLinkMode(0);
    SetThrowingFree(0);
  }
  void SetLinkMode(int32_t mode) { Entry<void (*)(int32_t)>(u"StubSetLinkMode")(mode); }
  void SetThrowingFree(uint32_t handle) { Entry<void (*)(uint32_t)>(u"StubSetThrowingFree")(handle); }
  int Links() { return Entry<int32_t (*)()>(u"StubGetLinkCount")(); }
  int Frees() { return Entry<int32_t (*)()>(u"StubGetFreeCount")(); }

  // The entry point is looked up by name on every call and cast unchecked, so F must match the
  // exported function's signature exactly.
  template <class F>
  F Entry(const char16_t* name) {
    return reinterpret_cast<F>(module->GetEntryPoint(name));
  }
};

// The tests expect the path of the resource object, or an empty path when the class has no
// converter or the conversion fails.
VPath Load(World& world, const char16_t* resource, const char16_t* cls = u"Resources::Bitmap") {
  return world.proto->LoadResource(VPath(resource), VPath(cls), VPath(), VStringCursor());
}

// The handle that the object's constructor received.
uint32_t HandleOf(World& world, const VPath& object) { return ToHandle(world.Value(object + u".bitmap"), nullptr); }

TEST(PrototyperResources, OneObjectAndOneHandlePerLanguage) {
  World world;
  Converter converter(world);
  // Link counts are compared with a starting value, so links made before this point do not matter.
  const int links = converter.Links();
  const VPath node = world.New(u"Runtime::Node");
  const VPath logo = world.Call(node, u"Logo");
  EXPECT_EQ(logo, VPath(u"@RuntimeLogo_Default")) << world.All();
  EXPECT_EQ(world.Call(node, u"Logo"), logo);
  // Two calls of Logo add one link: the second gets the object that the first one made.
  EXPECT_EQ(converter.Links(), links + 1);
  const uint32_t handle = HandleOf(world, logo);
  EXPECT_NE(VHandleTable::Registry().Find(handle), nullptr);
  EXPECT_EQ(world.proto->GetResources().Find(logo)->handle, handle);

  world.proto->SetLanguage(u"German");
  const VPath german = world.Call(node, u"Logo");
  EXPECT_EQ(german, VPath(u"@RuntimeLogo_German"));
  EXPECT_NE(HandleOf(world, german), handle);
  // No entry for the language: the default object.
  EXPECT_EQ(world.Call(node, u"Plain"), VPath(u"@RuntimePlain_Default"));
  // Logo_Default, Logo_German and Plain_Default. Switching the language keeps the objects of the
  // earlier one.
  EXPECT_EQ(world.proto->GetResources().GetCount(), 3);

  // No converter for the class: nothing, silently (the loader has warned).
  world.proto->FindEntity(VPath(u"Runtime::Beep"));
  world.sink.Clear(0);
  EXPECT_EQ(Load(world, u"Runtime::Beep", u"Runtime::Sound"), VPath());
  EXPECT_EQ(world.All(), "");
}

TEST(PrototyperResources, ConversionFailuresAreLoggedAndRetried) {
  World world;
  Converter converter(world);
  // Each link mode pairs with the one message it must log: mode 1 names just the resource, mode 2
  // adds the converter's own text, mode 3 the module file.
  struct Case {
    int32_t mode;
    VString message;
  } cases[] = {
      {1, VResources::MsgConversionFailed.Format(u"Runtime::Logo")},
      {2, VResources::MsgConverterFailed.Format(u"Runtime::Logo", u"The file 'logo.png' is no image")},
      {3, VResources::MsgConverterUnhandled.Format(u"Runtime::Logo", u"ResourcesBitmap.kvm")},
  };
  // The same resource fails three times and must log each time, so a failure is not remembered.
  // Clearing the sink after each round keeps the expected count at 1.
  for (const Case& c : cases) {
    converter.SetLinkMode(c.mode);
    EXPECT_EQ(Load(world, u"Runtime::Logo"), VPath());
    EXPECT_EQ(world.Messages(u"Fatal error"), std::vector<std::string>{c.message.ToUtf8()});
    ASSERT_EQ(world.sink.GetCount(0), 1);
    auto* locator = dynamic_cast<VPathLocator*>(world.sink.At(0, 0)->GetLocator());
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetPath(), VPath(u"Runtime::Logo"));
    world.sink.Clear(0);
  }
  converter.SetLinkMode(0);
  EXPECT_EQ(Load(world, u"Runtime::Logo"), VPath(u"@RuntimeLogo_Default"));
  EXPECT_EQ(world.All(), "");
}

TEST(PrototyperResources, CollectedObjectsComeBackWithTheirHandle) {
  World world;
  Converter converter(world);
  const VPath logo = Load(world, u"Runtime::Logo");
  // Read before the collection, while the object still has its bitmap value.
  const uint32_t handle = HandleOf(world, logo);
  const int links = converter.Links();
  EXPECT_EQ(world.proto->StartGC(VPath()), 1);
  EXPECT_FALSE(world.Alive(logo));
  EXPECT_EQ(Load(world, u"Runtime::Logo"), logo);
  EXPECT_EQ(HandleOf(world, logo), handle);
  // The unchanged count shows that the old handle was reused and not converted again.
  EXPECT_EQ(converter.Links(), links);
}

TEST(PrototyperResources, EveryHandleIsGivenBackOnceAtTheEnd) {
  char log[] = "/tmp/stubfreeXXXXXX";
  const int fd = mkstemp(log);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("KORVANE_STUB_LOG", log, 1);
  // A multiset, because a handle freed twice would leave two equal lines, which a set would hide.
  std::multiset<std::string> expected;
  {
    World world;
    Converter converter(world);
    const uint32_t first = HandleOf(world, Load(world, u"Runtime::Logo"));
    const uint32_t plain = HandleOf(world, Load(world, u"Runtime::Plain"));
    world.proto->SetLanguage(u"German");
    const uint32_t german = HandleOf(world, Load(world, u"Runtime::Logo"));
    for (uint32_t handle : {first, plain, german}) expected.insert("KvFreeResource " + std::to_string(handle));
    // The module goes with the prototyper: no reset of the fault afterwards.
    converter.SetThrowingFree(plain);
    converter.module = nullptr;
    // Only the prototyper goes here; the world stays, so its messages can still be read below.
    world.proto.reset();
    // One throwing free gives one message and must not stop the others: all three handles leave
    // the registry and all three lines are expected in the log.
    EXPECT_EQ(world.Messages(u"Fatal error"),
              std::vector<std::string>{VResources::MsgReleaseFailed.Format(u"ResourcesBitmap.kvm").ToUtf8()});
    for (uint32_t handle : {first, plain, german}) EXPECT_EQ(VHandleTable::Registry().Find(handle), nullptr);
  }
  unsetenv("KORVANE_STUB_LOG");
  std::ifstream in(log);
  std::multiset<std::string> freed;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("KvFreeResource ", 0) == 0) freed.insert(line);
  EXPECT_EQ(freed, expected);
  unlink(log);
}

}  // namespace
