// The environment frame: loading the profile with its 24 attributes, the
// member attribute copies, the failure model and the type queries.
#include <cstdlib>

#include "BuildTesting.h"
#include "operators/VOperator.h"

namespace {

// The order matters: the sample profile test compares it position by position with the loaded
// copies. An attribute added to the profile belongs here at its place in that sequence, and the
// count of 24 in that test has to follow.
const VString kProfileAttributes[] = {
    AttrPlatform,        AttrDescription,         AttrVerbose,           AttrObfuscation,
    AttrScreenSize,      AttrClut,                AttrScreenOrientation, AttrBitmapsMode,
    AttrStringsMode,     AttrColorPremultAlpha,   AttrColorChannels,     AttrColorChannelsRGB565,
    AttrOutputDirectory, AttrOutputSrcDirectory,  AttrOutputIncDirectory, AttrOutputResDirectory,
    AttrOutputPrefix,    AttrCleanOutputDirectories, AttrSrcFilesExtension, AttrPostProcess,
    AttrApplicationClass, AttrApplicationTitle,   AttrApplicationName,   AttrIs64BitCPU,
};

const VString kModes[] = {u"builder", u"composer", u"prototyper"};

// The environment works on the project's storage and sink. Being declared after the project, it is
// destroyed before it; keep this order of members.
struct ProfileLoad {
  DemoProject project;
  std::unique_ptr<TestEnvironment> env;
  VEntity* loaded = nullptr;

  // Builds the environment without loading the profile, so a test can still change the project's
  // attributes before it calls Load().
  explicit ProfileLoad(const VString& mode = u"builder") {
    env = std::make_unique<TestEnvironment>(&project.storage, u"Demo", &project.sink, mode);
  }
  // The lookup is what triggers the load; a profile that fails to load comes back as null.
  VEntity* Load() { return loaded = env->FindEntity(u"Demo"); }
  VString Stored(const VString& name) const {
    auto* attribute = loaded ? dynamic_cast<VAttribute*>(loaded->Find(name)) : nullptr;
    return attribute ? attribute->GetValue() : VString(u"<none>");
  }
};

TEST(EnvironmentFrame, ConstructionSetsTheDefaults) {
  DemoProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink, u"composer");
  EXPECT_EQ(env.GetMode(), VString(u"composer"));
  EXPECT_EQ(env.GetOrientation(), VString(u"Normal"));
  EXPECT_EQ(env.GetObfuscation(), 1);
  EXPECT_EQ(env.GetVerbose(), 0);
  EXPECT_EQ(env.IsValidBitmapMode(u"Compressed"), 1);
  // DirectAccess is a mode for strings, as the table of values below shows, but not for bitmaps.
  // The comparison is also case-sensitive.
  EXPECT_EQ(env.IsValidBitmapMode(u"DirectAccess"), 0);
  EXPECT_EQ(env.IsValidBitmapMode(u"compressed"), 0);
  // The operators are available before any profile is loaded.
  EXPECT_NE(env.GetOperators()->Find(u"+(int32,int32)"), nullptr);
  // A null sink is accepted.
  EXPECT_EQ(TestEnvironment(&project.storage, u"Demo", nullptr, u"prototyper").GetMode(), VString(u"prototyper"));
  EXPECT_EQ(VEnvironment::DefScreenSize.x, 720);
  EXPECT_EQ(VEnvironment::MinScreenSize.y, 64);
}

