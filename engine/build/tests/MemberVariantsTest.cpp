// Variant conditions, the loading of variants into tables, and the
// initialisation text of classes and auto objects.
#include "VariantsTesting.h"

namespace {

// The occupied slots as "slot=path".
std::vector<std::string> Slots(const VTag* entity) {
  std::vector<std::string> slots;
  VVariantsTag* tag = VVariantsTag::Of(entity);
  // An entity without a table gives an empty list, the same as a table with no occupied slot.
  if (!tag) return slots;
  const VStringVector& table = tag->GetVariants();
  // A table has its full number of slots even when few are used, so the number in "32=path" is the
  // slot itself and not a running count.
  EXPECT_EQ(table.GetSize(), VVariantsTag::Slots);
  for (int i = 0; i < table.GetSize(); ++i)
    if (table.Get(i).Length()) slots.push_back(std::to_string(i) + "=" + table.Get(i).ToUtf8());
  return slots;
}

// "name=text/mark" for every value of the owner.
std::vector<std::string> Values(const VTag* owner) {
  std::vector<std::string> values;
  // FindNext starts at the first value when given null and goes on from the value it returned
  // last, so the texts keep the order in which the owner yields its values.
  for (VValue* value = VValue::FindNext(owner, nullptr); value; value = VValue::FindNext(owner, value))
    values.push_back(value->GetName().ToUtf8() + "=" + value->GetValue().ToUtf8() + "/" +
                     std::to_string(value->GetNumber()));
  return values;
}

std::string InitText(const VTag* entity) {
  auto* body = entity ? dynamic_cast<VLogic*>(entity->Find(AttrClassConstructor)) : nullptr;
  return body ? body->GetText().ToUtf8() : "<none>";
}

// The environment works on pointers into project, so project is declared first: members are
// destroyed in reverse order and env goes before the storage and sink it uses. A test that changes
// the stored project does so before it calls Open.
struct MemberVariants : ::testing::Test {
  VariantsProject project;
  std::unique_ptr<VariantEnvironment> env;

