// Translation of bodies, the verifier's view of the model, the checks of
// properties and user constructors, constants and the live updates.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "BuildTesting.h"
#include "frontend/Frontend.h"

namespace {

std::vector<std::string> Lines(const VStringVector& texts) {
  std::vector<std::string> lines;
  for (int i = 0; i < texts.GetSize(); ++i) lines.push_back(texts.Get(i).ToUtf8());
  return lines;
}

std::string Text(VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, u"<none>").ToUtf8(); }

// Makes Translate callable from the tests and inherits the constructors of TestEnvironment, so it
// is created with the same storage, profile, sink and mode.
class FrontEnvironment : public TestEnvironment {
public:
  using TestEnvironment::TestEnvironment;
  using VEnvironment::Translate;

  // Loads the member's class first: translation itself loads nothing.
  VStatement* Tree(const char16_t* path) {
    FindTag(VPath(path));
    return Translate(VPath(path));
  }
};

// A unit "Cases" of the Demo project, loaded into an initialised environment.
struct FrontProject : DemoProject {
  // The class text carries neither a directory nor a description for the unit; they are added here
  // so that the unit loads. Tests may still change the stored tree until they create an
  // Environment.
  explicit FrontProject(std::u16string_view text) {
    VUnitEntity* unit = AddUnit(u"Cases", text);
    unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
    unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
  }
  // The generator text decides whether the language takes part: with "false" its values do not
  // reach the loaded constants.
  VEntity* AddLanguage(const VString& name, const VString& generator) {
    VEntity* language = AddEntity(storage.GetTree(), name, IdLANG);
    language->Add(new VAttribute(AttrDescription, VString()), nullptr);
    language->Add(new VAttribute(AttrGenerator, generator), nullptr);
    return language;
  }
};

// Runs Init while it is being constructed. A fatal assertion cannot be used in a constructor, so a
// failing Init is reported with EXPECT and the test goes on. The project is only referred to and
// has to outlive this object.
struct Environment {
  FrontEnvironment env;
  explicit Environment(FrontProject& project, const VString& mode = u"builder")
      : env(&project.storage, u"Demo", &project.sink, mode) {
    EXPECT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  }
};

// The classes shared by most tests here. A and B of Derived call each other to form a cycle, Done
// enters that cycle, and Make creates an object, which a destructor may not reach. The items of S
// leave out the bit 0x02, so a combined value such as 5 shows that the items' own values were used
// and not their positions.
constexpr std::u16string_view kClasses = uR"(
class Base
{
  property int32 Size = 0;

  object Core::View Panel;

  method void Draw()
  {
    ;
  }
}

class Derived : Cases::Base
{
  object Core::View Extra;

  method void A()
  {
    B();
  }

  method void B()
  {
    A();
  }

  method void Done()
  {
    A();
  }

  method void Make()
  {
    trace new Core::View;
  }
}

enum E
{
  item Zero = 0;
}

set S
{
  item A = 0x01;
  item B = 0x04;
}
)";

TEST(VerifierContext, TokensOfEntityKinds) {
  VEntity enumeration(u"E", IdENUM), set(u"S", IdSET), cls(u"C", IdCLAS);
  // An item has the same ID in an enumeration and in a set, so its token is decided by the owner:
  // 22, 23, or 0 where the owner is neither.
  EXPECT_EQ(VVerifierContext::TokenOf(AddEntity(&enumeration, u"A", IdENUI)), 22);
  EXPECT_EQ(VVerifierContext::TokenOf(AddEntity(&set, u"A", IdENUI)), 23);
  EXPECT_EQ(VVerifierContext::TokenOf(AddEntity(&cls, u"A", IdENUI)), 0);
  const struct {
    int id;
    int token;
  } cases[] = {{IdUNIT, 19}, {IdCLAS, 24}, {IdCONS, 26}, {IdPROP, 30}, {IdSLOT, 32}, {IdMETH, 33},
               {IdONSE, 35}, {IdLANG, 46}, {IdSTYL, 71}, {IdVCLA, 74}, {IdAUOB, 81}, {IdINLI, 0}};
  for (const auto& c : cases) {
    VEntity entity(u"X", c.id);
    EXPECT_EQ(VVerifierContext::TokenOf(&entity), c.token) << c.id;
  }
  VTag plain(u"X");
  // A tag that is no entity and a null pointer both give 0, so callers can pass the result of a
  // failed search.
  EXPECT_EQ(VVerifierContext::TokenOf(&plain), 0);
  EXPECT_EQ(VVerifierContext::TokenOf(nullptr), 0);
}