TEST(EnvironmentProfile, TheSampleProfileLoadsWithItsMacros) {
  ProfileLoad load;
  ASSERT_NE(load.Load(), nullptr);
  EXPECT_EQ(Messages(load.project.sink), std::vector<std::string>{});
  EXPECT_EQ(load.Stored(AttrPlatform), VString(u"Test.Linux.RGBA8888"));
  EXPECT_EQ(load.Stored(AttrClut), VString(u"DefaultClut.txt"));
  EXPECT_EQ(load.Stored(AttrApplicationClass), VString(u"Application::Application"));
  EXPECT_EQ(load.env->GetMacro(u"Accent", u"-"), VString(u"Blue"));
  // An unknown macro answers the given default.
  EXPECT_EQ(load.env->GetMacro(u"Nothing", u"-"), VString(u"-"));
  // The 24 copies come in table order, then the macro.
  int i = 0;
  for (VTag* tag = load.loaded->GetFirst(); tag && i < 24; tag = tag->GetNext(), ++i)
    EXPECT_EQ(tag->GetName(), kProfileAttributes[i]);
  EXPECT_EQ(load.loaded->GetLast()->GetName(), VString(u"Accent"));
}

// Runs 3 modes times 24 names, each on a fresh project. Two of the 72 loads succeed: those without
// a description in the composer and the prototyper.
TEST(EnvironmentProfile, EveryMissingAttributeIsAMissingNodeInEveryMode) {
  for (const VString& mode : kModes) {
    for (const VString& name : kProfileAttributes) {
      ProfileLoad load(mode);
      // Deleting the attribute also takes it out of the project's profile, which is what makes it
      // missing.
      delete load.project.Attribute(name);
      const VEntity* profile = load.Load();
      // Descriptions are looked at only by a build.
      if (name == AttrDescription && mode != u"builder") {
        EXPECT_NE(profile, nullptr);
        EXPECT_EQ(profile->Find(AttrDescription), nullptr);
        continue;
      }
      EXPECT_EQ(profile, nullptr) << name.ToUtf8() << " in " << mode.ToUtf8();
      // With the second argument set, the messages include their locator, here the profile's path
      // "Demo".
      EXPECT_EQ(Messages(load.project.sink, true),
                std::vector<std::string>{Fatal(VEnvironment::MsgMissingNode.Format(name)) + " @ Demo"})
          << mode.ToUtf8();
      // The half-built profile is gone from the environment's tree.
      EXPECT_EQ(load.env->GetTag(u"Demo"), nullptr);
    }
  }
}

// One row sets one attribute of an otherwise valid profile. The messages are compared as a
// complete list, so a row with an empty list also demands silence.
struct AttributeCase {
  const char16_t* mode;
  const VString* attribute;
  const char16_t* value;
  const char16_t* stored;  // null: the load fails
  std::vector<std::string> messages;
};