  // Replaces any environment opened before. The ASSERT leaves only this method when Init fails;
  // the calling test runs on.
  void Open(const VString& profile) {
    env = std::make_unique<VariantEnvironment>(&project.storage, profile, &project.sink);
    ASSERT_EQ(env->Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  }
  // A variant with the condition text, outside any tree.
  static std::unique_ptr<VEntity> Conditioned(const VString& condition) {
    // The caller owns the variant through the pointer, and the variant takes the attribute created
    // here as its child.
    auto variant = std::make_unique<VEntity>(u"V", IdVCON);
    variant->Add(new VAttribute(AttrVariant, condition), nullptr);
    return variant;
  }
  // Passing true adds the place to each message that has one, as in " @
  // Application::SizeA.VariantCond (1:1)". The leading :: picks the free function.
  std::vector<std::string> Log() const { return ::Messages(project.sink, true); }
};

TEST_F(MemberVariants, ConditionsKeepTheProfileDefaultAndLoadedStyles) {
  Open(u"Win32");
  // Slot numbers follow the order of the style list. Debug at index 3 is why its variants are
  // expected as "3=..." in the tests below.
  ASSERT_EQ(env->GetStyles().Get(3), VString(u"Debug"));
  // A condition is reduced to the words that matter to this environment: the open profile becomes
  // "true", loaded styles and "default" stay, and other words are dropped. Duplicates fold into
  // one, so "true,default,Win32,Debug,Debug" leaves three words, and their order is not that of
  // the text. Blanks around the whole condition do no harm, but one after a comma belongs to its
  // word: "Win32, Debug" yields just "true".
  const struct {
    const char16_t* condition;
    VStringVector words;
  } cases[] = {
      {u"Win32", VStringVector(u"true")},
      {u"Linux", VStringVector()},
      {u"Win32,Debug", VStringVector(u"Debug", u"true")},
      {u"Win32, Debug", VStringVector(u"true")},
      {u" Debug ", VStringVector(u"Debug")},
      {u"true,default,Win32,Debug,Debug", VStringVector(u"Debug", u"default", u"true")},
      {u"Nothing,German,Application,", VStringVector()},
  };
  for (const auto& c : cases) {
    auto variant = Conditioned(c.condition);
    EXPECT_EQ(env->EvalVariant(variant.get()), c.words) << VString(c.condition).ToUtf8();
  }
  // Words that are dropped, such as "Nothing", cause no message.
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(MemberVariants, OnlyTheVariantsOfTheProfileAreLoadedIntoTheirSlots) {
  Open(u"Win32");
  // AddConstant copies the member from the stored project into the environment and loads its
  // variants on the way, which is why the variants can be looked up right after it.
  VEntity* greeting = env->AddConstant(project.storage, u"Application::Greeting");
  ASSERT_NE(greeting, nullptr) << ::testing::PrintToString(Log());
  // The variant holds because its profile is the open one, so it takes slot 32, the slot for
  // conditions that are true in the whole build. The Linux variant does not hold and is not even
  // loaded.
  EXPECT_EQ(Slots(greeting), std::vector<std::string>{"32=Application::GreetingWin"});
  EXPECT_EQ(env->GetTag(u"Application::GreetingLinux"), nullptr);
  // The variant takes the member's languages over and adds its own.
  VEntity* win = env->GetEntity(u"Application::GreetingWin");
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->GetEntityID(), IdVCON);
  EXPECT_EQ(VAttribute::Attribute(win, AttrVariantOf, u"-"), VString(u"Application::Greeting"));
  EXPECT_EQ(win->Find(AttrGenerator), nullptr);
  // The number after the slash tells where a value comes from: 1 for one taken over from the
  // member, 0 for one the variant gives itself. Here "Hello" is taken over and "Hallo" is the
  // variant's own.
  EXPECT_EQ(Values(win), (std::vector<std::string>{"Default=\"Hello\"/1", "German=\"Hallo\"/0"}));
  // Taking values over works in one direction; the member does not gain the German text.
  EXPECT_EQ(Values(greeting), std::vector<std::string>{"Default=\"Hello\"/0"});
  // One language of its own, a second through the variant.
  EXPECT_EQ(env->IsMultiLingualConst(greeting), 1);

  VEntity* size = env->AddConstant(project.storage, u"Application::Size");
  ASSERT_NE(size, nullptr);
  // The condition "Win32,Debug" holds by both of its words, so one variant fills two slots: 3 for
  // the style Debug and 32 for the profile.
  EXPECT_EQ(Slots(size), (std::vector<std::string>{"3=Application::SizeDebug", "32=Application::SizeDebug"}));
  EXPECT_EQ(env->IsMultiLingualConst(size), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{});

  // Without variants in the map: no table.
  auto* stored = project.Entity(u"Application::Size");
  // The clone belongs to the test and is in no tree, so the stored member stays untouched.
  std::unique_ptr<VEntity> plain(static_cast<VEntity*>(stored->CloneTree()));
  // Variants are found by the path passed in, not by the entity. No variant names
  // Application::Plain, so the result is 0 although the clone comes from a member that has one.
  EXPECT_EQ(env->LoadConstVariants(plain.get(), VPath(u"Application::Plain")), 0);
  EXPECT_EQ(VVariantsTag::Of(plain.get()), nullptr);
}

TEST_F(MemberVariants, AnotherProfileTakesItsOwnVariant) {
  Open(u"Linux");
  VEntity* greeting = env->AddConstant(project.storage, u"Application::Greeting");
  ASSERT_NE(greeting, nullptr);
  // Slot 32 stands for whichever profile is open, so the same member now has its Linux variant
  // there.
  EXPECT_EQ(Slots(greeting), std::vector<std::string>{"32=Application::GreetingLinux"});
  EXPECT_EQ(Values(env->GetEntity(u"Application::GreetingLinux")), std::vector<std::string>{"Default=\"Hi\"/0"});
  EXPECT_EQ(env->IsMultiLingualConst(greeting), 0);
  // "Win32,Debug" still holds here by its style.
  VEntity* size = env->AddConstant(project.storage, u"Application::Size");
  // Without the profile word only slot 3 is left, where Win32 gave both 3 and 32.
  EXPECT_EQ(Slots(size), std::vector<std::string>{"3=Application::SizeDebug"});
}

TEST_F(MemberVariants, AFailingVariantDiscardsEveryVariantEntered) {
  VTag* unit = project.Unit(u"Application");
  // Adds a variant to the stored unit, not to the environment, so this has to happen before Open.
  auto add = [&](const VString& name, int id, const VString& of, const VString& condition) {
    VEntity* variant = AddEntity(unit, name, id);
    variant->Add(new VAttribute(AttrVariantOf, of), nullptr);
    variant->Add(new VAttribute(AttrVariant, condition), nullptr);
    variant->Add(new VAttribute(AttrDescription, VString()), nullptr);
    variant->Add(new VValue(AttrDefault, u"3", 0), nullptr);
  };
  // The map holds the variants of one member newest first: SizeB, SizeA, then the fixture's SizeDebug.
  add(u"SizeA", IdVCON, u"Application::Size", u"Win32");
  // SizeB is newest and goes first, taking slots 2 (Dark) and 32 (the profile). SizeA then asks
  // for slot 32 as well, and that clash is the failure the test needs.
  add(u"SizeB", IdVCON, u"Application::Size", u"Dark,Win32");
  // A variant that loads, then one of the wrong kind.
  add(u"GreetingRes", IdVRES, u"Application::Greeting", u"Small");
  // Added last and therefore entered first, GreetingDark is already in place when GreetingRes, a
  // resource variant of a constant, stops the load.
  add(u"GreetingDark", IdVCON, u"Application::Greeting", u"Dark");
  Open(u"Win32");

  VTag* envUnit = env->FindTag(u"Application");
  // The member is cloned and added by hand, and LoadConstVariants is called directly, so the test
  // still holds the member after the throw and can check that it was left without a table.
  auto* size = static_cast<VEntity*>(project.Entity(u"Application::Size")->CloneTree());
  envUnit->Add(size, nullptr);
  EXPECT_THROW(env->LoadConstVariants(size, VPath(u"Application::Size")), VEnvironment::VTrap);
  EXPECT_EQ(VVariantsTag::Of(size), nullptr);
  // SizeB had been entered before the clash, so its absence shows that the failure also takes back
  // what was already loaded.
  for (const char16_t* path : {u"Application::SizeA", u"Application::SizeB", u"Application::SizeDebug"})
    EXPECT_EQ(env->GetTag(path), nullptr) << VString(path).ToUtf8();
  // A clash gives two messages: the first names the member and the variant that came second, the
  // other points to the variant that had the slot before it.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                Err(VEnvironment::MsgSameCondition.Format(u"Application::Size", u"constant", u"Application::SizeA")) +
                    " @ Application::SizeA.VariantCond (1:1)",
                Err(VEnvironment::MsgSecondVariant.Format(u"constant", u"Application::SizeB")) +
                    " @ Application::SizeB.VariantCond (1:1)"}));

  // Clears the messages of the first failure so that the log below holds those of the second
  // alone.
  project.sink.Clear(0);
  auto* greeting = static_cast<VEntity*>(project.Entity(u"Application::Greeting")->CloneTree());
  envUnit->Add(greeting, nullptr);
  EXPECT_THROW(env->LoadConstVariants(greeting, VPath(u"Application::Greeting")), VEnvironment::VTrap);
  EXPECT_EQ(env->GetTag(u"Application::GreetingDark"), nullptr);
  EXPECT_EQ(env->GetTag(u"Application::GreetingWin"), nullptr);
  // A variant of the wrong kind is a fatal message and points to the VariantOf attribute, while a
  // clash of conditions is an error and points to VariantCond.
  EXPECT_EQ(Log(), std::vector<std::string>{
                            Fatal(VEnvironment::MsgNotConstVariant.Format(u"Application::Greeting",
                                                                          u"Application::GreetingRes")) +
                            " @ Application::GreetingRes.VariantOf (1:1)"});
}