TEST(VerifierContext, TheCursorClimbsTheChainAndDescribesTheEntity) {
  FrontProject project(kClasses);
  Environment e(project);
  VVerifierContext context(&e.env);
  // Before a scope is set, the list of values has one empty entry; it is not an empty list.
  EXPECT_EQ(Lines(context.GetConstValues()), std::vector<std::string>{""});
  EXPECT_EQ(context.SetScope(u"Cases::Derived"), tokClass);
  // Draw is not defined in Derived. Find goes up to Base, and the scope then names the class where
  // the member was found.
  EXPECT_EQ(context.Find(u"Draw"), tokMethod);
  EXPECT_EQ(context.GetScope(), VPath(u"Cases::Base.Draw"));
  EXPECT_EQ(context.GetType(), VString(u"void"));
  // A successful Find has moved the cursor into the member, so it has to be put back before the
  // next search from the class.
  context.SetScope(u"Cases::Derived");
  // The source text has no OnGetSize; the accessor is created when the property of Base is loaded,
  // and it has the type of the property.
  EXPECT_EQ(context.Find(u"OnGetSize"), tokOnGet);
  EXPECT_EQ(context.GetType(), VString(u"int32"));
  context.SetScope(u"Cases::Derived");
  EXPECT_EQ(context.Find(u"Nothing"), tokNone);
  // A failed search also clears the scope and does not leave the cursor at the class.
  EXPECT_EQ(context.GetScope(), VPath());
  EXPECT_EQ(context.SetScope(u"Cases"), tokUnit);
  EXPECT_EQ(context.GetType(), VString());
  EXPECT_EQ(context.Find(u"S"), tokSet);
  // Works because the Find before it moved the cursor into the set.
  EXPECT_EQ(context.Find(u"B"), tokSetItem);
  // The items are joined by their bits: 0x01 and 0x04 give 5.
  EXPECT_EQ(context.GetSetValue(u"Cases::S", u"[A,B]"), VString(u"5"));
  // One unknown item empties the whole result, so no partial value such as 1 is returned. The next
  // line gets the same answer because E is an enumeration and not a set.
  EXPECT_EQ(context.GetSetValue(u"Cases::S", u"[A,C]"), VString());
  EXPECT_EQ(context.GetSetValue(u"Cases::E", u"[Zero]"), VString());
  EXPECT_EQ(context.GetEnumValue(u"Cases::E", u"Zero"), VString(u"0"));
  EXPECT_EQ(context.IsClass(u"Cases::Base"), 1);
  EXPECT_EQ(context.IsPrototyper(), 0);
  VPreprocessorContext preprocessor(&e.env);
  EXPECT_EQ(preprocessor.GetVersionString(), VString(u"10.00"));
}

TEST(Translation, EachBodyIsTranslatedOnceUntilItsStoredStampChanges) {
  FrontProject project(kClasses);
  Environment e(project);
  VStatement* tree = e.env.Tree(u"Cases::Base.Draw");
  ASSERT_NE(tree, nullptr) << ::testing::PrintToString(Messages(project.sink));
  // The same pointer comes back, so the second call did not translate again.
  EXPECT_EQ(e.env.Tree(u"Cases::Base.Draw"), tree);
  // The finished tree is kept in a child of the loaded method, placed in front of its other
  // children.
  EXPECT_EQ(e.env.GetEntity(u"Cases::Base.Draw")->GetFirst()->GetName(), AttrVerified);
  e.env.UpdateMethods();
  // UpdateMethods drops nothing while the stored body keeps its stamp.
  EXPECT_EQ(e.env.Tree(u"Cases::Base.Draw"), tree);

  auto* stored = dynamic_cast<VLogic*>(project.storage.FindTag(u"Cases::Base.Draw.Body"));
  ASSERT_NE(stored, nullptr);
  stored->SetText(u"trace 1;");
  // The number of the stored body serves as its stamp. UpdateMethods notices the edit by this
  // number, so whoever changes the text must change the number too.
  stored->SetNumber(stored->GetNumber() + 1);
  e.env.UpdateMethods();
  // The old tree is not used from here on, because the update discards it and this call builds a
  // new one from the stored text.
  VStatement* fresh = e.env.Tree(u"Cases::Base.Draw");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Token, tokTraceStatement);
  // A missing member or one without body has no tree.
  EXPECT_EQ(e.env.Tree(u"Cases::Base.Nothing"), nullptr);
  EXPECT_EQ(e.env.Tree(u"Cases::Base.Size"), nullptr);
}

