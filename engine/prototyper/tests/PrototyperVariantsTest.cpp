// Constructor, destructor and re-constructor chains over class chains and
// class variants, variant resolution and the loading of class variants.
#include "ChainsWorld.h"

#include <algorithm>

#include "build/VVariantsTag.h"

namespace {

int Memory(VPrototyper& p, const VString& path) {
  VAttribute* memory = p.GetAttribute(VPath(path + u"._memory"));
  return memory ? static_cast<int>(memory->GetValue().ToUInt(0)) : -1;
}

TEST(PrototyperChains, EachLevelRunsWithItsOwnClassFromTheTop) {
  ChainsWorld world;
  const VPath object = world.New(u"Chains::C");
  ASSERT_EQ(object.Length(), 9) << world.Log();
  EXPECT_EQ(world.Traces(), (std::vector<std::string>{"trace: \"A\", Chains::A.", "trace: \"B\", Chains::B.",
                                                      "trace: \"C\", Chains::C."}));
  EXPECT_EQ(world.proto->GetClassOf(object), VPath(u"Chains::C"));

  // Re-construction runs every level's ReInit with the class left as it is.
  world.proto->SetLanguage(u"French");
  EXPECT_EQ(world.Traces(), (std::vector<std::string>{"trace: \"RA\", Chains::C.", "trace: \"RC\", Chains::C."}));
  EXPECT_EQ(world.Value(object + u".Trace"), VString(u"\"ABCac\""));
  EXPECT_EQ(world.proto->GetClassOf(object), VPath(u"Chains::C"));
}

TEST(PrototyperChains, AFailingLevelStopsTheLevelsBelow) {
  ChainsWorld world;
  EXPECT_EQ(world.New(u"Chains::FailingLeaf"), VPath(u"null"));
  EXPECT_EQ(world.Traces(), std::vector<std::string>{"trace: \"A\", Chains::A."});
  const std::vector<std::string> errors = world.Messages(0, u"Error");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), VPrototyper::MsgInitFailed.Format(u"Chains::FailingLeaf").ToUtf8());
  EXPECT_EQ(VObject::FindNext(world.proto->GetHeap(), nullptr), nullptr);
}

// Objects made after a collection are as the first of their class was,
// whatever running made of those it disposed of (values, size, the scope of
// a variant), and each has a name no object had before.
TEST(PrototyperChains, ObjectsMadeAfterACollectionAreNew) {
  ChainsWorld world;
  VPrototyper& p = *world.proto;
  const VPath first = world.New(u"Chains::Styled");
  ASSERT_EQ(first.Length(), 9) << world.Log();
  const int plain = Memory(p, first);
  const int dark = plain + p.GetInstanceSize(VPath(u"Chains::StyledDark"));
  std::vector<VPath> seen{first};
  const struct {
    const char16_t* style;
    const char16_t* trace;
    int memory;
  } rounds[] = {{nullptr, u"\"S\"", plain}, {u"Dark", u"\"SD\"", dark}, {nullptr, u"\"S\"", plain}};
  for (const auto& round : rounds) {
    p.SetStyles(round.style ? VStringVector(VString(round.style)) : VStringVector());
    for (int i = 0; i < 3; ++i) {
      const VPath made = world.New(u"Chains::Styled");
      ASSERT_EQ(made.Length(), 9) << world.Log();
      EXPECT_EQ(std::find(seen.begin(), seen.end(), made), seen.end()) << made.ToUtf8();
      seen.push_back(made);
      EXPECT_EQ(world.Value(made + u".Trace"), VString(round.trace));
      EXPECT_EQ(Memory(p, made), round.memory);
      EXPECT_EQ(p.GetVariantScope(made, VPath(u"Chains::Styled")) != nullptr, round.style != nullptr);
      EXPECT_EQ(p.GetClassOf(made), VPath(u"Chains::Styled"));
      p.FindValue(VPath(made + u".Trace"), nullptr)->SetValue(u"\"old\"");
      p.GetAttribute(VPath(made + u"._memory"))->SetValue(u"999");
    }
    p.StartGC(VPath());
    EXPECT_EQ(VObject::FindNext(p.GetHeap(), nullptr), nullptr);
  }
  for (const VPath& gone : seen) EXPECT_EQ(p.GetObject(gone), nullptr) << gone.ToUtf8();
}