TEST(EnvironmentProfile, AttributeValuesAreCheckedAndNormalised) {
  // getenv returns null for an unset variable, which must not be turned into a string.
  const char* home = std::getenv("HOME");
  const VString homeText = VString::FromUtf8(home ? home : "");
  // Sizes are clamped: <100,50> rises to <128,64> silently, while 5000 falls to 4096 with a
  // warning. Extensions lose a leading "*." or ".", an empty one becomes c, and eleven letters are
  // refused. An empty output directory takes the profile's name, yet an empty source directory
  // stays empty. Channel lists lose their blanks but need every channel in exact case. A missing
  // application class fails only in the builder.
  const AttributeCase cases[] = {
      {u"builder", &AttrScreenSize, u"<100,50>", u"<128,64>", {}},
      {u"builder", &AttrScreenSize, u"<5000,300>", u"<4096,300>",
       {Warn(VEnvironment::MsgScreenSizeLimited.Format(u"Demo", u"<5000,300>", u"<4096,300>"))}},
      {u"builder", &AttrScreenSize, u"", nullptr, {Fatal(VEnvironment::MsgNoScreenSize.Format(u"Demo"))}},
      {u"builder", &AttrScreenSize, u"720", nullptr, {Fatal(VEnvironment::MsgInvalidScreenSize.Format(u"720"))}},
      {u"builder", &AttrSrcFilesExtension, u"*.cpp", u"cpp", {}},
      {u"builder", &AttrSrcFilesExtension, u".h", u"h", {}},
      {u"builder", &AttrSrcFilesExtension, u"", u"c", {}},
      {u"builder", &AttrSrcFilesExtension, u"c+-_", u"c+-_", {}},
      {u"builder", &AttrSrcFilesExtension, u" *.abcdefghijk ", nullptr,
       {Fatal(VEnvironment::MsgInvalidExtension.Format(u"*.abcdefghijk", u"OutputFileNameExtension"))}},
      {u"builder", &AttrOutputDirectory, u"", u"Demo", {}},
      {u"builder", &AttrOutputDirectory, u"$Out/Gen", u"/opt/korvane/Out/Gen", {}},
      {u"builder", &AttrOutputSrcDirectory, u"", u"", {}},
      {u"builder", &AttrOutputIncDirectory, u"%NO_SUCH_KORVANE_NAME%/inc", u"%NO_SUCH_KORVANE_NAME%/inc", {}},
      {u"builder", &AttrColorChannels, u"Red , Green,Blue,Alpha", u"Red,Green,Blue,Alpha", {}},
      {u"builder", &AttrColorChannels, u"Alpha,Blue,Red,Green", u"Alpha,Blue,Red,Green", {}},
      {u"builder", &AttrColorChannels, u"red,green,blue,alpha", nullptr,
       {Fatal(VEnvironment::MsgInvalidRGBA.Format(u"red,green,blue,alpha"))}},
      {u"builder", &AttrColorChannels, u"Red,Green,Blue", nullptr,
       {Fatal(VEnvironment::MsgInvalidRGBA.Format(u"Red,Green,Blue"))}},
      {u"builder", &AttrColorChannels, u" ", nullptr, {Fatal(VEnvironment::MsgNoChannelsOrder.Format(u"Demo"))}},
      {u"builder", &AttrColorChannelsRGB565, u"Blue, Green, Red", u"Blue,Green,Red", {}},
      {u"builder", &AttrColorChannelsRGB565, u"Green,Red,Blue", nullptr,
       {Fatal(VEnvironment::MsgInvalidRGB565.Format(u"Green,Red,Blue"))}},
      {u"builder", &AttrApplicationClass, u"Core::Root", nullptr,
       {Fatal(VEnvironment::MsgNotDerivedAppClass.Format(u"Core::Root"))}},
      {u"builder", &AttrApplicationClass, u"Core::View", nullptr,
       {Fatal(VEnvironment::MsgNotDerivedAppClass.Format(u"Core::View"))}},
      {u"builder", &AttrApplicationClass, u"Core::Bounds", nullptr,
       {Fatal(VEnvironment::MsgInvalidAppClass.Format(u"Core::Bounds"))}},
      {u"builder", &AttrApplicationClass, u"", nullptr, {Fatal(VEnvironment::MsgNoAppClass.Format(u"Demo"))}},
      {u"composer", &AttrApplicationClass, u"", u"", {}},
      {u"prototyper", &AttrApplicationClass, u"", u"", {}},
      {u"builder", &AttrVerbose, u"yes", nullptr, {Fatal(VEnvironment::MsgInvalidBool.Format(u"Verbose", u"yes"))}},
      {u"builder", &AttrIs64BitCPU, u"  ", nullptr, {Fatal(VEnvironment::MsgNo64BitCPU.Format(u"Demo"))}},
      {u"builder", &AttrScreenOrientation, u"rotated_90", nullptr,
       {Fatal(VEnvironment::MsgInvalidOrientation.Format(u"rotated_90"))}},
      {u"builder", &AttrStringsMode, u"DirectAccess", u"DirectAccess", {}},
      {u"builder", &AttrBitmapsMode, u"Packed", nullptr, {Fatal(VEnvironment::MsgInvalidBitmapsMode.Format(u"Packed"))}},
      {u"builder", &AttrOutputPrefix, u"9kv", nullptr,
       {Fatal(VEnvironment::MsgInvalidPrefix.Format(u"9kv", u"OutputPrefix"))}},
      {u"builder", &AttrApplicationName, u"int32", nullptr, {Fatal(VEnvironment::MsgReservedAppName.Format(u"int32"))}},
      {u"builder", &AttrApplicationName, u"Demo-App", nullptr,
       {Fatal(VEnvironment::MsgInvalidAppName.Format(u"Demo-App"))}},
      {u"builder", &AttrColorPremultAlpha, u"", nullptr, {Fatal(VEnvironment::MsgNoPremultAlpha.Format(u"Demo"))}},
      {u"builder", &AttrPlatform, u" ", nullptr, {Fatal(VEnvironment::MsgNoPlatform.Format(u"Demo"))}},
  };
  for (const AttributeCase& c : cases) {
    ProfileLoad load(c.mode);
    // Fixes the program folder, so that the row with "$Out/Gen" has a known result: the $ stands
    // for this folder.
    load.env->program = u"/opt/korvane";
    load.project.Attribute(*c.attribute)->SetValue(c.value);
    VEntity* profile = load.Load();
    const std::string label = c.attribute->ToUtf8() + " = '" + VString(c.value).ToUtf8() + "'";
    EXPECT_EQ(Messages(load.project.sink), c.messages) << label;
    // A failed load has no copy to look at; the messages were compared above.
    if (!c.stored) {
      EXPECT_EQ(profile, nullptr) << label;
      continue;
    }
    ASSERT_NE(profile, nullptr) << label;
    EXPECT_EQ(load.Stored(*c.attribute), VString(c.stored)) << label;
  }
  // Environment variables expand; the home folder is there on every test host.
  ProfileLoad load;
  // The blanks at both ends go and %HOME% is replaced. A name that is not set stays in the text as
  // written, as the row for the include directory shows.
  load.project.Attribute(AttrPostProcess)->SetValue(u" make -C %HOME% ");
  ASSERT_NE(load.Load(), nullptr);
  EXPECT_EQ(load.Stored(AttrPostProcess), VString(u"make -C ") + homeText);
}