TEST_F(MemberVariants, AVariantWhoseUnitDoesNotLoadIsNotKept) {
  // A unit without its attributes fails to load.
  auto* loose = new VUnitEntity(u"Loose");
  // The tree's root takes the unit, which makes it part of the stored project.
  project.storage.GetTree()->Add(loose, nullptr);
  VEntity* variant = AddEntity(loose, u"SizeLoose", IdVCON);
  variant->Add(new VAttribute(AttrVariantOf, u"Application::Size"), nullptr);
  // The condition has to hold, here through a style, or the variant would be skipped before its
  // unit is loaded.
  variant->Add(new VAttribute(AttrVariant, u"Small"), nullptr);
  variant->Add(new VAttribute(AttrDescription, VString()), nullptr);
  Open(u"Win32");
  auto* size = static_cast<VEntity*>(project.Entity(u"Application::Size")->CloneTree());
  env->FindTag(u"Application")->Add(size, nullptr);
  EXPECT_THROW(env->LoadConstVariants(size, VPath(u"Application::Size")), VEnvironment::VTrap);
  // Neither the unit that failed nor a table on the member is left behind.
  EXPECT_EQ(env->GetTag(u"Loose"), nullptr);
  EXPECT_EQ(VVariantsTag::Of(size), nullptr);
  ASSERT_EQ(Log().size(), 1u);
  // rfind with position 0 matches at the start only, so this compares the beginning of the message
  // and leaves open the place that follows.
  EXPECT_EQ(Log()[0].rfind(Fatal(VEnvironment::MsgMissingNode.Format(AttrUnitDirectory)), 0), 0u) << Log()[0];
}

