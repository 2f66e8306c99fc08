// Questions about the loaded classes, members and the profile's application settings.
#include "BuildTesting.h"

namespace {

// The project is declared before the environment because the environment is given pointers to its
// storage and sink. The constructor cannot use ASSERT, so a failed load leaves root null and the
// test has to check it before use.
struct LoadedCore {
  DemoProject project;
  TestEnvironment env{&project.storage, u"Demo", &project.sink, u"prototyper"};
  VEntity* root = nullptr;
  LoadedCore() { root = env.FindEntity(u"Core::Root"); }
};

TEST(EnvironmentQueries, ClassChainsAndMembers) {
  LoadedCore core;
  ASSERT_NE(core.root, nullptr) << ::testing::PrintToString(Messages(core.project.sink));
  TestEnvironment& env = core.env;
  VEntity* view = env.GetEntity(u"Core::View");
  // The chain runs from Root over Group to View. FindFirst answers the declaration where the
  // member began, in View, and FindLast the copy held by the asked class itself.
  EXPECT_EQ(env.FindFirst(core.root, u"Visible"), view->Find(u"Visible"));
  EXPECT_EQ(env.FindLast(core.root, u"Visible"), core.root->Find(u"Visible"));
  EXPECT_EQ(env.FindFirst(core.root, u"Nothing"), nullptr);
  EXPECT_EQ(env.GetSuperClassOf(u"Core::Root"), VPath(u"Core::Group"));
  // A class at the top of its chain gives an empty path, and so does a path that is not a class,
  // as asked further below.
  EXPECT_EQ(env.GetSuperClassOf(u"Core::View"), VPath());
  // The asked attribute comes first, in every mode.
  EXPECT_EQ(core.root->GetFirst()->GetName(), AttrSuperClass);
  EXPECT_EQ(env.GetSuperClassOf(u"Core::Root.Enabled"), VPath());
  EXPECT_TRUE(env.IsDerivedFrom(u"Core::Root", u"Core::View"));
  // A class counts as derived from itself, so callers need no separate test for equality.
  EXPECT_TRUE(env.IsDerivedFrom(u"Core::Root", u"Core::Root"));
  EXPECT_FALSE(env.IsDerivedFrom(u"Core::View", u"Core::Root"));
  EXPECT_EQ(env.GetTypeOf(u"Core::Root", u"Visible"), VString(u"bool"));
  EXPECT_EQ(env.GetTypeOf(u"Core::Root", u"Count"), VString(u"int32"));
  EXPECT_EQ(env.GetTypeOf(u"Core::Root", u"Nothing"), VString());
  // These queries do not load: a class that is not in the tree gives an empty type, and IsClass
  // denies it.
  EXPECT_EQ(env.GetTypeOf(u"Core::Unloaded", u"Visible"), VString());
  // The word object counts as a class although it is no path to a loaded one.
  EXPECT_TRUE(env.IsClass(u"object"));
  EXPECT_TRUE(env.IsClass(u"Core::Root"));
  EXPECT_FALSE(env.IsClass(u"Core::Unloaded"));
  // A caret in front makes a reference of a type such as int32, while slot is a reference type by
  // itself.
  EXPECT_TRUE(env.IsObjectRefType(u"^int32"));
  EXPECT_TRUE(env.IsObjectRefType(u"slot"));
  EXPECT_FALSE(env.IsObjectRefType(u"int32"));
  EXPECT_FALSE(env.IsMultiVariant(core.root));
  EXPECT_EQ(env.GetVariantsOf(core.root).GetSize(), 0);
}

TEST(EnvironmentQueries, LanguagesAndValuesOfItems) {
  DemoProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  // The resource is put together by hand outside the environment's tree, since these queries work
  // on the entity they are given.
  VEntity resource(u"Logo", IdRESO);
  VEntity* item = AddEntity(&resource, u"File", IdRESI);
  item->Add(new VValue(u"German", u"de.png", 0), nullptr);
  item->Add(new VValue(AttrDefault, u"en.png", 1), nullptr);
  VEntity* other = AddEntity(&resource, u"Size", IdRESI);
  other->Add(new VValue(u"German", u"2", 0), nullptr);
  // German occurs in both items but counts once. The second argument decides whether one or two
  // languages are answered; with 1 Default comes first, although German was added before it.
  EXPECT_EQ(env.GetLanguagesOf(&resource, 0).GetSize(), 1);
  const VStringVector all = env.GetLanguagesOf(&resource, 1);
  ASSERT_EQ(all.GetSize(), 2);
  EXPECT_EQ(all.Get(0), AttrDefault);
  EXPECT_EQ(all.Get(1), VString(u"German"));
  EXPECT_EQ(env.GetValueOf(&resource, u"File", u"German")->GetValue(), VString(u"de.png"));
  // A language without a value falls back to Default. The item Size has no Default, so there the
  // answer is null and callers must check for it.
  EXPECT_EQ(env.GetValueOf(&resource, u"File", u"French")->GetValue(), VString(u"en.png"));
  EXPECT_EQ(env.GetValueOf(&resource, u"Size", u"French"), nullptr);
  EXPECT_EQ(env.GetValueOf(&resource, u"Nothing", u"German"), nullptr);
  EXPECT_EQ(VEnvironment::EvalValue(item->Find(u"German") ? static_cast<VValue*>(item->Find(u"German")) : nullptr),
            VString(u"de.png"));
  EXPECT_EQ(VEnvironment::EvalValue(nullptr), VString());
}

// The setting holds source text including its quotes. An empty one becomes an empty literal, so
// the answer can be pasted into code; an unclosed quote is reported and answers an empty string.
TEST(EnvironmentQueries, ApplicationTitleIsAStringLiteral) {
  const struct {
    const char16_t* title;
    const char16_t* answer;
    size_t messages;
  } cases[] = {{u"\"Demo\"", u"\"Demo\"", 0}, {u"", u"\"\"", 0}, {u"\"Demo", u"", 1}};
  for (const auto& c : cases) {
    DemoProject project;
    project.Attribute(AttrApplicationTitle)->SetValue(c.title);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    // Init is not called here, so the profile has to be loaded by hand before its settings can be
    // asked for.
    ASSERT_NE(env.FindEntity(u"Demo"), nullptr);
    EXPECT_EQ(env.GetAppTitle(), VString(c.answer));
    const auto messages = Messages(project.sink);
    ASSERT_EQ(messages.size(), c.messages);
    if (c.messages) {
      // Searching backwards from position 0 can only match at the start, so this tests the prefix
      // and leaves the parser's own explanation open.
      EXPECT_EQ(messages[0].rfind("Error: Invalid expression in the 'ApplicationTitle' attribute of the current profile. ", 0),
                0u);
    }
  }
}

TEST(EnvironmentQueries, AnApplicationClassThatDoesNotLoadIsReported) {
  DemoProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  ASSERT_NE(env.FindEntity(u"Demo"), nullptr);
  EXPECT_EQ(env.GetAppClass(), VPath(u"Application::Application"));
  // The loader checked the setting; a changed one is checked again.
  env.GetAttribute(u"Demo.ApplicationClass")->SetValue(u"Application::Missing");
  // HasAppClass still agrees for a class that cannot be loaded. Only GetAppClass finds out, logs
  // it and answers an empty path, so a positive answer here does not promise a usable class.
  EXPECT_TRUE(env.HasAppClass());
  EXPECT_EQ(env.GetAppClass(), VPath());
  EXPECT_EQ(Messages(project.sink),
            std::vector<std::string>{Err(VEnvironment::MsgNoAppClassLoaded.Format(u"Application::Missing"))});
}

}  // namespace