TEST(PrototyperChains, AnActiveStyleVariantGetsItsScope) {
  ChainsWorld world;
  const VPath plain = world.New(u"Chains::Styled");
  EXPECT_EQ(world.proto->GetVariantScope(plain, VPath(u"Chains::Styled")), nullptr);
  const int plainMemory = Memory(*world.proto, plain);

  world.proto->SetStyles(VStringVector(VString(u"Dark")));
  const VPath dark = world.New(u"Chains::Styled");
  ASSERT_EQ(dark.Length(), 9) << world.Log();
  VVariantScope* scope = world.proto->GetVariantScope(dark, VPath(u"Chains::Styled"));
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->GetName(), VString(u"[Chains::Styled]"));
  EXPECT_EQ(scope->GetCurrentClass(), VString(u"Chains::StyledDark"));
  // The variant's own variable, set by its implicit constructor; its Init after the class's.
  EXPECT_EQ(world.Value(dark + u".[Chains::Styled].Extra"), VString(u"7"));
  EXPECT_EQ(world.Value(dark + u".Trace"), VString(u"\"SD\""));
  EXPECT_EQ(world.proto->GetClassOf(dark), VPath(u"Chains::Styled"));
  EXPECT_EQ(Memory(*world.proto, dark), plainMemory + world.proto->GetInstanceSize(VPath(u"Chains::StyledDark")));
  // What the variant embeds lives in the scope, constructed.
  const VPath badge(dark + u".[Chains::Styled].Badge");
  ASSERT_NE(world.proto->GetObject(badge), nullptr);
  EXPECT_EQ(world.proto->GetClassOf(badge), VPath(u"Chains::Signals"));

  // Lookups find the variant's override unless plain or super.
  struct Case {
    int super, plain;
    const char16_t* found;
  } cases[] = {{0, 0, u"Chains::StyledDark.Name"}, {0, 1, u"Chains::Styled.Name"}, {1, 0, u""}};
  for (const Case& c : cases)
    EXPECT_EQ(world.proto->LocateMethod(dark, u"Name", VPath(u"Chains::Styled"), c.super, c.plain), VPath(c.found))
        << c.super << c.plain;
  EXPECT_EQ(world.proto->Invoke(dark, u"Name", VStringVector()), VString(u"\"dark\""));
  EXPECT_EQ(world.proto->Invoke(plain, u"Name", VStringVector()), VString(u"\"plain\""));
}

// A class with variants unloaded while objects of it live, with no
// collection after it: a call on an object in a variant's scope, and a
// signal to a slot the variant brings, load the class again with its
// variants and reach the variant's members; an object without the variant
// reaches the class's. The load logs what the first load logged, no more.
TEST(PrototyperChains, CallsReachTheVariantsOfAnUnloadedClass) {
  ChainsWorld world;
  VPrototyper& p = *world.proto;
  const VPath plain = world.New(u"Chains::Styled");
  p.SetStyles(VStringVector(VString(u"Dark")));
  const VPath dark = world.New(u"Chains::Styled");
  ASSERT_EQ(dark.Length(), 9) << world.Log();
  const VPath ping(dark + u".[Chains::Styled].Ping");
  auto run = [&] {
    EXPECT_EQ(p.Invoke(dark, u"Name", VStringVector()), VString(u"\"dark\"")) << world.Log();
    EXPECT_EQ(p.Invoke(plain, u"Name", VStringVector()), VString(u"\"plain\"")) << world.Log();
    EXPECT_EQ(p.PostSignal(ping, u"null", 0), 1);
    EXPECT_EQ(p.ProcessSignals(), 1) << world.Log();
  };
  run();
  const std::string loaded = world.Log();
  world.sink.Clear(0);
  ASSERT_EQ(p.UnloadClass(u"Chains::Styled"), 1);
  run();
  EXPECT_EQ(world.Value(dark + u".[Chains::Styled].Extra"), VString(u"9"));
  EXPECT_EQ(world.Log(), loaded);
}

// Objects live on while their classes are unloaded, with no collection
// after it: a language switch runs their re-constructors, and the
// collection that drops them their destructors, loading the classes again
// as new would.
TEST(PrototyperChains, TheChainsRunOnObjectsOfAnUnloadedClass) {
  ChainsWorld world;
  VPrototyper& p = *world.proto;
  const VPath object = world.New(u"Chains::C");
  ASSERT_EQ(world.New(u"Chains::Styled").Length(), 9) << world.Log();
  world.Traces();
  auto unload = [&] {
    ASSERT_EQ(p.UnloadClass(u"Chains::C"), 1);
    ASSERT_EQ(p.UnloadClass(u"Chains::Styled"), 1);
  };
  unload();
  p.SetLanguage(u"French");
  EXPECT_EQ(world.Traces(), (std::vector<std::string>{"trace: \"RA\", Chains::C.", "trace: \"RC\", Chains::C."}));
  EXPECT_EQ(world.Value(object + u".Trace"), VString(u"\"ABCac\""));
  unload();
  EXPECT_EQ(p.StartGC(VPath()), 2);
  EXPECT_EQ(world.Traces(), std::vector<std::string>{"trace: \"done plain\"."});
  EXPECT_EQ(world.Messages(0, u"Error"), std::vector<std::string>());
  EXPECT_EQ(world.Messages(0, u"Runtime"), std::vector<std::string>());
}

TEST(PrototyperChains, SuperLookupsNeverAnswerTheClassItself) {
  ChainsWorld world;
  const VPath object = world.New(u"Chains::C");
  EXPECT_EQ(world.proto->LocateMethod(object, u"Name", VPath(u"Chains::C"), 1, 0), VPath(u"Chains::B.Name"));
  EXPECT_EQ(world.proto->LocateMethod(object, u"Name", VPath(u"Chains::C"), 0, 0), VPath(u"Chains::C.Name"));
  EXPECT_EQ(world.proto->LocateMethod(object, u"Name", VPath(u"Chains::A"), 1, 0), VPath());
}