TEST_F(MemberVariants, ClassVariantsAndTheirVariantsLoadWithTheClass) {
  Open(u"Win32");
  VEntity* panel = env->FindEntity(u"Application::Panel");
  ASSERT_NE(panel, nullptr) << ::testing::PrintToString(Log());
  EXPECT_EQ(Log(), std::vector<std::string>{});
  // The Debug variant stays a run-time alternative; the Linux one never loaded.
  EXPECT_EQ(Slots(panel), std::vector<std::string>{"3=Application::PanelDebug"});
  // The mask joins two bits, 0x80000 and 0x10000. Comparing the masked flags with the whole mask
  // demands both; a plain test for non-zero would pass with one of them.
  EXPECT_EQ(panel->GetEnvFlags() & 0x90000u, 0x90000u);
  EXPECT_EQ(env->GetTag(u"Application::PanelLinux"), nullptr);

  VEntity* debug = env->GetEntity(u"Application::PanelDebug");
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(debug->GetEntityID(), IdVCLA);
  EXPECT_EQ(VAttribute::Attribute(debug, AttrVariantOf, u"-"), VString(u"Application::Panel"));
  EXPECT_EQ(debug->GetEnvFlags() & 0x80000u, 0x80000u);
  // A variant can have variants of its own. They go into the variant's table, not into that of
  // Panel, whose only entry is slot 3.
  EXPECT_EQ(Slots(debug), std::vector<std::string>{"32=Application::PanelDebugWin"});
  // "$_ri_" heads a value given to a member that comes from elsewhere, here the Color of Panel,
  // and "$_pi_" heads one for a member the class introduces itself, here Traces.
  EXPECT_EQ(InitText(debug), "$_ri_ Color=#00FF00FF;\n$_pi_ Traces=0;\n");
  // Members the variant defines are marked, inherited ones are not.
  EXPECT_EQ(static_cast<VEntity*>(debug->Find(u"Traces"))->GetEnvFlags() & 0x40000u, 0x40000u);
  EXPECT_EQ(static_cast<VEntity*>(debug->Find(u"Caption"))->GetEnvFlags() & 0x40000u, 0u);
  VEntity* win = env->GetEntity(u"Application::PanelDebugWin");
  ASSERT_NE(win, nullptr);
  // The link goes one step up, to the Debug variant, and not to the class at the end of the chain.
  EXPECT_EQ(VAttribute::Attribute(win, AttrVariantOf, u"-"), VString(u"Application::PanelDebug"));
  EXPECT_EQ(InitText(win), "$_ri_ Color=#0000FFFF;\n");
}

