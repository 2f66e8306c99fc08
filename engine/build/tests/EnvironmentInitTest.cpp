// Initialisation of an environment for a profile: settings, languages and
// styles, the variant map, the module filter words and features.
#include <algorithm>

#include "BuildTesting.h"

namespace {

// The sample project with root entities added or changed per case.
struct InitProject : DemoProject {
  // Adds the entity directly below the root of the stored tree, so call it before Init, which
  // reads that tree. The generator may be true, false or a list of profile names such as
  // Demo,Other.
  VEntity* AddRootEntity(const VString& name, int id, const VString& generator = u"true") {
    VEntity* entity = AddEntity(storage.GetTree(), name, id);
    entity->Add(new VAttribute(AttrDescription, VString()), nullptr);
    entity->Add(new VAttribute(AttrGenerator, generator), nullptr);
    return entity;
  }
  // Swaps the whole attribute object, which is needed when its class changes, as from VAttribute
  // to VTypedAttribute. The profile takes over the new attribute, so the caller must not delete
  // it. The other overload keeps the object and changes only its text.
  void SetSetting(const VString& name, VAttribute* attribute) {
    delete Attribute(name);
    Profile()->Add(attribute, nullptr);
  }
  void SetSetting(const VString& name, const VString& value) { Attribute(name)->SetValue(value); }
};

TEST(EnvironmentInit, TheSampleProfileInitialises) {
  InitProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(env.GetVerbose(), 1);
  EXPECT_EQ(env.GetObfuscation(), 0);
  EXPECT_EQ(env.GetScreenSize().x, 480);
  EXPECT_EQ(env.GetScreenSize().y, 272);
  EXPECT_EQ(env.GetBitmapsMode(), VString(u"Compressed"));
  EXPECT_EQ(env.GetChannelsOrder(), VString(u"Red,Green,Blue,Alpha"));
  EXPECT_EQ(env.GetStyles().GetSize(), 2);
  EXPECT_EQ(env.GetStyles().Get(1), VString(u"Light"));
  EXPECT_NE(env.GetEntity(u"Default"), nullptr);
  // Without a fourth constructor argument the tool name in the filter words is builder, and the
  // third word joins it with the profile name.
  EXPECT_EQ(env.GetFilterWords().Get(2), VString(u"builder+Demo"));
}

// The limit is approached from both sides: with two of the added styles switched off 33 - 2 = 31
// remain and Init succeeds, while all 33 make it fail.
TEST(EnvironmentInit, StylesCountOnlyWhenGenerated) {
  // The sample has two styles; 31 more make 33.
  struct Case {
    int dropped;
    int result;
    int styles;
  } cases[] = {{2, 1, 31}, {0, 0, 0}};
  for (const Case& c : cases) {
    InitProject project;
    // The first styles are switched off by false; the others name Demo in their list, which is
    // enough for them to count for this profile.
    for (int i = 0; i < 31; ++i)
      project.AddRootEntity(u"Style" + VString::Int(i), IdSTYL, i < c.dropped ? u"false" : u"Demo,Other");
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(env.Init(), c.result) << c.dropped;
    // After the failure the style list is empty, not cut off at the limit.
    EXPECT_EQ(env.GetStyles().GetSize(), c.styles);
    // Style0 is one of the two switched off in the successful case, so it must be missing from the
    // environment's tree as well as from the style count.
    if (c.result == 0)
      EXPECT_EQ(Messages(project.sink), std::vector<std::string>{Err(VEnvironment::MsgTooManyStyles)});
    else
      EXPECT_EQ(env.GetEntity(u"Style0"), nullptr);
  }
}

// Each block builds its own project, because the sink keeps its messages and a changed setting
// would carry over into the next case.
TEST(EnvironmentInit, FailsWithoutProfileOrDefaultLanguage) {
  {
    InitProject project;
    TestEnvironment env(&project.storage, u"Missing", &project.sink);
    EXPECT_EQ(env.Init(), 0);
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{Fatal(VEnvironment::MsgNoProfile.Format(u"Missing"))});
  }
  {
    // A broken profile is logged by its loader, then the profile message follows.
    InitProject project;
    project.SetSetting(AttrScreenSize, u"");
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(env.Init(), 0);
    // Only the second message is compared. The first has the loader's own wording, which this test
    // leaves open.
    ASSERT_EQ(Messages(project.sink).size(), 2u);
    EXPECT_EQ(Messages(project.sink)[1], Fatal(VEnvironment::MsgNoProfile.Format(u"Demo")));
  }
  {
    InitProject project;
    // The language stays in the stored tree and is merely switched off for the profile. That is
    // enough to stop Init, since the default language is required.
    dynamic_cast<VAttribute*>(project.Entity(u"Default")->Find(AttrGenerator))->SetValue(u"false");
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(env.Init(), 0);
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{Fatal(VEnvironment::MsgNoDefaultLanguage)});
    EXPECT_EQ(env.GetEntity(u"Default"), nullptr);
  }
}