TEST(EnvironmentProfile, TheChannelOrderIsCheckedByTheTypeOfItsFormat) {
  // The attribute's type selects the check. An unknown or empty type accepts any text and only
  // loses the blanks, so "any thing" becomes "anything". RGB555A8 wants Const_1 as a fourth entry
  // and LumA44 both Lum and Alpha; without them the load fails.
  struct Case {
    const char16_t* type;
    const char16_t* value;
    const char16_t* stored;
  } cases[] = {
      {u"ColorChannelsOrder_Other", u"any thing", u"anything"},
      {u"", u"", u""},
      {u"ColorChannelsOrder_LumA44", u"Lum,Alpha", u"Lum,Alpha"},
      {u"ColorChannelsOrder_RGB555A8", u"Blue,Red,Green,Const_1", u"Blue,Red,Green,Const_1"},
      {u"ColorChannelsOrder_YUVA8888", u"U,Y,V,Alpha", u"U,Y,V,Alpha"},
      {u"ColorChannelsOrder_RGB555A8", u"Blue,Red,Green", nullptr},
      {u"ColorChannelsOrder_LumA44", u"Lum", nullptr},
  };
  for (const Case& c : cases) {
    ProfileLoad load;
    // The cast relies on the sample project storing the channel order as a typed attribute.
    auto* order = static_cast<VTypedAttribute*>(load.project.Attribute(AttrColorChannels));
    order->SetType(c.type);
    order->SetValue(c.value);
    VEntity* profile = load.Load();
    if (!c.stored) {
      EXPECT_EQ(profile, nullptr) << VString(c.value).ToUtf8();
      continue;
    }
    ASSERT_NE(profile, nullptr) << VString(c.value).ToUtf8();
    EXPECT_EQ(load.Stored(AttrColorChannels), VString(c.stored));
    // The copy carries no type.
    EXPECT_EQ(dynamic_cast<VTypedAttribute*>(profile->Find(AttrColorChannels)), nullptr);
  }
  // An attribute without a type counts as missing.
  ProfileLoad untyped;
  VAttribute* order = untyped.project.Attribute(AttrColorChannels);
  // The old attribute supplies the value and marks the place of the new one, so it may be deleted
  // only after the Add.
  untyped.project.Profile()->Add(new VAttribute(AttrColorChannels, order->GetValue()), order);
  delete order;
  EXPECT_EQ(untyped.Load(), nullptr);
  EXPECT_EQ(Messages(untyped.project.sink),
            std::vector<std::string>{Fatal(VEnvironment::MsgMissingNode.Format(AttrColorChannels))});
}