TEST_F(MemberVariants, ResourceVariantsKeepTheLanguagesTheyDoNotGive) {
  Open(u"Win32");
  VEntity* logo = env->FindEntity(u"Application::Logo");
  ASSERT_NE(logo, nullptr) << ::testing::PrintToString(Log());
  EXPECT_EQ(Slots(logo), std::vector<std::string>{"2=Application::LogoDark"});
  EXPECT_EQ(logo->GetEnvFlags() & 0x30000u, 0x30000u);
  VEntity* dark = env->GetEntity(u"Application::LogoDark");
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->GetEntityID(), IdVRES);
  // The dark variant gives its own Default, marked 0. German is missing there and is taken from
  // the logo with mark 1, which makes the variant multilingual as well.
  EXPECT_EQ(Values(dark->Find(u"FileName")),
            (std::vector<std::string>{"Default=logo_dark.png/0", "German=logo_de.png/1"}));
  EXPECT_EQ(env->IsMultiLingualRes(dark), 1);
}

TEST_F(MemberVariants, AutoObjectsAndTheirVariantsGetInitialisationText) {
  Open(u"Win32");
  VEntity* title = env->FindEntity(u"Application::Title");
  ASSERT_NE(title, nullptr) << ::testing::PrintToString(Log());
  EXPECT_EQ(InitText(title), "$_ri_ String=\"Title\";\n$_ri_ Slot=null;\n");
  EXPECT_EQ(Slots(title), std::vector<std::string>{"1=Application::TitleLarge"});
  VEntity* large = env->GetEntity(u"Application::TitleLarge");
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->GetEntityID(), IdVAUO);
  EXPECT_EQ(large->GetEnvFlags() & 0x100000u, 0x100000u);
  // The text of a variant holds only what it sets itself. Slot, which the auto object sets to
  // null, does not appear again.
  EXPECT_EQ(InitText(large), "$_ri_ String=\"TITLE\";\n");
  EXPECT_EQ(VAttribute::Attribute(large, AttrClass, u"-"), VString(u"Application::Label"));
}

TEST_F(MemberVariants, TheImplicitConstructorAddsViewsBetweenValuesAndReferences) {
  Open(u"Win32");
  VEntity* panel = env->FindEntity(u"Application::Panel");
  ASSERT_NE(panel, nullptr) << ::testing::PrintToString(Log());
  // The order matters to whoever changes the generator: plain values first, then Add for the view,
  // and after it the references, so Caption.Slot follows Add while Caption.String precedes it.
  // Color is Panel's own member and has "$_pi_"; Bounds is inherited and has "$_ri_".
  EXPECT_EQ(InitText(panel),
            "$_pi_ Color=#FF0000FF;\n"
            "$_ri_ Bounds=<0,0,200,100>;\n"
            "$_ri_ Caption.String=Application::Greeting;\n"
            "Add( Caption, 0 );\n"
            "$_ri_ Caption.Slot=OnClick;\n");
  // Nothing to initialise: no body.
  VEntity* app = env->FindEntity(u"Application::Application");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(InitText(app), "<none>");
  EXPECT_EQ(env->SyntheseConstructor(app, project.Entity(u"Application::Application")), VString());
}

