// The light profile view: macros, preprocessing and entity lookup.
#include "BuildTesting.h"

namespace {

// Checks a profile view laid over a demo project's storage: which macros it knows, how it
// preprocesses texts, and how it turns them into stored entities. The tests build a fresh project
// each; where the project's sink is passed in, its counts show what was reported. Macros defined
// on the view hold for later calls, so the order of the checks matters.
TEST(ProfileView, MacrosWithoutDefaultAreLeftOut) {
  DemoProject project;
  auto* macro = new VEntity(u"Bare", IdMACR);
  project.Profile()->Add(macro, nullptr);
  VProfile profile(&project.storage, u"Demo", &project.sink);
  EXPECT_EQ(profile.GetPlatform(), VString(u"Test.Linux.RGBA8888"));
  EXPECT_EQ(profile.IsMacro(u"Accent"), 1);
  EXPECT_EQ(profile.IsMacro(u"Bare"), 0);
  // An unknown macro yields the second argument; once defined, its own value wins, so the same
  // call gives "fallback" and then "set".
  EXPECT_EQ(profile.ReplaceMacro(u"Bare", u"fallback"), VString(u"fallback"));
  profile.DefineMacro(u"Bare", u"set");
  EXPECT_EQ(profile.ReplaceMacro(u"Bare", u"fallback"), VString(u"set"));
  EXPECT_EQ(profile.GetAttribute(AttrScreenSize, u"-"), VString(u"<480,272>"));
  EXPECT_EQ(profile.GetAttribute(AttrClut, u"-"), VString(u"-"));
  // Read from the project at each call, not kept from construction.
  project.Attribute(AttrScreenSize)->SetValue(u"<800,480>");
  EXPECT_EQ(profile.GetAttribute(AttrScreenSize, u"-"), VString(u"<800,480>"));
  VProfile::VPreprocessorContext context(&profile);
  EXPECT_EQ(context.GetVersionString(), VString(u"10.00"));
  EXPECT_EQ(context.GetProfileName(), VString(u"Demo"));
  EXPECT_EQ(context.GetScreenSize(), VString());
  EXPECT_EQ(context.GetAppClass(), VString());
}

TEST(ProfileView, TextsAndEntitiesResolveThroughTheMacros) {
  DemoProject project;
  VProfile profile(&project.storage, u"Demo", &project.sink);
  EXPECT_EQ(profile.Preprocess(u"plain", u"A::B"), VString(u"plain"));
  // Empty input gives one space, while the empty string is the result of a failed text, as the
  // broken directive below shows.
  EXPECT_EQ(profile.Preprocess(u"", u"A::B"), VString(u" "));
  EXPECT_EQ(profile.Preprocess(u"Core::$Accent", u"A::B"), VString(u"Core::Blue"));
  profile.DefineMacro(u"Base", u"Core::View");
  EXPECT_EQ(profile.FindEntity(u" $Base ", u"A::B.SuperClass"), project.Entity(u"Core::View"));
  EXPECT_EQ(profile.FindEntity(u"Core :: Group", u"A::B.SuperClass"), project.Entity(u"Core::Group"));
  EXPECT_EQ(profile.FindEntity(project.Entity(u"Application::Application"), AttrSuperClass),
            project.Entity(u"Core::Root"));
  EXPECT_EQ(profile.FindEntity(nullptr, AttrSuperClass), nullptr);
  // An unknown macro fails the text and is reported.
  EXPECT_EQ(profile.FindEntity(u"$Unknown", u"A::B.SuperClass"), nullptr);
  EXPECT_EQ(project.sink.GetCount(0), 1);
  // A broken directive fails the whole text.
  EXPECT_EQ(profile.Preprocess(u"$if true\nCore::View", u"A::B"), VString());
  EXPECT_EQ(profile.FindEntity(u"$if true\nCore::View", u"A::B"), nullptr);
  // One report came from the unknown macro, and the broken directive adds one for each of the two
  // calls: 1 + 2 = 3.
  EXPECT_EQ(project.sink.GetCount(0), 3);
  VMemoryStream input;
  input.WriteString(u"$Accent");
  // Rewound so that the text just written is read from its start.
  input.SetPosition(0);
  std::unique_ptr<VStream> output(profile.Preprocess(&input, u"A::B"));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetPosition(), 0);
  EXPECT_EQ(output->ReadString(), VString(u"Blue"));
}

TEST(ProfileView, AnUnknownProfileThrows) {
  DemoProject project;
  EXPECT_THROW(VProfile(&project.storage, u"Nowhere", nullptr), VProfile::VInvalidProfile);
  // "Core" does exist, as the owner of "Core::View", but being found is not enough: the name must
  // be that of a profile.
  EXPECT_THROW(VProfile(&project.storage, u"Core", nullptr), VProfile::VInvalidProfile);
}

}  // namespace
