// Translating the initialisation code of classes and auto objects, and what
// of it runs again when the language changes.
#include "VariantsTesting.h"

namespace {

using trees::Body;
using trees::Describe;
using trees::Init;
using trees::Value;

// The environment stands in for the translator: a test queues the trees it should deliver, and
// each request for a translation is recorded. With no tree queued the translation fails.
struct InitCode : ::testing::Test {
  VariantsProject project;
  VariantEnvironment env{&project.storage, u"Win32", &project.sink};

  void SetUp() override {
    ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    // Greeting gets German through its Win32 variant; Size has one language.
    ASSERT_NE(env.AddConstant(project.storage, u"Application::Greeting"), nullptr);
    // Both constants must be in the tree before any initialisation is examined, because one that
    // is not loaded counts as having a single language.
    ASSERT_NE(env.AddConstant(project.storage, u"Application::Size"), nullptr);
    ASSERT_NE(env.FindEntity(u"Application::Logo"), nullptr);
  }
  // The setting is changed in the stored class before the first load, since the loaded class is a
  // separate copy. Null is returned on failure, after the reason has been recorded.
  VEntity* LoadPanel(const VString& multiLingual) {
    auto* attribute = dynamic_cast<VAttribute*>(project.Entity(u"Application::Panel")->Find(AttrMultiLingual));
    EXPECT_NE(attribute, nullptr);
    if (attribute) attribute->SetValue(multiLingual);
    VEntity* panel = env.FindEntity(u"Application::Panel");
    EXPECT_NE(panel, nullptr) << ::testing::PrintToString(Messages(project.sink));
    return panel;
  }
  // Answers null when the entity or the tag is missing, and also when the tag is still
  // untranslated text. Tests use this to tell the two states of a constructor apart.
  static VStatement* TreeOf(VEntity* entity, const VString& name) {
    VSyntaxTreeTag* tag = VSyntaxTreeTag::Of(entity ? entity->Find(name) : nullptr);
    return tag ? tag->GetTree() : nullptr;
  }
  // Each kind of initialisation value, in this order.
  static std::unique_ptr<VStatement> Mixed() {
    // A new tree for each call, since the environment takes ownership of what is queued. The third
    // argument of Init is the operator, the fourth a token that marks the pure access.
    return Body({
        Init(u"Color", Value(u"#FF0000FF")),
        Init(u"Caption", Value(u"Application::Greeting")),
        Init(u"Image", Value(u"@Application::Logo")),
        Init(u"Width", Value(u"Application::Size")),
        Init(u"Plus", Value(u"1"), u'+'),
        Init(u"Minus", Value(u"Application::Greeting"), u'-'),
        Init(u"Pure", Value(u"Application::Greeting"), 0, tokPure),
    });
  }
};

TEST_F(InitCode, AMultiLingualClassReRunsWhatUsesLanguages) {
  VEntity* panel = LoadPanel(u"true");
  ASSERT_NE(panel, nullptr);
  // This flag says that the class has initialisation text waiting. InitClass clears it after
  // success, and it is what keeps a second call from translating again.
  ASSERT_EQ(panel->GetEnvFlags() & 0x80000u, 0x80000u);
  env.trees.push_back(Mixed());
  EXPECT_EQ(env.InitClass(panel), panel);
  // A request lists the name of the code, the class whose scope applies and the text. Only the
  // beginning is compared here.
  ASSERT_EQ(env.requests.size(), 1u);
  EXPECT_EQ(env.requests[0].rfind("Application::Panel._Init | Application::Panel | $_pi_ Color=", 0), 0u)
      << env.requests[0];
  EXPECT_EQ(panel->GetEnvFlags() & 0x80000u, 0u);
  // The tree takes the place of the text under the same name, so only one of the two can be found
  // there.
  EXPECT_EQ(dynamic_cast<VLogic*>(panel->Find(AttrClassConstructor)), nullptr);
  ASSERT_NE(TreeOf(panel, AttrClassConstructor), nullptr);
  // The head and the seven initialisations. Of these Color, Width and Minus do not run again: a
  // literal, a constant with one language, and a removal, even though the value of Minus does have
  // languages.
  EXPECT_EQ(TreeOf(panel, AttrClassConstructor)->Count(), 8);
  // The head, then in order: the multilingual constant and resource, the '+'
  // literal, and the pure property, which runs again through its setter.
  EXPECT_EQ(Describe(TreeOf(panel, AttrClassReConstructor)),
            (std::vector<std::string>{"65", "61 30 Caption", "61 30 Image", "61 30 Plus", "61 30 Pure"}));
  // The initialisation itself keeps the pure access.
  EXPECT_EQ(Describe(TreeOf(panel, AttrClassConstructor)).back(), "61 31 Pure");
  // Done once: a second call finds nothing pending.
  EXPECT_EQ(env.InitClass(panel), panel);
  EXPECT_EQ(env.requests.size(), 1u);
}

TEST_F(InitCode, OnlyAMultiLingualClassGetsAReInitialisation) {
  VEntity* panel = LoadPanel(u"false");
  // The tree is the one that gives four repeated statements in a multilingual class, so the
  // missing re-initialisation comes from the setting alone.
  env.trees.push_back(Mixed());
  EXPECT_EQ(env.InitClass(panel), panel);
  EXPECT_NE(TreeOf(panel, AttrClassConstructor), nullptr);
  EXPECT_EQ(panel->Find(AttrClassReConstructor), nullptr);
}

TEST_F(InitCode, NothingToReRunGivesNoReInitialisation) {
  VEntity* panel = LoadPanel(u"true");
  // The class is multilingual, but a constant with one language and a literal colour stay the same
  // in any language. An empty re-initialisation must not be left behind.
  env.trees.push_back(Body({Init(u"Width", Value(u"Application::Size")), Init(u"Color", Value(u"#00000000"))}));
  EXPECT_EQ(env.InitClass(panel), panel);
  EXPECT_NE(TreeOf(panel, AttrClassConstructor), nullptr);
  EXPECT_EQ(panel->Find(AttrClassReConstructor), nullptr);
}

TEST_F(InitCode, AnEmptyInitialisationLeavesNothing) {
  // No text at all: the translator is not asked.
  VEntity* app = env.FindEntity(u"Application::Application");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(env.InitClass(app), app);
  EXPECT_EQ(app->GetEnvFlags() & 0x80000u, 0u);
  EXPECT_TRUE(env.requests.empty());
  // A text that translates to the head alone.
  VEntity* panel = LoadPanel(u"true");
  // Unlike the case above, there is a request here, but the tree has just its head. It is treated
  // as empty: the text is removed and the flag cleared.
  env.trees.push_back(Body({}));
  EXPECT_EQ(env.InitClass(panel), panel);
  EXPECT_EQ(panel->Find(AttrClassConstructor), nullptr);
  EXPECT_EQ(panel->GetEnvFlags() & 0x80000u, 0u);
}

TEST_F(InitCode, AFailedTranslationLeavesTheTextPending) {
  VEntity* panel = LoadPanel(u"true");
  // No tree is queued, so the translation fails. Text and flag must both survive, otherwise a
  // later call would take the class for finished.
  EXPECT_EQ(env.InitClass(panel), nullptr);
  EXPECT_NE(dynamic_cast<VLogic*>(panel->Find(AttrClassConstructor)), nullptr);
  EXPECT_EQ(panel->GetEnvFlags() & 0x80000u, 0x80000u);
  VEntity* title = env.FindEntity(u"Application::Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(env.InitAutoObject(title), nullptr);
  EXPECT_NE(dynamic_cast<VLogic*>(title->Find(AttrClassConstructor)), nullptr);
  // Auto objects use a flag of their own for pending text, but keep it on failure in the same way.
  EXPECT_EQ(title->GetEnvFlags() & 0x100000u, 0x100000u);
}

TEST_F(InitCode, AutoObjectsTranslateInTheScopeOfTheirClass) {
  VEntity* title = env.FindEntity(u"Application::Title");
  ASSERT_NE(title, nullptr);
  env.trees.push_back(Body({Init(u"String", Value(u"Application::Greeting"))}));
  EXPECT_EQ(env.InitAutoObject(title), title);
  ASSERT_EQ(env.requests.size(), 1u);
  // The code carries the object's name, but the scope is its class Application::Label, because the
  // properties being set are members of that class.
  EXPECT_EQ(env.requests[0],
            "Application::Title._Init | Application::Label | $_ri_ String=\"Title\";\n$_ri_ Slot=null;\n");
  EXPECT_EQ(title->GetEnvFlags() & 0x100000u, 0u);
  EXPECT_NE(TreeOf(title, AttrClassConstructor), nullptr);
  // The value has several languages, yet no re-initialisation is made for this object.
  EXPECT_EQ(title->Find(AttrClassReConstructor), nullptr);
}

TEST_F(InitCode, MultiLingualMembersAndExpressions) {
  // Null is a permitted argument for these questions and means not multilingual, so callers can
  // pass on the result of a look-up unchecked.
  EXPECT_EQ(env.IsMultiLingualConst(nullptr), 0);
  EXPECT_EQ(env.IsMultiLingualRes(nullptr), 0);
  EXPECT_EQ(env.IsMultiLingualRes(env.GetEntity(u"Application::Logo")), 1);
  EXPECT_EQ(env.IsMultiLingualExp(nullptr), 0);
  // Found below an operand and along the chain of operands.
  std::unique_ptr<VExpression> sum(new VExpression(tokNone, VStringCursor()));
  sum->Arguments = Value(u"1");
  // The operands are 1 and a constant with one language, so the answer is 0 until Greeting is
  // linked behind them. The search must therefore go to the end of the chain, not stop at the
  // first operands.
  sum->Arguments->Next = Value(u"Application::Size");
  EXPECT_EQ(env.IsMultiLingualExp(sum.get()), 0);
  sum->Arguments->Next->Next = Value(u"Application::Greeting");
  EXPECT_EQ(env.IsMultiLingualExp(sum.get()), 1);
  // A constant that is not loaded counts as one language.
  std::unique_ptr<VExpression> unloaded(Value(u"Application::Missing"));
  EXPECT_EQ(env.IsMultiLingualExp(unloaded.get()), 0);
}

}  // namespace