TEST_F(MemberVariants, ImplicitConstructorCases) {
  DemoProject demo;
  // Sub stands before its base class Base on purpose of no rule: classes are loaded when they are
  // needed, not in the order of the text.
  demo.AddUnit(u"Cases", uR"(
class Sub : Cases::Base
{
  inherited object Child
  {
    preset Visible = false;
  }
  object Core::View Extra;
  inherited array Sizes[] =
  (
    Default[1] = 7;
  );
}

class Base : Core::Group
{
  object Core::View Child;
  var Core::View Target = null;
  var int32 Count = 2;
  array int32 Sizes[ 3 ] =
  (
    Default[0] = 5;
    Default[1] = 6;
    Default[2] = 7;
  );
}

class Pair : Core::Group
{
  object Core::View First;
  object Core::View Second;
}

class Swapped : Cases::Pair
{
  $reorder Second 1
}

class Holder : Core::View
{
  object Core::View Child
  {
    preset Visible = false;
  }
}
)");
  // The text gives the unit no directory and no description, so both are added here before the
  // unit is loaded.
  VTag* cases = demo.storage.FindTag(u"Cases");
  cases->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
  cases->Add(new VAttribute(AttrDescription, VString()), nullptr);
  auto* sizes = static_cast<VEntity*>(demo.storage.FindTag(u"Cases::Base.Sizes"));
  ASSERT_NE(sizes, nullptr);
  // The blank texts are set in the model directly. " 5 " is written out with its blanks as
  // "Sizes[0]= 5 ;", while a value of nothing but blanks gives no line, so Sizes[1] is missing
  // from the text of Base.
  static_cast<VValue*>(sizes->Find(u"Default[0]"))->SetValue(u" 5 ");
  static_cast<VValue*>(sizes->Find(u"Default[1]"))->SetValue(u"   ");
  VariantEnvironment demoEnv(&demo.storage, u"Demo", &demo.sink);
  // Only a group adds views, so Holder, which derives from Core::View, sets Child.Visible without
  // an Add. Sub changes the inherited Child without adding it again and adds just its own Extra.
  // Swapped introduces no view and only moves the inherited Second by -1. In Base, Target=null is
  // a reference and comes after Add although it is declared before Count.
  const struct {
    const char16_t* cls;
    std::string text;
  } expected[] = {
      {u"Cases::Base",
       "$_pi_ Count=2;\n$_pi_ Sizes[0]= 5 ;\n$_pi_ Sizes[2]=7;\nAdd( Child, 0 );\n$_pi_ Target=null;\n"},
      {u"Cases::Sub", "$_ri_ Child.Visible=false;\n$_ri_ Sizes[1]=7;\nAdd( Extra, 0 );\n"},
      {u"Cases::Holder", "$_ri_ Child.Visible=false;\n"},
      {u"Cases::Pair", "Add( First, 0 );\nAdd( Second, 0 );\n"},
      {u"Cases::Swapped", "Restack( Second, -1 );\n"},
  };
  for (const auto& c : expected) {
    VEntity* cls = demoEnv.FindEntity(c.cls);
    ASSERT_NE(cls, nullptr) << ::testing::PrintToString(Messages(demo.sink));
    EXPECT_EQ(InitText(cls), c.text) << VString(c.cls).ToUtf8();
  }
}

TEST(VariantTable, StyleSlotsAreTheOnlyOnesReadAgainstTheStyleList) {
  const VStringVector styles(u"Small", u"Large", u"Dark", u"Debug");
  // A number makes a vector with that many empty entries, whereas texts, as in the line above,
  // make a list of those words.
  VStringVector table(VVariantsTag::Slots);
  table.Set(VVariantsTag::DefaultSlot, u"U::Fallback");
  // Slots 0 to 31 belong to styles. From 32 on the slots have a fixed meaning and must not be
  // looked up in the style list.
  EXPECT_EQ(VVariantsTag::IsStyleSlot(31), 1);
  EXPECT_EQ(VVariantsTag::IsStyleSlot(32), 0);
  EXPECT_EQ(VVariantsTag::IsStyleSlot(33), 0);
  // A default variant alone: taken by builds and runs, never as style 33.
  EXPECT_EQ(VVariantsTag::Select(table, styles, VStringVector(u"Debug")), VString(u"U::Fallback"));
  EXPECT_EQ(VVariantsTag::GetStatic(table), VString(u"U::Fallback"));
  table.Set(VVariantsTag::TrueSlot, u"U::Always");
  // The slot for true conditions goes before the default one, both when a style list is given and
  // in GetStatic.
  EXPECT_EQ(VVariantsTag::Select(table, styles, VStringVector()), VString(u"U::Always"));
  EXPECT_EQ(VVariantsTag::GetStatic(table), VString(u"U::Always"));
  table.Set(3, u"U::Debug");
  // Dark is active too, but its slot 2 is empty, so the search goes on to Debug in slot 3. A
  // matching style wins over the true slot.
  EXPECT_EQ(VVariantsTag::Select(table, styles, VStringVector(u"Dark", u"Debug")), VString(u"U::Debug"));
  EXPECT_EQ(VVariantsTag::Select(table, styles, VStringVector(u"Dark")), VString(u"U::Always"));
  // A slot beyond a short style list names no style.
  table.Set(5, u"U::Orphan");
  // The style list ends at index 3, so slot 5 has no name. An empty word among the active styles
  // must not be taken as a match for it.
  EXPECT_EQ(VVariantsTag::Select(table, styles, VStringVector(u"")), VString(u"U::Always"));
  // A vector without slots is accepted and gives an empty path.
  EXPECT_EQ(VVariantsTag::GetStatic(VStringVector()), VString());
}

}  // namespace