// A long flat sum is no nesting: it passes the parser and the verifier,
// whose walk does not deepen with the chain.
TEST(Translation, LongFlatOperatorChainsTranslate) {
  // One short chain and one far longer than any recursion per operand could bear. The loop starts
  // at 1 because the body already holds the first operand, so 254 operands make 253 additions.
  for (int operands : {254, 100000}) {
    std::u16string body = u"return 1";
    for (int i = 1; i < operands; ++i) body += u" + 1";
    body += u";";
    std::u16string text = u"class Sum\n{\n  method int32 Total()\n  {\n    ";
    text += body;
    text += u"\n  }\n}\n";
    FrontProject project(text);
    Environment e(project);
    VStatement* tree = e.env.Tree(u"Cases::Sum.Total");
    EXPECT_NE(tree, nullptr) << operands << ::testing::PrintToString(Messages(project.sink));
  }
}

TEST(Translation, NoPlainEnvironmentIsAPrototyper) {
  // Only the prototyper class is one, not an environment in its mode.
  for (const char16_t* mode : {u"builder", u"composer", u"prototyper"}) {
    // Each mode gets a fresh project, so nothing loaded in one round is seen by the next.
    FrontProject project(kClasses);
    Environment e(project, mode);
    EXPECT_EQ(VVerifierContext(&e.env).IsPrototyper(), 0) << VString(mode).ToUtf8();
  }
}

TEST(Translation, BreakpointsReachTheTreeOnlyInThePrototyper) {
  for (const char16_t* mode : {u"builder", u"composer", u"prototyper"}) {
    FrontProject project(kClasses);
    // The character 0x06 in a stored body marks a breakpoint. The escape ends before "trace"
    // because t is no hexadecimal digit; a text starting with a digit or a letter from a to f
    // would be read as part of the number.
    static_cast<VLogic*>(project.storage.FindTag(u"Cases::Base.Draw.Body"))->SetText(u"\x06trace 1;");
    Environment e(project, mode);
    VStatement* tree = e.env.Tree(u"Cases::Base.Draw");
    ASSERT_NE(tree, nullptr) << ::testing::PrintToString(Messages(project.sink));
    VBreakpoints found;
    found.Extract(tree);
    // Only the environment in prototyper mode keeps the marker as a breakpoint. In the other modes
    // the body still translates, which the assertion above has shown, but nothing is found in its
    // tree.
    EXPECT_EQ(found.GetCount(), VString(mode) == u"prototyper" ? 1 : 0) << VString(mode).ToUtf8();
  }
}