TEST(EnvironmentProfile, BitmapModeStaysTypedAndDescriptionsComeOnlyToABuild) {
  ProfileLoad build;
  ASSERT_NE(build.Load(), nullptr);
  auto* mode = dynamic_cast<VTypedAttribute*>(build.loaded->Find(AttrBitmapsMode));
  ASSERT_NE(mode, nullptr);
  // The copy keeps a type here, and it equals the attribute's own name. The strings mode is copied
  // without one.
  EXPECT_EQ(mode->GetType(), AttrBitmapsMode);
  EXPECT_EQ(dynamic_cast<VTypedAttribute*>(build.loaded->Find(AttrStringsMode)), nullptr);
  EXPECT_NE(build.loaded->Find(AttrDescription), nullptr);
  for (const VString& other : {VString(u"composer"), VString(u"prototyper")}) {
    ProfileLoad load(other);
    ASSERT_NE(load.Load(), nullptr);
    EXPECT_EQ(load.loaded->Find(AttrDescription), nullptr);
  }
}

TEST(EnvironmentLookup, BreakStopsLoadsButNotLookupsOfLoadedTags) {
  ProfileLoad load;
  ASSERT_NE(load.Load(), nullptr);
  // After Break() a tag already in the tree is still returned, but a lookup that has to load
  // throws VBreak.
  load.env->Break();
  EXPECT_EQ(load.env->FindTag(u"Demo.Verbose"), load.loaded->Find(AttrVerbose));
  // The application class is named by the profile but not loaded with it, so this lookup needs the
  // project.
  EXPECT_THROW(load.env->FindTag(u"Application::Application"), VEnvironment::VBreak);
  // Paths that the project does not have answer null without a message.
  ProfileLoad fresh;
  EXPECT_EQ(fresh.env->FindTag(u"Nowhere::Nothing"), nullptr);
  EXPECT_EQ(Messages(fresh.project.sink), std::vector<std::string>{});
}

TEST(EnvironmentLookup, PathsSplitAtSeparatorsButNotInsideBrackets) {
  ProfileLoad load;
  // The tags are added straight to the environment's tree, so the lookups below need no source in
  // the project.
  auto* unit = new VUnitEntity(u"U");
  load.env->GetRoot()->Add(unit, nullptr);
  VEntity* grid = AddEntity(unit, u"Grid", IdARRA);
  auto* item = new VValue(u"Default[1.2]", u"0", 0);
  grid->Add(item, nullptr);
  // The dot inside [1.2] belongs to the name. Split there, the path would look for "Default[1" and
  // find nothing.
  EXPECT_EQ(load.env->GetTag(u"U::Grid.Default[1.2]"), item);
  // Two separators in a row count as one.
  EXPECT_EQ(load.env->GetTag(u"U::Grid..Default[1.2]"), item);
  // An unclosed bracket matches no tag and gives null.
  EXPECT_EQ(load.env->GetTag(u"U::Grid.Default[1"), nullptr);
  // The empty path is the root itself, not a failed lookup.
  EXPECT_EQ(load.env->GetTag(u""), load.env->GetRoot());
  // Running objects live only in a prototyper's heap.
  EXPECT_EQ(load.env->GetTag(u"@0000001F.Size"), nullptr);
  EXPECT_EQ(load.env->GetTag(u"@CoreTimer"), nullptr);
}