// Dots may divide the package name, slashes and backslashes may not. Each separator has its own
// message, and the log item must lead to the exact character in the setting.
TEST(EnvironmentInit, PlatformPackageMustNotHoldSeparators) {
  const struct {
    const char16_t* package;
    const VString* message;
  } cases[] = {{u"Ombrel/Win32.RGBA8888", &VEnvironment::MsgSlashInPlatform},
               {u"Ombrel.Win32\\RGBA8888", &VEnvironment::MsgBackslashInPlatform}};
  for (const auto& c : cases) {
    InitProject project;
    project.SetSetting(AttrPlatform, c.package);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(env.Init(), 0);
    // The item is fetched by index below, so the test has to stop here if there is none.
    ASSERT_EQ(project.sink.GetCount(0), 1);
    VLogItem* item = project.sink.At(0, 0);
    EXPECT_EQ(item->GetMsg(), c.message->Format(u"Demo"));
    EXPECT_EQ(item->GetLogClass(), VString(u"Fatal error"));
    auto* locator = dynamic_cast<VCursorLocator*>(item->GetLocator());
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetPath(), VPath(u"Demo.PlatformPackage"));
    EXPECT_EQ(locator->GetCursor().GetLine(), 0);
    // The cursor stands on the separator, not at the start of the text: the seventh character in
    // the first case, the thirteenth in the second. The message pointer tells which separator the
    // case is about.
    EXPECT_EQ(locator->GetCursor().GetColumn(), VString(c.package).Find(c.message == &VEnvironment::MsgSlashInPlatform ? u'/' : u'\\'));
  }
}

TEST(EnvironmentInit, FilterWordsAndModuleFeatures) {
  InitProject project;
  project.SetSetting(AttrPlatform, u"Cases.Features");
  // The profile is found by its name in both trees.
  project.Profile()->SetName(u"Proto");
  // The fourth argument is the tool name, which becomes the second filter word and is part of the
  // two joined ones.
  TestEnvironment env(&project.storage, u"Proto", &project.sink, u"composer");
  ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  const VStringVector& words = env.GetFilterWords();
  // The order is fixed: profile, tool, tool+profile, profile+tool. The size is asserted first
  // because the words are read by index.
  ASSERT_EQ(words.GetSize(), 4);
  EXPECT_EQ(words.Get(0), VString(u"Proto"));
  EXPECT_EQ(words.Get(1), VString(u"composer"));
  EXPECT_EQ(words.Get(2), VString(u"composer+Proto"));
  EXPECT_EQ(words.Get(3), VString(u"Proto+composer"));
  EXPECT_EQ(env.GetBuilderModules()->GetCount(), 3);
  // Features of the modules become macros. The second argument is the answer for a missing macro,
  // so a dash here would mean that the feature was not taken over.
  EXPECT_EQ(env.GetMacro(u"GE20", u"-"), VString(u"true"));
  // A name with a hyphen and a C keyword give no macro, yet Init still succeeds.
  EXPECT_EQ(env.FindMacro(u"XY-Z"), nullptr);
  EXPECT_EQ(env.FindMacro(u"while"), nullptr);
  EXPECT_EQ(env.GetMacro(u"Accent", u"-"), VString(u"Blue"));
}

// Either the type or the value can permit direct access: ModeOfBitmapResources does so even with
// the value Compressed, and any other type needs the value DirectAccess itself. A plain attribute
// with Compressed permits nothing.
TEST(EnvironmentInit, DirectAccessNeedsTheTypedBitmapsMode) {
  const struct {
    bool typed;
    const char16_t* type;
    const char16_t* value;
    int permitted;
  } cases[] = {
      {true, u"ModeOfBitmapResources", u"Compressed", 1},
      {true, u"Other", u"DirectAccess", 1},
      {true, u"Other", u"Compressed", 0},
      {false, u"", u"Compressed", 0},
  };
  for (const auto& c : cases) {
    InitProject project;
    // The attribute is replaced, not just given a new text, because the typed and the plain case
    // differ in the class of the attribute object.
    project.SetSetting(AttrBitmapsMode, c.typed ? new VTypedAttribute(AttrBitmapsMode, c.value, c.type)
                                                : new VAttribute(AttrBitmapsMode, c.value));
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    EXPECT_EQ(env.IsValidBitmapMode(u"DirectAccess"), c.permitted) << VString(c.type).ToUtf8() << " " << VString(c.value).ToUtf8();
  }
}

// The key is the member that a variant belongs to, the value is the variant's own path. One key
// can occur several times, so Application::Size has an entry for each of its two variants.
TEST(EnvironmentInit, VariantMapHoldsEveryVariantOfEveryUnit) {
  InitProject project;
  // Variants of one member in two units, one for a profile that is not built.
  const struct {
    const char16_t* unit;
    const char16_t* name;
    int id;
    // The spaces around the first path must be trimmed, or its key would differ from that of the
    // second variant.
    const char16_t* of;
  } variants[] = {{u"Application", u"SizeBig", IdVCON, u" Application::Size "},
                  {u"Core", u"SizeDark", IdVCON, u"Application::Size"},
                  {u"Core", u"ViewDark", IdVCLA, u"Core::View"}};
  for (const auto& v : variants) {
    // The variants go into the stored units before Init, which builds the map without any of these
    // members being asked for by path.
    VEntity* variant = AddEntity(project.Entity(v.unit), v.name, v.id);
    variant->Add(new VAttribute(AttrVariantOf, v.of), nullptr);
  }
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  const VStringMap& map = env.GetVariantMap();
  ASSERT_EQ(map.GetCount(), 3);
  std::vector<std::string> pairs;
  for (int i = 0; i < map.GetCount(); ++i) pairs.push_back((map.GetKey(i) + u" " + map.GetValue(i)).ToUtf8());
  // Sorted because the order of equal keys in the map is not part of what is tested.
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::string>{"Application::Size Application::SizeBig",
                                             "Application::Size Core::SizeDark", "Core::View Core::ViewDark"}));
}

}  // namespace