TEST(Translation, VerdictsMarkTheMethodAndCyclesOfCallsEnd) {
  FrontProject project(kClasses);
  Environment e(project);
  ASSERT_NE(e.env.Tree(u"Cases::Base.Draw"), nullptr);
  // Two flag bits hold the verdict of the translation: 0x02000000 for a method that a destructor
  // may call and 0x01000000 for one that it may not. Masking both and comparing with one also
  // shows that the other is clear.
  EXPECT_EQ(e.env.GetEntity(u"Cases::Base.Draw")->GetEnvFlags() & 0x03000000u, 0x02000000u);
  ASSERT_NE(e.env.Tree(u"Cases::Derived.Make"), nullptr);
  EXPECT_EQ(e.env.GetEntity(u"Cases::Derived.Make")->GetEnvFlags() & 0x03000000u, 0x01000000u);
  // A and B call each other; the destructor's check of them ends.
  ASSERT_NE(e.env.Tree(u"Cases::Derived.Done"), nullptr)
      << ::testing::PrintToString(Messages(project.sink));
  // Translating Done also gave A its verdict. A and B reach nothing but each other, so the cycle
  // counts as harmless.
  EXPECT_EQ(e.env.GetEntity(u"Cases::Derived.A")->GetEnvFlags() & 0x03000000u, 0x02000000u);
  EXPECT_EQ(e.env.IsDestructorComplient(u"Cases::Derived", u"Make", u"Cases::Derived"), 0);
  // Only a method known to be unsuitable gives 0. A member that does not exist, and a scope that
  // is not a class, as in the next line, give 1.
  EXPECT_EQ(e.env.IsDestructorComplient(u"Cases::Derived", u"Nothing", u"Cases::Derived"), 1);
  EXPECT_EQ(e.env.IsDestructorComplient(u"Cases::E", u"Zero", u"Cases::E"), 1);
}

TEST(Translation, DestructorUsingAnUnsafeMethodFails) {
  // Also when the unsafe call is the first operand of a long flat sum in a
  // method the destructor calls: that operand lies as deep as the sum is long.
  for (int operands : {1, 300000}) {
    // With one operand the text is just "Deep()". With more, the additions group to the left, so
    // the call ends up at the bottom of the tree.
    std::u16string sum = u"Deep()";
    for (int i = 1; i < operands; ++i) sum += u" + 1";
    FrontProject project(uR"(
class Unsafe
{
  method int32 Deep()
  {
    trace new Core::View;
    return 1;
  }

  method int32 Make()
  {
    return )" + sum + uR"(;
  }

  method void Done()
  {
    Make();
  }
}
)");
    Environment e(project);
    // Done calls Make, and Make calls Deep, which creates an object. The verdict therefore has to
    // travel through two calls before Done is refused.
    EXPECT_EQ(e.env.Tree(u"Cases::Unsafe.Done"), nullptr);
    const auto messages = Messages(project.sink);
    ASSERT_FALSE(messages.empty());
    // The message names Make, the method that Done itself invokes, and not Deep, where the object
    // is created.
    EXPECT_NE(messages.back().find("Unsafe invocation of the method 'Make()'"), std::string::npos) << messages.back();
  }
}