// In a prototyper a lookup moves the tag it finds to the front of its parent, so Is64BitCPU, the
// last of the 24, becomes the first. A builder leaves the order alone, so Platform stays in front.
TEST(EnvironmentLookup, OnlyABuildKeepsTheOrderOfItsTree) {
  for (const VString& mode : {VString(u"builder"), VString(u"prototyper")}) {
    ProfileLoad load(mode);
    ASSERT_NE(load.Load(), nullptr);
    load.env->GetTag(u"Demo.Is64BitCPU");
    EXPECT_EQ(load.loaded->GetFirst()->GetName(), mode == u"builder" ? AttrPlatform : AttrIs64BitCPU);
  }
}

// --- Member attributes -----------------------------------------------------------------

struct MemberCopies : ::testing::Test {
  // Source and target stand in for a project's member and its copy in the environment. A test sets
  // an attribute on the source, calls one of the Copy methods and looks at what was appended to
  // the target.
  ProfileLoad load;
  VEntity source{u"Item", IdVARI};
  VEntity target{u"Item", IdVARI};

  // The profile is loaded first because the tests need what it brings, such as the macro Accent.
  MemberCopies() { EXPECT_NE(load.Load(), nullptr); }
  void Set(const VString& name, const VString& value) {
    // Find() gives null on first use, and deleting null does nothing. Removing the old attribute
    // keeps the source at one per name.
    delete source.Find(name);
    source.Add(new VAttribute(name, value), nullptr);
  }
  // Reads the newest copy, which is appended at the end. The last tag must be an attribute, so
  // call it only after a copy that succeeded.
  VString Last() const { return static_cast<VAttribute*>(target.GetLast())->GetValue(); }
  std::vector<std::string> Log() const { return Messages(load.project.sink); }
};

TEST_F(MemberCopies, GeneratorIsTrueForTrueOrTheProfile) {
  // The value is a comma-separated list with optional blanks. "Other , Demo" gives true because it
  // names the loaded profile, "Demo, true" gives true as well, and "Other" gives false. An empty
  // list is false, not an error.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Demo, true", u"true"}, {u"Other , Demo", u"true"}, {u"Other", u"false"}, {u"", u"false"}, {u"false", u"false"}};
  for (const auto& [value, stored] : cases) {
    Set(AttrGenerator, value);
    load.env->CopyGenerator(&target, &source);
    EXPECT_EQ(Last(), VString(stored)) << VString(value).ToUtf8();
  }
}

TEST_F(MemberCopies, DimensionsArePositiveAndRewritten) {
  // The list is rewritten with one blank after the comma: "3,4" becomes "3, 4".
  Set(AttrDimension, u"3,4");
  load.env->CopyDimension(&target, &source);
  EXPECT_EQ(Last(), VString(u"3, 4"));
  const std::pair<const char16_t*, std::string> failures[] = {
      {u"3,0", Fatal(VEnvironment::MsgInvalidArraySize.Format(u"Item", u"3,0"))},
      {u"2,x", Fatal(VEnvironment::MsgInvalidArraySize.Format(u"Item", u"2,x"))},
      {u"", Fatal(VEnvironment::MsgNoDimension.Format(u"Item"))},
  };
  for (const auto& [value, message] : failures) {
    // Empties the log, so that each case is compared with its own message alone.
    load.project.sink.Clear(0);
    Set(AttrDimension, value);
    // A refused dimension must leave nothing on the target, so the count is taken before the call.
    const int before = target.GetCount();
    EXPECT_THROW(load.env->CopyDimension(&target, &source), VEnvironment::VTrap);
    EXPECT_EQ(target.GetCount(), before);
    EXPECT_EQ(Log(), std::vector<std::string>{message});
  }
}