TEST(PrototyperChains, VariantSlotsOfTheTable) {
  ChainsWorld world;
  ASSERT_NE(world.proto->FindEntity(VPath(u"Chains::Always")), nullptr) << world.Log();
  VEntity* fallback = world.proto->FindEntity(VPath(u"Chains::Fallback"));
  ASSERT_NE(fallback, nullptr) << world.Log();
  struct Case {
    const char16_t* style;
    const char16_t* cls;
    const char16_t* resolved;
  } cases[] = {
      {nullptr, u"Chains::Always", u"Chains::AlwaysDemo"},
      {u"Dark", u"Chains::Always", u"Chains::AlwaysDemo"},
      {nullptr, u"Chains::Fallback", u"Chains::FallbackDefault"},
      {u"Light", u"Chains::Fallback", u"Chains::FallbackLight"},
      {u"Dark", u"Chains::Fallback", u"Chains::FallbackDefault"},
      {nullptr, u"Chains::C", u"Chains::C"},
  };
  for (const Case& c : cases) {
    world.proto->SetStyles(c.style ? VStringVector(VString(c.style)) : VStringVector());
    EXPECT_EQ(world.proto->ResolveVariant(VPath(c.cls)), VPath(c.resolved)) << VString(c.cls).ToUtf8();
  }
  // The default variant constructs like any other.
  world.proto->SetStyles(VStringVector());
  const VPath object = world.New(u"Chains::Fallback");
  ASSERT_EQ(object.Length(), 9) << world.Log();
  EXPECT_EQ(world.Value(object + u".[Chains::Fallback].Spare"), VString(u"2"));

  // A default variant left in its own slot applies after the style slots and
  // the unconditional one, and is never taken for a style index.
  VVariantsTag* table = VVariantsTag::Of(fallback);
  ASSERT_NE(table, nullptr);
  VStringVector slots(VVariantsTag::Slots);
  slots.Set(VVariantsTag::DefaultSlot, u"Chains::FallbackDefault");
  slots.Set(1, u"Chains::FallbackLight");
  table->SetVariants(slots);
  EXPECT_EQ(world.proto->ResolveVariant(VPath(u"Chains::Fallback")), VPath(u"Chains::FallbackDefault"));
  world.proto->SetStyles(VStringVector(VString(u"Light")));
  EXPECT_EQ(world.proto->ResolveVariant(VPath(u"Chains::Fallback")), VPath(u"Chains::FallbackLight"));
  world.proto->SetStyles(VStringVector());
  slots.Set(VVariantsTag::TrueSlot, u"Chains::C");
  table->SetVariants(slots);
  EXPECT_EQ(world.proto->ResolveVariant(VPath(u"Chains::Fallback")), VPath(u"Chains::C"));
}

TEST(PrototyperChains, VariantsDerivedFromThemselves) {
  for (const char16_t* variant : {u"Chains::Itself", u"Chains::Ping"}) {
    ChainsWorld world;
    EXPECT_EQ(world.proto->LoadClass(VPath(variant), 1), nullptr);
    const std::vector<std::string> errors = world.Messages(0);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), VPrototyper::MsgVariantRecursion.Format(variant).ToUtf8());
  }
}

TEST(PrototyperChains, LoadsAClassVariantOnItsOwn) {
  ChainsWorld world;
  VEntity* variant = world.proto->LoadClass(VPath(u"Chains::FallbackLight"), 1);
  ASSERT_NE(variant, nullptr) << world.Log();
  EXPECT_EQ(variant->GetEntityID(), IdVCLA);
  EXPECT_EQ(world.proto->GetSuperClassOf(VPath(u"Chains::FallbackLight")), VPath(u"Chains::Fallback"));
  EXPECT_EQ(world.proto->LoadClass(VPath(u"Chains::FallbackLight"), 1), variant);
  EXPECT_EQ(world.proto->LoadClass(VPath(u"Chains::Nothing"), 1), nullptr);
  // An instance of the variant itself runs its chain down from the base class.
  const VPath object = world.New(u"Chains::FallbackLight");
  ASSERT_EQ(object.Length(), 9) << world.Log();
  EXPECT_EQ(world.proto->GetClassOf(object), VPath(u"Chains::FallbackLight"));
}

TEST(PrototyperChains, DestructorRunsTheVariantFirst) {
  ChainsWorld world;
  world.proto->SetStyles(VStringVector(VString(u"Dark")));
  const VPath dark = world.New(u"Chains::Styled");
  ASSERT_EQ(dark.Length(), 9) << world.Log();
  world.Traces();
  EXPECT_EQ(world.proto->DeleteObject(dark), 1);
  EXPECT_EQ(world.Traces(), (std::vector<std::string>{"trace: \"done dark\".", "trace: \"done plain\"."}));
}

}  // namespace