TEST(Translation, PreprocessingTexts) {
  FrontProject project(kClasses);
  Environment e(project);
  // Accent is replaced by its value in the Demo project. An empty text becomes a single blank,
  // whereas a lone "$if" leaves nothing at all.
  const struct {
    const char16_t* text;
    const char16_t* result;
  } cases[] = {
      {u"plain text", u"plain text"},
      {u"", u" "},
      {u"$Accent", u"Blue"},
      {u"$if", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(e.env.Preprocess(VString(c.text), VPath(u"Cases::Base")), VString(c.result)) << VString(c.text).ToUtf8();
  // The breakpoint character must not appear in the result below, which is plain "trace Blue;".
  static_cast<VLogic*>(project.storage.FindTag(u"Cases::Base.Draw.Body"))->SetText(u"\x06trace $Accent;");
  // Loads the class first, since the preprocessing of a member by path needs the member in the
  // environment.
  e.env.FindTag(u"Cases::Base");
  EXPECT_EQ(e.env.Preprocess(VPath(u"Cases::Base.Draw")), VString(u"trace Blue;"));
  // The result is also kept as a child of the method under the name "_preprocessed".
  EXPECT_NE(e.env.GetTag(u"Cases::Base.Draw._preprocessed"), nullptr);
  EXPECT_EQ(e.env.Preprocess(VPath(u"Cases::Base.Nothing")), VString());
}

TEST(LiveUpdates, ObjectsAreRemovedRenamedAndReloaded) {
  FrontProject project(kClasses);
  Environment e(project);
  ASSERT_NE(e.env.FindTag(u"Cases::Derived"), nullptr) << ::testing::PrintToString(Messages(project.sink));
  VEntity* derived = e.env.GetEntity(u"Cases::Derived");
  // Refused: not a class, not an object, a name taken.
  EXPECT_EQ(e.env.RemoveObject(u"Cases::E", u"Zero"), 0);
  EXPECT_EQ(e.env.RemoveObject(u"Cases::Derived", u"A"), 0);
  // Panel is inherited from Base, and an inherited name counts as taken.
  EXPECT_EQ(e.env.RenameMember(u"Cases::Derived", u"Extra", u"Panel"), 0);
  EXPECT_NE(derived->Find(u"Extra"), nullptr);

  // Translates A so that there is a stored tree for the rename to throw away.
  ASSERT_NE(e.env.Tree(u"Cases::Derived.A"), nullptr);
  EXPECT_EQ(e.env.RenameMember(u"Cases::Derived", u"Extra", u"Other"), 1);
  EXPECT_NE(derived->Find(u"Other"), nullptr);
  // Trees may refer to members by their old names, so after a rename the tree of A is gone even
  // though A does not use Extra.
  EXPECT_EQ(e.env.GetTag(u"Cases::Derived.A._ver"), nullptr);

  // Panel is defined in Base, but Derived has its own copy. Only that copy is removed, so the
  // reload can build it again.
  EXPECT_EQ(e.env.RemoveObject(u"Cases::Derived", u"Panel"), 1);
  EXPECT_EQ(derived->Find(u"Panel"), nullptr);
  EXPECT_EQ(e.env.ReloadObject(u"Cases::Derived", u"Panel"), 1);
  auto* panel = dynamic_cast<VEntity*>(derived->Find(u"Panel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetMemberFlags(), 1u);
  EXPECT_EQ(Text(panel, AttrClass), "Core::View");

  // The path names a method, and only classes can be unloaded.
  EXPECT_EQ(e.env.UnloadClass(u"Cases::Derived.A"), 0);
  EXPECT_EQ(e.env.UnloadClass(u"Cases::Derived"), 1);
  // GetTag only looks at what is loaded, while FindTag in the next line loads the class again. The
  // pointer derived is not used after the unload.
  EXPECT_EQ(e.env.GetTag(u"Cases::Derived"), nullptr);
  EXPECT_NE(e.env.FindTag(u"Cases::Derived"), nullptr);
}

TEST(LiveUpdates, AFailedReloadLeavesTheClassAsItWas) {
  FrontProject project(kClasses);
  Environment e(project);
  ASSERT_NE(e.env.FindTag(u"Cases::Derived"), nullptr);
  VEntity* derived = e.env.GetEntity(u"Cases::Derived");
  VTag* extra = derived->Find(u"Extra");
  ASSERT_NE(extra, nullptr);
  // Gives the stored object a property that its class does not have, which makes the reload fail.
  AddEntity(project.Entity(u"Cases::Derived.Extra"), u"Missing", IdOBJP);
  EXPECT_THROW(e.env.ReloadObject(u"Cases::Derived", u"Extra"), VEnvironment::VTrap);
  // The comparison is by address: the old object itself is still in place, not an equal copy of
  // it.
  EXPECT_EQ(derived->Find(u"Extra"), extra);
  EXPECT_EQ(Messages(project.sink).size(), 1u);
}

TEST(PropertyChecks, PropertiesGetDefaultAccessors) {
  FrontProject project(kClasses);
  Environment e(project);
  VEntity* base = e.env.FindEntity(u"Cases::Base");
  ASSERT_NE(base, nullptr) << ::testing::PrintToString(Messages(project.sink));
  auto* onget = dynamic_cast<VEntity*>(base->Find(u"OnGetSize"));
  auto* onset = dynamic_cast<VEntity*>(base->Find(u"OnSetSize"));
  ASSERT_TRUE(onget && onset);
  EXPECT_EQ(onget->GetEntityID(), IdONGE);
  EXPECT_EQ(onset->GetEntityID(), IdONSE);
  // The default bodies use "pure" to reach the property itself.
  EXPECT_EQ(static_cast<VLogic*>(onget->Find(AttrLogic))->GetText(), VString(u"return pure Size;"));
  EXPECT_EQ(static_cast<VLogic*>(onset->Find(AttrLogic))->GetText(), VString(u"pure Size = value;"));
  EXPECT_EQ(Text(onget, AttrDescription), "Default onget method for the property 'Size'");
  EXPECT_EQ(Text(onset, AttrDescription), "Default onset method for the property 'Size'");
  EXPECT_EQ(Text(onget, AttrNative), "false");
  // The accessor takes the generator setting of its property, so the two do not differ.
  EXPECT_EQ(Text(onget, AttrGenerator), Text(base->Find(u"Size"), AttrGenerator));
  // This attribute tells a created accessor from one written by the user.
  EXPECT_NE(onget->Find(AttrAutoCoded), nullptr);
  EXPECT_EQ(Text(onget, AttrReturnType), "int32");
  EXPECT_EQ(Text(onset, AttrReturnType), "void");
  EXPECT_EQ(Text(onset->Find(u"value"), AttrType), "int32");
  EXPECT_EQ(dynamic_cast<VEntity*>(onset->Find(u"value"))->GetEntityID(), IdARGU);
  // The engine's accessors translate like any body.
  EXPECT_NE(e.env.Tree(u"Cases::Base.OnSetSize"), nullptr)
      << ::testing::PrintToString(Messages(project.sink));
  // The derived class inherits the property and adds nothing.
  VEntity* derived = e.env.FindEntity(u"Cases::Derived");
  ASSERT_NE(derived, nullptr);
  // Find looks at the class alone and does not climb. Unlike the embedded objects, the accessors
  // are not copied into a derived class.
  EXPECT_EQ(derived->Find(u"OnGetSize"), nullptr);
}

TEST(PropertyChecks, BrokenDefinitionsStopTheLoad) {
  // Each text breaks one rule: an accessor without its property, the reserved names Init and Done
  // used for variables, and a variable that occupies the name needed for the default accessor. The
  // source writes "onset Foo", but the message uses the full member name OnSetFoo.
  const struct {
    std::u16string_view text;
    std::string message;
  } cases[] = {
      {u"class C\n{\n  onset Foo\n  {\n  }\n}\n", Err(VEnvironment::MsgOrphanAccessor.Format(u"OnSetFoo"))},
      {u"class C\n{\n  var int32 Init = 0;\n}\n", Err(VEnvironment::MsgInitReserved)},
      {u"class C\n{\n  var int32 Done = 0;\n}\n", Err(VEnvironment::MsgDoneReserved)},
      {u"class C\n{\n  property int32 Size = 0;\n\n  var int32 OnGetSize = 0;\n}\n",
       Err(VEnvironment::MsgOnGetTaken.Format(u"Size"))},
  };
  for (const auto& c : cases) {
    FrontProject project(c.text);
    Environment e(project);
    EXPECT_EQ(e.env.FindTag(u"Cases::C"), nullptr);
    // The lists are compared as a whole, so a broken class must give its own message and no
    // further ones.
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{c.message});
  }
}

TEST(UserConstructorChecks, SignaturesAreRepaired) {
  FrontProject project(uR"(
class Two
{
  method void Init( arg handle aHandle, arg string aText )
  {
  }
}

class Unsigned
{
  method void Init( arg uint32 aValue )
  {
  }
}

class Signed
{
  method void Init( arg int32 aValue )
  {
  }
}

class Bare
{
  method void Init()
  {
  }
}

class Returning
{
  method int32 Done( arg int32 aValue )
  {
  }

  method void ReInit( arg int32 aValue )
  {
  }
}
)");
  Environment e(project);
  // Init ends up with exactly one argument of type handle. Extra arguments are removed with a
  // warning, and a wrong type is changed: int32 with a warning, uint32 without one. A missing
  // argument is added silently under the name aArg.
  const struct {
    const char16_t* cls;
    std::vector<std::string> arguments;
    std::vector<std::string> warnings;
  } cases[] = {
      {u"Two", {"aHandle"}, {Warn(VEnvironment::MsgInitArguments.Format(u"aText"))}},
      {u"Unsigned", {"aValue"}, {}},
      {u"Signed", {"aValue"}, {Warn(VEnvironment::MsgInitArgumentType.Format(u"aValue", u"int32"))}},
      {u"Bare", {"aArg"}, {}},
  };
  for (const auto& c : cases) {
    // Classes are loaded one by one, so clearing the sink first leaves only the warnings of the
    // class at hand.
    project.sink.Clear(0);
    VEntity* cls = e.env.FindEntity(VPath(VString(u"Cases::") + c.cls));
    ASSERT_NE(cls, nullptr) << ::testing::PrintToString(Messages(project.sink));
    auto* init = static_cast<VEntity*>(cls->Find(u"Init"));
    std::vector<std::string> arguments;
    for (VEntity* a = VEntity::FindNext(init, IdARGU, nullptr); a; a = VEntity::FindNext(init, IdARGU, a)) {
      arguments.push_back(a->GetName().ToUtf8());
      EXPECT_EQ(Text(a, AttrType), "handle");
    }
    EXPECT_EQ(arguments, c.arguments) << VString(c.cls).ToUtf8();
    EXPECT_EQ(Messages(project.sink), c.warnings) << VString(c.cls).ToUtf8();
    EXPECT_EQ(Text(init, AttrReturnType), "void");
  }
  project.sink.Clear(0);
  VEntity* returning = e.env.FindEntity(u"Cases::Returning");
  ASSERT_NE(returning, nullptr);
  // Done is checked for its return type first and then for its arguments, and ReInit comes last.
  // The order of the list is part of the check.
  EXPECT_EQ(Messages(project.sink), (std::vector<std::string>{Warn(VEnvironment::MsgDoneReturnType.Format(u"int32")),
                                                              Warn(VEnvironment::MsgDoneArguments.Format(u"aValue")),
                                                              Warn(VEnvironment::MsgReInitArguments.Format(u"aValue"))}));
  auto* done = static_cast<VEntity*>(returning->Find(u"Done"));
  EXPECT_EQ(Text(done, AttrReturnType), "void");
  // Done and ReInit take no arguments at all, unlike Init, which keeps one.
  EXPECT_EQ(VEntity::FindNext(done, IdARGU, nullptr), nullptr);
  EXPECT_EQ(VEntity::FindNext(static_cast<VEntity*>(returning->Find(u"ReInit")), IdARGU, nullptr), nullptr);
}

TEST(Constants, ValuesOfLoadedLanguagesAreVerified) {
  FrontProject project(uR"(
const string Greeting =
(
  Default = "Hello";
  French = "Bonjour";
  German = "Hallo";
);

const int32 Sum = 1 + 2;
)");
  project.AddLanguage(u"French", u"true");
  // German is switched off by its generator, so the value "Hallo" is expected to be missing from
  // the loaded constant.
  project.AddLanguage(u"German", u"false");
  Environment e(project);
  VEntity* greeting = e.env.FindEntity(u"Cases::Greeting");
  ASSERT_NE(greeting, nullptr) << ::testing::PrintToString(Messages(project.sink));
  std::vector<std::string> values;
  for (VValue* v = VValue::FindNext(greeting, nullptr); v; v = VValue::FindNext(greeting, v))
    values.push_back(v->GetName().ToUtf8() + "=" + v->GetValue().ToUtf8());
  // Sorting makes the check independent of the order in which the values are kept.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"Default=\"Hello\"", "French=\"Bonjour\""}));
  VEntity* sum = e.env.FindEntity(u"Cases::Sum");
  ASSERT_NE(sum, nullptr);
  // The expression 1 + 2 is evaluated during the load, and its result replaces the text.
  EXPECT_EQ(static_cast<VValue*>(sum->Find(AttrDefault))->GetValue(), VString(u"3"));
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
  // The verifier sees the values through the cursor.
  VVerifierContext context(&e.env);
  context.SetScope(u"Cases::Greeting");
  EXPECT_EQ(context.GetConstValues().GetSize(), 2);
}

TEST(Constants, WrongTypesAndRecursionStopTheLoad) {
  FrontProject project(uR"(
const handle Handle = 0;

const int32 First = Cases::Second;

const int32 Second = Cases::First;
)");
  Environment e(project);
  EXPECT_EQ(e.env.FindTag(u"Cases::Handle"), nullptr);
  EXPECT_EQ(Messages(project.sink),
            std::vector<std::string>{Fatal(VEnvironment::MsgInvalidConstType.Format(u"Cases::Handle", u"handle"))});
  project.sink.Clear(0);
  // First needs Second, and Second needs First again. The error names First, where the circle
  // closes.
  EXPECT_EQ(e.env.FindTag(u"Cases::First"), nullptr);
  const auto messages = Messages(project.sink);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), Err(VEnvironment::MsgRecursiveConstant.Format(u"Cases::First")));
  // Second was loaded only on behalf of First and does not stay behind either.
  EXPECT_EQ(e.env.GetTag(u"Cases::Second"), nullptr);
}

TEST(Translation, TheSampleProjectTranslates) {
  DemoProject project;
  FrontEnvironment env(&project.storage, u"Demo", &project.sink);
  ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  for (const char16_t* path :
       {u"Core::View.Invalidate", u"Core::View.OnGetBounds", u"Core::Root.Init", u"Core::Root.Done"})
    EXPECT_NE(env.Tree(path), nullptr) << ::testing::PrintToString(Messages(project.sink));
  // Done of the root is a destructor, so its own verdict has to be the suitable one.
  EXPECT_EQ(env.GetEntity(u"Core::Root.Done")->GetEnvFlags() & 0x03000000u, 0x02000000u);
  VEntity* greeting = env.FindEntity(u"Application::Greeting");
  ASSERT_NE(greeting, nullptr) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(static_cast<VValue*>(greeting->Find(u"French"))->GetValue(), VString(u"\"Bonjour\""));
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
}

TEST(Queries, TheClutFileMustExist) {
  FrontProject project(kClasses);
  project.Attribute(AttrClut)->SetValue(u"missing.clut");
  Environment e(project);
  // Removes what Init reported, so the list below holds the message of the query alone.
  project.sink.Clear(0);
  // A file that does not exist is reported and gives an empty path, not the path that was asked
  // for.
  EXPECT_EQ(e.env.GetClutFile().GetPath(), VString());
  EXPECT_EQ(Messages(project.sink),
            std::vector<std::string>{Err(VEnvironment::MsgNoClutFile.Format(u"missing.clut"))});
}

TEST(Queries, AFileBesideTheUnitComesBeforeOneBesideTheProject) {
  namespace fs = std::filesystem;
  // mkdtemp writes the final name over the X characters, so the template has to be a writable
  // array and not a pointer to a literal.
  char name[] = "/tmp/korvane-getfile-XXXXXX";
  const fs::path folder = mkdtemp(name);
  fs::copy(KORVANE_FIXTURES "/projects/Demo", folder);
  fs::create_directories(folder / "Units");
  // x.txt exists in both folders to show which one wins, and only.txt exists beside the project
  // alone to show the fallback.
  for (const char* file : {"x.txt", "Units/x.txt", "only.txt"}) std::ofstream(folder / file) << "x";
  VLogSink sink;
  VStorage storage(&sink);
  ASSERT_EQ(storage.Load(VFile(VString::FromUtf8((folder / "Demo.kvp").string()))), 1);
  // The directory is relative to the project's folder and is written with a backslash; the
  // expected paths have a forward slash. It is set in the stored unit before the environment loads
  // it.
  static_cast<VAttribute*>(storage.FindTag(u"Application")->Find(AttrUnitDirectory))->SetValue(u".\\Units");
  TestEnvironment env(&storage, u"Demo", &sink);
  VTag* unit = env.FindTag(u"Application");
  ASSERT_NE(unit, nullptr);
  auto path = [&](const char* file) { return (folder / file).string(); };
  EXPECT_EQ(env.GetFile(VFile(u"x.txt"), unit).GetPath().ToUtf8(), path("Units/x.txt"));
  // Without a unit the search starts at the project's folder, so the same name gives the other
  // file.
  EXPECT_EQ(env.GetFile(VFile(u"x.txt")).GetPath().ToUtf8(), path("x.txt"));
  EXPECT_EQ(env.GetFile(VFile(u"only.txt"), unit).GetPath().ToUtf8(), path("only.txt"));
  // A file found nowhere comes back with the path unchanged and not as an empty one.
  EXPECT_EQ(env.GetFile(VFile(u"none.txt"), unit).GetPath().ToUtf8(), "none.txt");
  fs::remove_all(folder);
}

}  // namespace