TEST_F(MemberCopies, TypesAndBoolsAreChecked) {
  // void passes as a return type but not as the type of a variable, and any is refused for both,
  // with a different message each. A lone ^ has no type to refer to. Core::Nothing is well formed
  // but names nothing in the project.
  const struct {
    const char16_t* value;
    int returnType;
    std::string message;  // empty: accepted
  } cases[] = {
      {u"int32", 0, ""},
      {u"^string", 0, ""},
      {u"Core::View", 0, ""},
      {u"void", 0, Fatal(VEnvironment::MsgVoidType.Format(u"Item"))},
      {u"any", 0, Fatal(VEnvironment::MsgAnyType.Format(u"Item"))},
      {u"Core::Nothing", 0, Fatal(VEnvironment::MsgInvalidType.Format(u"Item", u"Core::Nothing"))},
      {u"void", 1, ""},
      {u"any", 1, Fatal(VEnvironment::MsgAnyReturnType.Format(u"Item"))},
      {u"^", 1, Fatal(VEnvironment::MsgInvalidReturnType.Format(u"Item", u"^"))},
  };
  for (const auto& c : cases) {
    load.project.sink.Clear(0);
    Set(c.returnType ? AttrReturnType : AttrType, c.value);
    if (c.message.empty()) {
      c.returnType ? load.env->CopyReturnType(&target, &source) : load.env->CopyType(&target, &source, AttrType);
      EXPECT_EQ(Last(), VString(c.value));
    } else {
      EXPECT_THROW(c.returnType ? load.env->CopyReturnType(&target, &source)
                                : load.env->CopyType(&target, &source, AttrType),
                   VEnvironment::VTrap);
      EXPECT_EQ(Log(), std::vector<std::string>{c.message}) << VString(c.value).ToUtf8();
    }
  }
  // The log is cleared once for both calls, so the final list holds two messages: an empty bool
  // and an unknown word fail with different ones.
  load.project.sink.Clear(0);
  Set(AttrNative, u"");
  EXPECT_THROW(load.env->CopyBool(&target, &source, AttrNative), VEnvironment::VTrap);
  Set(AttrNative, u"maybe");
  EXPECT_THROW(load.env->CopyBool(&target, &source, AttrNative), VEnvironment::VTrap);
  EXPECT_EQ(Log(), (std::vector<std::string>{Fatal(VEnvironment::MsgBoolExpected.Format(u"Item", u"Native")),
                                             Fatal(VEnvironment::MsgInvalidBool.Format(u"Native", u"maybe"))}));
}

TEST_F(MemberCopies, MacrosExpandWithAWarning) {
  Set(AttrType, u"$Accent ");
  // The first flag turns macro expansion on: "$Accent " becomes Blue, with a warning about the
  // macro.
  load.env->CopyAttribute(&target, &source, AttrType, 1, 1);
  EXPECT_EQ(Last(), VString(u"Blue"));
  EXPECT_EQ(Log(), std::vector<std::string>{Warn(VEnvironment::MsgRestrictedMacros.Format(AttrType))});
  // With that flag off the text stays $Accent and no second warning is logged. The trailing blank
  // is gone both times.
  load.env->CopyAttribute(&target, &source, AttrType, 0, 1);
  EXPECT_EQ(Last(), VString(u"$Accent"));
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(MemberCopies, DirectoriesDescriptionsBodiesAndValues) {
  VEntity unit(u"Extra", IdUNIT);
  // A blank directory is no failure: the copy gets the current folder and a warning names the
  // unit.
  unit.Add(new VAttribute(AttrUnitDirectory, u"  "), nullptr);
  load.env->CopyDirectory(&target, &unit);
  EXPECT_EQ(Last(), VString(u".\\"));
  EXPECT_EQ(Log(), std::vector<std::string>{Warn(VEnvironment::MsgNoDirectory.Format(u"Extra"))});

  Set(AttrDescription, u"  Text  ");
  EXPECT_EQ(load.env->CopyDescription(&target, &source)->GetValue(), VString(u"Text"));

  auto* body = new VLogic(AttrLogic, u"trace 1;");
  // The number of a body has to survive the copy along with its text.
  body->SetNumber(7);
  source.Add(body, nullptr);
  VLogic* copy = load.env->CopyLogic(&target, &source);
  EXPECT_EQ(copy->GetText(), VString(u"trace 1;"));
  EXPECT_EQ(copy->GetNumber(), 7);

  auto* value = new VValue(AttrDefault, u" 5 ", 1);
  source.Add(value, nullptr);
  // The copied value is trimmed and its number reset: the source has 1, the copy 0.
  VValue* zero = load.env->CopyValue(&target, &source);
  EXPECT_EQ(zero->GetValue(), VString(u"5"));
  EXPECT_EQ(zero->GetNumber(), 0);

  // Outside a build descriptions are skipped, so the call returns null.
  ProfileLoad composer(u"composer");
  EXPECT_EQ(composer.env->CopyDescription(&target, &unit), nullptr);
}

TEST_F(MemberCopies, KindsAndZerosOfTypes) {
  TestEnvironment& env = *load.env;
  // Each row holds a type, its kind and its zero. A reference has the zero null even when its
  // target is unknown: ^Nothing has no kind but still gives null. A class name is looked up in the
  // project, so Core::View is of kind class, while Core::Nothing gives empty text for both.
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
      {u"object", u"class", u"null"}, {u"class", u"classid", u"null"},  {u"^int32", u"ref", u"null"},
      {u"^Nothing", u"", u"null"},    {u"styles", u"styles", u"[]"},    {u"language", u"language", u"Default"},
      {u"void", u"void", u""},        {u"any", u"any", u""},            {u"char", u"char", u"'\\0'"},
      {u"string", u"string", u"\"\""}, {u"Core::View", u"class", u"null"}, {u"Core::Nothing", u"", u""},
  };
  for (const auto& [type, kind, zero] : cases) {
    EXPECT_EQ(env.KindOfType(type), VString(kind)) << VString(type).ToUtf8();
    EXPECT_EQ(env.GetZero(type), VString(zero)) << VString(type).ToUtf8();
  }
}

TEST(EnvironmentFailures, ErrorsLogWithTheirLocatorAndThrow) {
  DemoProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  VEntity* profile = project.Profile();
  // An error with an attribute is logged as fatal, with the attribute's path and position. With an
  // entity alone it is a plain error.
  EXPECT_THROW(env.Error(u"at attribute", profile, AttrVerbose), VEnvironment::VTrap);
  EXPECT_THROW(env.Error(u"at entity", profile), VEnvironment::VTrap);
  EXPECT_THROW(env.FatalError(u"fatal", nullptr), VEnvironment::VTrap);
  // Without an entity the attribute name cannot be located, so the message has no locator and is
  // logged as fatal.
  EXPECT_THROW(env.Error(u"nowhere", nullptr, AttrVerbose), VEnvironment::VTrap);
  EXPECT_EQ(Messages(project.sink, true), (std::vector<std::string>{"Fatal error: at attribute @ Demo.Verbose (1:1)",
                                                                    "Error: at entity @ Demo", "Fatal error: fatal",
                                                                    "Fatal error: nowhere"}));
  // Without a sink the error still throws and the warning simply returns, so callers can rely on
  // the exception.
  TestEnvironment silent(&project.storage, u"Demo", nullptr);
  EXPECT_THROW(silent.Error(u"unlogged", profile), VEnvironment::VTrap);
  silent.Warning(u"unlogged", profile);
  // The four messages from above are still the only ones: the silent environment did not reach
  // this sink.
  EXPECT_EQ(project.sink.GetCount(0), 4);
}

}  // namespace
